// The Python types of the block and weight-proof classes.
#include "block_classes.h"
#include "protocol_classes.h"

namespace zarn::py {

ZARN_DEFINE_ADD_CLASS(EndOfSubSlotBundle)
ZARN_DEFINE_ADD_CLASS(HeaderBlock)
ZARN_DEFINE_ADD_CLASS(UnfinishedBlock)
ZARN_DEFINE_ADD_CLASS(FullBlock)
ZARN_DEFINE_ADD_CLASS(SubEpochSummary)
ZARN_DEFINE_ADD_CLASS(SubSlotData)
ZARN_DEFINE_ADD_CLASS(SubEpochChallengeSegment)
ZARN_DEFINE_ADD_CLASS(SubEpochSegments)

}  // namespace zarn::py
