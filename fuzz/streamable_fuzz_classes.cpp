// The record fuzz harness's selector ranges from 20 and from 44 (see streamable_fuzz.h), in a unit of
// their own beside the first range's.
#include "streamable_fuzz.h"

void zarn::fuzz::run_from_20(size_t index, std::span<const uint8_t> in) { SelectorsFrom20::run(index, in); }
void zarn::fuzz::run_from_44(size_t index, std::span<const uint8_t> in) { SelectorsFrom44::run(index, in); }
