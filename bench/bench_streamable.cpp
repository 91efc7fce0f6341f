// Benchmarks of the streamable core (not a test): SHA-256, get_hash, parse and stream.
//
// Beside each figure, the counter x_libcrypto is this figure divided by the time of libcrypto's
// one-shot SHA256() on the same bytes (below 1: faster than hashing those bytes with libcrypto);
// libcrypto_ns is that reference time per operation.
#include <benchmark/benchmark.h>
#include <openssl/sha.h>

#include <chrono>
#include <algorithm>
#include <vector>

#include "example_records.h"

namespace {

using namespace zarn;
using namespace zarn::example;
using Clock = std::chrono::steady_clock;

// Nanoseconds per libcrypto one-shot SHA256() of `bytes`, measured for about `budget`.
double libcrypto_ns(const std::vector<uint8_t>& bytes, std::chrono::nanoseconds budget) {
  uint8_t out[32];
  size_t iters = 0;
  const auto t0 = Clock::now();
  auto t1 = t0;
  // The clock is read once per 16 hashes, so its own cost hardly shows on short messages. The body
  // runs before the test, so iters is at least 16 at the division below, even with a zero budget.
  do {
    for (int i = 0; i < 16; ++i) {
      SHA256(bytes.data(), bytes.size(), out);
      benchmark::DoNotOptimize(out);
    }
    iters += 16;
    t1 = Clock::now();
  } while (t1 - t0 < budget);
  return std::chrono::duration<double, std::nano>(t1 - t0).count() / double(iters);
}

// Runs `op` in the benchmark loop, then libcrypto on `bytes` for as long, and reports the ratio.
template <typename Op>
void run_with_ratio(benchmark::State& state, const std::vector<uint8_t>& bytes, Op op) {
  const auto t0 = Clock::now();
  for (auto _ : state) op();
  const auto t1 = Clock::now();
  const double ns = std::chrono::duration<double, std::nano>(t1 - t0).count() / double(state.iterations());
  // The reference runs after the loop has ended, outside the time the library reports. The 5 ms
  // floor matters when the library tries a small iteration count: the loop may then last
  // microseconds, too short for a steady reference. An op of 300 ns against a reference of 200 ns
  // gives x_libcrypto = 1.5.
  const double ref = libcrypto_ns(bytes, std::max<std::chrono::nanoseconds>(t1 - t0, std::chrono::milliseconds(5)));
  state.counters["x_libcrypto"] = ns / ref;
  state.counters["libcrypto_ns"] = ref;
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

std::vector<uint8_t> message(int64_t n) {
  std::vector<uint8_t> v(static_cast<size_t>(n));
  // The product is cut to its low byte: 7, 138, 13 and so on. As 131 is odd, each run of 256 bytes
  // holds every value once.
  for (size_t i = 0; i < v.size(); ++i) v[i] = uint8_t(i * 131 + 7);
  return v;
}

void BM_Sha256(benchmark::State& state) {
  const auto msg = message(state.range(0));
  uint8_t out[32];
  run_with_ratio(state, msg, [&] {
    sha256(msg.data(), msg.size(), out);
    benchmark::DoNotOptimize(out);
  });
}

// Both sides of the ratio are the same function here, so x_libcrypto should be near 1; its
// distance from 1 shows the noise in the other ratios.
void BM_Sha256_libcrypto(benchmark::State& state) {
  const auto msg = message(state.range(0));
  uint8_t out[32];
  run_with_ratio(state, msg, [&] {
    SHA256(msg.data(), msg.size(), out);
    benchmark::DoNotOptimize(out);
  });
}

void BM_Sha256_portable(benchmark::State& state) {
  // The fallback compressor alone, on whole blocks (for processors without SHA instructions).
  const auto msg = message(state.range(0) / 64 * 64);
  uint32_t h[8] = {};
  run_with_ratio(state, msg, [&] {
    detail::sha256_compress_portable(h, msg.data(), msg.size() / 64);
    benchmark::DoNotOptimize(h);
  });
}

Bytes32 filled(uint8_t b) {
  Bytes32 x;
  for (size_t i = 0; i < 32; ++i) x[i] = b;
  return x;
}

Kitchen kitchen() {
  Kitchen k{};
  k.name = "mainnet";
  k.memo = Bytes{1, 2, 3, 4};
  k.maybe_height = 7;
  k.maybe_coin = TestCoin{filled(1), filled(2), 3};
  for (uint8_t i = 0; i < 4; ++i) k.coins.push_back(TestCoin{filled(i), filled(uint8_t(i + 1)), i});
  // One entry leaves its optional field empty and the other fills it, so both cases are streamed.
  k.create_coin = {{filled(5), 1, std::nullopt}, {filled(6), 2, Bytes{7}}};
  k.capabilities = {{1, "1"}, {2, "1"}, {3, "1"}};
  k.heights = {{1, 2, 3}};
  return k;
}

CoinList coin_list(size_t n) {
  CoinList l{filled(9), {}};
  // The fill bytes wrap at 256, so coins 0 and 256 share both hashes and differ only in the last
  // field.
  for (size_t i = 0; i < n; ++i) l.coins.push_back(TestCoin{filled(uint8_t(i)), filled(uint8_t(i + 1)), i});
  return l;
}

void BM_GetHash_Coin(benchmark::State& state) {
  const TestCoin c{filled(1), filled(2), 1000};
  // The bytes are streamed once, before timing starts, and the temporary lives until the call
  // returns. The reference hashes them ready-made, while get_hash starts from the record's fields.
  run_with_ratio(state, *to_bytes(c), [&] { benchmark::DoNotOptimize(get_hash(c)); });
}

void BM_GetHash_Kitchen(benchmark::State& state) {
  const Kitchen k = kitchen();
  run_with_ratio(state, *to_bytes(k), [&] { benchmark::DoNotOptimize(get_hash(k)); });
}

void BM_PythonHash_Kitchen(benchmark::State& state) {
  const Kitchen k = kitchen();
  // The baseline is the same streamed bytes as in BM_GetHash_Kitchen, so the two ratios compare
  // directly.
  run_with_ratio(state, *to_bytes(k), [&] { benchmark::DoNotOptimize(python_hash(k)); });
}

void BM_Parse_CoinList(benchmark::State& state) {
  const auto bytes = *to_bytes(coin_list(size_t(state.range(0))));
  run_with_ratio(state, bytes, [&] {
    // The parsed list is destroyed in each iteration, so the figure includes freeing its coins.
    auto r = from_bytes<CoinList>(bytes);
    benchmark::DoNotOptimize(r);
  });
}

void BM_Stream_CoinList(benchmark::State& state) {
  const CoinList l = coin_list(size_t(state.range(0)));
  run_with_ratio(state, *to_bytes(l), [&] {
    auto r = to_bytes(l);
    benchmark::DoNotOptimize(r);
  });
}

void BM_GetHash_CoinList(benchmark::State& state) {
  const CoinList l = coin_list(size_t(state.range(0)));
  run_with_ratio(state, *to_bytes(l), [&] { benchmark::DoNotOptimize(get_hash(l)); });
}

}  // namespace

// With at least 9 bytes of padding, 33 bytes fill one SHA-256 block, while 65 and 72 take two.
BENCHMARK(BM_Sha256)->Arg(33)->Arg(65)->Arg(72)->Arg(1 << 20);
BENCHMARK(BM_Sha256_libcrypto)->Arg(33)->Arg(65)->Arg(72)->Arg(1 << 20);
BENCHMARK(BM_Sha256_portable)->Arg(64)->Arg(1 << 20);
BENCHMARK(BM_GetHash_Coin);
BENCHMARK(BM_GetHash_Kitchen);
BENCHMARK(BM_PythonHash_Kitchen);
BENCHMARK(BM_Parse_CoinList)->Arg(10)->Arg(1000);
BENCHMARK(BM_Stream_CoinList)->Arg(10)->Arg(1000);
BENCHMARK(BM_GetHash_CoinList)->Arg(1000);

BENCHMARK_MAIN();
