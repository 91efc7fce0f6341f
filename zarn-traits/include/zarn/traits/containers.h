// Field traits of optional values, lists and tuples (Parts 1.104, 1.105, 1.106).
//
//   Option<T> = std::optional<T>: wire 00, or 01 then T; hash feed u64 LE 0, or u64 LE 1 then T;
//     text None / Some(t). A flag byte other than 0 or 1 is InvalidOptionalEncoding.
//   list<T> = std::vector<T>: wire u32 BE count then the elements; hash feed u64 LE count then the
//     elements; text [a, b]. stream refuses 2^32 or more elements with InputBufferTooLarge before
//     writing anything. parse reserves NOTHING from the count (it is untrusted input): storage
//     grows with the elements actually read, so FF FF FF FF with nothing after costs one failed
//     element read.
//   tuple = std::tuple<Ts...>: the members one after the other, in every form; text (a, b).
//
// Equality is member-wise in order (lists: same count, then pairwise).
#pragma once

#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "zarn/traits/primitives.h"
#include "zarn/traits/traits.h"

namespace zarn {

template <typename T>
struct Streamable<std::optional<T>> {
  using E = StreamableError;
  static StreamResult stream(const std::optional<T>& v, Buffer& out) {
    if (!v) {
      out.push_back(0);
      return Ok{};
    }
    out.push_back(1);
    return Streamable<T>::stream(*v, out);
  }
  static ParseResult<std::optional<T>> parse(ParseCursor& c) {
    ZARN_TRY(flag, read_bytes(c, 1));
    if (flag[0] == 0) return std::optional<T>();
    if (flag[0] != 1) return Err(E(E::Kind::InvalidOptionalEncoding));
    ZARN_TRY(v, Streamable<T>::parse(c));
    return std::optional<T>(std::move(v));
  }
  static void update_digest(const std::optional<T>& v, Sha256& d) {
    d.update_byte(v ? 1 : 0);
    if (v) Streamable<T>::update_digest(*v, d);
  }
  static bool eq(const std::optional<T>& a, const std::optional<T>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || Streamable<T>::eq(*a, *b);
  }
  static void hash(const std::optional<T>& v, SipHasher13& h) {
    h.write_u64(v ? 1 : 0);
    if (v) Streamable<T>::hash(*v, h);
  }
  static void debug_fmt(const std::optional<T>& v, std::string& out) {
    if (!v) {
      out += "None";
      return;
    }
    out += "Some(";
    Streamable<T>::debug_fmt(*v, out);
    out += ')';
  }
};

template <typename T>
struct Streamable<std::vector<T>> {
  using E = StreamableError;
  static StreamResult stream(const std::vector<T>& v, Buffer& out) {
    if (!wire::fits_len32(v.size())) return Err(E(E::Kind::InputBufferTooLarge));
    wire::append_len32(out, v.size());
    for (const T& x : v) ZARN_CHECK(Streamable<T>::stream(x, out));
    return Ok{};
  }
  static ParseResult<std::vector<T>> parse(ParseCursor& c) {
    ZARN_TRY(count, Streamable<uint32_t>::parse(c));
    std::vector<T> v;  // no reserve(count): the count is untrusted
    for (uint32_t i = 0; i < count; ++i) {
      ZARN_TRY(x, Streamable<T>::parse(c));
      v.push_back(std::move(x));
    }
    return v;
  }
  static void update_digest(const std::vector<T>& v, Sha256& d) {
    wire::digest_len32(d, v.size());
    for (const T& x : v) Streamable<T>::update_digest(x, d);
  }
  static bool eq(const std::vector<T>& a, const std::vector<T>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (!Streamable<T>::eq(a[i], b[i])) return false;
    return true;
  }
  static void hash(const std::vector<T>& v, SipHasher13& h) {
    h.write_u64(uint64_t(v.size()));
    for (const T& x : v) Streamable<T>::hash(x, h);
  }
  static void debug_fmt(const std::vector<T>& v, std::string& out) {
    out += '[';
    for (size_t i = 0; i < v.size(); ++i) {
      if (i > 0) out += ", ";
      Streamable<T>::debug_fmt(v[i], out);
    }
    out += ']';
  }
};

template <typename... Ts>
struct Streamable<std::tuple<Ts...>> {
  using Tuple = std::tuple<Ts...>;
  static_assert(sizeof...(Ts) > 0, "a tuple field has members");

  static StreamResult stream(const Tuple& v, Buffer& out) {
    StreamResult r;
    std::apply([&](const Ts&... m) { (void)((r = Streamable<Ts>::stream(m, out)).ok() && ...); }, v);
    return r;
  }
  static ParseResult<Tuple> parse(ParseCursor& c) {
    return parse_members(c, std::index_sequence_for<Ts...>{});
  }
  static void update_digest(const Tuple& v, Sha256& d) {
    std::apply([&](const Ts&... m) { (Streamable<Ts>::update_digest(m, d), ...); }, v);
  }
  static bool eq(const Tuple& a, const Tuple& b) { return eq_members(a, b, std::index_sequence_for<Ts...>{}); }
  static void hash(const Tuple& v, SipHasher13& h) {
    std::apply([&](const Ts&... m) { (Streamable<Ts>::hash(m, h), ...); }, v);
  }
  static void debug_fmt(const Tuple& v, std::string& out) {
    out += '(';
    bool first = true;
    std::apply(
        [&](const Ts&... m) {
          ((out += first ? "" : ", ", first = false, Streamable<Ts>::debug_fmt(m, out)), ...);
        },
        v);
    out += ')';
  }

 private:
  template <size_t... I>
  static bool eq_members(const Tuple& a, const Tuple& b, std::index_sequence<I...>) {
    return (Streamable<Ts>::eq(std::get<I>(a), std::get<I>(b)) && ...);
  }
  template <size_t... I>
  static ParseResult<Tuple> parse_members(ParseCursor& c, std::index_sequence<I...>) {
    Tuple v;
    std::optional<StreamableError> err;
    (void)(parse_into(c, std::get<I>(v), err) && ...);
    if (err) return Err(std::move(*err));
    return v;
  }
  template <typename M>
  static bool parse_into(ParseCursor& c, M& slot, std::optional<StreamableError>& err) {
    auto r = Streamable<M>::parse(c);
    if (!r.ok()) {
      err.emplace(std::move(r).error());
      return false;
    }
    slot = std::move(r).value();
    return true;
  }
};

}  // namespace zarn
