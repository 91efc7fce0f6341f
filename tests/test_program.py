"""Program (a serialized program held as bytes) and CoinSpend (a coin with two programs)."""

import hashlib

import pytest

from conftest import hash_oracle, u64le
from zarnext import Coin, CoinSpend, Program

NIL = Program.from_bytes(bytes([0x80]))
ONE = Program.from_bytes(bytes([0x01]))


def test_program_class_shape():
    assert Program.__doc__ is None and Program.__module__ == "builtins"
    assert Program.__basicsize__ == 16 + 24 + 8  # header, the byte string, the borrow counter
    for args in ((), (bytes([0x80]),)):
        with pytest.raises(TypeError) as info:
            Program(*args)
        assert str(info.value) == "No constructor defined"
    assert not hasattr(Program, "replace")
    assert [n for n in vars(Program) if not n.startswith("__") or n in ("__bytes__", "__copy__", "__deepcopy__")] == [
        "from_json_dict", "to_json_dict", "from_bytes", "parse_prefix", "get_hash", "to_bytes", "__bytes__",
        "__deepcopy__", "__copy__",
    ]


def test_nil_program():
    assert bytes(NIL) == b"\x80" and str(NIL) == "Program(80)" and NIL.to_json_dict() == "0x80"
    assert NIL.get_hash() == hashlib.sha256(b"\x80").digest()
    assert hash(NIL) == hash_oracle(u64le(1) + b"\x80")
    assert Program.from_json_dict("0x80") == NIL


@pytest.mark.parametrize(
    "blob, length",
    [(b"\xff\x01\x80", 3), (b"\xff\x01\xfe\x02", 4), (b"\x82\xab\xcd", 3), (b"\xff\xff\x01\x80\x80", 5)],
)
def test_program_reads_exactly_one_serialization(blob, length):
    p = Program.from_bytes(blob)
    assert bytes(p) == blob and p == Program.from_bytes(bytearray(blob))
    assert Program.parse_prefix(blob + b"\x01") == (p, length)
    with pytest.raises(ValueError, match="^input buffer too large$"):
        Program.from_bytes(blob + b"\x01")


@pytest.mark.parametrize("blob", [b"", b"\xff\x01", b"\x82\xab", b"\xfe"])
def test_program_truncated(blob):
    with pytest.raises(ValueError) as info:
        Program.from_bytes(blob)
    assert info.value.args == ("unexpected end of buffer",)


@pytest.mark.parametrize(
    "o, exc, text",
    [
        ("0x0180", ValueError, "invalid KESP serialization"),
        ("0xff01", ValueError, "unexpected end of buffer"),
        ("0x", ValueError, "unexpected end of buffer"),
        ("80", ValueError, "bytes object is expected to start with 0x"),
        ("0x8", ValueError, "invalid hex"),
        (5, TypeError, "'int' object cannot be converted to 'PyString'"),
    ],
)
def test_program_json_errors(o, exc, text):
    with pytest.raises(exc) as info:
        Program.from_json_dict(o)
    assert info.value.args == (text,)


def test_program_comparisons_and_copies():
    import copy

    assert NIL == Program.from_bytes(b"\x80") and NIL != ONE and (NIL == b"\x80") is False
    assert hash(NIL) == hash(copy.deepcopy(NIL)) and copy.copy(NIL) is not NIL
    with pytest.raises(TypeError):
        NIL < ONE


@pytest.fixture
def spend(coin):
    return CoinSpend(coin, ONE, NIL)


TEXT = (
    "CoinSpend { coin: Coin { parent_coin_info: 0101010101010101010101010101010101010101010101010101010101010101, "
    "puzzle_hash: 0202020202020202020202020202020202020202020202020202020202020202, amount: 1000 }, "
    "puzzle_reveal: Program(01), solution: Program(80) }"
)


def test_coin_spend_worked_example(coin, spend):
    wire = bytes(coin) + b"\x01\x80"
    assert bytes(spend) == wire and len(wire) == 74
    assert spend.get_hash() == hashlib.sha256(wire).digest()
    assert str(spend) == TEXT
    assert CoinSpend.from_bytes(wire) == spend
    assert CoinSpend.parse_prefix(wire + b"\x00") == (spend, 74)
    assert CoinSpend.__text_signature__ == "(coin, puzzle_reveal, solution)"
    feed = u64le(32) + b"\x01" * 32 + u64le(32) + b"\x02" * 32 + u64le(1000) + u64le(1) + b"\x01" + u64le(1) + b"\x80"
    assert hash(spend) == hash_oracle(feed)
    assert type(spend.coin) is Coin and spend.coin == coin and spend.puzzle_reveal == ONE


def test_coin_spend_reading_splits_the_programs(coin):
    s = CoinSpend.from_bytes(bytes(coin) + b"\xff\x01\x80\x80")
    assert bytes(s.puzzle_reveal) == b"\xff\x01\x80" and bytes(s.solution) == b"\x80"
    for blob in (bytes(coin), bytes(coin) + b"\x80"):
        with pytest.raises(ValueError, match="^unexpected end of buffer$"):
            CoinSpend.from_bytes(blob)
    with pytest.raises(ValueError, match="^input buffer too large$"):
        CoinSpend.from_bytes(bytes(coin) + b"\x01\x80\x00")


def test_coin_spend_json(spend):
    d = spend.to_json_dict()
    assert d == {"coin": spend.coin.to_json_dict(), "puzzle_reveal": "0x01", "solution": "0x80"}
    assert CoinSpend.from_json_dict(d) == spend
    for bad, text in (("0x0180", "invalid KESP serialization"), ("0xff01", "unexpected end of buffer")):
        with pytest.raises(ValueError) as info:
            CoinSpend.from_json_dict(dict(d, puzzle_reveal=bad))
        assert info.value.args == (text,)


def test_coin_spend_conversions(coin, spend):
    with pytest.raises(TypeError) as info:
        CoinSpend(coin, b"\x01", NIL)
    assert str(info.value) == "argument 'puzzle_reveal': 'bytes' object cannot be converted to 'Program'"
    with pytest.raises(TypeError) as info:
        CoinSpend(5, ONE, NIL)
    assert str(info.value) == "argument 'coin': 'int' object cannot be converted to 'Coin'"
    with pytest.raises(TypeError) as info:
        spend.replace(solution=b"\x80")
    assert str(info.value) == "'bytes' object cannot be converted to 'Program'"
    changed = spend.replace(solution=ONE)
    assert changed != spend and changed.solution == ONE and spend.solution == NIL
    assert spend.coin is not spend.coin  # a new copy on every read
