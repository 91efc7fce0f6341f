// Helpers shared by the protocol core record tests: hex and byte builders, the hand-built
// Python-hash feed, reader sweeps (every truncation, byte mutations) and the allocation counter of
// a failed parse.
#pragma once

#include <gtest/gtest.h>

#include <blst.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "alloc_counter.h"
#include "zarn/platform/hex.h"
#include "zarn/platform/sha256.h"
#include "zarn/platform/siphash.h"
#include "zarn/protocol/classgroup.h"
#include "zarn/protocol/coin_state.h"
#include "zarn/protocol/fee_estimate.h"
#include "zarn/protocol/pool_target.h"
#include "zarn/protocol/proof_of_space.h"
#include "zarn/protocol/spend_bundle.h"
#include "zarn/protocol/vdf.h"
#include "zarn/protocol/zarn_protocol.h"
#include "zarn/traits/streamable.h"

namespace zarn::core_test {

using Kind = StreamableError::Kind;
using Wire = std::vector<uint8_t>;

inline Wire hx(std::string_view text) {
  std::string clean;
  for (char c : text)
    if (c != ' ') clean += c;
  auto b = hex_decode(clean);
  EXPECT_TRUE(b.has_value()) << text;
  return b ? *b : Wire{};
}
inline std::string rep(std::string_view s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}
inline Wire cat(std::initializer_list<Wire> parts) {
  Wire out;
  for (const Wire& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
inline Wire fill(size_t n, uint8_t b) { return Wire(n, b); }
template <size_t N>
FixedBytes<N> fixed(uint8_t b) {
  FixedBytes<N> x;
  for (size_t i = 0; i < N; ++i) x[i] = b;
  return x;
}
inline std::string digest_hex(const Digest32& d) { return hex_encode(d); }

// The hand-built Python-hash feed.
struct Feed {
  Wire b;
  Feed& u8(uint8_t v) {
    b.push_back(v);
    return *this;
  }
  Feed& le(uint64_t v, size_t width) {
    for (size_t i = 0; i < width; ++i) b.push_back(uint8_t(v >> (8 * i)));
    return *this;
  }
  Feed& u16(uint16_t v) { return le(v, 2); }
  Feed& u32(uint32_t v) { return le(v, 4); }
  Feed& u64(uint64_t v) { return le(v, 8); }
  Feed& raw(const Wire& w) {
    b.insert(b.end(), w.begin(), w.end());
    return *this;
  }
  Feed& bytes(const Wire& w) { return u64(w.size()).raw(w); }  // a length word, then the bytes
  Feed& text(std::string_view s) {
    b.insert(b.end(), s.begin(), s.end());
    return u8(0xFF);
  }
  int64_t python_hash() const {
    SipHasher13 h(0, 0);
    h.write(b.data(), b.size());
    const auto r = int64_t(h.finish());
    return r == -1 ? -2 : r;
  }
};

Wire wire_of(const auto& v) {
  auto r = to_bytes(v);
  EXPECT_TRUE(r.ok());
  return r.ok() ? *r : Wire{};
}

// Every strict prefix of a valid wire form fails with "unexpected end of buffer"; one byte more
// fails from_bytes with "input buffer too large"; parse_prefix reports the length; the parsed value
// writes back the same bytes.
template <typename T>
void check_reader_edges(const Wire& wire) {
  SCOPED_TRACE(std::string(T::zarn_name));
  auto whole = from_bytes<T>(wire);
  ASSERT_TRUE(whole.ok()) << whole.error().message();
  EXPECT_EQ(wire_of(*whole), wire);
  EXPECT_EQ(get_hash(*whole), sha256(wire));
  for (size_t n = 0; n < wire.size(); ++n) {
    auto r = from_bytes<T>(std::span<const uint8_t>(wire.data(), n));
    ASSERT_FALSE(r.ok()) << n;
    EXPECT_EQ(r.error().message(), "unexpected end of buffer") << n;
    auto p = parse_prefix<T>(std::span<const uint8_t>(wire.data(), n));
    EXPECT_FALSE(p.ok()) << n;
  }
  Wire longer = wire;
  longer.push_back(0);
  auto extra = from_bytes<T>(longer);
  ASSERT_FALSE(extra.ok());
  EXPECT_EQ(extra.error().message(), "input buffer too large");
  auto p = parse_prefix<T>(longer);
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(p->second, wire.size());
  EXPECT_TRUE(p->first == *whole);
}

// Every byte replaced by a few values: whatever parses writes back exactly the input, whatever
// fails fails with one of the reader texts. (The sanitizer builds make this a crash check too.)
template <typename T>
void check_mutations(const Wire& wire) {
  SCOPED_TRACE(std::string(T::zarn_name));
  static const std::set<std::string_view> known = {
      "unexpected end of buffer", "invalid bool encoding", "invalid optional encoding",
      "invalid string encoding",  "invalid enum value",    "input buffer too large"};
  for (size_t i = 0; i < wire.size(); ++i) {
    for (uint8_t b : {0x00, 0x01, 0x02, 0x04, 0x5c, 0x80, 0xc3, 0xff}) {
      Wire m = wire;
      m[i] = b;
      auto r = from_bytes<T>(m);
      if (r.ok()) {
        EXPECT_EQ(wire_of(*r), m) << i << " " << int(b);
      } else {
        const std::string text(r.error().message());
        EXPECT_TRUE(known.count(text) || text.find(" is invalid (BLST ERROR: ") != std::string::npos ||
                    text.rfind("Given G1 ", 0) == 0 || text.rfind("G1 non-infinity", 0) == 0)
            << i << " " << int(b) << ": " << text;
      }
    }
  }
}

template <typename T>
std::string parse_error(const Wire& wire) {
  auto r = from_bytes<T>(wire);
  if (r.ok()) return "(parsed)";
  return std::string(r.error().message());
}

struct Allocated {
  size_t bytes, largest;
};
template <typename T>
Allocated measure_failed_parse(const Wire& wire, std::string_view want) {
  std::optional<ParseResult<T>> r;
  const test::Counted c = test::count_allocations([&] { r.emplace(from_bytes<T>(wire)); });
  EXPECT_FALSE(r->ok());
  if (!r->ok()) {
    EXPECT_EQ(r->error().message(), want);
  }
  return {c.bytes, c.largest};
}

// --- BLS points that fail the decoder's checks, found with blst itself --------------------------

enum class BadPoint { OffCurve, OutsideSubgroup };

// 48 bytes: a compressed G1 x coordinate (small x, flag 0x80) whose point is off the curve or on
// the curve but outside G1.
inline Wire bad_g1(BadPoint kind) {
  for (uint32_t x = 1; x < 10000; ++x) {
    Wire b(48, 0);
    b[0] = 0x80;
    b[46] = uint8_t(x >> 8);
    b[47] = uint8_t(x);
    blst_p1_affine p;
    const BLST_ERROR e = blst_p1_uncompress(&p, b.data());
    if (kind == BadPoint::OffCurve && e == BLST_POINT_NOT_ON_CURVE) return b;
    if (kind == BadPoint::OutsideSubgroup && e == BLST_SUCCESS && !blst_p1_affine_in_g1(&p)) return b;
  }
  ADD_FAILURE() << "no such G1 point found";
  return Wire(48, 0);
}
inline Wire bad_g2(BadPoint kind) {
  for (uint32_t x = 1; x < 10000; ++x) {
    Wire b(96, 0);
    b[0] = 0x80;
    b[94] = uint8_t(x >> 8);
    b[95] = uint8_t(x);
    blst_p2_affine p;
    const BLST_ERROR e = blst_p2_uncompress(&p, b.data());
    if (kind == BadPoint::OffCurve && e == BLST_POINT_NOT_ON_CURVE) return b;
    if (kind == BadPoint::OutsideSubgroup && e == BLST_SUCCESS && !blst_p2_affine_in_g2(&p)) return b;
  }
  ADD_FAILURE() << "no such G2 point found";
  return Wire(96, 0);
}

inline const Wire kIdentityG1 = cat({hx("c0"), fill(47, 0)});
inline const Wire kIdentityG2 = cat({hx("c0"), fill(95, 0)});

}  // namespace zarn::core_test
