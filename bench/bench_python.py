"""Per-call timings of the Python surface of `zarnext` (a plain script, not a test).

For each operation on a Coin it prints the time per call, the same operation written as a plain
Python dataclass with struct/hashlib (what a user would otherwise write), and the floor of a
CPython builtin of the same shape. Run: python3 bench/bench_python.py [--number N]
"""

import argparse
import dataclasses
import hashlib
import struct
import timeit

from zarnext import Coin, CoinSpend, Program

P, Q, AMOUNT = b"\x01" * 32, b"\x02" * 32, 1000


@dataclasses.dataclass(frozen=True)
class PyCoin:
    parent_coin_info: bytes
    puzzle_hash: bytes
    amount: int

    _fmt = struct.Struct(">32s32sQ")

    def __post_init__(self):
        if not isinstance(self.parent_coin_info, bytes) or len(self.parent_coin_info) != 32:
            raise ValueError("parent_coin_info")
        if not isinstance(self.puzzle_hash, bytes) or len(self.puzzle_hash) != 32:
            raise ValueError("puzzle_hash")
        if not 0 <= self.amount < 2**64:
            raise OverflowError("amount")

    @classmethod
    def from_bytes(cls, blob):
        if len(blob) != 72:
            raise ValueError("length")
        return cls(*cls._fmt.unpack(blob))

    def to_bytes(self):
        return self._fmt.pack(self.parent_coin_info, self.puzzle_hash, self.amount)

    def get_hash(self):
        return hashlib.sha256(self.to_bytes()).digest()

    def name(self):
        a = self.amount
        amount = a.to_bytes((a.bit_length() + 8) // 8, "big") if a else b""
        return hashlib.sha256(self.parent_coin_info + self.puzzle_hash + amount).digest()

    def to_json_dict(self):
        return {
            "parent_coin_info": "0x" + self.parent_coin_info.hex(),
            "puzzle_hash": "0x" + self.puzzle_hash.hex(),
            "amount": self.amount,
        }


def scan_program(blob, pos):
    """Pure-Python serialized-length scan: the end of the program starting at `pos`."""
    pending = 1
    while pending:
        b = blob[pos]
        pos += 1
        if b == 0xFF:
            pending += 1
            continue
        if b == 0xFE:
            b = blob[pos]
            pos += 1
        if b > 0x80:
            mask, n = 0x80, 0
            while b & mask:
                n += 1
                mask >>= 1
            length = b & (mask - 1)
            for _ in range(n - 1):
                length = length << 8 | blob[pos]
                pos += 1
            pos += length
        pending -= 1
    return pos


@dataclasses.dataclass(frozen=True)
class PyCoinSpend:
    coin: PyCoin
    puzzle_reveal: bytes
    solution: bytes

    @classmethod
    def from_bytes(cls, blob):
        coin = PyCoin.from_bytes(blob[:72])
        end = scan_program(blob, 72)
        last = scan_program(blob, end)
        if last != len(blob):
            raise ValueError("input buffer too large")
        return cls(coin, blob[72:end], blob[end:last])


def per_call(stmt, number, env):
    best = min(timeit.repeat(stmt, globals=env, number=number, repeat=5))
    return best / number * 1e9


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--number", type=int, default=200_000)
    args = parser.parse_args()

    coin, pycoin = Coin(P, Q, AMOUNT), PyCoin(P, Q, AMOUNT)
    blob = bytes(coin)
    # A 1 KiB coin spend: a 940-byte atom as the puzzle, nil as the solution.
    puzzle = bytes([0xC3, 0xAC]) + bytes(940)
    spend_blob = bytes(coin) + puzzle + b"\x80"
    assert CoinSpend.from_bytes(spend_blob).puzzle_reveal == Program.from_bytes(puzzle)
    assert PyCoinSpend.from_bytes(spend_blob).puzzle_reveal == puzzle
    env = dict(Coin=Coin, PyCoin=PyCoin, P=P, Q=Q, A=AMOUNT, coin=coin, pycoin=pycoin, blob=blob,
               hashlib=hashlib, t=(P, Q, AMOUNT), CoinSpend=CoinSpend, PyCoinSpend=PyCoinSpend,
               spend_blob=spend_blob)
    rows = [
        ("Coin(...)", "Coin(P, Q, A)", "PyCoin(P, Q, A)", "tuple((P, Q, A))"),
        ("Coin.from_bytes", "Coin.from_bytes(blob)", "PyCoin.from_bytes(blob)", "bytes(blob)"),
        ("coin.to_bytes()", "coin.to_bytes()", "pycoin.to_bytes()", "bytes(blob)"),
        ("coin.get_hash()", "coin.get_hash()", "pycoin.get_hash()", "hashlib.sha256(blob).digest()"),
        ("coin.name()", "coin.name()", "pycoin.name()", "hashlib.sha256(blob).digest()"),
        ("hash(coin)", "hash(coin)", "hash(pycoin)", "hash(t)"),
        ("coin.to_json_dict()", "coin.to_json_dict()", "pycoin.to_json_dict()", "dict(a=P, b=Q, c=A)"),
        ("coin.amount", "coin.amount", "pycoin.amount", "t[2]"),
        ("CoinSpend.from_bytes", "CoinSpend.from_bytes(spend_blob)", "PyCoinSpend.from_bytes(spend_blob)",
         "bytes(spend_blob)"),
    ]
    print(f"{'operation':22} {'zarnext ns':>11} {'dataclass ns':>13} {'speed-up':>9} {'floor ns':>9} {'vs floor':>9}")
    for label, ours, theirs, floor in rows:
        a, b, c = (per_call(s, args.number, env) for s in (ours, theirs, floor))
        print(f"{label:22} {a:11.1f} {b:13.1f} {b / a:8.1f}x {c:9.1f} {a / c:8.2f}x")


if __name__ == "__main__":
    main()
