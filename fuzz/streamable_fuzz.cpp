// Fuzz harness for the wire-form parsers: from_bytes and parse_prefix of every record class of the
// module (the protocol classes, Program, the fee classes, Message and Handshake) and of the example
// records of zarn-protocol/tests. The first input byte picks the type (the type list of
// streamable_fuzz.h, modulo its length), the rest is the wire input. Whatever parses must write
// back to exactly the bytes it consumed, hash as SHA-256 of them, compare equal to itself and to
// its copy, and survive the text form; whatever fails must fail with a parse kind of the wire
// format, never crash.
#include "streamable_fuzz.h"

using namespace zarn;
using namespace zarn::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t i = data[0] % kTypeCount;
  const std::span<const uint8_t> in(data + 1, size - 1);
  if (i < SelectorsFrom0::size) SelectorsFrom0::run(i, in);
  else if (i < SelectorsFrom0::size + SelectorsFrom20::size) run_from_20(i - SelectorsFrom0::size, in);
  else run_from_44(i - SelectorsFrom0::size - SelectorsFrom20::size, in);
  return 0;
}

#ifdef ZARN_STREAMABLE_SEED_WRITER
// The seed writer (target streamable_seeds): for each class of the module, a value with every
// optional absent and every list empty, and one with every optional present and every list holding
// one element (programs are nil, BLS points the identity), then truncations and bad flag bytes of
// their encodings. Usage: streamable_seeds <corpus dir>.
#include <cstdio>
#include <fstream>
#include <string>

namespace {

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <typename T>
struct IsOptional<OptionBox<T>> : std::true_type {};
template <typename T>
struct IsVector : std::false_type {};
template <typename T>
struct IsVector<std::vector<T>> : std::true_type {};
template <typename T>
struct IsTuple : std::false_type {};
template <typename... Ts>
struct IsTuple<std::tuple<Ts...>> : std::true_type {};

// Makes v valid and, when `full`, fills every optional and list.
template <typename T>
void fill(T& v, bool full) {
  if constexpr (std::is_same_v<T, Program>) {
    v.bytes = Bytes(std::vector<uint8_t>{0x80});
  } else if constexpr (IsOptional<T>::value) {
    if (full) {
      typename T::value_type x{};
      fill(x, full);
      v = std::move(x);
    }
  } else if constexpr (IsVector<T>::value) {
    if (full) {
      typename T::value_type x{};
      fill(x, full);
      v.push_back(std::move(x));
    }
  } else if constexpr (IsTuple<T>::value) {
    std::apply([&](auto&... m) { (fill(m, full), ...); }, v);
  } else if constexpr (Record<T>) {
    for_each_field<T>([&](const auto& f) { fill(f.get(v), full); });
  }
}

void write(const std::string& dir, const std::string& name, uint8_t selector, const Buffer& body) {
  std::ofstream out(dir + "/" + name, std::ios::binary);
  out.put(char(selector));
  out.write(reinterpret_cast<const char*>(body.data()), std::streamsize(body.size()));
}

template <typename T>
void seeds_for(const std::string& dir, uint8_t selector) {
  const std::string name(T::zarn_name);
  for (bool full : {false, true}) {
    T v{};
    fill(v, full);
    const Buffer b = *to_bytes(v);
    if (!from_bytes<T>(b).ok()) {
      std::fprintf(stderr, "no valid %s value for %s\n", full ? "full" : "minimal", name.c_str());
      continue;
    }
    const std::string base = name + (full ? "-full" : "-min");
    write(dir, base, selector, b);
    if (b.empty()) continue;
    write(dir, base + "-cut1", selector, Buffer(b.begin(), b.end() - 1));
    if (b.size() > 2) write(dir, base + "-half", selector, Buffer(b.begin(), b.begin() + std::ptrdiff_t(b.size() / 2)));
    // The first flag-like byte (0 or 1) made 2, and the last byte made 0xFF.
    for (size_t i = 0; i < b.size(); ++i) {
      if (b[i] <= 1) {
        Buffer bad = b;
        bad[i] = 2;
        write(dir, base + "-flag", selector, bad);
        break;
      }
    }
    Buffer last = b;
    last.back() = 0xFF;
    write(dir, base + "-last", selector, last);
  }
}

template <typename... Ts>
void write_all(const std::string& dir, TypeList<Ts...>, uint8_t& selector) {
  ((selector >= kExampleCount ? seeds_for<Ts>(dir, selector) : void(), ++selector), ...);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus dir>\n", argv[0]);
    return 2;
  }
  uint8_t selector = 0;
  write_all(argv[1], SelectorsFrom0{}, selector);
  write_all(argv[1], SelectorsFrom20{}, selector);
  write_all(argv[1], SelectorsFrom44{}, selector);
  return 0;
}
#endif
