// Reading, writing and tree-hashing a 1 MiB program, plain and with back-references.
//
// The program is shaped like a block generator: a list of spends, each (puzzle solution), where
// the puzzles come from a small set of a few kilobytes each (so back-references have something to
// find) and the solutions are unique. The tree-hash figures come with a reference: SHA-256 over
// exactly as many compression blocks as the tree hash needs, as one run of the block compressor.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#include "kesp_utils/tree_hash.h"
#include "veriz/serde.h"

namespace {

using veriz::Allocator;
using veriz::NodePtr;

std::vector<uint8_t> random_bytes(std::mt19937& rng, size_t n) {
  std::vector<uint8_t> b(n);
  for (auto& x : b) x = static_cast<uint8_t>(rng());
  return b;
}

// A random program-like tree of about `atoms` atoms, mostly short ones.
NodePtr random_subtree(Allocator& a, std::mt19937& rng, size_t atoms) {
  std::vector<NodePtr> stack;
  for (size_t i = 0; i < atoms; ++i) {
    static const size_t lengths[] = {0, 1, 1, 1, 2, 3, 4, 8, 32, 48};
    stack.push_back(*a.new_atom(random_bytes(rng, lengths[rng() % 10])));
    while (stack.size() >= 2 && rng() % 3 != 0) {
      NodePtr r = stack.back();
      stack.pop_back();
      stack.back() = *a.new_pair(stack.back(), r);
    }
  }
  while (stack.size() >= 2) {
    NodePtr r = stack.back();
    stack.pop_back();
    stack.back() = *a.new_pair(stack.back(), r);
  }
  return stack.back();
}

struct Program {
  std::vector<uint8_t> plain;
  std::vector<uint8_t> backrefs;
  uint64_t blocks = 0;  // SHA-256 compression blocks the tree hash is defined by
  uint64_t one_byte_atoms = 0;  // their blocks come from a table, not the compressor
};

uint64_t hash_blocks(std::span<const uint8_t> plain, uint64_t& one_byte_atoms) {
  // Counted over the plain form: each pair is one 65-byte message, each atom 1 + length bytes.
  // The program's atoms are at most 48 bytes, so prefixes are of one or two bytes.
  uint64_t blocks = 0;
  size_t pos = 0;
  while (pos < plain.size()) {
    uint8_t b = plain[pos++];
    if (b == 0xFF) {
      blocks += 2;
      continue;
    }
    size_t len = 0;
    if (b == 0x80) {
      len = 0;
    } else if (b < 0x80) {
      len = 1;
    } else if (b < 0xC0) {
      len = b & 0x3F;
    } else {
      len = (size_t(b & 0x1F) << 8) | plain[pos++];
    }
    pos += (b < 0x80) ? 0 : len;
    blocks += (len + 1 + 9 + 63) / 64;
    if (len == 1) ++one_byte_atoms;
  }
  return blocks;
}

const Program& program() {
  static const Program p = [] {
    std::mt19937 rng(1);
    Allocator a;
    std::vector<NodePtr> puzzles;
    for (int i = 0; i < 16; ++i) puzzles.push_back(random_subtree(a, rng, 600));
    NodePtr list = veriz::kNil;
    size_t size = 1;  // the closing nil
    for (;;) {
      NodePtr solution = random_subtree(a, rng, 40);
      NodePtr spend = *a.new_pair(puzzles[rng() % puzzles.size()], *a.new_pair(solution, veriz::kNil));
      size_t spend_size = veriz::serialize_node(a, spend)->size();
      if (size + 1 + spend_size > (1u << 20)) break;
      size += 1 + spend_size;
      list = *a.new_pair(spend, list);
    }
    Program out;
    out.plain = *veriz::serialize_node(a, list);
    out.backrefs = *veriz::serialize_node_backrefs(a, list);
    out.blocks = hash_blocks(out.plain, out.one_byte_atoms);
    return out;
  }();
  return p;
}

void BM_DeserializePlain(benchmark::State& state) {
  const auto& p = program().plain;
  for (auto _ : state) {
    Allocator a;
    benchmark::DoNotOptimize(*veriz::deserialize_node(a, p));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.size()));
}

void BM_DeserializeBackrefs(benchmark::State& state) {
  const auto& p = program().backrefs;
  for (auto _ : state) {
    Allocator a;
    benchmark::DoNotOptimize(*veriz::deserialize_node_backrefs(a, p));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.size()));
  state.counters["input_bytes"] = double(p.size());
}

void BM_MeasureSerializedLength(benchmark::State& state) {
  const auto& p = program().plain;
  for (auto _ : state) benchmark::DoNotOptimize(*veriz::measure_serialized_length(p));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.size()));
}

// The length scan on shapes of pairs and one-byte atoms: 0, 300 pairs nested to the left (601
// bytes); 1, a list of 300 one-byte atoms (601 bytes).
void BM_MeasurePairRuns(benchmark::State& state) {
  std::vector<uint8_t> p;
  if (state.range(0) == 0) {
    p.assign(300, 0xFF);
    p.insert(p.end(), 301, 0x80);
  } else {
    for (int i = 0; i < 300; ++i) p.insert(p.end(), {0xFF, uint8_t(i % 0x80)});
    p.push_back(0x80);
  }
  for (auto _ : state) benchmark::DoNotOptimize(*veriz::measure_serialized_length(p));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.size()));
}

void BM_TreeHashFromBytes(benchmark::State& state) {
  const auto& p = program().plain;
  for (auto _ : state) benchmark::DoNotOptimize(*veriz::tree_hash_from_bytes(p));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.size()));
  state.counters["blocks"] = double(program().blocks);
  state.counters["one_byte_atoms"] = double(program().one_byte_atoms);
}

void BM_TreeHashNodePlain(benchmark::State& state) {
  Allocator a;
  NodePtr n = *veriz::deserialize_node(a, program().plain);
  for (auto _ : state) benchmark::DoNotOptimize(kesp_utils::tree_hash_node(a, n));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(program().plain.size()));
}

void BM_TreeHashNodeBackrefs(benchmark::State& state) {
  Allocator a;
  NodePtr n = *veriz::deserialize_node_backrefs(a, program().backrefs);
  for (auto _ : state) benchmark::DoNotOptimize(kesp_utils::tree_hash_node(a, n));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(program().plain.size()));
}

// The reference for the tree hash: the same number of blocks through the compressor.
void BM_Sha256SameBlocks(benchmark::State& state) {
  std::vector<uint8_t> data(64 * 4096);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
  const uint64_t blocks = program().blocks;
  for (auto _ : state) {
    uint32_t h[8] = {};
    for (uint64_t done = 0; done < blocks; done += 4096)
      zarn::detail::sha256_compress(h, data.data(), std::min<uint64_t>(4096, blocks - done));
    benchmark::DoNotOptimize(h);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(program().plain.size()));
  state.counters["blocks"] = double(blocks);
}

// The same blocks hashed as the tree hash issues them: one or two at a time.
void BM_Sha256SameMessages(benchmark::State& state) {
  alignas(16) uint8_t buf[128] = {};
  const uint64_t pairs = program().blocks / 2;
  for (auto _ : state) {
    uint32_t h[8] = {};
    for (uint64_t i = 0; i < pairs; ++i) zarn::detail::sha256_compress(h, buf, 2);
    benchmark::DoNotOptimize(h);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(program().plain.size()));
}

void sha256_same_blocks(uint64_t blocks) {
  static const std::vector<uint8_t> data(64 * 4096, 0x5A);
  uint32_t h[8] = {};
  for (uint64_t done = 0; done < blocks; done += 4096)
    zarn::detail::sha256_compress(h, data.data(), std::min<uint64_t>(4096, blocks - done));
  benchmark::DoNotOptimize(h);
}

// The tree hash and its SHA-256 reference, timed alternately within one run so that a busy
// machine slows both alike; `ratio` is tree-hash time over reference time (the median of the
// per-iteration ratios).
template <typename F>
void paired_ratio(benchmark::State& state, F&& tree_hash) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> ratios;
  for (auto _ : state) {
    auto t0 = Clock::now();
    tree_hash();
    auto t1 = Clock::now();
    sha256_same_blocks(program().blocks);
    auto t2 = Clock::now();
    ratios.push_back(std::chrono::duration<double>(t1 - t0).count() / std::chrono::duration<double>(t2 - t1).count());
  }
  std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
  state.counters["ratio"] = ratios[ratios.size() / 2];
}

void BM_TreeHashFromBytesVsSha256(benchmark::State& state) {
  const auto& p = program().plain;
  paired_ratio(state, [&] { benchmark::DoNotOptimize(*veriz::tree_hash_from_bytes(p)); });
}

void BM_TreeHashNodeVsSha256(benchmark::State& state) {
  Allocator a;
  NodePtr n = *veriz::deserialize_node(a, program().plain);
  paired_ratio(state, [&] { benchmark::DoNotOptimize(kesp_utils::tree_hash_node(a, n)); });
}

void BM_SerializePlain(benchmark::State& state) {
  Allocator a;
  NodePtr n = *veriz::deserialize_node(a, program().plain);
  for (auto _ : state) benchmark::DoNotOptimize(veriz::serialize_node(a, n)->size());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(program().plain.size()));
}

void BM_SerializeBackrefs(benchmark::State& state) {
  Allocator a;
  NodePtr n = *veriz::deserialize_node(a, program().plain);
  for (auto _ : state) benchmark::DoNotOptimize(veriz::serialize_node_backrefs(a, n)->size());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(program().plain.size()));
  state.counters["output_bytes"] = double(program().backrefs.size());
}

}  // namespace

BENCHMARK(BM_DeserializePlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeserializeBackrefs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeasureSerializedLength)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeasurePairRuns)->Arg(0)->Arg(1);
BENCHMARK(BM_TreeHashFromBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeHashNodePlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeHashNodeBackrefs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sha256SameBlocks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sha256SameMessages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeHashFromBytesVsSha256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeHashNodeVsSha256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SerializePlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SerializeBackrefs)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
