// Result<T, E>: a value or an error, the project's way of returning failures (no exceptions
// cross module boundaries). Small and header-only.
#pragma once

#include <cassert>
#include <new>
#include <type_traits>
#include <utility>

namespace zarn {

// Wraps an error value so that `return Err(e);` converts to any Result<T, E>.
template <typename E>
struct Err {
  E error;
  explicit Err(E e) : error(std::move(e)) {}
};
template <typename E>
Err(E) -> Err<E>;

namespace detail {

// The storage of a Result: a tagged union. Unlike std::variant, destroying, moving and assigning
// branch on the tag inline instead of dispatching through a visitor table, which matters on the
// parse and write paths, where a Result is made and dropped for every field.
template <typename T, typename E>
class ResultStorage {
  static_assert(std::is_nothrow_move_constructible_v<T> && std::is_nothrow_move_constructible_v<E>);

 public:
  template <typename... Args>
  explicit ResultStorage(std::in_place_index_t<0>, Args&&... args) : ok_(true) {
    ::new (static_cast<void*>(&value_)) T(std::forward<Args>(args)...);
  }
  template <typename... Args>
  explicit ResultStorage(std::in_place_index_t<1>, Args&&... args) : ok_(false) {
    ::new (static_cast<void*>(&error_)) E(std::forward<Args>(args)...);
  }
  ResultStorage(const ResultStorage& o) : ok_(o.ok_) {
    if (ok_) {
      ::new (static_cast<void*>(&value_)) T(o.value_);
    } else {
      ::new (static_cast<void*>(&error_)) E(o.error_);
    }
  }
  ResultStorage(ResultStorage&& o) noexcept : ok_(o.ok_) {
    if (ok_) {
      ::new (static_cast<void*>(&value_)) T(std::move(o.value_));
    } else {
      ::new (static_cast<void*>(&error_)) E(std::move(o.error_));
    }
  }
  ResultStorage& operator=(const ResultStorage& o) {
    if (this == &o) return *this;
    if (ok_ && o.ok_) {
      value_ = o.value_;
    } else if (!ok_ && !o.ok_) {
      error_ = o.error_;
    } else {
      ResultStorage copy(o);  // may throw; *this is untouched then
      *this = std::move(copy);
    }
    return *this;
  }
  ResultStorage& operator=(ResultStorage&& o) noexcept {
    if (this == &o) return *this;
    if (ok_ && o.ok_) {
      value_ = std::move(o.value_);
    } else if (!ok_ && !o.ok_) {
      error_ = std::move(o.error_);
    } else {
      destroy();
      ok_ = o.ok_;
      if (ok_) {
        ::new (static_cast<void*>(&value_)) T(std::move(o.value_));
      } else {
        ::new (static_cast<void*>(&error_)) E(std::move(o.error_));
      }
    }
    return *this;
  }
  ~ResultStorage() { destroy(); }

  // Ends the value (or error) held and holds `e` instead, in place.
  void set_error(E&& e) noexcept {
    destroy();
    ::new (static_cast<void*>(&error_)) E(std::move(e));
    ok_ = false;
  }

  bool ok() const noexcept { return ok_; }
  T& value() noexcept { return value_; }
  const T& value() const noexcept { return value_; }
  E& error() noexcept { return error_; }
  const E& error() const noexcept { return error_; }

 private:
  void destroy() noexcept {
    if (ok_) {
      value_.~T();
    } else {
      error_.~E();
    }
  }

  union {
    T value_;
    E error_;
  };
  bool ok_;
};

}  // namespace detail

template <typename T, typename E>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}  // NOLINT(implicit)
  // A value built in place from `args`, never moved (for results filled in after construction).
  template <typename... Args>
  explicit Result(std::in_place_t, Args&&... args) : v_(std::in_place_index<0>, std::forward<Args>(args)...) {}
  template <typename F, typename = std::enable_if_t<std::is_convertible_v<F, E>>>
  Result(Err<F> err) : v_(std::in_place_index<1>, E(std::move(err.error))) {}  // NOLINT(implicit)

  bool ok() const noexcept { return v_.ok(); }
  explicit operator bool() const noexcept { return ok(); }

  T& value() & { assert(ok()); return v_.value(); }
  const T& value() const& { assert(ok()); return v_.value(); }
  T&& value() && { assert(ok()); return std::move(v_.value()); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  E& error() & { assert(!ok()); return v_.error(); }
  const E& error() const& { assert(!ok()); return v_.error(); }
  E&& error() && { assert(!ok()); return std::move(v_.error()); }

  // Turns this result into the error `e`, in place: for a result filled in after construction
  // that fails, so that it stays the one object returned. Assigning Err(e) instead builds a second
  // Result and move-assigns it, which branches on both tags; under AddressSanitizer gcc cannot
  // see that the temporary holds no value and warns that its value may be read uninitialized.
  void set_error(E e) noexcept { v_.set_error(std::move(e)); }

 private:
  detail::ResultStorage<T, E> v_;
};

// Result<void, E>: success carries nothing.
struct Ok {};

template <typename E>
class [[nodiscard]] Result<void, E> {
 public:
  Result() : v_(std::in_place_index<0>) {}
  Result(Ok) : v_(std::in_place_index<0>) {}  // NOLINT(implicit)
  template <typename F, typename = std::enable_if_t<std::is_convertible_v<F, E>>>
  Result(Err<F> err) : v_(std::in_place_index<1>, E(std::move(err.error))) {}  // NOLINT(implicit)

  bool ok() const noexcept { return v_.ok(); }
  explicit operator bool() const noexcept { return ok(); }
  E& error() & { assert(!ok()); return v_.error(); }
  const E& error() const& { assert(!ok()); return v_.error(); }
  E&& error() && { assert(!ok()); return std::move(v_.error()); }

 private:
  detail::ResultStorage<Ok, E> v_;
};

}  // namespace zarn

// ZARN_TRY(var, expr): evaluates a Result; on error returns the error from the enclosing
// function, otherwise moves the value into a new variable `var`.
#define ZARN_CONCAT_INNER(a, b) a##b
#define ZARN_CONCAT(a, b) ZARN_CONCAT_INNER(a, b)
#define ZARN_TRY(var, expr)                                            \
  auto ZARN_CONCAT(zarn_try_, __LINE__) = (expr);                      \
  if (!ZARN_CONCAT(zarn_try_, __LINE__).ok())                          \
    return ::zarn::Err(std::move(ZARN_CONCAT(zarn_try_, __LINE__)).error()); \
  auto var = std::move(ZARN_CONCAT(zarn_try_, __LINE__)).value()
// ZARN_CHECK(expr): for Result<void, E> (or any Result whose value is unused).
#define ZARN_CHECK(expr)                                               \
  do {                                                                 \
    auto zarn_check_r = (expr);                                        \
    if (!zarn_check_r.ok()) return ::zarn::Err(std::move(zarn_check_r).error()); \
  } while (0)
