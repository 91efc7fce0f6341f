"""Spend and SpendBundleConditions: fields, wire form, JSON dicts, text, equality, hash, replace."""

import copy

import pytest

from zarnext import Spend, SpendBundleConditions

FIELDS = [
    "coin_id", "parent_id", "puzzle_hash", "coin_amount", "height_relative", "seconds_relative",
    "before_height_relative", "before_seconds_relative", "birth_height", "birth_seconds", "create_coin",
    "agg_sig_me", "agg_sig_parent", "agg_sig_puzzle", "agg_sig_amount", "agg_sig_puzzle_amount",
    "agg_sig_parent_amount", "agg_sig_parent_puzzle", "flags",
]
SBC_FIELDS = [
    "spends", "reserve_fee", "height_absolute", "seconds_absolute", "before_height_absolute",
    "before_seconds_absolute", "agg_sig_unsafe", "cost", "removal_amount", "addition_amount",
]


def empty_spend(**changes):
    values = dict(coin_id=b"\x01" * 32, parent_id=b"\x02" * 32, puzzle_hash=b"\x03" * 32, coin_amount=1,
                  height_relative=None, seconds_relative=None, before_height_relative=None,
                  before_seconds_relative=None, birth_height=None, birth_seconds=None, create_coin=[],
                  agg_sig_me=[], agg_sig_parent=[], agg_sig_puzzle=[], agg_sig_amount=[],
                  agg_sig_puzzle_amount=[], agg_sig_parent_amount=[], agg_sig_parent_puzzle=[], flags=0)
    values.update(changes)
    return Spend(**values)


def full_spend():
    return empty_spend(height_relative=1, seconds_relative=2**64 - 1, before_height_relative=3,
                       before_seconds_relative=4, birth_height=5, birth_seconds=6,
                       create_coin=[(b"\x04" * 32, 1000, b"\xab\xcd"), (b"\x05" * 32, 1, None)],
                       agg_sig_me=[(b"\x06" * 48, b"msg")], agg_sig_parent_puzzle=[(b"\x07" * 48, b"")],
                       flags=0x2 | 0x80000000)


def empty_sbc(**changes):
    values = dict(spends=[], reserve_fee=0, height_absolute=0, seconds_absolute=0, before_height_absolute=None,
                  before_seconds_absolute=None, agg_sig_unsafe=[], cost=0, removal_amount=0, addition_amount=0)
    values.update(changes)
    return SpendBundleConditions(**values)


def test_class_shapes():
    assert Spend.__module__ == SpendBundleConditions.__module__ == "builtins"
    assert Spend.__text_signature__ == "(" + ", ".join(FIELDS) + ")"
    assert SpendBundleConditions.__text_signature__ == "(" + ", ".join(SBC_FIELDS) + ")"
    assert Spend.__doc__ == "" and SpendBundleConditions.__doc__ == ""
    with pytest.raises(TypeError):

        class Sub(Spend):  # noqa: F841 - not a base class
            pass


@pytest.mark.parametrize("make", [empty_spend, full_spend])
def test_spend_round_trips(make):
    s = make()
    blob = bytes(s)
    assert blob == s.to_bytes() and Spend.from_bytes(blob) == s
    assert Spend.parse_prefix(blob + b"\x00") == (s, len(blob))
    d = s.to_json_dict()
    assert list(d) == FIELDS
    assert Spend.from_json_dict(d) == s
    assert [getattr(s, f) for f in FIELDS] == [getattr(Spend.from_bytes(blob), f) for f in FIELDS]
    for c in (copy.copy(s), copy.deepcopy(s), s.replace()):
        assert c == s and c is not s and hash(c) == hash(s)


def test_spend_wire_form_and_hint_forms():
    s = empty_spend()
    assert len(bytes(s)) == 146
    none_hint = empty_spend(create_coin=[(b"\x04" * 32, 1, None)])
    empty_hint = empty_spend(create_coin=[(b"\x04" * 32, 1, b"")])
    assert bytes(none_hint)[-4 - 7 * 4 - 1] == 0x00
    assert bytes(empty_hint)[-4 - 7 * 4 - 5:-4 - 7 * 4] == b"\x01\x00\x00\x00\x00"
    assert none_hint != empty_hint
    assert ", 1, None)]" in str(none_hint) and ", 1, Some())]" in str(empty_hint)
    assert full_spend().to_json_dict()["create_coin"][0] == ["0x" + "04" * 32, 1000, "0xabcd"]


def test_spend_text_form():
    t = str(full_spend())
    assert t.startswith("PySpend { coin_id: " + "01" * 32 + ", parent_id: ")
    assert ", height_relative: Some(1), seconds_relative: Some(18446744073709551615), " in t
    assert "create_coin: [(" + "04" * 32 + ", 1000, Some(abcd)), (" + "05" * 32 + ", 1, None)]" in t
    assert t.endswith(", agg_sig_parent_puzzle: [(" + "07" * 48 + ", )], flags: 2147483650 }")


def test_flags_pass_through_every_form():
    s = empty_spend(flags=0x2)
    assert Spend.from_bytes(bytes(s)).flags == 0x2
    assert Spend.from_json_dict(s.to_json_dict()).flags == 0x2
    assert s.replace(flags=0xFFFFFFFF).flags == 0xFFFFFFFF


@pytest.mark.parametrize(
    "changes, exc, text",
    [
        ({"coin_id": b"\x01" * 31}, ValueError, "^could not convert slice to array$"),
        ({"coin_id": "ab"}, TypeError, "^argument 'coin_id': 'str' object cannot be converted to 'PyBytes'$"),
        ({"create_coin": "abc"}, TypeError, "^argument 'create_coin': "),
        ({"agg_sig_me": [(b"\x00" * 48,)]}, ValueError, "^expected tuple of length 2, but got tuple of length 1$"),
        ({"agg_sig_me": [[b"\x00" * 48, b""]]}, TypeError, "^argument 'agg_sig_me': .*'PyTuple'"),
        ({"agg_sig_me": [(b"\x00" * 47, b"")]}, ValueError, "^could not convert slice to array$"),
        ({"flags": 2**32}, OverflowError, "^out of range integral type conversion attempted$"),
        ({"coin_amount": -1}, OverflowError, ""),
        ({"birth_height": "1"}, TypeError, "^argument 'birth_height': "),
    ],
)
def test_spend_constructor_errors(changes, exc, text):
    with pytest.raises(exc, match=text):
        empty_spend(**changes)


def test_spend_replace():
    s = full_spend()
    assert s.replace(height_relative=None).height_relative is None
    with pytest.raises(KeyError) as e:
        s.replace(bogus=1)
    assert e.value.args == ("unknown field bogus",)
    with pytest.raises(OverflowError):
        s.replace(coin_amount=-1)
    with pytest.raises(TypeError) as e:
        s.replace(create_coin="abc")
    assert not str(e.value).startswith("argument")
    with pytest.raises(TypeError):
        s.replace(1)
    assert s == full_spend()


def test_spend_comparison_and_hash():
    s = full_spend()
    assert (s == 5) is False and (s != 5) is True
    with pytest.raises(TypeError):
        s < s  # noqa: B015
    assert hash(s) == hash(full_spend()) and hash(s) != hash(empty_spend())
    assert s.get_hash() != empty_spend().get_hash() and len(s.get_hash()) == 32


def test_from_json_dict_reads_keys_in_order():
    d = empty_spend().to_json_dict()
    del d["flags"]
    d["coin_id"] = "0x00"  # bad, and read first
    with pytest.raises(ValueError):
        Spend.from_json_dict(d)
    d = empty_spend().to_json_dict()
    del d["flags"]
    with pytest.raises(KeyError, match="flags"):
        Spend.from_json_dict(d)


def test_getters_return_fresh_lists():
    s = full_spend()
    got = s.create_coin
    got.clear()
    assert len(s.create_coin) == 2


# --- SpendBundleConditions ----------------------------------------------------------------------


def test_sbc_round_trips():
    empty = empty_sbc()
    assert len(bytes(empty)) == 70 and SpendBundleConditions.from_bytes(bytes(empty)) == empty
    assert str(empty) == (
        "PySpendBundleConditions { spends: [], reserve_fee: 0, height_absolute: 0, seconds_absolute: 0, "
        "before_height_absolute: None, before_seconds_absolute: None, agg_sig_unsafe: [], cost: 0, "
        "removal_amount: 0, addition_amount: 0 }"
    )
    full = empty_sbc(spends=[full_spend(), empty_spend()], reserve_fee=1, height_absolute=2, seconds_absolute=3,
                     before_height_absolute=4, before_seconds_absolute=5, agg_sig_unsafe=[(b"\x08" * 48, b"u")],
                     cost=6, removal_amount=2**64, addition_amount=2**128 - 1)
    blob = bytes(full)
    assert SpendBundleConditions.from_bytes(blob) == full
    d = full.to_json_dict()
    assert list(d) == SBC_FIELDS and d["removal_amount"] == 2**64
    assert SpendBundleConditions.from_json_dict(d) == full
    d["spends"] = tuple(d["spends"])
    assert SpendBundleConditions.from_json_dict(d) == full
    d["spends"] = (x for x in d["spends"])
    assert SpendBundleConditions.from_json_dict(d) == full
    assert full.removal_amount == 2**64 and full.spends == [full_spend(), empty_spend()]
    assert "spends: [PySpend { coin_id: " + "01" * 32 in str(full)
    assert hash(full) == hash(copy.deepcopy(full))


def test_u128_wire_form():
    blob = bytes(empty_sbc(removal_amount=2**64))
    assert blob[-32:-16] == bytes.fromhex("00000000000000010000000000000000")
    with pytest.raises(OverflowError):
        empty_sbc(removal_amount=-1)
    with pytest.raises(OverflowError):
        empty_sbc(addition_amount=2**128)


def test_spend_order_matters():
    a, b = empty_spend(), full_spend()
    x, y = empty_sbc(spends=[a, b]), empty_sbc(spends=[b, a])
    assert x != y and bytes(x) != bytes(y)
    assert x.replace(spends=[]) == empty_sbc()


def test_sbc_spends_errors():
    with pytest.raises(TypeError, match=r"^argument 'spends': 'int' object cannot be converted to 'Spend'$"):
        empty_sbc(spends=[empty_spend(), 1])
    with pytest.raises(TypeError, match=r"^argument 'spends': "):
        empty_sbc(spends="abc")
    with pytest.raises(TypeError) as e:
        empty_sbc().replace(spends="abc")
    assert not str(e.value).startswith("argument")
    with pytest.raises(KeyError):
        empty_sbc().replace(spend=[])


def test_python_hash_is_zero_key_siphash_over_the_field_feeds():
    from conftest import hash_oracle, u64le

    s = empty_spend(coin_amount=7, birth_height=9, agg_sig_me=[(b"\x06" * 48, b"m")], flags=0x10002)
    feed = b"".join(u64le(32) + getattr(s, f) for f in ("coin_id", "parent_id", "puzzle_hash"))
    feed += u64le(7)
    feed += u64le(0) * 4 + u64le(1) + (9).to_bytes(4, "little") + u64le(0)  # six options
    feed += u64le(0)  # create_coin
    feed += u64le(1) + u64le(48) + b"\x06" * 48 + u64le(1) + b"m"  # agg_sig_me
    feed += u64le(0) * 6 + (0x10002).to_bytes(4, "little")
    assert hash(s) == hash_oracle(feed)

    sbc = empty_sbc(spends=[s], removal_amount=2**64, before_seconds_absolute=3)
    feed2 = u64le(1) + feed + u64le(0) + (0).to_bytes(4, "little") + u64le(0)
    feed2 += u64le(0) + u64le(1) + u64le(3) + u64le(0) + u64le(0)
    feed2 += (2**64).to_bytes(16, "little") + (0).to_bytes(16, "little")
    assert hash(sbc) == hash_oracle(feed2)
