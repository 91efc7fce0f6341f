"""The module functions over the spend rules and the machine, seen from Python."""

import __main__
import hashlib
import sys
import threading

import pytest

import _binding_check as bc
import zarnext
from conftest import atom, lookup, num, panic_type, sx, tree_hash_of, write
from zarnext import (
    ALLOW_BACKREFS,
    ANALYZE_SPENDS,
    ELIGIBLE_FOR_DEDUP,
    ELIGIBLE_FOR_FF,
    Coin,
    CoinSpend,
    Program,
    Spend,
    SpendBundleConditions,
)


LOTS = 11_000_000_000
P = b"\x11" * 32
PH = b"\x22" * 32
PK = b"\xbb" * 48
CREATE_COIN, AGG_SIG_UNSAFE, AGG_SIG_ME, RESERVE_FEE, ASSERT_HEIGHT_RELATIVE, ASSERT_MY_AMOUNT = 51, 49, 50, 52, 82, 73


def coin_id(parent, ph, amount):
    return hashlib.sha256(parent + ph + num(amount)).digest()


def generator(*spends):
    """(q . ((spend ...))): what both generator forms read; spends are (parent, conditions, amount)."""
    return sx((1, [[[parent, (1, conds), amount, []] for parent, conds, amount in spends]]))


def puzzle_hash(conds):
    return tree_hash_of((1, conds))


GENERATOR_FUNCTIONS = [zarnext.run_block_generator, zarnext.run_block_generator2]


# --- run_block_generator, run_block_generator2 ---------------------------------------------------


@pytest.mark.parametrize("run", GENERATOR_FUNCTIONS)
def test_generator_result_carries_every_spend_field(run):
    conds_a = [
        [CREATE_COIN, PH, 10],
        [CREATE_COIN, PH, 20, [b"\x33" * 32]],
        [AGG_SIG_ME, PK, b"m1"],
        [AGG_SIG_ME, PK, b"m2"],
        [AGG_SIG_UNSAFE, PK, b"u1"],
        [RESERVE_FEE, 5],
        [ASSERT_HEIGHT_RELATIVE, 7],
    ]
    conds_b = [[AGG_SIG_UNSAFE, PK, b"u2"]]
    P2 = b"\x44" * 32
    err, sbc = run(generator((P, conds_a, 100), (P2, conds_b, 3)), [], LOTS, 0)
    assert err is None and isinstance(sbc, SpendBundleConditions)
    a, b = sbc.spends
    assert (a.parent_id, a.puzzle_hash, a.coin_amount) == (P, puzzle_hash(conds_a), 100)
    assert a.coin_id == coin_id(P, a.puzzle_hash, 100)
    assert (b.parent_id, b.coin_amount) == (P2, 3)
    assert sorted(a.create_coin) == [(PH, 10, None), (PH, 20, b"\x33" * 32)]
    assert a.agg_sig_me == [(PK, b"m1"), (PK, b"m2")]
    assert a.height_relative == 7 and a.seconds_relative is None and a.birth_height is None
    # The relative-condition bit reaches Python; the eligibility bits need ANALYZE_SPENDS.
    assert a.flags & 0x2 and not a.flags & (ELIGIBLE_FOR_DEDUP | ELIGIBLE_FOR_FF)
    assert sbc.agg_sig_unsafe == [(PK, b"u1"), (PK, b"u2")]
    assert sbc.reserve_fee == 5
    assert sbc.removal_amount == 103 and sbc.addition_amount == 30
    assert sbc.height_absolute == 0 and sbc.before_height_absolute is None


@pytest.mark.parametrize("run", GENERATOR_FUNCTIONS)
def test_analyze_spends_fills_only_the_eligibility_bits(run):
    gen = generator((P, [[CREATE_COIN, PH, 10]], 10))
    _, plain = run(gen, [], LOTS, 0)
    _, analyzed = run(gen, [], LOTS, ANALYZE_SPENDS)
    assert plain.spends[0].flags == 0
    assert analyzed.spends[0].flags & ELIGIBLE_FOR_DEDUP
    assert plain.spends[0].replace(flags=analyzed.spends[0].flags) == analyzed.spends[0]


def test_second_form_cost_is_the_byte_cost_plus_runs_plus_conditions():
    gen = generator((P, [[CREATE_COIN, PH, 10], [RESERVE_FEE, 0]], 10))
    err, sbc = zarnext.run_block_generator2(gen, [], LOTS, 0)
    assert err is None and sbc.cost == 12000 * len(gen) + 20 + 20 + 1_800_000
    assert zarnext.run_block_generator2(gen, [], sbc.cost, 0)[0] is None
    assert zarnext.run_block_generator2(gen, [], sbc.cost - 1, 0) == (23, None)


@pytest.mark.parametrize("run", GENERATOR_FUNCTIONS)
@pytest.mark.parametrize(
    "program, max_cost, code",
    [
        (generator((P, [[CREATE_COIN, PH, 10]], 10)), 12000 * 10, 23),  # below the byte cost
        (generator((P, [[ASSERT_MY_AMOUNT, 11]], 10)), LOTS, 116),
        (generator((P, [[CREATE_COIN, PH, 10], [CREATE_COIN, PH, 10]], 10)), LOTS, 4),  # duplicate output
        (generator((P, [[CREATE_COIN, PH, 11]], 10)), LOTS, 20),  # minting
        (b"\xff", LOTS, 117),  # malformed program
    ],
)
def test_failures_are_returned_as_codes(run, program, max_cost, code):
    assert run(program, [], max_cost, 0) == (code, None)


# The first form hands the references to the generator: this one takes the two parents from them.
REFS_GENERATOR = sx([4, [4, [4, [5, 5], (1, [(1, []), 10, []])], [4, [4, [5, [6, 5]], (1, [(1, []), 11, []])], (1, [])]], (1, [])])


@pytest.mark.parametrize(
    "make", [bytes, bytearray, lambda b: memoryview(bytearray(b))], ids=["bytes", "bytearray", "memoryview"]
)
def test_block_refs_reach_the_generator(make):
    r1, r2 = b"\xa1" * 32, b"\xa2" * 32
    err, sbc = zarnext.run_block_generator(make(REFS_GENERATOR), [make(r1), make(r2)], LOTS, 0)
    assert err is None
    assert [(s.parent_id, s.coin_amount) for s in sbc.spends] == [(r1, 10), (r2, 11)]


def test_generator_argument_errors():
    gen = generator()
    run = zarnext.run_block_generator
    with pytest.raises(TypeError, match=r"^argument 'block_refs': 'tuple' object cannot be converted to 'PyList'$"):
        run(gen, (b"",), LOTS, 0)
    with pytest.raises(TypeError, match=r"^argument 'program': "):
        run("80", [], LOTS, 0)
    with pytest.raises(TypeError) as e:  # an element that is no buffer: the interpreter's own text
        run(gen, [5], LOTS, 0)
    assert not str(e.value).startswith("argument")
    with pytest.raises(BufferError, match="buffer contents are not compatible with u8"):
        run(gen, [memoryview(b"\x00" * 8).cast("Q")], LOTS, 0)
    with pytest.raises(OverflowError, match="out of range integral type conversion attempted"):
        run(gen, [], LOTS, 2**32)
    with pytest.raises(OverflowError):
        run(gen, [], -1, 0)
    with pytest.raises(TypeError, match=r"^argument 'max_cost': "):
        run(gen, [], 1.5, 0)


def test_non_contiguous_buffers_panic_references_first():
    panic = panic_type()
    strided = memoryview(b"\x80\x80\x80\x80")[::2]
    for run in GENERATOR_FUNCTIONS:
        with pytest.raises(panic, match="^block_refs buffers must be contiguous$"):
            run(generator(), [b"", strided], LOTS, 0)
        with pytest.raises(panic, match="^block_refs buffers must be contiguous$"):
            run(strided, [strided], LOTS, 0)
        with pytest.raises(panic, match="^program buffer must be contiguous$"):
            run(strided, [], LOTS, 0)


@pytest.mark.parametrize("run", GENERATOR_FUNCTIONS)
def test_block_ref_views_are_held_for_the_whole_call(run):
    # A later reference's buffer request runs Python code; an earlier bytearray must stay pinned.
    first = bytearray(b"\xa1" * 32)
    outcome = []

    def resize_first():
        try:
            first.extend(b"\x00" * 4096)
            outcome.append("resized")
        except BufferError:
            outcome.append("pinned")

    expected = run(REFS_GENERATOR, [b"\xa1" * 32, b"\xa2" * 32], LOTS, 0)
    assert run(REFS_GENERATOR, [first, bc.callback_buffer(resize_first, b"\xa2" * 32)], LOTS, 0) == expected
    assert outcome == ["pinned"]
    first.extend(b"\x00")  # let go once the call returns
    # The same callback does resize the bytearray when no call holds it.
    resize_first()
    assert outcome == ["pinned", "resized"]


# --- run_puzzle -----------------------------------------------------------------------------------


def test_run_puzzle_returns_the_conditions_of_one_spend():
    conds = [[CREATE_COIN, PH, 10], [AGG_SIG_ME, PK, b"m"]]
    sbc = zarnext.run_puzzle(sx((1, conds)), sx([]), P, 10, 0, 0)
    (s,) = sbc.spends
    assert s.coin_id == coin_id(P, puzzle_hash(conds), 10)
    assert s.create_coin == [(PH, 10, None)] and s.agg_sig_me == [(PK, b"m")]
    assert s.flags & ELIGIBLE_FOR_DEDUP == 0  # an AGG_SIG_ME spend is not deduplicated


@pytest.mark.parametrize(
    "conds, code", [([[ASSERT_MY_AMOUNT, 11]], 116), ([[CREATE_COIN, PH, 10], [CREATE_COIN, PH, 10]], 4)]
)
def test_run_puzzle_raises_the_code_the_generator_returns(conds, code):
    with pytest.raises(ValueError) as e:
        zarnext.run_puzzle(sx((1, conds)), sx([]), P, 10, 0, 0)
    assert e.value.args == ("ValidationError", code)
    assert zarnext.run_block_generator2(generator((P, conds, 10)), [], LOTS, 0) == (code, None)


def test_run_puzzle_argument_errors():
    puzzle = sx((1, []))
    with pytest.raises(TypeError, match=r"^argument 'puzzle': 'bytearray' object cannot be converted to 'PyBytes'$"):
        zarnext.run_puzzle(bytearray(puzzle), b"\x80", P, 1, 0, 0)
    with pytest.raises(panic_type(), match=r"^invalid atom, expected 32 bytes \(got 31\)$"):
        zarnext.run_puzzle(puzzle, b"\x80", P[:31], 1, 0, 0)
    with pytest.raises(OverflowError):
        zarnext.run_puzzle(puzzle, b"\x80", P, -1, 0, 0)


# --- run_zarn_program and the machine-error exception --------------------------------------------

# (+ 2 5): the sum of the first two arguments.
ADD = sx([16, 2, 5])


def test_run_zarn_program_returns_cost_and_lazy_node():
    cost, node = zarnext.run_zarn_program(ADD, sx([5, 7]), 0, 0)
    assert cost > 0 and node.atom == b"\x0c" and node.pair is None
    cost, node = zarnext.run_zarn_program(b"\x01", sx([5, 7]), 0, 0)  # the whole environment
    first, rest = node.pair
    assert node.atom is None and first.atom == b"\x05" and rest.pair[0].atom == b"\x07"
    assert type(node).__name__ == "LazyNode"


def test_machine_errors_carry_message_and_node():
    with pytest.raises(ValueError) as e:
        zarnext.run_zarn_program(ADD, sx([5, 7]), 10, 0)
    assert e.value.args == ("cost exceeded", "0a")  # the node holds the max cost
    with pytest.raises(ValueError) as e:
        zarnext.run_zarn_program(sx([8, (1, b"boom")]), b"\x80", 0, 0)  # (x (q . boom))
    assert e.value.args == ("kesp raise", atom(b"boom").hex())


def test_machine_error_ignores_names_defined_in_main(monkeypatch):
    monkeypatch.setattr(__main__, "ValueError", KeyError, raising=False)
    monkeypatch.setattr(__main__, "bytes", None, raising=False)
    with pytest.raises(ValueError) as e:
        zarnext.run_zarn_program(ADD, sx([5, 7]), 10, 0)
    assert type(e.value) is ValueError and e.value.args == ("cost exceeded", "0a")


def test_back_references_need_the_flag():
    spend = (Coin(P, PH, 1), sx([b"\x77" * 64]), sx([b"\x77" * 64]))
    with_refs = zarnext.solution_generator_backrefs([spend, spend])
    assert b"\xfe" in with_refs
    program = sx([5, [6, 1]])  # (f (r 1)): the spend list of a solution generator
    with pytest.raises(OSError) as e:
        zarnext.run_zarn_program(program, with_refs, 0, 0)
    assert len(e.value.args) == 1
    _, plain = zarnext.run_zarn_program(program, zarnext.solution_generator([spend, spend]), 0, 0)
    _, backrefs = zarnext.run_zarn_program(program, with_refs, 0, ALLOW_BACKREFS)
    assert plain.pair[0].pair[0].atom == backrefs.pair[0].pair[0].atom == P


@pytest.mark.parametrize(
    "program, args, text",
    [(b"", b"\x80", "failed to fill whole buffer"), (b"\x80", b"\xff\x80", "failed to fill whole buffer")],
)
def test_unreadable_programs_raise_os_error(program, args, text):
    with pytest.raises(OSError) as e:
        zarnext.run_zarn_program(program, args, 0, 0)
    assert e.value.args == (text,)


def test_run_zarn_program_argument_errors():
    with pytest.raises(TypeError, match=r"^argument 'args': "):
        zarnext.run_zarn_program(ADD, bytearray(b"\x80"), 0, 0)
    with pytest.raises(OverflowError):
        zarnext.run_zarn_program(ADD, b"\x80", 0, 2**32)


# A counting loop: F = (a (i 5 (q . (a 2 (c 2 (c (- 5 (q . 1)) ())))) (q . (q . 0))) 1), run as (a 2 1).
LOOP = [2, [3, 5, (1, [2, 2, [4, 2, [4, [17, 5, (1, 1)], []]]]), (1, (1, 0))], 1]


def test_other_threads_run_during_a_long_machine_run():
    go, ran = threading.Event(), threading.Event()

    def other():
        go.wait()
        ran.set()

    old = sys.getswitchinterval()
    sys.setswitchinterval(10.0)  # the lock changes hands only when released
    try:
        t = threading.Thread(target=other)
        t.start()
        go.set()
        cost, node = zarnext.run_zarn_program(sx([2, 2, 1]), sx([LOOP, 400_000]), 0, 0)
        progressed = ran.is_set()  # read before this thread gives the lock up again
    finally:
        sys.setswitchinterval(old)
    t.join()
    assert node.atom == b"" and cost > 0
    assert progressed


# --- serialized_length, tree_hash -----------------------------------------------------------------


@pytest.mark.parametrize(
    "blob, length",
    [(b"\x80", 1), (b"\x80junk", 1), (sx([1, 2, b"x" * 100]), len(sx([1, 2, b"x" * 100]))),
     (b"\xff\x01\xfe\x02", 4)],  # a back-reference is measured, not followed
)
def test_serialized_length(blob, length):
    assert zarnext.serialized_length(blob) == length
    assert zarnext.serialized_length(bytearray(blob)) == length


def test_tree_hash():
    assert zarnext.tree_hash(b"\x80") == hashlib.sha256(b"\x01").digest()
    one = hashlib.sha256(b"\x01\x01").digest()
    nil = hashlib.sha256(b"\x01").digest()
    assert zarnext.tree_hash(memoryview(b"\xff\x01\x80")) == hashlib.sha256(b"\x02" + one + nil).digest()


def test_program_function_errors():
    panic = panic_type()
    strided = memoryview(b"\x80\x80\x80\x80")[::2]
    with pytest.raises(panic, match="^program must be contiguous$"):
        zarnext.serialized_length(strided)
    with pytest.raises(panic, match=r"^tree_hash\(\) must be called with a contiguous buffer$"):
        zarnext.tree_hash(strided)
    for f in (zarnext.serialized_length, zarnext.tree_hash):
        with pytest.raises(OSError) as e:
            f(b"")
        assert e.value.args == ("failed to fill whole buffer",)
    with pytest.raises(OSError):
        zarnext.tree_hash(b"\xff\x01\xfe\x02")  # no back-references here
    with pytest.raises(TypeError, match=r"^argument 'blob': "):
        zarnext.tree_hash("80")


# --- get_puzzle_and_solution_for_coin ------------------------------------------------------------


PUZZLE = (1, [[CREATE_COIN, PH, 10]])
SOLUTION = [b"sol", 1]
# The value of a generator run directly: (((parent puzzle amount solution) ...) ...).
VALUE = [[[b"\x99" * 32, (1, []), 5, []], [P, PUZZLE, 10, SOLUTION]]]
DIRECT = sx((1, VALUE))


def test_coin_lookup_returns_plain_serializations():
    ph = tree_hash_of(PUZZLE)
    assert lookup(DIRECT, ph=ph) == (sx(PUZZLE), sx(SOLUTION))
    assert lookup(bytearray(DIRECT), ph=ph) == (sx(PUZZLE), sx(SOLUTION))
    # Read with back-references, written without them.
    spend = (Coin(P, ph, 10), sx(PUZZLE), sx(SOLUTION))
    with_refs = zarnext.solution_generator_backrefs([spend, spend])
    got = lookup(with_refs, ph=ph, flags=ALLOW_BACKREFS)
    assert got == (sx(PUZZLE), sx(SOLUTION))


def test_absent_coin_is_coin_not_found_with_the_generator_value():
    with pytest.raises(ValueError) as e:
        lookup(DIRECT, ph=PH)
    assert e.value.args == ("coin not found", sx(VALUE).hex())


def test_coin_not_found_with_a_value_too_large_to_write():
    # No spends: the error points at the whole value, which the plain writer cannot hold.
    big = sx((1, [[], b"\x00" * 1_100_000, b"\x00" * 1_000_000]))
    with pytest.raises(ValueError) as e:
        lookup(big, ph=PH)
    assert e.value.args == ("coin not found", "")


def test_coin_lookup_errors():
    ph = tree_hash_of(PUZZLE)
    with pytest.raises(ValueError, match="^could not convert slice to array$"):
        lookup(DIRECT, ph=ph[:31])
    with pytest.raises(ValueError, match="^could not convert slice to array$"):
        lookup(DIRECT, parent=P + b"\x00", ph=ph)
    with pytest.raises(ValueError) as e:
        lookup(DIRECT, ph=ph, max_cost=10)
    assert e.value.args[0] == "cost exceeded"
    with pytest.raises(OSError):
        lookup(b"\xff", ph=ph)
    panic = panic_type()
    strided = memoryview(DIRECT + DIRECT)[::2]
    with pytest.raises(panic, match="^program must be contiguous$"):
        lookup(strided, args=strided, ph=ph)
    with pytest.raises(panic, match="^args must be contiguous$"):
        lookup(DIRECT, args=strided, ph=ph)
    with pytest.raises(OverflowError):
        lookup(DIRECT, ph=ph, amount=-1)


# --- solution generators --------------------------------------------------------------------------


def test_solution_generator_of_nothing():
    assert zarnext.solution_generator([]) == bytes.fromhex("ff01ff8080")
    assert zarnext.run_block_generator2(zarnext.solution_generator_backrefs([]), [], LOTS, ALLOW_BACKREFS)[0] is None


@pytest.mark.parametrize("build", [zarnext.solution_generator, zarnext.solution_generator_backrefs])
def test_solution_generator_runs_as_a_block(build):
    conds1, conds2 = [[CREATE_COIN, PH, 1]], [[CREATE_COIN, PH, 2]]
    c1 = Coin(b"\x01" * 32, puzzle_hash(conds1), 1)
    c2 = Coin(b"\x02" * 32, puzzle_hash(conds2), 2)
    spends = [(c1, sx((1, conds1)), b"\x80"), (c2, sx((1, conds2)), b"\x80")]
    gen = build(spends)
    assert build(iter(spends)) == gen == build(tuple(spends))
    err, sbc = zarnext.run_block_generator2(gen, [], LOTS, ALLOW_BACKREFS)
    assert err is None
    assert sorted(s.coin_id for s in sbc.spends) == sorted([c1.name(), c2.name()])


def test_solution_generator_item_errors():
    c = Coin(P, PH, 1)
    for bad, exc in [
        ([[c, b"\x80", b"\x80"]], TypeError),
        ([(5, b"\x80", b"\x80")], TypeError),
        ([(c, bytearray(b"\x80"), b"\x80")], TypeError),
        ([(c, b"\x80")], IndexError),
        (5, TypeError),
    ]:
        with pytest.raises(exc) as e:
            zarnext.solution_generator(bad)
        assert not str(e.value).startswith("argument")
    # Every item is checked before anything is built.
    with pytest.raises(IndexError):
        zarnext.solution_generator([(c, b"\xff", b"\x80"), (c, b"\x80")])
    with pytest.raises(OSError) as e:
        zarnext.solution_generator([(c, b"\xff", b"\x80")])
    assert e.value.args == ("failed to fill whole buffer",)


# --- fast-forward ---------------------------------------------------------------------------------


def coin_spend(puzzle, solution, amount=3, ph=None):
    coin = Coin(P, ph or zarnext.tree_hash(puzzle), amount)
    return CoinSpend(coin, Program.from_bytes(puzzle), Program.from_bytes(solution))


def test_fast_forward_of_spends_that_are_no_singletons():
    plain = coin_spend(sx((1, [])), b"\x80")
    assert zarnext.supports_fast_forward(plain) is False
    assert zarnext.supports_fast_forward(coin_spend(sx((1, [])), b"\x80", amount=2)) is False
    with pytest.raises(ValueError) as e:
        zarnext.fast_forward_singleton(plain, Coin(P, PH, 3), Coin(P, PH, 3))
    assert len(e.value.args) == 1 and isinstance(e.value.args[0], str) and e.value.args[0]
    # A puzzle reveal with back-references is refused by the plain reader.
    refs = coin_spend(b"\xff\x01\xfe\x02", b"\x80", ph=PH)
    assert zarnext.supports_fast_forward(refs) is False
    with pytest.raises(OSError):
        zarnext.fast_forward_singleton(refs, Coin(P, PH, 3), Coin(P, PH, 3))


def test_fast_forward_argument_types_in_order():
    cs = coin_spend(sx((1, [])), b"\x80")
    c = Coin(P, PH, 3)
    with pytest.raises(TypeError, match=r"^argument 'spend': 'Coin' object cannot be converted to 'CoinSpend'$"):
        zarnext.supports_fast_forward(c)
    with pytest.raises(TypeError, match=r"^argument 'new_coin': "):
        zarnext.fast_forward_singleton(cs, cs, 5)
    with pytest.raises(TypeError, match=r"^argument 'new_parent': 'int' object cannot be converted to 'Coin'$"):
        zarnext.fast_forward_singleton(cs, c, 5)


# --- Merkle-set root, compression ----------------------------------------------------------------


def test_merkle_set_root():
    a, b = b"\x00" * 32, b"\x80" * 32
    assert zarnext.compute_merkle_set_root([]) == b"\x00" * 32
    assert zarnext.compute_merkle_set_root([a]) == hashlib.sha256(b"\x01" + a).digest()
    both = zarnext.compute_merkle_set_root([a, b])
    assert len(both) == 32 and both == zarnext.compute_merkle_set_root((b, a, b))


@pytest.mark.parametrize(
    "values, exc, text",
    [
        ("abc", TypeError, "^argument 'values': "),
        ({b"\x00" * 32}, TypeError, "^argument 'values': "),
        ([b"\x00" * 31], ValueError, "^could not convert slice to array$"),
        ([bytearray(32)], ValueError, "^could not convert slice to array$"),
    ],
)
def test_merkle_set_root_errors(values, exc, text):
    with pytest.raises(exc, match=text):
        zarnext.compute_merkle_set_root(values)


def test_compressed_generator():
    out = zarnext.compression.create_compressed_generator(b"\x80")
    assert out.endswith(bytes.fromhex("ffff01818080"))
    gen = generator((P, [[CREATE_COIN, PH, 10]], 10))
    compressed = zarnext.compression.create_compressed_generator(gen)
    _, value = zarnext.run_zarn_program(compressed, b"\x80", 0, 0)  # it rebuilds the program
    assert write(value) == gen
    with pytest.raises(OSError):
        zarnext.compression.create_compressed_generator(b"\xff")
    with pytest.raises(TypeError, match=r"^argument 'input_program': "):
        zarnext.compression.create_compressed_generator(bytearray(b"\x80"))
