// The Python types of the block and weight-proof classes.
#include "block_classes.h"
#include "protocol_classes.h"

ZARN_INSTANTIATE_CLASS(EndOfSubSlotBundle)
ZARN_INSTANTIATE_CLASS(HeaderBlock)
ZARN_INSTANTIATE_CLASS(UnfinishedBlock)
ZARN_INSTANTIATE_CLASS(FullBlock)
ZARN_INSTANTIATE_CLASS(SubEpochSummary)
ZARN_INSTANTIATE_CLASS(SubSlotData)
ZARN_INSTANTIATE_CLASS(SubEpochChallengeSegment)
ZARN_INSTANTIATE_CLASS(SubEpochSegments)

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
