// Number: the machine's arbitrary-precision signed integer (GMP), with the conversions to and
// from the atom form: shortest big-endian two's complement, zero as the empty atom.
#pragma once

#include <gmp.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace veriz {

class Number {
 public:
  Number() noexcept { mpz_init(v_); }
  Number(int64_t v) noexcept { mpz_init(v_); set_i64(v); }  // NOLINT(implicit)
  Number(const Number& o) noexcept { mpz_init_set(v_, o.v_); }
  Number(Number&& o) noexcept { mpz_init(v_); mpz_swap(v_, o.v_); }
  Number& operator=(const Number& o) noexcept {
    if (this != &o) mpz_set(v_, o.v_);
    return *this;
  }
  Number& operator=(Number&& o) noexcept {
    mpz_swap(v_, o.v_);
    return *this;
  }
  ~Number() { mpz_clear(v_); }

  // Reads big-endian two's complement; empty is 0; redundant sign bytes are accepted.
  static Number from_signed_bytes(std::span<const uint8_t> bytes);
  // Reads big-endian unsigned magnitude.
  static Number from_unsigned_bytes(std::span<const uint8_t> bytes);

  // Length of the canonical atom form.
  size_t canonical_size() const noexcept;
  // Writes the canonical atom form into out[0, canonical_size()).
  void write_canonical(uint8_t* out) const noexcept;
  std::vector<uint8_t> to_canonical_bytes() const;

  void set_i64(int64_t v) noexcept;
  bool fits_i64() const noexcept;
  int64_t to_i64() const noexcept;  // requires fits_i64()
  int sign() const noexcept { return mpz_sgn(v_); }
  std::string to_string() const;

  mpz_ptr raw() noexcept { return v_; }
  mpz_srcptr raw() const noexcept { return v_; }

  friend bool operator==(const Number& a, const Number& b) noexcept { return mpz_cmp(a.v_, b.v_) == 0; }
  friend int compare(const Number& a, const Number& b) noexcept { return mpz_cmp(a.v_, b.v_); }

 private:
  mpz_t v_;
};

// The atom bytes read as an integer (empty is 0; non-canonical forms accepted).
inline Number number_from_atom_bytes(std::span<const uint8_t> bytes) { return Number::from_signed_bytes(bytes); }

}  // namespace veriz
