// Fuzz harness for the wire-form parsers: from_bytes and parse_prefix of the example records.
// The first input byte picks the record type, the rest is the wire input. Whatever parses must
// write back to exactly the bytes it consumed, hash as SHA-256 of them, compare equal to itself
// and survive the text form; whatever fails must fail with a kind of the Part, never crash.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "example_records.h"

namespace {

using namespace zarn;
using namespace zarn::example;

void check(bool ok) {
  if (!ok) std::abort();
}

template <typename T>
void exercise(std::span<const uint8_t> in) {
  auto whole = from_bytes<T>(in);
  auto prefix = parse_prefix<T>(in);
  check(whole.ok() == (prefix.ok() && prefix->second == in.size()));
  if (!prefix.ok()) {
    const auto k = prefix.error().kind();
    check(k == StreamableError::Kind::UnexpectedEndOfBuffer || k == StreamableError::Kind::InvalidBoolEncoding ||
          k == StreamableError::Kind::InvalidOptionalEncoding || k == StreamableError::Kind::InvalidStringEncoding);
    check(!whole.ok() && whole.error() == prefix.error());
    return;
  }
  const T& v = prefix->first;
  auto bytes = to_bytes(v);
  check(bytes.ok());
  check(bytes->size() == prefix->second);
  check(std::equal(bytes->begin(), bytes->end(), in.begin()));
  check(get_hash(v) == sha256(*bytes));
  check(v == v);
  (void)python_hash(v);
  (void)to_text(v);
  if (!whole.ok()) check(whole.error() == StreamableError::Kind::InputBufferTooLarge);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::span<const uint8_t> in(data + 1, size - 1);
  switch (data[0] % 5) {
    case 0: exercise<TestCoin>(in); break;
    case 1: exercise<Kitchen>(in); break;
    case 2: exercise<Renamed>(in); break;
    case 3: exercise<ToySpend>(in); break;
    case 4: exercise<CoinList>(in); break;
  }
  return 0;
}
