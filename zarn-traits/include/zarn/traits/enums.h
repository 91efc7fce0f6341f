// Field traits of the one-byte enums of the protocol (NodeType, ProtocolMessageTypes).
//
// An enum E with underlying type uint8_t is streamable once these two functions are visible by
// argument-dependent lookup (declare them beside E) and Streamable<E> inherits EnumStreamable<E>:
//
//   enum class NodeType : uint8_t { FullNode = 1, Harvester = 2, ... };
//   constexpr bool zarn_enum_valid(NodeType, uint8_t code) { return code >= 1 && code <= 7; }
//   std::string_view zarn_enum_name(NodeType v);   // the text form: "FullNode", ...
//   template <> struct zarn::Streamable<NodeType> : zarn::EnumStreamable<NodeType> {};
//
// Wire form, digest and hash feed are u8's (the code); parse reads one byte and refuses a code
// outside the enum's set with InvalidEnumValue; the text form is the value's name.
#pragma once

#include <string_view>
#include <type_traits>

#include "zarn/traits/primitives.h"

namespace zarn {

template <typename E>
  requires std::is_enum_v<E> && std::is_same_v<std::underlying_type_t<E>, uint8_t>
struct EnumStreamable {
  static StreamResult stream(E v, Buffer& out) { return Streamable<uint8_t>::stream(uint8_t(v), out); }
  static bool wire_size(E, uint64_t& n) noexcept {
    n += 1;
    return true;
  }
  static uint8_t* write(E v, uint8_t* p) noexcept {
    *p = uint8_t(v);
    return p + 1;
  }
  static ParseResult<E> parse(ParseCursor& c) {
    ZARN_TRY(code, Streamable<uint8_t>::parse(c));
    if (!zarn_enum_valid(E{}, code)) return Err(StreamableError(StreamableError::Kind::InvalidEnumValue));
    return E(code);
  }
  static void update_digest(E v, Sha256& d) { Streamable<uint8_t>::update_digest(uint8_t(v), d); }
  static bool eq(E a, E b) { return a == b; }
  static void hash(E v, SipHasher13& h) { h.write_u8(uint8_t(v)); }
  template <typename Out>
  static void debug_fmt(E v, Out& out) { out += zarn_enum_name(v); }
};

}  // namespace zarn
