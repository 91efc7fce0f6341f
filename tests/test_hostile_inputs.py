"""Hostile callers: threads racing on the calls that let go of the interpreter lock, arguments whose
conversion runs Python code that resizes a buffer already taken, and buffers that must be let go on
every way out of a call."""

import re
import threading

import pytest

import zarnext
from conftest import lookup, panic_type, sx, tree_hash_of, write
from zarnext import Coin, G1Element, PrivateKey, Program

LOTS = 11_000_000_000


def outcome(f):
    try:
        return ("ok", f())
    except Exception as e:  # noqa: BLE001 - the error is part of the outcome
        return (type(e), e.args)


# F = (a (i 5 (q . (c (sha256 5) (a 2 (c 2 (c (- 5 (q . 1)) ()))))) (q . ())) 1), run as (a 2 1) on
# (F n): the list of sha256(n), sha256(n - 1), ..., sha256(1).
HASHES = [2, [3, 5, (1, [4, [11, 5], [2, 2, [4, 2, [4, [17, 5, (1, 1)], []]]]]), (1, [])], 1]
RUN = sx([2, 2, 1])

P, PH = b"\x11" * 32, b"\x22" * 32
PUZZLE = (1, [[51, PH, 10]])
SOLUTION = [b"sol", 1]
# A generator value with many spends, the one looked for last.
SPENDS = [[bytes([i % 256, i // 256]) * 16, (1, [[51, PH, i]]), i, [i]] for i in range(1, 600)]
LOOKUP = sx((1, [SPENDS + [[P, PUZZLE, 10, SOLUTION]]]))


def run_hashes(n, max_cost=LOTS):
    cost, node = zarnext.run_zarn_program(RUN, sx([HASHES, n]), max_cost, 0)
    return cost, write(node)


# The calls that run without the interpreter lock, each with a few inputs (failures included): every
# thread must see exactly what one thread alone sees.
UNLOCKED_CALLS = {
    "run_zarn_program": [lambda: run_hashes(1500), lambda: run_hashes(40), lambda: run_hashes(1500, max_cost=200_000)],
    "get_puzzle_and_solution_for_coin": [
        lambda: lookup(LOOKUP, ph=tree_hash_of(PUZZLE)),
        lambda: lookup(LOOKUP, ph=PH),  # coin not found, with the generator's value
    ],
}


@pytest.mark.parametrize("calls", UNLOCKED_CALLS.values(), ids=UNLOCKED_CALLS.keys())
def test_threads_on_the_same_inputs_see_the_same_outputs(calls):
    expected = [outcome(c) for c in calls]
    assert expected[0][0] == "ok"
    threads, rounds = 8, 4
    start = threading.Barrier(threads)
    seen = [None] * threads

    def body(k):
        start.wait()
        # Each thread starts at its own call, so that different inputs overlap too.
        seen[k] = [(i, outcome(calls[i])) for i in ((k + j) % len(calls) for j in range(rounds * len(calls)))]

    workers = [threading.Thread(target=body, args=(k,)) for k in range(threads)]
    for t in workers:
        t.start()
    for t in workers:
        t.join()
    for got in seen:
        assert got is not None  # the thread did not die
        for i, r in got:
            assert r == expected[i]


# --- a buffer resized while its call converts a later argument -----------------------------------


class Resizer:
    """An int argument whose __index__ tries to grow a bytearray the call has already taken."""

    def __init__(self, target, value, swallow):
        self.target, self.value, self.swallow, self.tries = target, value, swallow, []

    def __index__(self):
        try:
            self.target.extend(b"\x00" * 4096)
        except BufferError:
            self.tries.append("refused")
            if not self.swallow:
                raise
        else:
            self.tries.append("resized")
        return self.value


GENERATOR = sx((1, [[[P, PUZZLE, 10, []]]]))


def generator_call(run, slot):
    def call(buffers, evil):
        args = [buffers[0], [], LOTS, 0]
        args[slot] = evil
        return run(*args)

    return call


# (name, the call over (buffers, int argument), the clean buffers, the index of the buffer the int
# argument resizes, the value it converts to)
RESIZE_CASES = [
    ("run_block_generator max_cost", generator_call(zarnext.run_block_generator, 2), [GENERATOR], 0, LOTS),
    ("run_block_generator flags", generator_call(zarnext.run_block_generator, 3), [GENERATOR], 0, 0),
    ("run_block_generator2 max_cost", generator_call(zarnext.run_block_generator2, 2), [GENERATOR], 0, LOTS),
    ("get_puzzle_and_solution program / max_cost",
     lambda b, evil: zarnext.get_puzzle_and_solution_for_coin(b[0], b[1], evil, P, 10, tree_hash_of(PUZZLE), 0),
     [LOOKUP, b"\x80"], 0, LOTS),
    ("get_puzzle_and_solution args / find_amount",
     lambda b, evil: zarnext.get_puzzle_and_solution_for_coin(b[0], b[1], LOTS, P, evil, tree_hash_of(PUZZLE), 0),
     [LOOKUP, b"\x80"], 1, 10),
    ("get_puzzle_and_solution program / flags",
     lambda b, evil: zarnext.get_puzzle_and_solution_for_coin(b[0], b[1], LOTS, P, 10, tree_hash_of(PUZZLE), evil),
     [LOOKUP, b"\x80"], 0, 0),
]


@pytest.mark.parametrize("call, clean, target, value", [c[1:] for c in RESIZE_CASES], ids=[c[0] for c in RESIZE_CASES])
def test_resize_from_index_is_refused(call, clean, target, value):
    expected = call(clean, value)

    # The refusal propagates: the call fails with the resize's BufferError and lets the buffers go.
    buffers = [bytearray(b) for b in clean]
    evil = Resizer(buffers[target], value, swallow=False)
    with pytest.raises(BufferError):
        call(buffers, evil)
    assert evil.tries == ["refused"]
    assert [bytes(b) for b in buffers] == clean
    buffers[target].extend(b"\x00")  # no export is left behind

    # A caller that swallows the refusal gets the result of the untouched bytes.
    buffers = [bytearray(b) for b in clean]
    evil = Resizer(buffers[target], value, swallow=True)
    assert call(buffers, evil) == expected
    assert evil.tries == ["refused"]
    buffers[target].extend(b"\x00")


# --- exports let go on the error and panic paths --------------------------------------------------


PH_FOUND = tree_hash_of(PUZZLE)

# (name, call over bytearrays, the contents of those bytearrays, the exception)
FAILING_CALLS = [
    ("Coin.from_bytes short", lambda b: Coin.from_bytes(b[0]), [b"\x00" * 71], ValueError),
    ("Coin.from_bytes long", lambda b: Coin.from_bytes(b[0]), [b"\x00" * 73], ValueError),
    ("Coin.parse_prefix", lambda b: Coin.parse_prefix(b[0]), [b"\x00" * 10], ValueError),
    ("Program.from_bytes", lambda b: Program.from_bytes(b[0]), [b"\xff\x01"], ValueError),
    ("G1Element.from_bytes", lambda b: G1Element.from_bytes(b[0]), [b"\x00" * 48], ValueError),
    ("PrivateKey.from_bytes", lambda b: PrivateKey.from_bytes(b[0]), [b"\xff" * 32], ValueError),
    ("tree_hash", lambda b: zarnext.tree_hash(b[0]), [b"\xff\x01"], OSError),
    ("serialized_length", lambda b: zarnext.serialized_length(b[0]), [b""], OSError),
    ("run_block_generator bad ref", lambda b: zarnext.run_block_generator(b[0], [b[1], 5], LOTS, 0),
     [GENERATOR, b"\xa1" * 32], TypeError),
    ("run_block_generator2 bad max_cost", lambda b: zarnext.run_block_generator2(b[0], [b[1]], -1, 0),
     [GENERATOR, b"\xa1" * 32], OverflowError),
    ("get_puzzle_and_solution unreadable", lambda b: zarnext.get_puzzle_and_solution_for_coin(
        b[0], b[1], LOTS, P, 10, PH_FOUND, 0), [b"\xff", b"\x80"], OSError),
    ("get_puzzle_and_solution not found", lambda b: zarnext.get_puzzle_and_solution_for_coin(
        b[0], b[1], LOTS, P, 10, PH, 0), [LOOKUP, b"\x80"], ValueError),
    ("get_puzzle_and_solution cost", lambda b: zarnext.get_puzzle_and_solution_for_coin(
        b[0], b[1], 10, P, 10, PH_FOUND, 0), [LOOKUP, b"\x80"], ValueError),
    ("get_puzzle_and_solution short parent", lambda b: zarnext.get_puzzle_and_solution_for_coin(
        b[0], b[1], LOTS, P[:31], 10, PH_FOUND, 0), [LOOKUP, b"\x80"], ValueError),
]


@pytest.mark.parametrize("call, contents, exc", [c[1:] for c in FAILING_CALLS], ids=[c[0] for c in FAILING_CALLS])
def test_failed_calls_let_their_buffers_go(call, contents, exc):
    buffers = [bytearray(c) for c in contents]
    with pytest.raises(exc):
        call(buffers)
    for b in buffers:
        b.extend(b"\x00" * 4096)


def strided(data):
    """A non-contiguous view over a bytearray: every other byte of data doubled."""
    return memoryview(bytearray(b for x in data for b in (x, 0)))[::2]


# (name, call over (bytearrays, strided view), contents of the bytearrays, the panic text)
PANICKING_CALLS = [
    ("Coin.from_bytes", lambda b, m: Coin.from_bytes(m), [], "from_bytes() must be called with a contiguous buffer"),
    ("Coin.parse_prefix", lambda b, m: Coin.parse_prefix(m), [], "parse_prefix() must be called with a contiguous buffer"),
    ("G1Element.from_bytes", lambda b, m: G1Element.from_bytes(m), [],
     "from_bytes() must be called with a contiguous buffer"),
    ("tree_hash", lambda b, m: zarnext.tree_hash(m), [], "tree_hash() must be called with a contiguous buffer"),
    ("serialized_length", lambda b, m: zarnext.serialized_length(m), [], "program must be contiguous"),
    ("run_block_generator ref", lambda b, m: zarnext.run_block_generator(b[0], [b[1], m], LOTS, 0),
     [GENERATOR, b"\xa1" * 32], "block_refs buffers must be contiguous"),
    ("run_block_generator2 program", lambda b, m: zarnext.run_block_generator2(m, [b[0]], LOTS, 0),
     [b"\xa1" * 32], "program buffer must be contiguous"),
    ("get_puzzle_and_solution args", lambda b, m: zarnext.get_puzzle_and_solution_for_coin(
        b[0], m, LOTS, P, 10, PH_FOUND, 0), [LOOKUP], "args must be contiguous"),
]


@pytest.mark.parametrize("call, contents, text", [c[1:] for c in PANICKING_CALLS], ids=[c[0] for c in PANICKING_CALLS])
def test_panicking_calls_let_their_buffers_go(call, contents, text):
    buffers = [bytearray(c) for c in contents]
    view = strided(b"\x80" * 72)
    with pytest.raises(panic_type(), match=f"^{re.escape(text)}$"):
        call(buffers, view)
    view.release()  # refused while the call still held an export of the view
    for b in buffers:
        b.extend(b"\x00" * 4096)
