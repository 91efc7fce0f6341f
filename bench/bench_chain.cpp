// RewardChainBlock::parse (a block with its two signatures and the proof of space's two keys)
// beside the floor of the same four blst decompressions and subgroup checks; Foliage's block
// header hash (compute_hash) beside SHA-256 of the same wire bytes, for a foliage whose points were
// read from bytes (affine) and one built by addition (projective, as a signer makes them).
//
// Run pinned, interleaved and repeated, and compare medians:
//   taskset -c 3 bench_chain --benchmark_repetitions=7 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "chain_fixture.h"
#include "zarn/bls/secret_key.h"
#include "zarn/protocol/foliage.h"
#include "zarn/protocol/reward_chain_block.h"
#include "zarn/traits/streamable.h"

namespace zarn {
namespace {

using bench::filled;

bls::Signature signature(uint8_t b) {
  const std::array<uint8_t, 3> msg = {'s', 'p', b};
  return bls::hash_message_to_g2(msg);
}
bls::PublicKey key(uint8_t b) {
  std::vector<uint8_t> seed(32, b);
  return bls::SecretKey::from_seed(seed).public_key();
}

RewardChainBlock block() { return bench::reward_chain_block(key(1), key(2), signature(1), signature(2)); }

// Streamed into a reserved buffer (gcc 12 warns, wrongly, about to_bytes' growth from empty here).
Buffer wire_bytes(const auto& v) {
  Buffer out;
  out.reserve(4096);
  (void)Streamable<std::decay_t<decltype(v)>>::stream(v, out);
  return out;
}

const Buffer& block_bytes() {
  static const Buffer bytes = wire_bytes(block());
  return bytes;
}

void BM_RewardChainBlockFromBytes(benchmark::State& state) {
  const Buffer& bytes = block_bytes();
  for (auto _ : state) {
    auto r = from_bytes<RewardChainBlock>(bytes);
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(int64_t(state.iterations() * bytes.size()));
}

// The floor: the same four points, decompressed and checked with blst directly.
void BM_RewardChainBlockPointChecksRaw(benchmark::State& state) {
  const RewardChainBlock b = block();
  const bls::PublicKey::Bytes keys[] = {b.proof_of_space.pool_public_key->to_bytes(),
                                        b.proof_of_space.plot_public_key.to_bytes()};
  const bls::Signature::Bytes signatures[] = {b.challenge_chain_sp_signature.to_bytes(),
                                              b.reward_chain_sp_signature.to_bytes()};
  for (auto _ : state) benchmark::DoNotOptimize(bench::check_points_raw(keys, signatures));
}

// arg 0: the points were read from bytes; arg 1: they were built by addition.
Foliage foliage(bool projective) {
  Foliage f;
  f.prev_block_hash = filled(0xa1);
  f.reward_block_hash = filled(0xa2);
  f.foliage_block_data.unfinished_reward_block_hash = filled(0xa3);
  f.foliage_block_data.pool_target = PoolTarget{filled(0xa4), 0};
  f.foliage_block_data.pool_signature = signature(3);
  f.foliage_block_data.farmer_reward_puzzle_hash = filled(0xa5);
  f.foliage_block_data.extension_data = filled(0xa6);
  f.foliage_block_data_signature = signature(4);
  f.foliage_transaction_block_hash = filled(0xa7);
  f.foliage_transaction_block_signature = signature(5);
  if (projective) {
    f.foliage_block_data.pool_signature = *f.foliage_block_data.pool_signature + signature(6);
    f.foliage_block_data_signature = f.foliage_block_data_signature + signature(6);
    f.foliage_transaction_block_signature = *f.foliage_transaction_block_signature + signature(6);
    return f;
  }
  return *from_bytes<Foliage>(wire_bytes(f));
}

void BM_FoliageHeaderHash(benchmark::State& state) {
  const Foliage f = foliage(state.range(0) != 0);
  for (auto _ : state) {
    Bytes32 h = f.compute_hash();
    benchmark::DoNotOptimize(h);
  }
}

void BM_FoliageWireSha256(benchmark::State& state) {
  const Buffer bytes = wire_bytes(foliage(state.range(0) != 0));
  for (auto _ : state) {
    Digest32 h = sha256(bytes);
    benchmark::DoNotOptimize(h);
  }
  state.SetBytesProcessed(int64_t(state.iterations() * bytes.size()));
}

BENCHMARK(BM_RewardChainBlockFromBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RewardChainBlockPointChecksRaw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FoliageHeaderHash)->Arg(0)->Arg(1);
BENCHMARK(BM_FoliageWireSha256)->Arg(0)->Arg(1);

}  // namespace
}  // namespace zarn

BENCHMARK_MAIN();
