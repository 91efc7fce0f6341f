// The Python types of the wallet protocol messages, second part: the messages that hold header
// blocks or coin states, and the block-range and subscription messages beside them.
#include "wallet_classes.h"
#include "protocol_classes.h"

ZARN_INSTANTIATE_CLASS(RespondBlockHeader)
ZARN_INSTANTIATE_CLASS(RespondBlockHeaders)
ZARN_INSTANTIATE_CLASS(RejectBlockHeaders)
ZARN_INSTANTIATE_CLASS(RequestBlockHeaders)
ZARN_INSTANTIATE_CLASS(RequestHeaderBlocks)
ZARN_INSTANTIATE_CLASS(RejectHeaderBlocks)
ZARN_INSTANTIATE_CLASS(RespondHeaderBlocks)
ZARN_INSTANTIATE_CLASS(RegisterForPhUpdates)
ZARN_INSTANTIATE_CLASS(RespondToPhUpdates)
ZARN_INSTANTIATE_CLASS(RegisterForCoinUpdates)
ZARN_INSTANTIATE_CLASS(RespondToCoinUpdates)
ZARN_INSTANTIATE_CLASS(CoinStateUpdate)
ZARN_INSTANTIATE_CLASS(RequestChildren)
ZARN_INSTANTIATE_CLASS(RespondChildren)

namespace zarn::py {

ZARN_DEFINE_ADD_CLASS(RespondBlockHeader)
ZARN_DEFINE_ADD_CLASS(RespondBlockHeaders)
ZARN_DEFINE_ADD_CLASS(RejectBlockHeaders)
ZARN_DEFINE_ADD_CLASS(RequestBlockHeaders)
ZARN_DEFINE_ADD_CLASS(RequestHeaderBlocks)
ZARN_DEFINE_ADD_CLASS(RejectHeaderBlocks)
ZARN_DEFINE_ADD_CLASS(RespondHeaderBlocks)
ZARN_DEFINE_ADD_CLASS(RegisterForPhUpdates)
ZARN_DEFINE_ADD_CLASS(RespondToPhUpdates)
ZARN_DEFINE_ADD_CLASS(RegisterForCoinUpdates)
ZARN_DEFINE_ADD_CLASS(RespondToCoinUpdates)
ZARN_DEFINE_ADD_CLASS(CoinStateUpdate)
ZARN_DEFINE_ADD_CLASS(RequestChildren)
ZARN_DEFINE_ADD_CLASS(RespondChildren)

}  // namespace zarn::py
