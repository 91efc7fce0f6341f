// Record classes: declare the fields once, get every operation generated from that declaration.
//
// A record is a plain struct whose fields are listed once, in declaration (= wire) order, with
// ZARN_RECORD at the end of the struct body:
//
//   struct Coin {
//     Bytes32 parent_coin_info;
//     Bytes32 puzzle_hash;
//     uint64_t amount;
//     ZARN_RECORD(Coin, parent_coin_info, puzzle_hash, amount)
//   };
//
// That one line gives, with no further code:
//   - Streamable<Coin> (stream, parse, update_digest, eq, hash, debug_fmt), so a Coin can be a
//     field, an Option, a list element or a tuple member of another record;
//   - operator== / != (field equality, in declaration order);
//   - through streamable.h: to_bytes, from_bytes, parse_prefix, get_hash, python_hash, to_text;
//   - compile-time reflection for the Python binding: Coin::zarn_name ("Coin"),
//     Coin::zarn_fields() (a constexpr std::tuple of Field<Coin, T>{name, member pointer}),
//     field_count<Coin>, field_names<Coin>(), for_each_field<Coin>(f).
// The struct stays an aggregate: `Coin{parent, puzzle, 1000}` builds one.
//
// Options a record can take:
//   - A different name in its text form (str()): declare
//       static constexpr std::string_view zarn_text_name = "PySpend";
//     anywhere in the struct; the text form uses it instead of zarn_name.
//   - A custom wire form (or any other operation) while keeping the rest generated: specialize
//     Streamable for the class, inherit RecordStreamable, and redefine what differs:
//       template <> struct zarn::Streamable<Foo> : zarn::RecordStreamable<Foo> {
//         static ParseResult<Foo> parse(ParseCursor& c);  // stream, digest, ... stay generated
//       };
//     The specialization must be visible wherever Foo is streamed (put it right after Foo).
//   - A leaf type with no fields of its own (a Program holding raw serialized bytes, a BLS
//     element, a one-byte enum) does not use ZARN_RECORD: it specializes Streamable<T> fully,
//     with the six members listed in traits.h (zarn-protocol's bytes.h is an example).
//
// How the binding hooks in (it keeps its own traits template; nothing here knows Python):
//
//   template <typename T> struct PyField;  // to_python, from_python, to_json, from_json per type
//   template <zarn::Record T> struct PyField<T> {
//     static PyObject* to_json(const T& v) {
//       PyObject* d = PyDict_New();
//       zarn::for_each_field<T>([&](const auto& f) {
//         using F = typename std::decay_t<decltype(f)>::type;
//         set_item(d, f.name, PyField<F>::to_json(f.get(v)));  // f.name is a constexpr string_view
//       });
//       return d;
//     }
//   };
//
// Field descriptors are constexpr, so names, count and member types are known at compile time
// (for text signatures such as "Coin(parent_coin_info, puzzle_hash, amount)", getters, the
// constructor and replace).
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "zarn/traits/pp_map.h"
#include "zarn/traits/traits.h"

namespace zarn {

// One field of a record: its name and where it lives.
template <typename Class, typename T>
struct Field {
  using class_type = Class;
  using type = T;
  std::string_view name;
  T Class::*member;

  constexpr const T& get(const Class& c) const noexcept { return c.*member; }
  constexpr T& get(Class& c) const noexcept { return c.*member; }
};

template <typename T>
concept Record = requires {
  T::zarn_fields();
  { T::zarn_name } -> std::convertible_to<std::string_view>;
};

// The constexpr tuple of Field descriptors, in declaration order.
template <Record T>
inline constexpr auto record_fields = T::zarn_fields();

template <Record T>
inline constexpr size_t field_count = std::tuple_size_v<std::remove_const_t<decltype(record_fields<T>)>>;

template <Record T>
constexpr std::array<std::string_view, field_count<T>> field_names() {
  return std::apply([](const auto&... f) { return std::array<std::string_view, field_count<T>>{f.name...}; },
                    record_fields<T>);
}

// The name used by the text form: zarn_text_name when declared, else zarn_name.
template <Record T>
constexpr std::string_view text_name() {
  if constexpr (requires { T::zarn_text_name; }) return T::zarn_text_name;
  else return T::zarn_name;
}

// Calls f(field) for every field descriptor, in order.
template <Record T, typename F>
constexpr void for_each_field(F&& f) {
  std::apply([&](const auto&... fs) { (f(fs), ...); }, record_fields<T>);
}
// Calls f(field) in order until it returns false; returns whether all returned true.
template <Record T, typename F>
constexpr bool all_fields(F&& f) {
  return std::apply([&](const auto&... fs) { return (f(fs) && ...); }, record_fields<T>);
}

namespace detail {
// Whether pred.template operator()<F>() holds for every field type F of record T.
template <Record T, typename Pred>
constexpr bool every_field_type(Pred pred) {
  return std::apply(
      [&](const auto&... fs) { return (pred.template operator()<typename std::decay_t<decltype(fs)>::type>() && ...); },
      record_fields<T>);
}
}  // namespace detail

// True when every field of record T has the exact-size write (SizedWritable).
template <Record T>
consteval bool fields_sized_writable() {
  return detail::every_field_type<T>([]<typename F>() { return SizedWritable<F>; });
}

template <Record T>
struct RecordStreamable;

// Whether record T is parsed field by field, in order: false when its Streamable overrides parse.
template <Record T>
constexpr bool parses_by_fields() {
  return &Streamable<T>::parse == &RecordStreamable<T>::parse;
}

namespace detail {
// The sum of size.template operator()<F>() over the field types F of record T; 0 when any field's
// size is 0, or when T is not parsed field by field.
template <Record T, typename Size>
constexpr size_t sum_field_sizes(Size size) {
  if constexpr (!parses_by_fields<T>()) {
    return 0;
  } else {
    return std::apply(
        [&](const auto&... fs) {
          const size_t sizes[] = {size.template operator()<typename std::decay_t<decltype(fs)>::type>()...};
          size_t total = 0;
          for (size_t n : sizes) {
            if (n == 0) return size_t(0);
            total += n;
          }
          return total;
        },
        record_fields<T>);
  }
}
}  // namespace detail

// The wire size of T when every value of T takes the same number of bytes and reading them cannot
// fail (a leaf that gives kFixedWireSize and make_fixed(p), its value made from the bytes at p; or
// a record of such fields read field by field), else 0. Such a value is read with one bounds check.
template <typename T>
constexpr size_t fixed_wire_size() {
  if constexpr (requires { Streamable<T>::kFixedWireSize; }) {
    return Streamable<T>::kFixedWireSize;
  } else if constexpr (Record<T>) {
    return detail::sum_field_sizes<T>([]<typename F>() { return fixed_wire_size<F>(); });
  } else {
    return 0;
  }
}

// Reads a value of fixed_wire_size<T>() > 0 from p, which holds that many bytes.
template <typename T>
[[gnu::always_inline]] inline void read_fixed(const uint8_t* p, T& v) noexcept {
  if constexpr (requires { Streamable<T>::kFixedWireSize; }) {
    v = Streamable<T>::make_fixed(p);
  } else {
    for_each_field<T>([&](const auto& f) __attribute__((always_inline)) {
      using F = typename std::decay_t<decltype(f)>::type;
      read_fixed(p, f.get(v));
      p += fixed_wire_size<F>();
    });
  }
}

// Whether T is an instance of the class template Template (std::optional<X>, std::vector<X>).
template <typename T, template <typename...> class Template>
inline constexpr bool kIsInstanceOf = false;
template <template <typename...> class Template, typename... Args>
inline constexpr bool kIsInstanceOf<Template<Args...>, Template> = true;

// The most wire bytes a value of T can take, when it is bounded and every way its read can fail is
// a bad option flag (fixed-size values, options of them and records of those), else 0. With that
// many bytes left, such a value is read without bounds checks.
template <typename T>
constexpr size_t bounded_wire_size() {
  if constexpr (fixed_wire_size<T>() > 0) {
    return fixed_wire_size<T>();
  } else if constexpr (kIsInstanceOf<T, std::optional>) {
    constexpr size_t kInner = bounded_wire_size<typename T::value_type>();
    return kInner > 0 ? 1 + kInner : 0;
  } else if constexpr (Record<T>) {
    return detail::sum_field_sizes<T>([]<typename F>() { return bounded_wire_size<F>(); });
  } else {
    return 0;
  }
}

// Reads a value of bounded_wire_size<T>() > 0 from p, which holds at least that many bytes, and
// moves p past it; false at a bad option flag.
template <typename T>
[[gnu::always_inline]] inline bool read_bounded(const uint8_t*& p, T& v) noexcept {
  if constexpr (fixed_wire_size<T>() > 0) {
    read_fixed(p, v);
    p += fixed_wire_size<T>();
    return true;
  } else if constexpr (kIsInstanceOf<T, std::optional>) {
    const uint8_t flag = *p++;
    if (flag == 0) {
      v.reset();
      return true;
    }
    return flag == 1 && read_bounded(p, v.emplace());
  } else {
    return all_fields<T>([&](const auto& f) __attribute__((always_inline)) { return read_bounded(p, f.get(v)); });
  }
}

// Whether make_bounded builds T: a fixed-size leaf, an option of such a value, or an aggregate
// record of them read field by field.
template <typename T>
constexpr bool makes_bounded() {
  if constexpr (requires { Streamable<T>::kFixedWireSize; }) {
    return true;
  } else if constexpr (kIsInstanceOf<T, std::optional>) {
    return makes_bounded<typename T::value_type>();
  } else if constexpr (Record<T>) {
    if constexpr (!std::is_aggregate_v<T> || !parses_by_fields<T>()) {
      return false;
    } else {
      return detail::every_field_type<T>([]<typename F>() { return makes_bounded<F>(); });
    }
  } else {
    return false;
  }
}

// The value read_bounded reads, returned rather than stored, so that it is built where it lands
// (a list's new element) instead of being made first and then overwritten. Moves p past it; a bad
// option flag clears ok and leaves the value unspecified (its reads stay within the bound).
template <typename T>
  requires(makes_bounded<T>())
[[gnu::always_inline]] inline T make_bounded(const uint8_t*& p, bool& ok) noexcept {
  if constexpr (requires { Streamable<T>::kFixedWireSize; }) {
    const uint8_t* at = p;
    p += fixed_wire_size<T>();
    return Streamable<T>::make_fixed(at);
  } else if constexpr (kIsInstanceOf<T, std::optional>) {
    const uint8_t flag = *p++;
    if (flag == 0) return std::nullopt;
    ok &= flag == 1;
    return make_bounded<typename T::value_type>(p, ok);
  } else {
    return T::zarn_make([&]<typename F>() __attribute__((always_inline)) { return make_bounded<F>(p, ok); });
  }
}

// The generated operations of a record: each field's operation, in declaration order, stopping at
// the first error. Inherit it to override single operations (see the header comment).
template <Record T>
struct RecordStreamable {
  static StreamResult stream(const T& v, Buffer& out) {
    StreamResult r;
    all_fields<T>([&](const auto& f) {
      using F = typename std::decay_t<decltype(f)>::type;
      StreamResult fr = Streamable<F>::stream(f.get(v), out);
      if (fr.ok()) return true;
      r = std::move(fr);
      return false;
    });
    return r;
  }
  // The exact-size write, where every field has one. A record whose Streamable writes itself its
  // own way (overrides stream) is sized and written through that stream.
  static bool wire_size(const T& v, uint64_t& n)
    requires(fields_sized_writable<T>())
  {
    if constexpr (&Streamable<T>::stream == &RecordStreamable::stream) {
      return all_fields<T>([&](const auto& f) {
        using F = typename std::decay_t<decltype(f)>::type;
        return Streamable<F>::wire_size(f.get(v), n);
      });
    } else {
      Buffer out;
      if (!Streamable<T>::stream(v, out).ok()) return false;
      n += out.size();
      return true;
    }
  }
  static uint8_t* write(const T& v, uint8_t* p)
    requires(fields_sized_writable<T>())
  {
    if constexpr (&Streamable<T>::stream == &RecordStreamable::stream) {
      return write_fields(v, p, std::make_index_sequence<field_count<T>>{});
    } else {
      Buffer out;
      (void)Streamable<T>::stream(v, out);  // sized by wire_size, so it succeeds
      return wire::write_bytes(p, out.data(), out.size());
    }
  }
  // The position is a value threaded through the writes, with no lambda that captures it: a
  // lambda per field the compiler does not inline keeps it in memory, a store and a load per field.
  template <size_t... I>
  static uint8_t* write_fields(const T& v, uint8_t* p, std::index_sequence<I...>) {
    ((p = Streamable<typename std::decay_t<decltype(std::get<I>(record_fields<T>))>::type>::write(
          std::get<I>(record_fields<T>).get(v), p)),
     ...);
    return p;
  }
  // The fields are read straight into the returned result, which is never moved.
  static ParseResult<T> parse(ParseCursor& c) { return parse_in_place<T>(c, &read_fields); }
  // In place, field by field. A record type whose Streamable overrides parse is read through its
  // parse instead.
  static bool read_into(ParseCursor& c, T& v) {
    if constexpr (parses_by_fields<T>()) {
      return read_fields(c, v);
    } else {
      return read_through_parse(c, v);
    }
  }
  static bool read_fields(ParseCursor& c, T& v) {
    if constexpr (constexpr size_t kMax = bounded_wire_size<T>(); kMax > 0) {
      if (c.remaining() >= kMax) {
        const uint8_t* p = c.data + c.position;
        const bool ok = read_bounded(p, v);
        c.position = uint64_t(p - c.data);
        return ok || c.fail(StreamableError::Kind::InvalidOptionalEncoding);
      }  // else field by field, which fails where a field is cut short
    }
    // Inlined: a call per field costs more than reading most fields.
    return all_fields<T>([&](const auto& f) __attribute__((always_inline)) { return zarn::read_into(c, f.get(v)); });
  }
  static void update_digest(const T& v, Sha256& d) {
    for_each_field<T>([&](const auto& f) {
      using F = typename std::decay_t<decltype(f)>::type;
      Streamable<F>::update_digest(f.get(v), d);
    });
  }
  static bool eq(const T& a, const T& b) {
    return all_fields<T>([&](const auto& f) {
      using F = typename std::decay_t<decltype(f)>::type;
      return Streamable<F>::eq(f.get(a), f.get(b));
    });
  }
  // The hash feed of a record is its fields' feeds, no prefix of its own (hash_fields).
  static void hash(const T& v, SipHasher13& h) {
    for_each_field<T>([&](const auto& f) {
      using F = typename std::decay_t<decltype(f)>::type;
      Streamable<F>::hash(f.get(v), h);
    });
  }
  // Name { a: 1, b: 2 }
  template <typename Out>
  static void debug_fmt(const T& v, Out& out) {
    out += text_name<T>();
    out += " { ";
    bool first = true;
    for_each_field<T>([&](const auto& f) {
      using F = typename std::decay_t<decltype(f)>::type;
      if (!first) out += ", ";
      first = false;
      out += f.name;
      out += ": ";
      Streamable<F>::debug_fmt(f.get(v), out);
    });
    out += " }";
  }
};

template <Record T>
struct Streamable<T> : RecordStreamable<T> {};

}  // namespace zarn

// ZARN_RECORD(Type, field, ...): declares the fields of record `Type` in order; put it at the end
// of the struct body. Up to 40 fields.
#define ZARN_RECORD(Type, ...)                                                       \
  static constexpr std::string_view zarn_name = #Type;                               \
  static constexpr auto zarn_fields() noexcept {                                     \
    return std::make_tuple(ZARN_PP_MAP(ZARN_RECORD_FIELD_, Type, __VA_ARGS__));      \
  }                                                                                  \
  /* A template, so Streamable<Type> is looked up at the first comparison, after any  \
     custom specialization that follows the struct. */                              \
  template <std::same_as<Type> ZarnSelf>                                             \
  friend bool operator==(const ZarnSelf& zarn_a, const ZarnSelf& zarn_b) {           \
    return ::zarn::Streamable<ZarnSelf>::eq(zarn_a, zarn_b);                         \
  }                                                                                  \
  /* A Type whose fields are make.operator()<F>() for each field type F, called in    \
     order and built in place. With the designators, a field list out of declaration \
     order does not compile (gcc; clang warns). */                                   \
  template <typename ZarnMake>                                                       \
  static Type zarn_make(ZarnMake&& zarn_make_field) {                                \
    return Type{ZARN_PP_MAP(ZARN_RECORD_MAKE_, Type, __VA_ARGS__)};                  \
  }
#define ZARN_RECORD_FIELD_(Type, name) \
  ::zarn::Field<Type, decltype(Type::name)>{#name, &Type::name}
#define ZARN_RECORD_MAKE_(Type, name) .name = zarn_make_field.template operator()<decltype(Type::name)>()
