// Block generators through both forms. Each synthetic block lists N spends (1, 100, 1,000) of a
// simple pay-to-key puzzle, one per key:
//   (c (c (q . 50) (c (q . PK) (c (sha256 2) ()))) 5)  run on  (MSG CONDITIONS)
// which signs the hash of MSG and passes CONDITIONS on: one CREATE_COIN, one coin announcement
// and an assertion of the previous spend's announcement (so every spend costs the bundle check an
// announcement id). The block is written plain, or with back-references (the shared parts of
// the puzzles and conditions written once).
//
// For each form the benchmark also times the machine runs alone (BM_MachineOnly: the same reads
// and runs, no condition parsing or bundle validation), so the difference is what the spend rules
// add on top of the machine. Counters: cost (of the block), cost/s, s/spend; time per iteration
// is per block.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "kesp_utils/tree_hash.h"
#include "veriz/run_program.h"
#include "veriz/serde.h"
#include "veriz/zarn_dialect.h"
#include "zarn/consensus/coin_id.h"
#include "zarn/consensus/gen/generator_programs.h"
#include "zarn/consensus/gen/run_block_generator.h"
#include "zarn/platform/sha256.h"

namespace {

using namespace zarn::consensus;
using Bytes = std::vector<uint8_t>;
using veriz::kNil;
using veriz::NodePtr;

constexpr uint64_t kBlockCost = 11'000'000'000;

NodePtr atom(veriz::Allocator& a, std::span<const uint8_t> b) { return *a.new_atom(b); }
NodePtr pair(veriz::Allocator& a, NodePtr f, NodePtr r) { return *a.new_pair(f, r); }
NodePtr list(veriz::Allocator& a, std::initializer_list<NodePtr> items) {
  std::vector<NodePtr> v(items);
  NodePtr out = kNil;
  for (auto it = v.rbegin(); it != v.rend(); ++it) out = pair(a, *it, out);
  return out;
}
NodePtr num(veriz::Allocator& a, int64_t v) { return *a.new_small_number(v); }
NodePtr quoted(veriz::Allocator& a, NodePtr v) { return pair(a, veriz::kOne, v); }

Hash32 filled(uint32_t seed, uint8_t tag) {
  Hash32 h{};
  for (size_t i = 0; i < h.size(); ++i) h[i] = static_cast<uint8_t>(seed * 131 + i * 7 + tag);
  h[0] = tag;
  h[1] = static_cast<uint8_t>(seed);
  h[2] = static_cast<uint8_t>(seed >> 8);
  return h;
}

// The serialized block of `n` spends, plain or with back-references.
Bytes make_block(size_t n, bool backrefs) {
  veriz::Allocator a;
  struct Spend {
    Hash32 parent;
    NodePtr puzzle;
    Hash32 coin_id;
    Bytes message;
  };
  std::vector<Spend> spends(n);
  const uint64_t amount = 1'000'000;
  for (size_t i = 0; i < n; ++i) {
    Spend& s = spends[i];
    s.parent = filled(static_cast<uint32_t>(i), 0xa0);
    uint8_t pk[48];
    for (size_t k = 0; k < 48; ++k) pk[k] = static_cast<uint8_t>(i * 31 + k * 3 + 1);
    // (c (c (q . 50) (c (q . PK) (c (sha256 2) ()))) 5)
    const NodePtr sig = list(a, {num(a, 4), quoted(a, num(a, 50)),
                                 list(a, {num(a, 4), quoted(a, atom(a, pk)),
                                          list(a, {num(a, 4), list(a, {num(a, 11), num(a, 2)}), kNil})})});
    s.puzzle = list(a, {num(a, 4), sig, num(a, 5)});
    const zarn::Digest32 ph = kesp_utils::tree_hash_node(a, s.puzzle);
    s.coin_id = coin_id(s.parent, ph, amount);
    s.message = {'s', 'p', 'e', 'n', 'd', static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8)};
  }
  NodePtr entries = kNil;
  for (size_t i = n; i-- > 0;) {
    const Spend& s = spends[i];
    const Spend& prev = spends[(i + n - 1) % n];
    Bytes ann(prev.coin_id.begin(), prev.coin_id.end());
    ann.insert(ann.end(), prev.message.begin(), prev.message.end());
    const zarn::Digest32 ann_id = zarn::sha256(ann);
    const Hash32 out_ph = filled(static_cast<uint32_t>(i % 16), 0xb0);  // 16 recipients
    const NodePtr conditions =
        list(a, {list(a, {num(a, 51), atom(a, out_ph), num(a, static_cast<int64_t>(amount - 1))}),
                 list(a, {num(a, 60), atom(a, s.message)}), list(a, {num(a, 61), atom(a, ann_id)})});
    const NodePtr solution = list(a, {atom(a, s.message), conditions});
    const NodePtr entry = list(a, {atom(a, s.parent), s.puzzle, num(a, static_cast<int64_t>(amount)), solution});
    entries = pair(a, entry, entries);
  }
  const NodePtr program = quoted(a, list(a, {entries}));
  auto bytes = backrefs ? veriz::serialize_node_backrefs(a, program) : veriz::serialize_node(a, program);
  if (!bytes.ok()) std::abort();
  return *bytes;
}

const Bytes& block(size_t n, bool backrefs) {
  static std::vector<std::pair<std::pair<size_t, bool>, Bytes>> cache;
  for (const auto& [key, bytes] : cache) {
    if (key.first == n && key.second == backrefs) return bytes;
  }
  cache.push_back({{n, backrefs}, make_block(n, backrefs)});
  return cache.back().second;
}

void set_counters(benchmark::State& state, uint64_t cost, size_t n) {
  const double iters = static_cast<double>(state.iterations());
  state.counters["cost"] = static_cast<double>(cost);
  state.counters["cost/s"] = benchmark::Counter(static_cast<double>(cost) * iters, benchmark::Counter::kIsRate);
  state.counters["s/spend"] = benchmark::Counter(static_cast<double>(n) * iters,
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["bytes"] = static_cast<double>(block(n, state.range(1) != 0).size());
}

// The whole call: byte cost, reads, machine runs, conditions and bundle validation.
template <int Form>
void BM_Generator(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  const bool backrefs = state.range(1) != 0;
  const uint32_t flags = backrefs ? ALLOW_BACKREFS : 0;
  const Bytes& gen = block(n, backrefs);
  uint64_t cost = 0;
  for (auto _ : state) {
    veriz::Allocator a = make_allocator(flags);
    veriz::RecycleOnExit recycle(a);  // as the module's calls do
    auto r = Form == 1 ? run_block_generator_core<NoOpVisitor>(a, gen, {}, kBlockCost, flags)
                       : run_block_generator2_core<NoOpVisitor>(a, gen, {}, kBlockCost, flags);
    if (!r.ok() || r->spends.size() != n) {
      state.SkipWithError(r.ok() ? "wrong spend count" : std::string(error_code_name(r.error().code)).c_str());
      break;
    }
    cost = r->cost;
    benchmark::DoNotOptimize(r->spends.data());
  }
  set_counters(state, cost, n);
}

// The machine's share of the same call: the reads and runs alone. First form: the ROM run;
// second form: the generator run and every puzzle run, plus (flagged by range 2) the native tree
// hash of each puzzle that the second form computes outside the machine.
template <int Form>
void BM_MachineOnly(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  const bool backrefs = state.range(1) != 0;
  const bool hashes = state.range(2) != 0;
  const uint32_t flags = backrefs ? ALLOW_BACKREFS : 0;
  const Bytes& gen = block(n, backrefs);
  const veriz::ZarnDialect dialect(flags);
  uint64_t cost = 0;
  for (auto _ : state) {
    veriz::Allocator a = make_allocator(flags);
    veriz::RecycleOnExit recycle(a);
    auto g = backrefs ? veriz::deserialize_node_backrefs(a, gen) : veriz::deserialize_node(a, gen);
    if (!g.ok()) std::abort();
    uint64_t total = gen.size() * kGeneratorByteCost;
    if (Form == 1) {
      const NodePtr rom = *veriz::deserialize_node(a, kGeneratorRom);
      const NodePtr env = pair(a, *g, pair(a, pair(a, kNil, kNil), kNil));
      auto r = veriz::run_program(a, dialect, rom, env, kBlockCost);
      if (!r.ok()) std::abort();
      total += r->cost;
      benchmark::DoNotOptimize(r->node);
    } else {
      const NodePtr des = *veriz::deserialize_node(a, kDeserializer);
      const NodePtr env = pair(a, des, pair(a, kNil, kNil));
      auto r = veriz::run_program(a, dialect, *g, env, kBlockCost);
      if (!r.ok()) std::abort();
      total += r->cost;
      NodePtr it = a.node_view(r->node).first;
      for (veriz::NodeView v = a.node_view(it); v.is_pair(); v = a.node_view(it)) {
        it = v.rest;
        auto s = parse_generator_spend(a, v.first);
        if (!s.ok()) std::abort();
        auto p = veriz::run_program(a, dialect, s->puzzle, s->solution, kBlockCost);
        if (!p.ok()) std::abort();
        total += p->cost;
        benchmark::DoNotOptimize(p->node);
        if (hashes) benchmark::DoNotOptimize(kesp_utils::tree_hash_node(a, s->puzzle));
      }
    }
    cost = total;
  }
  set_counters(state, cost, n);
}

void Blocks(benchmark::internal::Benchmark* b) {
  for (int64_t n : {1, 100, 1000}) {
    for (int64_t br : {0, 1}) b->Args({n, br});
  }
  b->ArgNames({"spends", "backrefs"});
  b->Unit(benchmark::kMillisecond);
}

void MachineBlocks(benchmark::internal::Benchmark* b, bool with_hashes) {
  for (int64_t n : {1, 100, 1000}) {
    for (int64_t br : {0, 1}) b->Args({n, br, with_hashes ? 1 : 0});
  }
  b->ArgNames({"spends", "backrefs", "hashes"});
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK_TEMPLATE(BM_Generator, 1)->Apply(Blocks);
BENCHMARK_TEMPLATE(BM_MachineOnly, 1)->Apply([](benchmark::internal::Benchmark* b) { MachineBlocks(b, false); });
BENCHMARK_TEMPLATE(BM_Generator, 2)->Apply(Blocks);
BENCHMARK_TEMPLATE(BM_MachineOnly, 2)->Apply([](benchmark::internal::Benchmark* b) {
  MachineBlocks(b, false);
  MachineBlocks(b, true);
});

}  // namespace

BENCHMARK_MAIN();
