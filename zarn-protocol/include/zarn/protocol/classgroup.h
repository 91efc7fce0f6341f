// ClassgroupElement: an opaque 100-byte class-group element, the output of a VDF.
//
// Nothing interprets or checks the bytes. `padded` builds an element from a shorter serialization
// by appending zero bytes; `default_element` is the fixed default (0x08, then 99 zero bytes).
#pragma once

#include <cstring>
#include <optional>
#include <span>

#include "zarn/protocol/bytes.h"

namespace zarn {

struct ClassgroupElement {
  Bytes100 data;

  static constexpr size_t kSize = Bytes100::kSize;

  // `bytes` followed by zeros up to kSize; nullopt when `bytes` is longer than kSize.
  static std::optional<ClassgroupElement> padded(std::span<const uint8_t> bytes) noexcept {
    if (bytes.size() > kSize) return std::nullopt;
    ClassgroupElement out;
    if (!bytes.empty()) std::memcpy(out.data.data(), bytes.data(), bytes.size());
    return out;
  }
  static ClassgroupElement default_element() noexcept {
    ClassgroupElement out;
    out.data[0] = 0x08;
    return out;
  }

  ZARN_RECORD(ClassgroupElement, data)
};

}  // namespace zarn
