// The Python types of the chain components: foliage and transactions info. The reward-chain and
// sub-slot records are instantiated in classes_reward_chain.cpp and classes_slots.cpp (one
// translation unit per group keeps each compile short).
#include "chain_classes.h"
#include "protocol_classes.h"

ZARN_INSTANTIATE_CLASS(FoliageTransactionBlock)
ZARN_INSTANTIATE_CLASS(FoliageBlockData)
ZARN_INSTANTIATE_CLASS(Foliage)
ZARN_INSTANTIATE_CLASS(TransactionsInfo)

namespace zarn::py {

ZARN_DEFINE_ADD_CLASS(FoliageTransactionBlock)
ZARN_DEFINE_ADD_CLASS(FoliageBlockData)
ZARN_DEFINE_ADD_CLASS(Foliage)
ZARN_DEFINE_ADD_CLASS(TransactionsInfo)

}  // namespace zarn::py
