#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zarn/platform/hex.h"
#include "zarn/test/hex.h"
#include "zarn/traits/streamable.h"

namespace zarn::test {

template <typename T>
std::string wire_hex(const T& v) {
  auto b = to_bytes(v);
  EXPECT_TRUE(b.ok());
  return b.ok() ? hex_encode(*b) : "";
}

// SipHash-1-3 (zero keys) of v's hash feed; compare with siphash_bytes(the expected feed in hex).
template <typename T>
uint64_t siphash_of(const T& v) {
  SipHasher13 h(0, 0);
  Streamable<T>::hash(v, h);
  return h.finish();
}
inline uint64_t siphash_bytes(std::string_view hex) { return siphash13(0, 0, unhex(hex)); }

template <typename T>
StreamableError parse_error(std::string_view hex) {
  auto r = from_bytes<T>(unhex(hex));
  EXPECT_FALSE(r.ok()) << hex;
  return r.ok() ? StreamableError(StreamableError::Kind::CustomMessage) : r.error();
}

// Round trip: parse(wire) == v, the digest equals sha256 of the wire form.
template <typename T>
void expect_round_trip(const T& v) {
  auto b = to_bytes(v);
  ASSERT_TRUE(b.ok());
  auto back = from_bytes<T>(*b);
  ASSERT_TRUE(back.ok()) << back.error().message();
  EXPECT_TRUE(field_eq(*back, v));
  EXPECT_EQ(get_hash(v), sha256(*b));
  EXPECT_EQ(python_hash(*back), python_hash(v));
  auto pre = parse_prefix<T>(*b);
  ASSERT_TRUE(pre.ok());
  EXPECT_EQ(pre->second, b->size());
}

}  // namespace zarn::test
