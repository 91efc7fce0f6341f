// The Python types of the block and weight-proof classes.
#include "block_classes.h"

ZARN_BLOCK_RECORDS(ZARN_INSTANTIATE_RECORD_CLASS)

namespace zarn::py {

ZARN_BLOCK_RECORDS(ZARN_DEFINE_ADD_CLASS)

}  // namespace zarn::py
