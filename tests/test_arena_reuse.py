"""Calls reuse the memory of earlier calls on their thread; a value that a call returns keeps its
own nodes, whatever later calls do with the reused memory."""

import threading

import zarnext
from test_module_functions import sx

# (a (i (l 5) (q . (a 2 (c 2 (c (r 5) (c (c (f 5) 11) ()))))) (q . 11)) 1): the list reversed.
REVERSE = bytes.fromhex(
    "ff02ffff03ffff07ff0580ffff01ff02ff02ffff04ff02ffff04ffff06ff0580ffff04ffff04ffff05ff0580ff0b80ff8080808080ff"
    "ff010b80ff0180"
)
RUN = sx([2, 2, 1])  # (a 2 1)


PAIR = None  # the token of a pair in a flattened value


def flatten(node):
    """The value of a LazyNode in prefix order: PAIR, then the first's tokens, then the rest's."""
    out = []
    stack = [node]
    while stack:
        n = stack.pop()
        if n.atom is not None:
            out.append(n.atom)
            continue
        first, rest = n.pair
        out.append(PAIR)
        stack.append(rest)
        stack.append(first)
    return out


def flat_list(items):
    """The flattened form of a proper list of atoms."""
    out = []
    for item in items:
        out += [PAIR, item]
    return out + [b""]


def run_reverse(items):
    env = b"\xff" + REVERSE + sx([list(items), []])
    return zarnext.run_zarn_program(RUN, env, 0, 0)


def test_values_survive_later_calls_of_every_size():
    kept = []
    for n in (3, 20_000, 1, 5_000, 0, 40_000):
        items = [bytes([i % 251]) * (1 + i % 5) for i in range(n)]
        kept.append((items, run_reverse(items)[1]))
        # Calls that reuse and overwrite the memory in between.
        zarnext.run_zarn_program(RUN, b"\xff" + REVERSE + sx([[b"\xee" * 9] * 30_000, []]), 0, 0)
        zarnext.run_block_generator2(sx((1, [[]])), [], 11_000_000_000, 0)
    for items, node in kept:
        assert flatten(node) == flat_list(reversed(items))


def test_a_value_that_is_most_of_its_arena_survives_later_calls():
    # The identity program returns the whole environment: its arena goes with it.
    env = sx([b"\x01" * 64 for _ in range(20_000)])
    cost, node = zarnext.run_zarn_program(b"\x01", env, 0, 0)
    for _ in range(3):
        run_reverse([b"\x77" * 30] * 30_000)
    assert flatten(node) == flat_list([b"\x01" * 64] * 20_000)


def test_parts_of_a_value_outlive_the_value():
    _, node = run_reverse([b"a", b"bb", b"ccc"])
    first, rest = node.pair
    del node
    run_reverse([b"\x99" * 40] * 20_000)
    assert first.atom == b"ccc"
    assert flatten(rest) == flat_list([b"bb", b"a"])


def test_threads_each_get_their_own_values():
    results = {}
    errors = []

    def work(k):
        try:
            items = [bytes([k, i % 200]) for i in range(3_000 + 500 * k)]
            nodes = [run_reverse(items)[1] for _ in range(4)]
            results[k] = all(flatten(n) == flat_list(reversed(items)) for n in nodes)
        except BaseException as e:  # noqa: BLE001 - reported below
            errors.append(repr(e))

    threads = [threading.Thread(target=work, args=(k,)) for k in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert not errors
    assert results == {0: True, 1: True, 2: True, 3: True}
