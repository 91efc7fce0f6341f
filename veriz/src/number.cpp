#include "veriz/number.h"

#include <cstring>
#include <memory>

namespace veriz {
namespace {

// Magnitude bytes of a non-negative mpz, big-endian, no leading zeros (zero has none).
size_t magnitude_size(mpz_srcptr v) {
  if (mpz_sgn(v) == 0) return 0;
  return (mpz_sizeinbase(v, 2) + 7) / 8;
}

}  // namespace

Number Number::from_unsigned_bytes(std::span<const uint8_t> bytes) {
  Number n;
  if (!bytes.empty()) mpz_import(n.v_, bytes.size(), 1, 1, 1, 0, bytes.data());
  return n;
}

Number Number::from_signed_bytes(std::span<const uint8_t> bytes) {
  Number n;
  if (bytes.empty()) return n;
  if (bytes.size() <= 8) {
    // Sign-extend into an int64: most machine integers are this small.
    int64_t v = static_cast<int8_t>(bytes[0]);
    for (size_t i = 1; i < bytes.size(); ++i) v = static_cast<int64_t>(static_cast<uint64_t>(v) << 8 | bytes[i]);
    n.set_i64(v);
    return n;
  }
  mpz_import(n.v_, bytes.size(), 1, 1, 1, 0, bytes.data());
  if (bytes[0] & 0x80) {
    // Two's complement: subtract 2^(8 * len).
    mpz_t m;
    mpz_init(m);
    mpz_setbit(m, 8 * bytes.size());
    mpz_sub(n.v_, n.v_, m);
    mpz_clear(m);
  }
  return n;
}

void Number::set_i64(int64_t v) noexcept {
  if (v >= 0) {
    mpz_set_ui(v_, static_cast<uint64_t>(v));
  } else {
    mpz_set_ui(v_, ~static_cast<uint64_t>(v) + 1);  // |v|, valid for INT64_MIN too
    mpz_neg(v_, v_);
  }
}

bool Number::fits_i64() const noexcept {
  return mpz_sizeinbase(v_, 2) <= 63 || (mpz_sgn(v_) < 0 && mpz_sizeinbase(v_, 2) == 64 && mpz_scan1(v_, 0) == 63);
}

int64_t Number::to_i64() const noexcept {
  uint64_t mag = mpz_getlimbn(v_, 0);
  if (mpz_sgn(v_) < 0) return static_cast<int64_t>(~mag + 1);
  return static_cast<int64_t>(mag);
}

std::string Number::to_string() const {
  std::unique_ptr<char, void (*)(void*)> s(mpz_get_str(nullptr, 10, v_), [](void* p) {
    void (*freefunc)(void*, size_t);
    mp_get_memory_functions(nullptr, nullptr, &freefunc);
    freefunc(p, std::strlen(static_cast<char*>(p)) + 1);
  });
  return std::string(s.get());
}

size_t Number::canonical_size() const noexcept {
  int sgn = mpz_sgn(v_);
  if (sgn == 0) return 0;
  if (sgn > 0) {
    // One extra 0x00 byte when the top bit of the magnitude's first byte is set.
    size_t bits = mpz_sizeinbase(v_, 2);
    return bits / 8 + 1;
  }
  // Negative: n = -(m + 1) with m >= 0; the form is ~m in the shortest length with a clear top bit in m.
  mpz_t m;
  mpz_init(m);
  mpz_neg(m, v_);
  mpz_sub_ui(m, m, 1);
  size_t bits = mpz_sgn(m) == 0 ? 0 : mpz_sizeinbase(m, 2);
  mpz_clear(m);
  return bits / 8 + 1;
}

void Number::write_canonical(uint8_t* out) const noexcept {
  int sgn = mpz_sgn(v_);
  if (sgn == 0) return;
  if (sgn > 0) {
    size_t len = canonical_size();
    size_t mag = magnitude_size(v_);
    std::memset(out, 0, len - mag);
    mpz_export(out + (len - mag), nullptr, 1, 1, 1, 0, v_);
    return;
  }
  mpz_t m;
  mpz_init(m);
  mpz_neg(m, v_);
  mpz_sub_ui(m, m, 1);
  size_t bits = mpz_sgn(m) == 0 ? 0 : mpz_sizeinbase(m, 2);
  size_t len = bits / 8 + 1;
  size_t mag = magnitude_size(m);
  std::memset(out, 0, len - mag);
  if (mag > 0) mpz_export(out + (len - mag), nullptr, 1, 1, 1, 0, m);
  for (size_t i = 0; i < len; ++i) out[i] = static_cast<uint8_t>(~out[i]);
  mpz_clear(m);
}

std::vector<uint8_t> Number::to_canonical_bytes() const {
  std::vector<uint8_t> out(canonical_size());
  write_canonical(out.data());
  return out;
}

}  // namespace veriz
