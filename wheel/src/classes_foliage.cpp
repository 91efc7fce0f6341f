// The Python types of the foliage group: foliage and the transactions info of a block.
#include "chain_classes.h"

ZARN_FOLIAGE_RECORDS(ZARN_INSTANTIATE_CLASS)

namespace zarn::py {

ZARN_FOLIAGE_RECORDS(ZARN_DEFINE_ADD_CLASS)

}  // namespace zarn::py
