// The record fuzz harness's wallet group (see streamable_fuzz.h).
#include "streamable_fuzz.h"

void zarn::fuzz::run_wallet(size_t index, std::span<const uint8_t> in) { WalletTypes::run(index, in); }
