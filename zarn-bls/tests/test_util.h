// Helpers shared by the BLS tests.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zarn/platform/hex.h"
#include "zarn/test/hex.h"

namespace zarn::bls::test {

using zarn::test::unhex;

template <size_t N>
std::array<uint8_t, N> unhex_array(std::string_view text) {
  // Text shorter than N bytes leaves zeros at the end and longer text is cut, both without an
  // error, so callers must pass 2 * N digits.
  std::array<uint8_t, N> out{};
  auto v = unhex(text);
  for (size_t i = 0; i < N && i < v.size(); ++i) out[i] = v[i];
  return out;
}

inline std::string hex(std::span<const uint8_t> bytes) { return zarn::hex_encode(bytes); }

// Borrows the characters, so the text must outlive the span.
inline std::span<const uint8_t> as_bytes(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

}  // namespace zarn::bls::test
