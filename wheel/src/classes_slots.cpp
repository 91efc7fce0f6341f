// The Python types of the sub-slot records.
#include "chain_classes.h"

ZARN_SLOT_RECORDS(ZARN_INSTANTIATE_CLASS)

namespace zarn::py {

ZARN_SLOT_RECORDS(ZARN_DEFINE_ADD_CLASS)

}  // namespace zarn::py
