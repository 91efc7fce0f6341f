// The BLS values as leaf field types of the wire format: PublicKey (48 bytes), Signature (96 bytes)
// and GTElement (576 bytes), each written as its fixed-size byte form with no length prefix.
//
// Parsing reads exactly the value's size (UnexpectedEndOfBuffer when fewer bytes are left) and then
// runs the full check chain of the value; a BlsError becomes a CustomMessage carrying its Display
// text, so a bad key in any record reads e.g. "Given G1 non-infinity element must start with
// 0b10". Pairing results are taken unchecked. The content hash and the Python-hash feed are the
// same bytes (the hash feed has no length word in front), and the text form is the bare hex.
//
// Secret keys are deliberately not a field type: no record holds one, and a field type has a text
// form.
#pragma once

#include <span>
#include <string>

#include "zarn/bls/encoded.h"
#include "zarn/bls/gtelement.h"
#include "zarn/bls/public_key.h"
#include "zarn/bls/signature.h"
#include "zarn/platform/hex.h"
#include "zarn/traits/text.h"
#include "zarn/traits/traits.h"

namespace zarn {

namespace bls_detail {

template <typename V>
struct FixedBlsLeaf {
  static constexpr size_t N = V::kSize;
  static constexpr size_t kMinWireSize = N;

  static StreamResult stream(const V& v, Buffer& out) {
    v.stream(out);
    return Ok{};
  }
  static bool wire_size(const V&, uint64_t& n) noexcept {
    n += N;
    return true;
  }
  static uint8_t* write(const V& v, uint8_t* p) noexcept {
    v.to_bytes(p);
    return p + N;
  }
  static void update_digest(const V& v, Sha256& d) noexcept { v.update_digest(d); }
  static bool eq(const V& a, const V& b) noexcept { return a == b; }
  static void hash(const V& v, SipHasher13& h) noexcept {
    uint8_t bytes[N];
    v.to_bytes(bytes);
    h.write(bytes, N);
  }
  template <typename Out>
  static void debug_fmt(const V& v, Out& out) { out += v.format_hex(); }
};

template <typename V>
ParseResult<V> parse_checked(ParseCursor& c) {
  ZARN_TRY(b, read_bytes(c, V::kSize));
  auto r = V::from_bytes(std::span<const uint8_t, V::kSize>(b.data(), V::kSize));
  if (!r.ok()) return Err(StreamableError::custom(r.error().display_text()));
  return *r;
}

}  // namespace bls_detail

template <>
struct Streamable<bls::PublicKey> : bls_detail::FixedBlsLeaf<bls::PublicKey> {
  static ParseResult<bls::PublicKey> parse(ParseCursor& c) { return bls_detail::parse_checked<bls::PublicKey>(c); }
};

template <>
struct Streamable<bls::Signature> : bls_detail::FixedBlsLeaf<bls::Signature> {
  static ParseResult<bls::Signature> parse(ParseCursor& c) { return bls_detail::parse_checked<bls::Signature>(c); }
};

template <>
struct Streamable<bls::GTElement> : bls_detail::FixedBlsLeaf<bls::GTElement> {
  static ParseResult<bls::GTElement> parse(ParseCursor& c) {
    ZARN_TRY(b, read_bytes(c, bls::GTElement::kSize));
    return bls::GTElement::from_bytes(std::span<const uint8_t, bls::GTElement::kSize>(b.data(), b.size()));
  }
};

// The points as records hold them: the same wire form, checks and texts, over the kept bytes.
template <typename V>
struct Streamable<bls::Encoded<V>> {
  using E = bls::Encoded<V>;
  static constexpr size_t kMinWireSize = E::kSize;

  static StreamResult stream(const E& v, Buffer& out) {
    out.insert(out.end(), v.bytes().begin(), v.bytes().end());
    return Ok{};
  }
  static bool wire_size(const E&, uint64_t& n) noexcept {
    n += E::kSize;
    return true;
  }
  static uint8_t* write(const E& v, uint8_t* p) noexcept {
    std::memcpy(p, v.bytes().data(), E::kSize);
    return p + E::kSize;
  }
  static ParseResult<E> parse(ParseCursor& c) {
    ZARN_TRY(b, read_bytes(c, E::kSize));
    auto r = E::from_bytes(std::span<const uint8_t, E::kSize>(b.data(), E::kSize));
    if (!r.ok()) return Err(StreamableError::custom(r.error().display_text()));
    return *r;
  }
  static void update_digest(const E& v, Sha256& d) noexcept { d.update(v.bytes()); }
  static bool eq(const E& a, const E& b) noexcept { return a == b; }
  static void hash(const E& v, SipHasher13& h) noexcept { h.write(v.bytes().data(), E::kSize); }
  // format_hex's text, written where it goes rather than made aside.
  template <typename Out>
  static void debug_fmt(const E& v, Out& out) {
    hex_append(out, std::span<const uint8_t>(v.bytes()));
  }
};

static_assert(FieldType<bls::PublicKey> && FieldType<bls::Signature> && FieldType<bls::GTElement>);
static_assert(FieldType<bls::EncodedPublicKey> && FieldType<bls::EncodedSignature>);

}  // namespace zarn
