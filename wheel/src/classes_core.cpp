// The Python types of the core group: coins, spends, proofs and the peer messages.
#include "protocol_core.h"

ZARN_CORE_RECORDS(ZARN_INSTANTIATE_RECORD_CLASS)
ZARN_CORE_FIELD_RECORDS(ZARN_INSTANTIATE_RECORD_CLASS)

namespace zarn::py {

ZARN_CORE_RECORDS(ZARN_DEFINE_ADD_CLASS)

}  // namespace zarn::py
