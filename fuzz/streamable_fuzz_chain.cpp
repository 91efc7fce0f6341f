// The record fuzz harness's chain group (see streamable_fuzz.h).
#include "streamable_fuzz.h"

void zarn::fuzz::run_chain(size_t index, std::span<const uint8_t> in) { ChainTypes::run(index, in); }
