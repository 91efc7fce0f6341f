"""One benchmark report: every contender beside its floor, with the ratio and its target.

Run through scripts/bench.sh (which builds the Release benchmarks and pins this process to one
core). Native pairs come from the Google Benchmark binaries in <build>/bench: each round runs each
pair on its own, contender and floor in random order. Python pairs are timed here, contender and
floor alternating, each sample sized to about 20 ms. The times shown are the medians over the
rounds; the ratio is the median of the rounds' ratios, each of a contender and a floor timed
side by side, so that a phase of the shared machine that slows some rounds moves those rounds
alone.

    python3 bench/report.py --build build [--rounds 7] [--only SUBSTRING]
"""

import argparse
import json
import os
import pathlib
import statistics
import subprocess
import sys
import time
import timeit

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

# (binary, contender, floor, target): names as Google Benchmark prints them (arguments included).
NATIVE_PAIRS = [
    ("bench_streamable", "BM_Sha256/33", "BM_Sha256_libcrypto/33", 1.0),
    ("bench_streamable", "BM_Sha256/1048576", "BM_Sha256_libcrypto/1048576", 1.05),
    ("bench_serde", "BM_TreeHashFromBytes", "BM_Sha256SameBlocks", 1.3),
    ("bench_serde", "BM_TreeHashNodePlain", "BM_Sha256SameBlocks", 1.3),
    ("bench_ops", "BM_int<veriz::op_add>/bytes:8/gmp:0", "BM_int<veriz::op_add>/bytes:8/gmp:1", 0.34),
    ("bench_ops", "BM_int<veriz::op_multiply>/bytes:8/gmp:0", "BM_int<veriz::op_multiply>/bytes:8/gmp:1", 0.34),
    ("bench_ops", "BM_secp256k1_op", "BM_secp256k1_raw", 1.05),
    ("bench_ops", "BM_secp256r1_op", "BM_secp256r1_raw", 1.05),
    ("bench_ops", "BM_bls_verify_op", "BM_bls_verify_raw", 1.05),
    ("bench_bls", "BM_Verify", "BM_VerifyRaw", 1.05),
    ("bench_bls", "BM_AggregateVerify/100", "BM_AggregateVerifyRaw/100", 1.05),
    ("bench_bls", "BM_Sign", "BM_SignRaw", 1.05),
    ("bench_bls", "BM_G1FromBytes", "BM_G1FromBytesRaw", 1.05),
    ("bench_bls", "BM_G2FromBytes", "BM_G2FromBytesRaw", 1.05),
    ("bench_bls", "BM_KeyGen", "BM_KeyGenRaw", 1.05),
    ("bench_bls", "BM_DeriveChildSk", "BM_DeriveChildSkRaw", 1.0),
    ("bench_protocol_core", "BM_SpendBundle_FromBytes", "BM_Floor_ParseFloor", 1.2),
    ("bench_protocol_core", "BM_SpendBundle_GetHash", "BM_Floor_Sha256", 1.1),
    ("bench_chain", "BM_RewardChainBlockFromBytes", "BM_RewardChainBlockPointChecksRaw", 1.1),
    ("bench_chain", "BM_FoliageHeaderHash/0", "BM_FoliageWireSha256/0", 1.2),
    ("bench_chain", "BM_FoliageHeaderHash/1", "BM_FoliageWireSha256/1", 1.2),
    # the spend rules of a 1,000-spend block over its machine runs and puzzle hashes (+20%, then 1.1x)
    ("bench_spend_rules", "BM_Generator<2>/spends:1000/backrefs:0",
     "BM_MachineOnly<2>/spends:1000/backrefs:0/hashes:1", 1.32),
]


# (binary, benchmark, counter, target): benchmarks that time their own floor in alternating rounds
# and report the ratio as a counter.
NATIVE_RATIOS = [
    ("bench_blocks", "BM_FromBytes", "x_floor", 1.2),
    ("bench_blocks", "BM_GetHash", "x_floor", 1.1),
    ("bench_blocks", "BM_HeaderHash", "x_floor", 1.1),
    ("bench_blocks", "BM_ToBytes", "x_floor", 1.5),
    ("bench_blocks", "BM_HeaderBlockToBytes", "x_floor", 2.0),
]


def gbench(exe, names, *flags):
    """Runs a Google Benchmark binary over the benchmarks `names` (exact names, arguments
    included) with `flags`: its JSON entries, each with its CPU time per iteration in ns as
    "cpu_ns", or None when the run fails."""
    regex = "^(" + "|".join(n.replace("<", ".").replace(">", ".") for n in names) + ")$"
    out = subprocess.run([str(exe), f"--benchmark_filter={regex}", "--benchmark_format=json", *flags],
                         capture_output=True, text=True)
    if out.returncode != 0:
        return None
    entries = json.loads(out.stdout)["benchmarks"]
    for bm in entries:
        bm["cpu_ns"] = bm["cpu_time"] * {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[bm["time_unit"]]
    return entries


def run_ratios(build, rounds, only):
    rows = []
    for binary, name, counter, target in NATIVE_RATIOS:
        label = f"{binary} {name} (own floor)"
        if only and only not in label:
            continue
        exe = pathlib.Path(build) / "bench" / binary
        entries = gbench(exe, [name], f"--benchmark_repetitions={rounds}",
                         "--benchmark_report_aggregates_only=true") if exe.exists() else None
        if entries is None:
            rows.append((label, None, None, target, "not run"))
            continue
        for bm in entries:
            if bm.get("aggregate_name") == "median" and counter in bm:
                rows.append((label, bm["cpu_ns"], bm["cpu_ns"] / bm[counter], target, ""))
                break
        else:
            rows.append((label, None, None, target, "counter missing"))
    return rows


def run_benchmarks(exe, names, repetitions):
    """One run of a Google Benchmark binary over `names`, repetitions randomly interleaved: the
    median CPU time of each in ns, or None when the run fails."""
    entries = gbench(exe, names, f"--benchmark_repetitions={repetitions}",
                     "--benchmark_enable_random_interleaving=true", "--benchmark_report_aggregates_only=true",
                     "--benchmark_min_time=0.05")
    if entries is None:
        return None
    return {bm["run_name"]: bm["cpu_ns"] for bm in entries if bm.get("aggregate_name") == "median"}


def run_native(build, rounds, only, extra):
    """Rows for the native pairs; `extra` maps binary -> benchmark names whose medians are also
    wanted (the native floors of Python pairs). Returns (rows, medians by (binary, name)).

    Each round runs each pair on its own, contender and floor twice each in random order, and
    takes their ratio; rounds go through all the pairs before the next, so that a pair's rounds
    are spread over the whole run. The ratio shown is the median of a pair's round ratios (a
    phase of the shared machine that slows one round then moves that round alone), beside the
    medians of the two times."""
    bench_dir = pathlib.Path(build) / "bench"
    pairs = [p for p in NATIVE_PAIRS if not only or only in p[1] or only in p[0]]
    samples = [([], [], []) for _ in pairs]
    failed = [None] * len(pairs)
    for _ in range(rounds):
        for i, (binary, a, b, _) in enumerate(pairs):
            exe = bench_dir / binary
            if not exe.exists():
                failed[i] = f"{binary} not built"
                continue
            medians = run_benchmarks(exe, [a, b], 2)
            if medians is None:
                failed[i] = "run failed"
            elif a not in medians or b not in medians:
                failed[i] = "benchmark missing"
            else:
                ta, tb, ratios = samples[i]
                ta.append(medians[a])
                tb.append(medians[b])
                ratios.append(medians[a] / medians[b])
    rows = []
    for i, (_, a, b, target) in enumerate(pairs):
        ta, tb, ratios = samples[i]
        if failed[i] or not ratios:
            rows.append((f"{a} / {b}", None, None, target, failed[i] or "no rounds"))
        else:
            rows.append((f"{a} / {b}", statistics.median(ta), statistics.median(tb), target, "",
                         statistics.median(ratios)))
    found = {}
    for binary, names in extra.items():
        exe = bench_dir / binary
        medians = run_benchmarks(exe, sorted(names), rounds) if exe.exists() and names else None
        found.update({(binary, n): t for n, t in (medians or {}).items()})
    return rows, found


def sample(fn, number):
    return timeit.timeit(fn, number=number) / number


def calibrate(fn):
    number = 1
    while True:
        t = timeit.timeit(fn, number=number)
        if t >= 0.02 or number >= 1 << 24:
            return max(1, int(number * 0.02 / max(t, 1e-9)))
        number *= 4


def native_once(build, binary, name):
    """One short run of a native benchmark: its CPU time per iteration in ns, or None."""
    exe = pathlib.Path(build) / "bench" / binary
    if not exe.exists():
        return None
    for bm in gbench(exe, [name], "--benchmark_min_time=0.1") or []:
        if bm.get("run_name", bm["name"]) == name:
            return bm["cpu_ns"]
    return None


def run_python(pairs, rounds, native, build):
    rows = []
    for name, contender, floor, target in pairs:
        nc = calibrate(contender)
        if isinstance(floor, tuple):
            # A native benchmark as the floor: run it between the contender's rounds, so that
            # both see the same state of the machine (the native phase runs minutes earlier).
            tc, tf, ratios = [], [], []
            for _ in range(rounds):
                tc.append(sample(contender, nc))
                t = native_once(build, floor[1], floor[2])
                if t is not None:
                    tf.append(t)
                    ratios.append(tc[-1] * 1e9 / t)
            if ratios:
                rows.append((name, statistics.median(tc) * 1e9, statistics.median(tf), target, "",
                             statistics.median(ratios)))
            else:
                f = native.get(floor[1:])
                rows.append((name, statistics.median(tc) * 1e9, f, target, "" if f else "native floor missing"))
            continue
        nf = calibrate(floor)
        tc, tf = [], []
        for _ in range(rounds):
            tc.append(sample(contender, nc))
            tf.append(sample(floor, nf))
        rows.append((name, statistics.median(tc) * 1e9, statistics.median(tf) * 1e9, target, "",
                     statistics.median(c / f for c, f in zip(tc, tf))))
    return rows


def fmt_ns(ns):
    if ns is None:
        return "-"
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= scale:
            return f"{ns / scale:.3g} {unit}"
    return f"{ns:.3g} ns"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--rounds", type=int, default=7)
    ap.add_argument("--only", default="")
    ap.add_argument("--skip-native", action="store_true")
    ap.add_argument("--skip-python", action="store_true")
    args = ap.parse_args()

    start = time.time()
    py = []
    if not args.skip_python:
        import py_pairs  # needs the installed module

        py = [p for p in py_pairs.pairs() if not args.only or args.only in p[0]]
    extra = {}
    for _, _, floor, _ in py:
        if isinstance(floor, tuple):
            extra.setdefault(floor[1], set()).add(floor[2])
    rows, native = ([], {}) if args.skip_native else run_native(args.build, args.rounds, args.only, extra)
    if not args.skip_native:
        rows += run_ratios(args.build, args.rounds, args.only)
    rows += run_python(py, args.rounds, native, args.build)

    width = max(len(r[0]) for r in rows) if rows else 10
    print(f"{'contender / floor':<{width}}  {'contender':>10}  {'floor':>10}  {'ratio':>6}  {'target':>6}")
    missed = 0
    for row in rows:
        name, c, f, target, note = row[:5]
        if c is None or f is None:
            print(f"{name:<{width}}  {'-':>10}  {'-':>10}  {'-':>6}  {target:>6.2f}  {note}")
            continue
        ratio = row[5] if len(row) > 5 else c / f
        mark = "" if ratio <= target else "  over target"
        missed += ratio > target
        print(f"{name:<{width}}  {fmt_ns(c):>10}  {fmt_ns(f):>10}  {ratio:>6.2f}  {target:>6.2f}{mark}")
    print(f"\n{len(rows)} pairs, {missed} over target, {args.rounds} rounds, "
          f"pinned to CPU {sorted(os.sched_getaffinity(0))}, {time.time() - start:.0f} s")


if __name__ == "__main__":
    main()
