// The record fuzz harness's chain and wallet groups (see streamable_fuzz.h), in a unit of their own
// beside the core group's.
#include "streamable_fuzz.h"

void zarn::fuzz::run_chain(size_t index, std::span<const uint8_t> in) { ChainTypes::run(index, in); }
void zarn::fuzz::run_wallet(size_t index, std::span<const uint8_t> in) { WalletTypes::run(index, in); }
