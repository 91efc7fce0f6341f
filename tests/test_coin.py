"""Coin: the worked examples, the coin id, and the generated member set told on it."""

import copy
import hashlib

import pytest

from conftest import hash_oracle, u64le
from zarnext import Coin

P, Q = b"\x01" * 32, b"\x02" * 32
TEXT = (
    "Coin { parent_coin_info: 0101010101010101010101010101010101010101010101010101010101010101, "
    "puzzle_hash: 0202020202020202020202020202020202020202020202020202020202020202, amount: 1000 }"
)


def test_worked_example(coin):
    wire = P + Q + bytes.fromhex("00000000000003e8")
    assert bytes(coin) == coin.to_bytes() == wire
    assert coin.name().hex() == "aad58c47f39d4490b13c9e1eb3908a4818c57a8fdac68357da0a4673e69ccce9"
    assert coin.replace(amount=0).name().hex() == "f818afd37a6dc3bc92fb44731011277006db4efa6e9023cd7468c02335d22a4d"
    assert coin.get_hash().hex() == "6c0874afbf7302fbd7be8be4eb3233afc05ca6b54f32befb9fb3a49f62f3827b"
    assert str(coin) == TEXT
    assert repr(coin).startswith("<builtins.Coin object at 0x")
    assert coin.to_json_dict() == {"parent_coin_info": "0x" + "01" * 32, "puzzle_hash": "0x" + "02" * 32, "amount": 1000}
    assert list(coin.to_json_dict()) == ["parent_coin_info", "puzzle_hash", "amount"]
    assert (coin.parent_coin_info, coin.puzzle_hash, coin.amount) == (P, Q, 1000)


@pytest.mark.parametrize(
    "amount, encoded",
    [
        (0, ""), (1, "01"), (127, "7f"), (128, "0080"), (255, "00ff"), (256, "0100"), (32767, "7fff"),
        (32768, "008000"), (2**55 - 1, "7fffffffffffff"), (2**55, "0080000000000000"),
        (2**63 - 1, "7fffffffffffffff"), (2**63, "008000000000000000"), (2**64 - 1, "00ffffffffffffffff"),
    ],
)
def test_coin_id_uses_the_shortest_signed_amount(amount, encoded):
    c = Coin(P, Q, amount)
    assert c.name() == hashlib.sha256(P + Q + bytes.fromhex(encoded)).digest()
    assert c.get_hash() == hashlib.sha256(bytes(c)).digest()
    # the two digests differ exactly when the amount is not written in 8 bytes in both
    assert (c.get_hash() == c.name()) == (len(encoded) == 16)


def test_python_hash_is_siphash13_of_the_feed(coin):
    feed = u64le(32) + P + u64le(32) + Q + u64le(1000)
    assert hash(coin) == hash_oracle(feed)
    zero = Coin(bytes(32), bytes(32), 0)
    assert hash(zero) == hash_oracle(u64le(32) + bytes(32) + u64le(32) + bytes(32) + u64le(0))
    assert hash(coin) == hash(copy.copy(coin)) != hash(zero)


def test_equality_and_ordering(coin):
    other = coin.replace(amount=1001)
    assert coin == coin.replace() and not (coin != coin.replace())
    assert coin != other and not (coin == other)
    assert (coin == 1) is False and (coin != 1) is True
    assert coin.__eq__(1) is NotImplemented and coin.__lt__(coin) is NotImplemented
    for op in ("<", "<=", ">", ">="):
        with pytest.raises(TypeError):
            eval(f"coin {op} coin", {"coin": coin})
    assert len({coin, coin.replace(), other}) == 2


def test_copies_and_replace_make_new_objects(coin):
    memo = {}
    for dup in (copy.copy(coin), copy.deepcopy(coin), coin.__deepcopy__(memo), coin.replace()):
        assert dup == coin and dup is not coin
    assert memo == {}
    changed = coin.replace(amount=5, puzzle_hash=bytes(32))
    assert (changed.parent_coin_info, changed.puzzle_hash, changed.amount) == (P, bytes(32), 5)
    assert coin.amount == 1000


@pytest.mark.parametrize(
    "kwargs, exc, text",
    [
        ({"amount": 5, "colour": 1}, KeyError, "unknown field colour"),
        ({"colour": 1, "amount": -1}, KeyError, "unknown field colour"),
        ({"amount": -1, "colour": 1}, OverflowError, None),  # the first entry fails first
        ({"puzzle_hash": None}, TypeError, "'NoneType' object cannot be converted to 'PyBytes'"),
        ({"puzzle_hash": b"x"}, ValueError, "could not convert slice to array"),
    ],
)
def test_replace_errors(coin, kwargs, exc, text):
    with pytest.raises(exc) as info:
        coin.replace(**kwargs)
    if text is not None:
        assert info.value.args == (text,)


# A name with no UTF-8 form (a lone surrogate) is refused as any other unknown name, with the name
# as given, wherever a Python name is matched against the names of fields or parameters.
def test_names_without_utf8_form(coin):
    import zarnext

    bad = "\udc80"
    d = coin.to_json_dict()
    cases = [
        (lambda: coin.replace(**{bad: 1}), KeyError, f"unknown field {bad}"),
        (lambda: coin.replace(amount=5, **{bad: 1}), KeyError, f"unknown field {bad}"),
        (lambda: Coin(P, P, **{bad: 1}), TypeError, f"Coin.__new__() got an unexpected keyword argument '{bad}'"),
        (lambda: Coin.__new__(Coin, P, P, **{bad: 1}), TypeError,
         f"Coin.__new__() got an unexpected keyword argument '{bad}'"),
        (lambda: Coin.from_bytes(**{bad: b""}), TypeError,
         f"Coin.from_bytes() got an unexpected keyword argument '{bad}'"),
        (lambda: Coin.from_json_dict(**{bad: d}), TypeError,
         f"Coin.from_json_dict() got an unexpected keyword argument '{bad}'"),
        (lambda: coin.__deepcopy__(**{bad: {}}), TypeError,
         f"Coin.__deepcopy__() got an unexpected keyword argument '{bad}'"),
        (lambda: zarnext.solution_generator(**{bad: []}), TypeError,
         f"solution_generator() got an unexpected keyword argument '{bad}'"),
    ]
    for call, exc, text in cases:
        with pytest.raises(exc) as info:
            call()
        assert info.value.args == (text,)
    assert coin.amount == 1000
    # A JSON key is looked up by the field's name, so a key without a UTF-8 form is one more extra key.
    assert Coin.from_json_dict(dict(d, **{bad: 1})) == coin


def test_replace_refuses_positional_arguments(coin):
    with pytest.raises(TypeError) as info:
        coin.replace(1)
    assert str(info.value) == "Coin.replace() takes 0 positional arguments but 1 was given"


@pytest.mark.parametrize("make", [bytes, bytearray, memoryview, lambda b: memoryview(bytearray(b))])
def test_from_bytes_accepts_contiguous_buffers(coin, make):
    assert Coin.from_bytes(make(bytes(coin))) == coin
    assert Coin.from_bytes(blob=make(bytes(coin))) == coin
    assert Coin.parse_prefix(make(bytes(coin) + b"tail")) == (coin, 72)


@pytest.mark.parametrize(
    "data, text",
    [(b"", "unexpected end of buffer"), (bytes(71), "unexpected end of buffer"), (bytes(73), "input buffer too large")],
)
def test_from_bytes_wire_errors(data, text):
    with pytest.raises(ValueError) as info:
        Coin.from_bytes(data)
    assert info.value.args == (text,)


def test_parse_prefix_reads_one_value():
    assert Coin.parse_prefix(bytes(73))[1] == 72
    with pytest.raises(ValueError, match="unexpected end of buffer"):
        Coin.parse_prefix(bytes(71))


def test_buffer_refusals():
    import array

    with pytest.raises(TypeError) as info:
        Coin.from_bytes("x" * 72)
    assert str(info.value).startswith("argument 'blob': ")
    for blob in (array.array("i", [0] * 18), memoryview(bytes(72)).cast("I"), memoryview(bytes(72)).cast("b")):
        with pytest.raises(BufferError) as info:
            Coin.from_bytes(blob)
        assert info.value.args == ("buffer contents are not compatible with u8",)
    assert Coin.from_bytes(memoryview(bytes(72)).cast("B")) == Coin(bytes(32), bytes(32), 0)
    for method, name in ((Coin.from_bytes, "from_bytes"), (Coin.parse_prefix, "parse_prefix")):
        with pytest.raises(BaseException) as info:
            method(memoryview(bytes(144))[::2])
        assert info.value.args == (f"{name}() must be called with a contiguous buffer",)


def test_json_round_trip_and_errors(coin):
    d = coin.to_json_dict()
    assert Coin.from_json_dict(d) == coin
    assert Coin.from_json_dict(o=dict(d, extra=1)) == coin
    upper = dict(d, parent_coin_info="0x" + "AB" * 32)
    assert Coin.from_json_dict(upper).parent_coin_info == b"\xab" * 32
    cases = [
        (dict(d, puzzle_hash="0X" + "02" * 32), ValueError, "bytes object is expected to start with 0x"),
        (dict(d, puzzle_hash="0x123"), ValueError, "invalid hex"),
        (dict(d, puzzle_hash="0x" + "0g" * 32), ValueError, "invalid hex"),
        (dict(d, puzzle_hash="0x"), ValueError, "invalid length 0 expected 32"),
        (dict(d, puzzle_hash="0x" + "02" * 31), ValueError, "invalid length 31 expected 32"),
        (dict(d, puzzle_hash=12), TypeError, "'int' object cannot be converted to 'PyString'"),
        (dict(d, amount=-1), OverflowError, None),
        (dict(d, amount="1"), TypeError, None),
        ({k: v for k, v in d.items() if k != "amount"}, KeyError, "amount"),
    ]
    for o, exc, text in cases:
        with pytest.raises(exc) as info:
            Coin.from_json_dict(o)
        if text is not None:
            assert info.value.args == (text,), o
    with pytest.raises(TypeError):
        Coin.from_json_dict([])


def test_constructor_conversions():
    assert Coin(P, Q, True).amount == 1
    assert Coin(P, Q, 2**64 - 1).amount == 2**64 - 1

    class Index:
        def __index__(self):
            return 7

    assert Coin(P, Q, Index()).amount == 7

    class Sub(bytes):
        pass

    assert Coin(Sub(P), Q, 0).parent_coin_info == P
    cases = [
        ((bytes(31), Q, 0), ValueError, "could not convert slice to array"),
        ((bytearray(32), Q, 0), TypeError, "argument 'parent_coin_info': 'bytearray' object cannot be converted to 'PyBytes'"),
        (("ab", Q, 0), TypeError, "argument 'parent_coin_info': 'str' object cannot be converted to 'PyBytes'"),
        ((P, Q, 1.0), TypeError, "argument 'amount': 'float' object cannot be interpreted as an integer"),
        ((P, Q, -1), OverflowError, "can't convert negative int to unsigned"),
        ((P, Q, 2**64), OverflowError, "int too big to convert"),
    ]
    for args, exc, text in cases:
        with pytest.raises(exc) as info:
            Coin(*args)
        assert str(info.value) == text
    assert Coin(parent_coin_info=P, puzzle_hash=Q, amount=3) == Coin(P, Q, 3) == Coin.__new__(Coin, P, Q, 3)


def test_getters_return_new_objects(coin):
    assert coin.parent_coin_info == P and type(coin.parent_coin_info) is bytes
    d = coin.to_json_dict()
    d["amount"] = 5
    assert coin.amount == 1000
