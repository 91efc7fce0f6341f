// The Python types of the chain components: foliage and the transactions info of a block, its
// reward-chain records and the sub-slot records.
#include "chain_classes.h"

ZARN_CHAIN_RECORDS(ZARN_INSTANTIATE_RECORD_CLASS)

namespace zarn::py {

ZARN_CHAIN_RECORDS(ZARN_DEFINE_ADD_CLASS)

}  // namespace zarn::py
