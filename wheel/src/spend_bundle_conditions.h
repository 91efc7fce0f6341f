// The Python class SpendBundleConditions: the spend rules' summary of a whole spend bundle, holding
// its spends as Spend values (text name "PySpendBundleConditions").
#pragma once

#include "spend.h"
