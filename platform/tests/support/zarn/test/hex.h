// Hex literals of the native tests as bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "zarn/platform/hex.h"

namespace zarn::test {

// A malformed literal is a fault in the test itself: it fails the test that wrote it, and yields
// no bytes, rather than crashing the binary or passing unnoticed.
inline std::vector<uint8_t> unhex(std::string_view text) {
  std::optional<std::vector<uint8_t>> v = hex_decode(text);
  if (!v) {
    ADD_FAILURE() << "bad hex literal in test: " << text;
    return {};
  }
  return std::move(*v);
}

}  // namespace zarn::test
