// The Python class CoinSpend: the generated member set, no member of its own.
#pragma once

#include "coin.h"
#include "program.h"
#include "zarn/protocol/coin_spend.h"

template <>
struct zarn::py::ClassDef<zarn::CoinSpend> : zarn::py::StreamableClass<zarn::CoinSpend> {};

// Their type creators and JSON walks are instantiated once, beside add_class (classes_*.cpp).
ZARN_EXTERN_CLASS(CoinSpend)
