"""SpendBundle parse / write / content hash from Python beside their floors (a plain script, not a test).

The bundle holds 100 coin spends (about 30 KB) and one real aggregated signature. Figures are the
median over several rounds; in each round every operation is timed once, in turn, so a change in
machine load hits all of them alike. Floors, measured in the same rounds:
  parse    G2Element.from_bytes of the signature (blst decompression and subgroup check) plus
           bytes(memoryview(blob)) of the whole blob: the work no parse can avoid;
  write    bytes(memoryview(blob)): one copy of the wire form into a new bytes object;
  hash     hashlib.sha256(blob).digest(): SHA-256 of the same bytes.
Run pinned to one core:  taskset -c 3 python3 bench/bench_protocol_core.py [--rounds N]
"""

import argparse
import hashlib
import os
import statistics
import sys
import timeit

from zarnext import AugSchemeMPL, Coin, CoinSpend, G2Element, PrivateKey, Program, SpendBundle


class Lcg:
    def __init__(self, seed):
        self.x = seed

    def next(self, n):
        self.x = (self.x * 6364136223846793005 + 1442695040888963407) % 2**64
        return (self.x >> 33) % n


def atom(r):
    kind = r.next(6)
    if kind == 0:
        return b"\x80"
    if kind == 1:
        return bytes([r.next(0x80)])
    if kind == 2:
        return b"\xa0" + bytes(r.next(256) for _ in range(32))
    if kind == 3:
        return b"\xb0" + bytes(r.next(256) for _ in range(48))
    n = 1 + r.next(4)
    return bytes([0x80 | n]) + bytes(0x80 + r.next(0x7F) for _ in range(n))


def tree(r, budget):
    """A serialized tree of about `budget` bytes: pairs of subtrees, atoms at the leaves."""
    if budget < 8 or r.next(4) == 0:
        return atom(r)
    left = r.next(budget)
    return b"\xff" + tree(r, left) + tree(r, budget - left)


def make_bundle(spends=100):
    r = Lcg(7)
    items = []
    for i in range(spends):
        coin = Coin(bytes([i]) * 32, bytes([255 - i]) * 32, 1000 + i)
        items.append(CoinSpend(coin, Program.from_bytes(tree(r, 130)), Program.from_bytes(tree(r, 50))))
    sk = PrivateKey.from_bytes(bytes(31) + b"\x2a")
    sig = AugSchemeMPL.sign(sk, b"bundle")
    return SpendBundle(items, sig)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--rounds", type=int, default=15)
    ap.add_argument("--number", type=int, default=200)
    args = ap.parse_args()
    if len(os.sched_getaffinity(0)) != 1:
        print("warning: not pinned to one core (run under taskset -c N)", file=sys.stderr)

    bundle = make_bundle()
    blob = bytes(bundle)
    sig = bytes(bundle.aggregated_signature)
    assert SpendBundle.from_bytes(blob) == bundle and len(bundle.coin_spends) == 100
    print(f"bundle: {len(bundle.coin_spends)} coin spends, {len(blob)} bytes")

    def floor_parse():
        G2Element.from_bytes(sig)
        bytes(memoryview(blob))

    ops = {
        "SpendBundle.from_bytes": lambda: SpendBundle.from_bytes(blob),
        "floor: G2 decode + copy": floor_parse,
        "to_bytes": bundle.to_bytes,
        "floor: bytes(memoryview)": lambda: bytes(memoryview(blob)),
        "get_hash": bundle.get_hash,
        "floor: hashlib.sha256": lambda: hashlib.sha256(blob).digest(),
        "floor: G2Element.from_bytes": lambda: G2Element.from_bytes(sig),
    }
    samples = {name: [] for name in ops}
    for _ in range(args.rounds):
        for name, fn in ops.items():
            samples[name].append(timeit.timeit(fn, number=args.number) / args.number * 1e6)
    med = {name: statistics.median(v) for name, v in samples.items()}
    for name in ops:
        print(f"{name:30s} {med[name]:9.2f} us  (min {min(samples[name]):.2f})")
    print(f"parse / floor:    {med['SpendBundle.from_bytes'] / med['floor: G2 decode + copy']:.3f}x (target 1.2x)")
    print(f"write / floor:    {med['to_bytes'] / med['floor: bytes(memoryview)']:.3f}x")
    print(f"get_hash / floor: {med['get_hash'] / med['floor: hashlib.sha256']:.3f}x")


if __name__ == "__main__":
    main()
