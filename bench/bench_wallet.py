"""Timings of the wallet messages' wire forms (a plain script, not a test).

Measures RespondToPhUpdates.from_bytes / to_bytes with 10,000 coin states and
RespondBlockHeaders.from_bytes / to_bytes with 32 header blocks, each beside the floor of copying
the same number of bytes (bytes() of a memoryview over a bytearray, which must copy). Every round
times all operations one after the other (interleaved); the figures are medians over the rounds,
and each ratio is the median of the per-round ratios to the floor measured in that round.

Run pinned to one core:  taskset -c 3 python3 bench/bench_wallet.py [--rounds N]
"""

import argparse
import statistics
import struct
import time

from zarnext import Coin, CoinState, HeaderBlock, RespondBlockHeaders, RespondToPhUpdates


def u32(n):
    return struct.pack(">I", n)


def header_block_bytes(height, filter_size):
    """A header block with no sub-slots, no optional proofs and no transaction block."""
    g1, g2 = b"\xc0" + bytes(47), b"\xc0" + bytes(95)
    h = bytes(range(32))
    vdf_info = h + struct.pack(">Q", 100) + bytes(100)
    vdf_proof = b"\x00" + u32(100) + bytes(100) + b"\x00"
    proof_of_space = h + b"\x00\x00" + g1 + b"\x20" + u32(64) + bytes(64)
    reward_chain_block = (
        (height * 10).to_bytes(16, "big") + u32(height) + (1000).to_bytes(16, "big") + b"\x03" + h + proof_of_space
        + b"\x00" + g2 + vdf_info + b"\x00" + g2 + vdf_info + b"\x00" + b"\x00"
    )  # fmt: skip
    foliage = h + h + (h + h + u32(0) + b"\x00" + h + h) + g2 + b"\x00\x00"
    return (
        u32(0) + reward_chain_block + b"\x00" + vdf_proof + b"\x00" + vdf_proof + b"\x00" + foliage + b"\x00"
        + u32(filter_size) + bytes(filter_size) + b"\x00"
    )  # fmt: skip


def per_call(fn, number):
    t0 = time.perf_counter_ns()
    for _ in range(number):
        fn()
    return (time.perf_counter_ns() - t0) / number


def measure(label, cls, msg, rounds, number):
    blob = bytes(msg)
    assert cls.from_bytes(blob) == msg
    source = bytearray(blob)
    view = memoryview(source)
    ops = {
        "from_bytes": lambda: cls.from_bytes(blob),
        "to_bytes": msg.to_bytes,
        "copy floor": lambda: bytes(view),
    }
    times = {k: [] for k in ops}
    for _ in range(rounds):
        for k, fn in ops.items():
            times[k].append(per_call(fn, number))
    floor = times["copy floor"]
    print(f"{label}: {len(blob):,} bytes, {rounds} rounds x {number} calls")
    for k, ts in times.items():
        ratio = statistics.median(t / f for t, f in zip(ts, floor))
        print(f"  {k:<11} {statistics.median(ts) / 1000:10.2f} us   {ratio:7.2f}x floor")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=15)
    args = parser.parse_args()

    states = []
    for i in range(10_000):
        coin = Coin(i.to_bytes(32, "big"), (i * 7).to_bytes(32, "little"), i * 1000)
        spent = None if i % 3 == 0 else i + 10
        created = None if i % 5 == 0 else i
        states.append(CoinState(coin, spent, created))
    hashes = [i.to_bytes(32, "big") for i in range(100)]
    ph = RespondToPhUpdates(hashes, 7, states)
    measure("RespondToPhUpdates, 10,000 coin states", RespondToPhUpdates, ph, args.rounds, 20)

    blocks = [HeaderBlock.from_bytes(header_block_bytes(h, 1024)) for h in range(32)]
    rbh = RespondBlockHeaders(0, 31, blocks)
    measure("RespondBlockHeaders, 32 header blocks", RespondBlockHeaders, rbh, args.rounds, 200)


if __name__ == "__main__":
    main()
