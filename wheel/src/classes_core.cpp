// The Python types of the protocol core classes.
#include "coin.h"
#include "program.h"
#include "coin_spend.h"
#include "protocol_core.h"
#include "protocol_classes.h"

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
