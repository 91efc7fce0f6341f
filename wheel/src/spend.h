// The Python class Spend: the spend rules' self-contained result of one coin spend, with the
// generated member set (text name "PySpend").
#pragma once

#include "zarn/binding/streamable_class.h"
#include "zarn/consensus/gen/spend_bundle_conditions.h"

