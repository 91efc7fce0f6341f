"""Per-call timings of the BLS classes of `zarnext` (a plain script, not a test).

Each Python-level call is timed on fixed inputs and, when the native benchmark binary bench_bls is
found (--native PATH, or build*/bench/bench_bls), printed beside the raw blst call sequence on the
same kind of inputs with the ratio Python / raw. Run: python3 bench/bench_bls.py [--number N]
"""

import argparse
import json
import pathlib
import subprocess
import timeit

from zarnext import AugSchemeMPL, G1Element, G2Element

ROOT = pathlib.Path(__file__).resolve().parent.parent
MSG_SIZE = 32  # as the native benchmark


def inputs(n):
    sks = [AugSchemeMPL.key_gen(i.to_bytes(4, "big") * 8) for i in range(n)]
    msgs = [i.to_bytes(4, "big") * (MSG_SIZE // 4) for i in range(n)]
    pks = [sk.get_g1() for sk in sks]
    agg = AugSchemeMPL.aggregate([AugSchemeMPL.sign(sk, m) for sk, m in zip(sks, msgs)])
    return sks, pks, msgs, agg


def python_cases():
    sks, pks, msgs, agg = inputs(1000)
    sk, pk, msg = sks[0], pks[0], msgs[0]
    sig = AugSchemeMPL.sign(sk, msg)
    pk_bytes, sig_bytes, seed = bytes(pk), bytes(sig), bytes(range(32))
    agg100 = AugSchemeMPL.aggregate([AugSchemeMPL.sign(s, m) for s, m in zip(sks[:100], msgs[:100])])
    return [
        ("verify", "BM_VerifyRaw", 1, lambda: AugSchemeMPL.verify(pk, msg, sig)),
        ("aggregate_verify/100", "BM_AggregateVerifyRaw/100", 1,
         lambda: AugSchemeMPL.aggregate_verify(pks[:100], msgs[:100], agg100)),
        ("aggregate_verify/1000", "BM_AggregateVerifyRaw/1000", 1,
         lambda: AugSchemeMPL.aggregate_verify(pks, msgs, agg)),
        ("sign", "BM_SignRaw", 1, lambda: AugSchemeMPL.sign(sk, msg)),
        ("G1Element.from_bytes", "BM_G1FromBytesRaw", 1, lambda: G1Element.from_bytes(pk_bytes)),
        ("G2Element.from_bytes", "BM_G2FromBytesRaw", 1, lambda: G2Element.from_bytes(sig_bytes)),
        ("key_gen", "BM_KeyGenRaw", 1, lambda: AugSchemeMPL.key_gen(seed)),
        ("derive_child_sk", "BM_DeriveChildSkRaw", 1, lambda: AugSchemeMPL.derive_child_sk(sk, 7)),
    ]


def native_figures(path):
    """Nanoseconds per iteration of each native benchmark, by name."""
    if path is None:
        found = sorted(ROOT.glob("build*/bench/bench_bls"))
        if not found:
            return {}
        path = found[0]
    out = subprocess.run([str(path), "--benchmark_format=json"], capture_output=True, text=True, check=True)
    scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
    return {b["name"]: b["real_time"] * scale[b["time_unit"]] for b in json.loads(out.stdout)["benchmarks"]}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--number", type=int, default=0, help="calls per timing (default: auto)")
    parser.add_argument("--native", type=pathlib.Path, default=None, help="path of the bench_bls binary")
    args = parser.parse_args()
    native = native_figures(args.native)
    print(f"{'operation':28} {'python':>14} {'raw blst':>14} {'ratio':>7}")
    for name, raw_name, _, fn in python_cases():
        timer = timeit.Timer(fn)
        number = args.number or max(1, timer.autorange()[0])
        ns = min(timer.repeat(repeat=5, number=number)) / number * 1e9
        raw = native.get(raw_name)
        ratio = f"{ns / raw:7.3f}" if raw else "      -"
        raw_text = f"{raw / 1e3:11.2f} us" if raw else "             -"
        print(f"{name:28} {ns / 1e3:11.2f} us {raw_text} {ratio}")


if __name__ == "__main__":
    main()
