"""The Python-level pairs of the benchmark report (bench/report.py): each contender beside the
CPython builtin that does the least comparable work. Floors that copy use bytes() of a memoryview
over a bytearray (bytes() of a bytes object returns the same object and copies nothing).

pairs() returns (name, contender, floor, target): contender is a zero-argument callable; floor is
a callable, or ("native", binary, benchmark name) for a figure of a native benchmark binary.
"""

import hashlib
import pathlib
import struct
import sys

import zarnext
from zarnext import (
    Coin,
    CoinSpend,
    CoinState,
    G2Element,
    Program,
    RespondToPhUpdates,
    SpendBundle,
)

import bench_protocol_core
import bench_run_program


def full_block():
    """The block tests' block with every optional present, three sub-slots and a 100 KB generator."""
    sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests"))
    import test_blocks

    generator = Program.from_bytes(b"\xff\xe1\x86\xa0" + b"\x07" * 100_000 + b"\x80")
    rich = test_blocks.rich_full_block()
    return rich.replace(finished_sub_slots=list(rich.finished_sub_slots) + [test_blocks.bundle()],
                        transactions_generator=generator)


def copy_floor(blob):
    buf = memoryview(bytearray(blob))
    return lambda: bytes(buf)


def pairs():
    p, h, amount = b"\x01" * 32, b"\x02" * 32, 1000
    coin = Coin(p, h, amount)
    as_tuple = (p, h, amount)
    coin_bytes = bytes(coin)
    feed = struct.pack("<Q", 32) + p + struct.pack("<Q", 32) + h + struct.pack("<Q", amount)
    feed_view = memoryview(bytearray(feed))
    out = [
        ("Coin(...) / tuple((p, h, a))", lambda: Coin(p, h, amount), lambda: tuple((p, h, amount)), 1.5),
        ("coin.amount / t[2]", lambda: coin.amount, lambda: as_tuple[2], 1.5),
        ("Coin.from_bytes / copy 72 B", lambda: Coin.from_bytes(coin_bytes), copy_floor(coin_bytes), 2.0),
        ("Coin.to_bytes / copy 72 B", coin.to_bytes, copy_floor(coin_bytes), 2.0),
        ("Coin.get_hash / hashlib.sha256 72 B", coin.get_hash, lambda: hashlib.sha256(coin_bytes).digest(), 2.0),
        ("hash(coin) / hash(copy of its 88-byte feed)", lambda: hash(coin), lambda: hash(bytes(feed_view)), 2.0),
        ("Coin.to_json_dict / dict of hex texts", coin.to_json_dict,
         lambda: {"parent_coin_info": "0x" + p.hex(), "puzzle_hash": "0x" + h.hex(), "amount": amount}, 2.0),
    ]

    puzzle = Program.from_bytes(b"\xff\x01\xff\xb9" + b"\x22" * 57 + b"\x80")
    spend = CoinSpend(coin, Program.from_bytes(b"\xff" * 300 + b"\x80" * 301), puzzle)
    spend_bytes = bytes(spend)
    out.append((f"CoinSpend.from_bytes {len(spend_bytes)} B / copy", lambda: CoinSpend.from_bytes(spend_bytes),
                copy_floor(spend_bytes), 2.0))

    bundle = bench_protocol_core.make_bundle(100)
    bundle_bytes = bytes(bundle)
    sig_bytes = bytes(bundle.aggregated_signature)
    copy_bundle = copy_floor(bundle_bytes)

    def bundle_floor():
        G2Element.from_bytes(sig_bytes)
        copy_bundle()

    out += [
        (f"SpendBundle.from_bytes {len(bundle_bytes)} B / G2 check + copy",
         lambda: SpendBundle.from_bytes(bundle_bytes), bundle_floor, 1.2),
        ("SpendBundle.to_bytes / copy", bundle.to_bytes, copy_bundle, 2.0),
        ("SpendBundle.get_hash / hashlib.sha256", bundle.get_hash, lambda: hashlib.sha256(bundle_bytes).digest(), 1.2),
    ]

    states = [
        CoinState(Coin(i.to_bytes(32, "big"), h, i), i if i % 3 else None, i + 1 if i % 2 else None)
        for i in range(10_000)
    ]
    ph_msg = RespondToPhUpdates([h] * 10, 7, states)
    ph_bytes = bytes(ph_msg)
    out += [
        ("RespondToPhUpdates.from_bytes 10k states / copy", lambda: RespondToPhUpdates.from_bytes(ph_bytes),
         copy_floor(ph_bytes), 2.0),
        ("RespondToPhUpdates.to_bytes 10k states / copy", ph_msg.to_bytes, copy_floor(ph_bytes), 2.0),
        ("RespondToPhUpdates.get_hash 10k states / hashlib.sha256", ph_msg.get_hash,
         lambda: hashlib.sha256(ph_bytes).digest(), 1.1),
    ]

    # A large program: its hash at the one-shot speed, its text at the speed of bytes.hex().
    big_spend = CoinSpend(coin, Program.from_bytes(b"\xff\xef\x42\x3f" + b"\x07" * 999_999 + b"\x80"), puzzle)
    big_bytes = bytes(big_spend)
    out.append((f"CoinSpend.get_hash {len(big_bytes)} B / hashlib.sha256", big_spend.get_hash,
                lambda: hashlib.sha256(big_bytes).digest(), 1.1))
    # str() beside bytes.hex() of as many bytes as give a text of the same length.
    for label, value in (("CoinSpend, 1 MB program", big_spend), ("SpendBundle, 100 spends", bundle),
                         ("RespondToPhUpdates, 10k states", ph_msg), ("FullBlock, 3 sub-slots", full_block()),
                         ("Coin", coin)):
        half = bytes(len(str(value)) // 2)
        out.append((f"str({label}) / bytes.hex of half its length", lambda v=value: str(v),
                    lambda h=half: h.hex(), 1.2))

    for name, function in bench_run_program.FUNCTIONS.items():
        env = bench_run_program.environment(function, 100_000)
        run = bench_run_program.RUN_FUNCTION
        out.append((f"run_zarn_program {name}/100000 / native interpreter",
                    lambda run=run, env=env: zarnext.run_zarn_program(run, env, 0, 0),
                    ("native", "bench_interpreter", f"BM_{name}/100000"), 1.15))
    return out
