// Wiping of secret material, and a fixed-size byte buffer that wipes itself when dropped.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace zarn::bls {

// Overwrites `len` bytes at `p` with zeros through volatile byte stores, which the compiler may
// neither drop nor merge, even when the memory is about to be freed.
inline void secure_wipe(void* p, size_t len) noexcept {
  volatile uint8_t* v = static_cast<volatile uint8_t*>(p);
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
