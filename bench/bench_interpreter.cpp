// Interpreter throughput on three workloads over a list of N atoms, each written with the core
// operators only: a non-tail recursion through apply that copies the list (depth N), a tail loop
// that walks the list with first/rest, and a loop that conses the list up in reverse.
// Counters: cost units per second, time per list element (one loop step) and time per operator
// application (apply and the core operators; each step applies a fixed number of them).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "veriz/run_program.h"
#include "veriz/serde.h"
#include "zarn/platform/hex.h"

namespace {

// (a (i (l 5) (q . (c 9 (a 2 (c 2 (c 13 ()))))) (q . (q . ()))) 1)
const char* const kCopyRecursive =
    "ff02ffff03ffff07ff0580ffff01ff04ff09ffff02ff02ffff04ff02ffff04ff0dff8080808080ffff01ff018080ff0180";
// (a (i (l (r 5)) (q . (a 2 (c 2 (c (r 5) ())))) (q . (f 5))) 1): the last element.
const char* const kWalk =
    "ff02ffff03ffff07ffff06ff058080ffff01ff02ff02ffff04ff02ffff04ffff06ff0580ff80808080ffff01ff05ff058080ff0180";
// (a (i (l 5) (q . (a 2 (c 2 (c (r 5) (c (c (f 5) 11) ()))))) (q . 11)) 1): the list reversed.
const char* const kConsLoop =
    "ff02ffff03ffff07ff0580ffff01ff02ff02ffff04ff02ffff04ffff06ff0580ffff04ffff04ffff05ff0580ff0b80ff8080808080ff"
    "ff010b80ff0180";
// (a 2 1): run the function at path 2 with the whole environment.
const char* const kRunFunction = "ff02ff02ff0180";

void run_workload(benchmark::State& state, const char* function_hex, int applications_per_step) {
  const size_t n = static_cast<size_t>(state.range(0));
  veriz::Allocator a;
  auto fn = veriz::node_from_bytes(a, *zarn::hex_decode(function_hex));
  auto program = veriz::node_from_bytes(a, *zarn::hex_decode(kRunFunction));
  if (!fn.ok() || !program.ok()) std::abort();
  // Environment (F list ()), list = (0 1 ... 199 0 1 ...) of n atoms, read from its serialization
  // as run_zarn_program reads it (bench_run_program.py builds the same bytes): the nodes then lie
  // in the arena in list order, as they do for a caller of the module.
  std::vector<uint8_t> env_bytes{0xff};
  const auto fn_bytes = *zarn::hex_decode(function_hex);
  env_bytes.insert(env_bytes.end(), fn_bytes.begin(), fn_bytes.end());
  env_bytes.push_back(0xff);
  for (size_t i = 0; i < n; ++i) {
    const uint8_t v = static_cast<uint8_t>(i % 200);
    env_bytes.push_back(0xff);
    if (v == 0) {
      env_bytes.push_back(0x80);
    } else if (v < 0x80) {
      env_bytes.push_back(v);
    } else {
      env_bytes.insert(env_bytes.end(), {0x82, 0x00, v});  // a leading zero keeps it positive
    }
  }
  env_bytes.insert(env_bytes.end(), {0x80, 0xff, 0x80, 0x80});
  auto parsed_env = veriz::node_from_bytes(a, env_bytes);
  if (!parsed_env.ok()) std::abort();
  veriz::NodePtr env = *parsed_env;
  const veriz::ZarnDialect dialect(0);
  const veriz::Checkpoint start = a.checkpoint();

  uint64_t cost = 0;
  for (auto _ : state) {
    veriz::EvalResult r = veriz::run_program(a, dialect, *program, env, 0);
    if (!r.ok()) {
      state.SkipWithError(r.error().display().c_str());
      break;
    }
    cost = r->cost;
    benchmark::DoNotOptimize(r->node);
    a.restore_checkpoint(start);
  }
  const double iters = static_cast<double>(state.iterations());
  state.counters["cost/s"] = benchmark::Counter(static_cast<double>(cost) * iters, benchmark::Counter::kIsRate);
  state.counters["s/step"] = benchmark::Counter(static_cast<double>(n) * iters,
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["s/app"] = benchmark::Counter(static_cast<double>(n) * applications_per_step * iters,
                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["cost/step"] = static_cast<double>(cost) / static_cast<double>(n);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}

// Applications per step: a i l c a c c; a i l r a c c r; a i l a c c r c c f.
void BM_DeepRecursionApply(benchmark::State& state) { run_workload(state, kCopyRecursive, 7); }
void BM_ListWalkFirstRest(benchmark::State& state) { run_workload(state, kWalk, 8); }
void BM_ConsLoop(benchmark::State& state) { run_workload(state, kConsLoop, 10); }

BENCHMARK(BM_DeepRecursionApply)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListWalkFirstRest)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConsLoop)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
