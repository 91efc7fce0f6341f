// FullBlock wire operations on a realistic transaction block (not a test): a ~1 MB generator, three
// finished sub-slots, eight BLS points. Each benchmark times the operation, then its floor on the
// same data for as long, alternating in rounds, and reports x_floor = operation time / floor time:
//   from_bytes   floor: the raw blst decompression and subgroup check of every point of the block,
//                plus a memcpy of the block's length
//   to_bytes     floor: a new buffer of the block's length and a memcpy into it (also for the
//                block's header block)
//   get_hash     floor: one SHA-256 over the block's wire bytes
//   header_hash  floor: one SHA-256 over the foliage's wire bytes
// Run pinned, several repetitions, medians:
//   taskset -c 3 build/bench/bench_blocks --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "chain_fixture.h"
#include "zarn/bls/aug_scheme.h"
#include "zarn/bls/secret_key.h"
#include "zarn/protocol/fullblock.h"
#include "zarn/protocol/header_block.h"
#include "zarn/traits/streamable.h"

namespace {

using namespace zarn;
using Clock = std::chrono::steady_clock;

using bench::filled;
using bench::vdf;

VDFProof proof(uint8_t witness_type) {
  std::vector<uint8_t> w(100 * (size_t(witness_type) + 1));
  for (size_t i = 0; i < w.size(); ++i) w[i] = uint8_t(i * 13 + witness_type);
  return VDFProof{witness_type, Bytes(std::move(w)), witness_type == 0};
}

// Points as a block read from the network holds them: decoded from bytes (affine, Z = 1).
bls::SecretKey key(uint8_t i) { return bls::SecretKey::from_seed(std::vector<uint8_t>(32, uint8_t(i + 1))); }
bls::PublicKey public_key(uint8_t i) { return *bls::PublicKey::from_bytes(key(i).public_key().to_bytes()); }
bls::Signature signature(uint8_t i) {
  const std::vector<uint8_t> msg(32, i);
  return *bls::Signature::from_bytes(bls::sign_augmented(key(i), msg).to_bytes());
}

void put_atom(std::vector<uint8_t>& out, size_t len, uint8_t fill) {
  if (len == 1 && fill < 0x80) {
    out.push_back(fill);
    return;
  }
  if (len < 0x40) {
    out.push_back(uint8_t(0x80 | len));
  } else {
    out.push_back(uint8_t(0xc0 | (len >> 8)));
    out.push_back(uint8_t(len & 0xff));
  }
  out.insert(out.end(), len, fill);
}

// A generator shaped like a block's spend list: a list of spends, each (parent puzzle amount
// solution) with a puzzle tree of small atoms, a 32-byte parent id and a short solution.
std::vector<uint8_t> generator(size_t target) {
  std::vector<uint8_t> out;
  out.push_back(0xff);
  out.push_back(0x01);  // (q . spends)
  for (uint8_t s = 0; out.size() < target; ++s) {
    out.push_back(0xff);  // the next spend of the list
    out.push_back(0xff);
    put_atom(out, 32, s);  // parent id
    out.push_back(0xff);
    for (int i = 0; i < 40; ++i) {  // puzzle: a list of 40 atoms of 1 to 32 bytes
      out.push_back(0xff);
      put_atom(out, size_t(1 + (i * 7 + s) % 32), uint8_t(i));
    }
    out.push_back(0x80);
    out.push_back(0xff);
    put_atom(out, 8, 0x11);  // amount
    out.push_back(0xff);
    out.push_back(0xff);  // solution: ((conditions) 96-byte signature-like atom)
    put_atom(out, 64, 0x22);
    out.push_back(0xff);
    put_atom(out, 96, 0x33);
    out.push_back(0x80);
    out.push_back(0x80);
  }
  out.push_back(0x80);
  return out;
}

struct Fixture {
  FullBlock block;
  Buffer bytes;
  Buffer foliage_bytes;
  std::vector<std::array<uint8_t, 48>> g1;
  std::vector<std::array<uint8_t, 96>> g2;

  Fixture() {
    FullBlock& b = block;
    for (uint8_t i = 0; i < 3; ++i) {
      EndOfSubSlotBundle e;
      e.challenge_chain.challenge_chain_end_of_slot_vdf = vdf(i);
      e.challenge_chain.infused_challenge_chain_sub_slot_hash = filled(i);
      e.infused_challenge_chain = InfusedChallengeChainSubSlot{vdf(uint8_t(i + 10))};
      e.reward_chain.end_of_slot_vdf = vdf(uint8_t(i + 20));
      e.reward_chain.challenge_chain_sub_slot_hash = filled(uint8_t(i + 30));
      e.reward_chain.deficit = 16;
      e.proofs.challenge_chain_slot_proof = proof(0);
      e.proofs.infused_challenge_chain_slot_proof = proof(1);
      e.proofs.reward_chain_slot_proof = proof(2);
      b.finished_sub_slots.push_back(std::move(e));
    }
    b.reward_chain_block = bench::reward_chain_block(public_key(1), public_key(2), signature(3), signature(4));
    RewardChainBlock& r = b.reward_chain_block;
    b.challenge_chain_sp_proof = proof(1);
    b.challenge_chain_ip_proof = proof(1);
    b.reward_chain_sp_proof = proof(1);
    b.reward_chain_ip_proof = proof(1);
    b.infused_challenge_chain_ip_proof = proof(1);
    b.foliage.prev_block_hash = filled(0x60);
    b.foliage.reward_block_hash = filled(0x61);
    b.foliage.foliage_block_data.unfinished_reward_block_hash = filled(0x62);
    b.foliage.foliage_block_data.pool_target = PoolTarget{filled(0x63), 0};
    b.foliage.foliage_block_data.pool_signature = signature(5);
    b.foliage.foliage_block_data.farmer_reward_puzzle_hash = filled(0x64);
    b.foliage.foliage_block_data.extension_data = filled(0x65);
    b.foliage.foliage_block_data_signature = signature(6);
    b.foliage.foliage_transaction_block_hash = filled(0x66);
    b.foliage.foliage_transaction_block_signature = signature(7);
    b.foliage_transaction_block =
        FoliageTransactionBlock{filled(0x70), 1700000000, filled(0x71), filled(0x72), filled(0x73), filled(0x74)};
    TransactionsInfo info{filled(0x80), filled(0x81), signature(8), 1000, 11000000000, {}};
    for (uint8_t i = 0; i < 2; ++i) info.reward_claims_incorporated.push_back(Coin{filled(i), filled(0x90), 1750000000000});
    b.transactions_info = std::move(info);
    b.transactions_generator = Program{Bytes(generator(1 << 20))};
    for (uint32_t i = 0; i < 4; ++i) b.transactions_generator_ref_list.push_back(4000000 + i);

    bytes = *to_bytes(block);
    foliage_bytes = *to_bytes(block.foliage);
    for (const bls::EncodedPublicKey* p : {&*r.proof_of_space.pool_public_key, &r.proof_of_space.plot_public_key})
      g1.push_back(p->to_bytes());
    for (const bls::EncodedSignature* s : {&r.challenge_chain_sp_signature, &r.reward_chain_sp_signature,
                                    &*b.foliage.foliage_block_data.pool_signature, &b.foliage.foliage_block_data_signature,
                                    &*b.foliage.foliage_transaction_block_signature, &b.transactions_info->aggregated_signature})
      g2.push_back(s->to_bytes());
  }
};

const Fixture& fixture() {
  static const Fixture f;
  return f;
}

// Times `op` and `floor` in alternating rounds of `batch` calls each, for the benchmark's
// iterations; the benchmark's own time is op's, x_floor the ratio of the two sums.
template <typename Op, typename Floor>
void run_against(benchmark::State& state, Op op, Floor floor) {
  constexpr int kBatch = 4;
  std::chrono::nanoseconds op_time{0}, floor_time{0};
  for (auto _ : state) {
    state.PauseTiming();
    auto t0 = Clock::now();
    for (int i = 0; i < kBatch; ++i) floor();
    floor_time += Clock::now() - t0;
    state.ResumeTiming();
    t0 = Clock::now();
    for (int i = 0; i < kBatch; ++i) op();
    op_time += Clock::now() - t0;
  }
  state.counters["x_floor"] = double(op_time.count()) / double(floor_time.count());
  state.counters["op_us"] = double(op_time.count()) / 1e3 / double(state.iterations() * kBatch);
  state.counters["floor_us"] = double(floor_time.count()) / 1e3 / double(state.iterations() * kBatch);
  state.counters["bytes"] = double(fixture().bytes.size());
}

void BM_FromBytes(benchmark::State& state) {
  const Fixture& f = fixture();
  static std::vector<uint8_t> dest(f.bytes.size());
  run_against(
      state,
      [&] {
        auto r = from_bytes<FullBlock>(f.bytes);
        if (!r.ok()) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(r);
      },
      [&] {
        benchmark::DoNotOptimize(bench::check_points_raw(f.g1, f.g2));
        std::memcpy(dest.data(), f.bytes.data(), f.bytes.size());
        benchmark::ClobberMemory();
      });
}

void BM_ToBytes(benchmark::State& state) {
  const Fixture& f = fixture();
  run_against(
      state,
      [&] {
        auto r = to_bytes(f.block);
        benchmark::DoNotOptimize(r);
      },
      [&] {
        Buffer out(f.bytes.size());
        std::memcpy(out.data(), f.bytes.data(), f.bytes.size());
        benchmark::DoNotOptimize(out);
      });
}

// A header block of the same block (about 9 KB of some 200 fields, most of them small): written
// field by field, against a copy of its bytes.
void BM_HeaderBlockToBytes(benchmark::State& state) {
  const FullBlock& b = fixture().block;
  const HeaderBlock h{b.finished_sub_slots, b.reward_chain_block, b.challenge_chain_sp_proof,
                      b.challenge_chain_ip_proof, b.reward_chain_sp_proof, b.reward_chain_ip_proof,
                      b.infused_challenge_chain_ip_proof, b.foliage, b.foliage_transaction_block,
                      Bytes(std::vector<uint8_t>(64, 0x5a)), b.transactions_info};
  const Buffer bytes = *to_bytes(h);
  run_against(
      state,
      [&] {
        auto r = to_bytes(h);
        benchmark::DoNotOptimize(r);
      },
      [&] {
        Buffer out(bytes.size());
        std::memcpy(out.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(out);
      });
  state.counters["bytes"] = double(bytes.size());
}

void BM_GetHash(benchmark::State& state) {
  const Fixture& f = fixture();
  run_against(
      state, [&] { benchmark::DoNotOptimize(get_hash(f.block)); },
      [&] { benchmark::DoNotOptimize(sha256(f.bytes)); });
}

void BM_HeaderHash(benchmark::State& state) {
  const Fixture& f = fixture();
  run_against(
      state, [&] { benchmark::DoNotOptimize(f.block.header_hash()); },
      [&] { benchmark::DoNotOptimize(sha256(f.foliage_bytes)); });
}

// The generator's serialized-length scan alone, for reading the parse figure.
void BM_MeasureGenerator(benchmark::State& state) {
  const Fixture& f = fixture();
  const auto& g = f.block.transactions_generator->bytes;
  run_against(
      state, [&] { benchmark::DoNotOptimize(measure_program(g.span())); },
      [&] {
        std::vector<uint8_t> copy(g.begin(), g.end());
        benchmark::DoNotOptimize(copy);
      });
}

// The foliage's three signatures compressed from their points, beside a copy of the bytes a record
// keeps: what header_hash saves by keeping them.
void BM_CompressFoliageSignatures(benchmark::State& state) {
  const Fixture& f = fixture();
  const Foliage& fol = f.block.foliage;
  const std::array<uint8_t, 96>* held = f.g2.data() + 2;  // the same three, compressed
  uint8_t out[3 * 96];
  run_against(
      state,
      [&] {
        fol.foliage_block_data.pool_signature->value().to_bytes(out);
        fol.foliage_block_data_signature.value().to_bytes(out + 96);
        fol.foliage_transaction_block_signature->value().to_bytes(out + 192);
        benchmark::DoNotOptimize(out);
      },
      [&] {
        for (int i = 0; i < 3; ++i) std::memcpy(out + 96 * i, held[i].data(), 96);
        benchmark::DoNotOptimize(out);
      });
}

BENCHMARK(BM_FromBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ToBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HeaderBlockToBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetHash)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HeaderHash)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MeasureGenerator)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompressFoliageSignatures)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
