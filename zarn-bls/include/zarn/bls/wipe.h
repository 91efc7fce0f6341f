// Wiping of secret material, and a fixed-size byte buffer that wipes itself when dropped.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace zarn::bls {

// Overwrites `len` bytes at `p` with zeros in one memset that the compiler may not drop, even when
// the memory is about to be freed: the empty asm takes the pointer and clobbers memory, so the
// compiler must assume the zeros are read. The memset itself stays free to use wide stores.
inline void secure_wipe(void* p, size_t len) noexcept {
  std::memset(p, 0, len);
  asm volatile("" : : "r"(p) : "memory");
}

// The wipe of a secret key's scalar and of the scratch scalars that hold a key: one volatile store
// per byte, which the compiler may neither drop nor merge. Only for these 32-byte values; every
// other secret is wiped with secure_wipe. Unrolled, so that the stores are not held to the loop's
// one taken branch a cycle (the size is a constant wherever this is called).
inline void wipe_key_scalar(void* p, size_t len) noexcept {
  volatile uint8_t* v = static_cast<volatile uint8_t*>(p);
#pragma GCC unroll 32
  for (size_t i = 0; i < len; ++i) v[i] = 0;
}

// N bytes of secret data (a key's bytes, its hex text, a derivation's working buffer) that are
// wiped on every drop. Copies are independent and each wipes itself.
template <size_t N>
class SecretBytes {
 public:
  SecretBytes() noexcept : bytes_{} {}
  SecretBytes(const SecretBytes&) noexcept = default;
  SecretBytes& operator=(const SecretBytes&) noexcept = default;
  ~SecretBytes() { secure_wipe(bytes_.data(), N); }

  static constexpr size_t size() noexcept { return N; }
  uint8_t* data() noexcept { return bytes_.data(); }
  const uint8_t* data() const noexcept { return bytes_.data(); }
  uint8_t& operator[](size_t i) noexcept { return bytes_[i]; }
  const uint8_t& operator[](size_t i) const noexcept { return bytes_[i]; }
  std::span<uint8_t, N> span() noexcept { return std::span<uint8_t, N>(bytes_); }
  std::span<const uint8_t, N> span() const noexcept { return std::span<const uint8_t, N>(bytes_); }
  // The bytes as characters, for the buffers that hold a text form.
  std::string_view text() const noexcept { return std::string_view(reinterpret_cast<const char*>(bytes_.data()), N); }

 private:
  std::array<uint8_t, N> bytes_;
};

}  // namespace zarn::bls
