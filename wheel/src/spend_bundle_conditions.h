// The Python classes Spend and SpendBundleConditions: the spend rules' results of one coin spend and
// of a whole bundle, with the generated member set (text names "PySpend" and
// "PySpendBundleConditions"). Their types are compiled once, in api.cpp, which adds them.
#pragma once

#include "record_class.h"
#include "zarn/consensus/gen/spend_bundle_conditions.h"

ZARN_EXTERN_CLASS(Spend)
ZARN_EXTERN_CLASS(SpendBundleConditions)
