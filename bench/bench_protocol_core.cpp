// SpendBundle of 100 coin spends (about 30 KB) natively (not a test): from_bytes, to_bytes and
// get_hash beside their floors, measured in the same binary:
//   Floor/G2Decode      blst_p2_uncompress + blst_p2_affine_in_g2 of the bundle's signature;
//   Floor/Copy          a new vector holding a copy of the whole wire form;
//   Floor/ParseFloor    both, one after the other: what any parse of the bundle must do;
//   Floor/Sha256        the platform SHA-256 of the wire form (the floor of get_hash).
// Run with --benchmark_enable_random_interleaving=true --benchmark_repetitions=9 for medians.
#include <benchmark/benchmark.h>
#include <blst.h>

#include <cstring>
#include <vector>

#include "zarn/platform/sha256.h"
#include "zarn/protocol/spend_bundle.h"
#include "zarn/traits/streamable.h"

namespace {

using namespace zarn;

struct Lcg {
  uint64_t x;
  uint32_t next(uint32_t n) {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    return uint32_t((x >> 33) % n);
  }
};

void atom(Lcg& r, Buffer& out) {
  switch (r.next(6)) {
    case 0: out.push_back(0x80); return;
    case 1: out.push_back(uint8_t(r.next(0x80))); return;
    case 2: out.push_back(0xa0); for (int i = 0; i < 32; ++i) out.push_back(uint8_t(r.next(256))); return;
    case 3: out.push_back(0xb0); for (int i = 0; i < 48; ++i) out.push_back(uint8_t(r.next(256))); return;
    default: {
      const uint32_t n = 1 + r.next(4);
      out.push_back(uint8_t(0x80 | n));
      for (uint32_t i = 0; i < n; ++i) out.push_back(uint8_t(0x80 + r.next(0x7f)));
    }
  }
}
// A serialized tree of about `budget` bytes (the same shape as bench_protocol_core.py's).
void tree(Lcg& r, uint32_t budget, Buffer& out) {
  if (budget < 8 || r.next(4) == 0) return atom(r, out);
  const uint32_t left = r.next(budget);
  out.push_back(0xff);
  tree(r, left, out);
  tree(r, budget - left, out);
}

SpendBundle make_bundle() {
  Lcg r{7};
  SpendBundle sb;
  for (int i = 0; i < 100; ++i) {
    CoinSpend cs;
    for (size_t k = 0; k < 32; ++k) {
      cs.coin.parent_coin_info[k] = uint8_t(i);
      cs.coin.puzzle_hash[k] = uint8_t(255 - i);
    }
    cs.coin.amount = 1000 + uint64_t(i);
    Buffer p, s;
    tree(r, 130, p);
    tree(r, 50, s);
    cs.puzzle_reveal = Program{Bytes(std::move(p))};
    cs.solution = Program{Bytes(std::move(s))};
    sb.coin_spends.push_back(std::move(cs));
  }
  sb.aggregated_signature = bls::Signature::generator();  // any subgroup point costs the same to decode
  return sb;
}

const SpendBundle& bundle() {
  static const SpendBundle sb = make_bundle();
  return sb;
}
const Buffer& wire() {
  static const Buffer w = *to_bytes(bundle());
  return w;
}

void BM_SpendBundle_FromBytes(benchmark::State& state) {
  const Buffer& w = wire();
  for (auto _ : state) {
    auto r = from_bytes<SpendBundle>(w);
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(w.size()));
}
void BM_SpendBundle_ToBytes(benchmark::State& state) {
  for (auto _ : state) {
    auto r = to_bytes(bundle());
    benchmark::DoNotOptimize(r);
  }
}
void BM_SpendBundle_GetHash(benchmark::State& state) {
  for (auto _ : state) {
    auto d = get_hash(bundle());
    benchmark::DoNotOptimize(d);
  }
}

bool g2_decode(const uint8_t* sig) {
  blst_p2_affine p;
  if (blst_p2_uncompress(&p, sig) != BLST_SUCCESS) return false;
  return blst_p2_affine_in_g2(&p);
}
const uint8_t* signature_bytes() { return wire().data() + wire().size() - 96; }

void BM_Floor_G2Decode(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(g2_decode(signature_bytes()));
}
void BM_Floor_Copy(benchmark::State& state) {
  const Buffer& w = wire();
  for (auto _ : state) {
    Buffer copy(w.begin(), w.end());
    benchmark::DoNotOptimize(copy.data());
  }
}
void BM_Floor_ParseFloor(benchmark::State& state) {
  const Buffer& w = wire();
  for (auto _ : state) {
    benchmark::DoNotOptimize(g2_decode(signature_bytes()));
    Buffer copy(w.begin(), w.end());
    benchmark::DoNotOptimize(copy.data());
  }
}
void BM_Floor_Sha256(benchmark::State& state) {
  const Buffer& w = wire();
  for (auto _ : state) benchmark::DoNotOptimize(sha256(w));
}

BENCHMARK(BM_SpendBundle_FromBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Floor_ParseFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Floor_G2Decode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpendBundle_ToBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Floor_Copy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpendBundle_GetHash)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Floor_Sha256)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
