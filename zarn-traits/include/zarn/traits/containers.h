// Field traits of optional values, lists and tuples, and of OptionBox.
//
//   Option<T> = std::optional<T>: wire 00, or 01 then T; hash feed u64 LE 0, or u64 LE 1 then T;
//     text None / Some(t). A flag byte other than 0 or 1 is InvalidOptionalEncoding.
//   list<T> = std::vector<T>: wire u32 BE count then the elements; hash feed u64 LE count then the
//     elements; text [a, b]. stream refuses 2^32 or more elements with InputBufferTooLarge before
//     writing anything. parse reserves NOTHING from the count (it is untrusted input): storage
//     grows with the elements actually read, so FF FF FF FF with nothing after costs one failed
//     element read.
//   tuple = std::tuple<Ts...>: the members one after the other, in every form; text (a, b).
//   OptionBox<T>: an Option<T> whose value lives on the heap, for large records that are usually
//     absent (a record of many such fields in a list must not cost far more memory than its wire
//     form). Every form (wire, digest, hash feed, equality, text, and the binding's JSON and
//     Python forms) is Option<T>'s; only the storage differs: one pointer, null when absent.
//
// Equality is member-wise in order (lists: same count, then pairwise).
#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <type_traits>
#include <tuple>
#include <utility>
#include <vector>

#include "zarn/traits/primitives.h"
#include "zarn/traits/record.h"
#include "zarn/traits/traits.h"

namespace zarn {

namespace detail {
// The exact-size write of an optional value (std::optional or OptionBox): the flag, then the value.
template <typename O>
bool optional_wire_size(const O& v, uint64_t& n) {
  n += 1;
  return !v || Streamable<typename O::value_type>::wire_size(*v, n);
}
template <typename O>
[[gnu::always_inline]] inline uint8_t* optional_write(const O& v, uint8_t* p) {
  *p++ = v ? 1 : 0;
  return v ? Streamable<typename O::value_type>::write(*v, p) : p;
}
}  // namespace detail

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
  static bool wire_size(const std::optional<T>& v, uint64_t& n)
    requires SizedWritable<T>
  {
    return detail::optional_wire_size(v, n);
  }
  [[gnu::always_inline]] static uint8_t* write(const std::optional<T>& v, uint8_t* p)
    requires SizedWritable<T>
  {
    return detail::optional_write(v, p);
  }
  static ParseResult<std::optional<T>> parse(ParseCursor& c) {
    return parse_in_place<std::optional<T>>(c, &read_into);
  }
  [[gnu::always_inline]] static bool read_into(ParseCursor& c, std::optional<T>& out) {
    if (c.remaining() < 1) return c.fail(E::Kind::UnexpectedEndOfBuffer);
    const uint8_t flag = c.data[c.position++];
    if (flag == 0) {
      out.reset();
      return true;
    }
    if (flag != 1) return c.fail(E::Kind::InvalidOptionalEncoding);
    return zarn::read_into(c, out.emplace());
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
  template <typename Out>
  static void debug_fmt(const std::optional<T>& v, Out& out) {
    if (!v) {
      out += "None";
      return;
    }
    out += "Some(";
    Streamable<T>::debug_fmt(*v, out);
    out += ')';
  }
};

// An optional value held on the heap, with value semantics: copying copies the value (a deep copy),
// moving moves the pointer. The interface is std::optional's, so a field can change from one to
// the other without touching code that reads it. sizeof is one pointer.
template <typename T>
class OptionBox {
 public:
  using value_type = T;

  constexpr OptionBox() noexcept = default;
  constexpr OptionBox(std::nullopt_t) noexcept {}  // NOLINT(implicit)
  OptionBox(const T& v) : p_(std::make_unique<T>(v)) {}  // NOLINT(implicit)
  OptionBox(T&& v) : p_(std::make_unique<T>(std::move(v))) {}  // NOLINT(implicit)
  // As with std::optional, a value that converts to T gives a present T.
  template <typename U>
    requires(!std::is_same_v<std::remove_cvref_t<U>, OptionBox> && !std::is_same_v<std::remove_cvref_t<U>, T> &&
             !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t> && std::is_convertible_v<U &&, T>)
  OptionBox(U&& v) : p_(std::make_unique<T>(std::forward<U>(v))) {}  // NOLINT(implicit)
  OptionBox(const std::optional<T>& v) : p_(v ? std::make_unique<T>(*v) : nullptr) {}  // NOLINT(implicit)
  OptionBox(std::optional<T>&& v) : p_(v ? std::make_unique<T>(std::move(*v)) : nullptr) {}  // NOLINT(implicit)
  OptionBox(const OptionBox& o) : p_(o.p_ ? std::make_unique<T>(*o.p_) : nullptr) {}
  OptionBox(OptionBox&& o) noexcept = default;
  OptionBox& operator=(const OptionBox& o) {
    if (this != &o) *this = OptionBox(o);
    return *this;
  }
  OptionBox& operator=(OptionBox&& o) noexcept = default;
  OptionBox& operator=(std::nullopt_t) noexcept {
    p_.reset();
    return *this;
  }
  ~OptionBox() = default;

  bool has_value() const noexcept { return p_ != nullptr; }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  // Unchecked access, as std::optional's: the value must be present.
  const T& operator*() const noexcept { return *p_; }
  T& operator*() noexcept { return *p_; }
  const T* operator->() const noexcept { return p_.get(); }
  T* operator->() noexcept { return p_.get(); }
  const T& value() const {
    if (!p_) throw std::bad_optional_access();
    return *p_;
  }
  T& value() {
    if (!p_) throw std::bad_optional_access();
    return *p_;
  }
  template <typename... Args>
  T& emplace(Args&&... args) {
    p_ = std::make_unique<T>(std::forward<Args>(args)...);
    return *p_;
  }
  void reset() noexcept { p_.reset(); }
  // A copy as a std::optional.
  std::optional<T> to_optional() const { return p_ ? std::optional<T>(*p_) : std::nullopt; }
  operator std::optional<T>() const { return to_optional(); }  // NOLINT(implicit)

  friend bool operator==(const OptionBox& a, std::nullopt_t) noexcept { return !a.p_; }
  friend bool operator==(const OptionBox& a, const OptionBox& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || Streamable<T>::eq(*a, *b);
  }

 private:
  std::unique_ptr<T> p_;
};

template <typename T>
struct Streamable<OptionBox<T>> {
  using E = StreamableError;
  using Box = OptionBox<T>;
  static StreamResult stream(const Box& v, Buffer& out) {
    if (!v) {
      out.push_back(0);
      return Ok{};
    }
    out.push_back(1);
    return Streamable<T>::stream(*v, out);
  }
  static bool wire_size(const Box& v, uint64_t& n)
    requires SizedWritable<T>
  {
    return detail::optional_wire_size(v, n);
  }
  static uint8_t* write(const Box& v, uint8_t* p)
    requires SizedWritable<T>
  {
    return detail::optional_write(v, p);
  }
  // Nothing is allocated for an absent value, a bad flag or a value that fails to parse.
  static ParseResult<Box> parse(ParseCursor& c) {
    ZARN_TRY(flag, read_bytes(c, 1));
    if (flag[0] == 0) return Box();
    if (flag[0] != 1) return Err(E(E::Kind::InvalidOptionalEncoding));
    ZARN_TRY(v, Streamable<T>::parse(c));
    return Box(std::move(v));
  }
  static void update_digest(const Box& v, Sha256& d) {
    d.update_byte(v ? 1 : 0);
    if (v) Streamable<T>::update_digest(*v, d);
  }
  static bool eq(const Box& a, const Box& b) { return a == b; }
  static void hash(const Box& v, SipHasher13& h) {
    h.write_u64(v ? 1 : 0);
    if (v) Streamable<T>::hash(*v, h);
  }
  template <typename Out>
  static void debug_fmt(const Box& v, Out& out) {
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
constexpr size_t min_wire_size();

namespace detail {
template <typename T>
struct tuple_min_wire_size {
  static constexpr bool is_tuple = false;
};
template <typename... Ts>
struct tuple_min_wire_size<std::tuple<Ts...>> {
  static constexpr bool is_tuple = true;
  static constexpr size_t value() { return (size_t(0) + ... + min_wire_size<Ts>()); }
};
}  // namespace detail

// The fewest wire bytes a value of T can take (at least 1): what bounds a list's reservation.
// A leaf type states its own (Streamable<T>::kMinWireSize); records and tuples add up their
// members; integers take their width; options, byte strings, strings and lists take their flag or
// length word; anything else counts as 1.
template <typename T>
constexpr size_t min_wire_size() {
  if constexpr (requires { Streamable<T>::kMinWireSize; }) {
    return Streamable<T>::kMinWireSize;
  } else if constexpr (requires { T::zarn_fields(); }) {
    return std::apply(
        [](const auto&... f) {
          return (size_t(0) + ... + min_wire_size<typename std::decay_t<decltype(f)>::type>());
        },
        T::zarn_fields());
  } else if constexpr (detail::tuple_min_wire_size<T>::is_tuple) {
    return detail::tuple_min_wire_size<T>::value();
  } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T> || std::is_same_v<T, u128>) {
    return sizeof(T);
  } else if constexpr (requires(const T& v) { v.size(); v.begin(); }) {
    return 4;  // strings and lists: their u32 count
  } else {
    return 1;
  }
}

template <typename T>
struct Streamable<std::vector<T>> {
  using E = StreamableError;
  static StreamResult stream(const std::vector<T>& v, Buffer& out) {
    if (!wire::fits_len32(v.size())) return Err(E(E::Kind::InputBufferTooLarge));
    wire::append_len32(out, v.size());
    for (const T& x : v) ZARN_CHECK(Streamable<T>::stream(x, out));
    return Ok{};
  }
  static bool wire_size(const std::vector<T>& v, uint64_t& n)
    requires SizedWritable<T>
  {
    if (!wire::fits_len32(v.size())) return false;
    n += 4;
    for (const T& x : v)
      if (!Streamable<T>::wire_size(x, n)) return false;
    return true;
  }
  static uint8_t* write(const std::vector<T>& v, uint8_t* p)
    requires SizedWritable<T>
  {
    p = wire::write_be(p, uint32_t(v.size()));
    for (const T& x : v) p = Streamable<T>::write(x, p);
    return p;
  }
  static ParseResult<std::vector<T>> parse(ParseCursor& c) { return parse_in_place<std::vector<T>>(c, &read_into); }
  static bool read_into(ParseCursor& c, std::vector<T>& v) {
    uint32_t count = 0;
    if (!zarn::read_into(c, count)) return false;
    // The count is untrusted: reserve only as many elements as the rest of the input can hold, so
    // a lying count costs nothing and an honest one costs no regrowth.
    constexpr size_t kMin = std::max<size_t>(1, min_wire_size<T>());
    v.clear();
    v.reserve(std::min<size_t>(count, c.remaining() / kMin));
    if constexpr (makes_bounded<T>()) {
      // Runs of as many elements as surely fit in what is left (each takes at most kMax bytes),
      // each run one range insert that builds its elements in place with no check between them
      // and moves the vector's end once, until fewer than kMax bytes are left. An element read
      // with kMax bytes left is within the reservation, which is at least min(count, bytes left /
      // kMin). A bad option flag is reported after its run: until then every read stays within
      // its kMax bytes. The rest are read one by one below.
      constexpr size_t kMax = bounded_wire_size<T>();
      const uint8_t* p = c.data + c.position;
      while (count > 0) {
        const size_t run = std::min<size_t>(count, size_t(c.data + c.length - p) / kMax);
        if (run == 0) break;
        bool ok = true;
        v.insert(v.end(), MadeRun{&p, &ok, 0}, MadeRun{&p, &ok, run});
        if (!ok) {
          c.position = uint64_t(p - c.data);
          return c.fail(StreamableError::Kind::InvalidOptionalEncoding);
        }
        count -= uint32_t(run);
      }
      c.position = uint64_t(p - c.data);
    }
    for (uint32_t i = 0; i < count; ++i) {
      // Past the reservation (only a count the input cannot hold gets there), an element is read
      // aside first, so a failing read allocates nothing. std::vector<bool> hands out proxies.
      if constexpr (!std::is_same_v<T, bool>) {
        if (v.size() < v.capacity()) {
          T* slot;
          if constexpr (std::is_trivially_copyable_v<T>) slot = &v.emplace_back(zero_value());
          else slot = &v.emplace_back();
          if (!zarn::read_into(c, *slot)) return false;
          continue;
        }
      }
      T x{};
      if (!zarn::read_into(c, x)) return false;
      v.push_back(std::move(x));
    }
    return true;
  }
  // Converts to the element make_bounded builds from p. The insert passes *it on by reference,
  // so a T returned from *it would be made aside and then copied in; converting this instead
  // builds the element in place.
  struct Made {
    const uint8_t*& p;
    bool& ok;
    [[gnu::always_inline]] operator T() const noexcept { return make_bounded<T>(p, ok); }
  };
  // The elements of a run, for one range insert. Each *it reads the next element's bytes, so this
  // is not a true forward iterator: it relies on the insert (libstdc++'s uninitialized copy into
  // reserved room) dereferencing each position once, in order. The list tests (round trips,
  // every truncation, a bad flag in every option) fail if it does not. Only what the insert uses
  // is defined.
  struct MadeRun {
    using iterator_category = std::random_access_iterator_tag;
    using value_type = Made;
    using difference_type = ptrdiff_t;
    using pointer = void;
    using reference = Made;
    const uint8_t** p;
    bool* ok;
    size_t i;
    [[gnu::always_inline]] Made operator*() const noexcept { return Made{*p, *ok}; }
    MadeRun& operator++() noexcept {
      ++i;
      return *this;
    }
    MadeRun& operator--() noexcept {
      --i;
      return *this;
    }
    MadeRun& operator+=(ptrdiff_t n) noexcept {
      i += size_t(n);
      return *this;
    }
    friend ptrdiff_t operator-(const MadeRun& a, const MadeRun& b) noexcept { return ptrdiff_t(a.i - b.i); }
    friend bool operator==(const MadeRun& a, const MadeRun& b) noexcept { return a.i == b.i; }
  };
  // A trivially copyable element is made as a copy of this: made with emplace_back(), gcc zeroes
  // a small element with a string store, which costs more than reading it.
  static const T& zero_value() noexcept
    requires std::is_trivially_copyable_v<T>
  {
    static constexpr T kZero{};
    return kZero;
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
  template <typename Out>
  static void debug_fmt(const std::vector<T>& v, Out& out) {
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
  static bool wire_size(const Tuple& v, uint64_t& n)
    requires(SizedWritable<Ts> && ...)
  {
    return std::apply([&](const Ts&... m) { return (Streamable<Ts>::wire_size(m, n) && ...); }, v);
  }
  static uint8_t* write(const Tuple& v, uint8_t* p)
    requires(SizedWritable<Ts> && ...)
  {
    std::apply([&](const Ts&... m) { ((p = Streamable<Ts>::write(m, p)), ...); }, v);
    return p;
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
  template <typename Out>
  static void debug_fmt(const Tuple& v, Out& out) {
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
