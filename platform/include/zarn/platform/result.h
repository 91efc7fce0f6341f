// Result<T, E>: a value or an error, the project's way of returning failures (no exceptions
// cross module boundaries). Small and header-only.
#pragma once

#include <cassert>
#include <type_traits>
#include <utility>
#include <variant>

namespace zarn {

// Wraps an error value so that `return Err(e);` converts to any Result<T, E>.
template <typename E>
struct Err {
  E error;
  explicit Err(E e) : error(std::move(e)) {}
};
template <typename E>
Err(E) -> Err<E>;

template <typename T, typename E>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}  // NOLINT(implicit)
  // A value built in place from `args`, never moved (for results filled in after construction).
  template <typename... Args>
  explicit Result(std::in_place_t, Args&&... args) : v_(std::in_place_index<0>, std::forward<Args>(args)...) {}
  template <typename F, typename = std::enable_if_t<std::is_convertible_v<F, E>>>
  Result(Err<F> err) : v_(std::in_place_index<1>, E(std::move(err.error))) {}  // NOLINT(implicit)

  bool ok() const noexcept { return v_.index() == 0; }
  explicit operator bool() const noexcept { return ok(); }

  T& value() & { assert(ok()); return *std::get_if<0>(&v_); }
  const T& value() const& { assert(ok()); return *std::get_if<0>(&v_); }
  T&& value() && { assert(ok()); return std::move(*std::get_if<0>(&v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  E& error() & { assert(!ok()); return *std::get_if<1>(&v_); }
  const E& error() const& { assert(!ok()); return *std::get_if<1>(&v_); }
  E&& error() && { assert(!ok()); return std::move(*std::get_if<1>(&v_)); }

 private:
  std::variant<T, E> v_;
};

// Result<void, E>: success carries nothing.
struct Ok {};

template <typename E>
class [[nodiscard]] Result<void, E> {
 public:
  Result() = default;
  Result(Ok) {}  // NOLINT(implicit)
  template <typename F, typename = std::enable_if_t<std::is_convertible_v<F, E>>>
  Result(Err<F> err) : v_(std::in_place_index<1>, E(std::move(err.error))) {}  // NOLINT(implicit)

  bool ok() const noexcept { return v_.index() == 0; }
  explicit operator bool() const noexcept { return ok(); }
  E& error() & { assert(!ok()); return *std::get_if<1>(&v_); }
  const E& error() const& { assert(!ok()); return *std::get_if<1>(&v_); }
  E&& error() && { assert(!ok()); return std::move(*std::get_if<1>(&v_)); }

 private:
  std::variant<Ok, E> v_;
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
