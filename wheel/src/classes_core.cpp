// The Python types of the protocol core classes.
#include "coin.h"
#include "program.h"
#include "coin_spend.h"
#include "protocol_core.h"
#include "protocol_classes.h"

ZARN_INSTANTIATE_CLASS(Coin)
ZARN_INSTANTIATE_CLASS(CoinSpend)
ZARN_INSTANTIATE_CLASS(SpendBundle)
ZARN_INSTANTIATE_CLASS(CoinState)
ZARN_INSTANTIATE_CLASS(ClassgroupElement)
ZARN_INSTANTIATE_CLASS(ProofOfSpace)
ZARN_INSTANTIATE_CLASS(VDFInfo)
ZARN_INSTANTIATE_CLASS(VDFProof)
ZARN_INSTANTIATE_CLASS(PoolTarget)
ZARN_INSTANTIATE_CLASS(FeeRate)
ZARN_INSTANTIATE_CLASS(FeeEstimate)
ZARN_INSTANTIATE_CLASS(FeeEstimateGroup)
ZARN_INSTANTIATE_CLASS(Message)
ZARN_INSTANTIATE_CLASS(Handshake)

namespace zarn::py {

ZARN_DEFINE_ADD_CLASS(Coin)
ZARN_DEFINE_ADD_CLASS(Program)
ZARN_DEFINE_ADD_CLASS(CoinSpend)
ZARN_DEFINE_ADD_CLASS(SpendBundle)
ZARN_DEFINE_ADD_CLASS(CoinState)
ZARN_DEFINE_ADD_CLASS(ClassgroupElement)
ZARN_DEFINE_ADD_CLASS(ProofOfSpace)
ZARN_DEFINE_ADD_CLASS(VDFInfo)
ZARN_DEFINE_ADD_CLASS(VDFProof)
ZARN_DEFINE_ADD_CLASS(PoolTarget)

}  // namespace zarn::py
