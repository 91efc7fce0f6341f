"""PrivateKey and AugSchemeMPL: key forms, signing, aggregation, verification, key generation and
derivation, with their argument rules and errors."""

import copy
import hashlib
import pathlib
import re

import pytest

from conftest import hash_oracle
from zarnext import AugSchemeMPL, G1Element, G2Element, PrivateKey

R = 0x73EDA753299D7D483339D80809A1D80553BDA402FFFE5BFEFFFFFFFF00000001

# Independent vectors (computed with @noble/curves), shared with the native tests.
_CASES = (pathlib.Path(__file__).resolve().parent.parent / "zarn-bls/tests/noble_cases.inc").read_text()


def _table(name):
    body = _CASES.split(f"{name}[] = {{", 1)[1].split("\n};", 1)[0]
    return [re.findall(r'"([0-9a-f]*)"|(\d+)u?', line) for line in body.strip().splitlines()]


SIGN_CASES = [tuple(s for s, _ in row) for row in _table("kNobleSignCases")]
HASH_CASES = [tuple(s for s, _ in row) for row in _table("kNobleHashCases")]


@pytest.fixture(scope="module")
def keys():
    return [AugSchemeMPL.key_gen(bytes([i]) * 32) for i in range(3)]


# --- PrivateKey ---------------------------------------------------------------------------------


def test_private_key_shape():
    assert PrivateKey.__module__ == "builtins" and PrivateKey.__doc__ is None
    assert PrivateKey.__basicsize__ == 48 and PrivateKey.PRIVATE_KEY_SIZE == 32
    with pytest.raises(TypeError, match="^No constructor defined$"):
        PrivateKey()
    assert PrivateKey.sign_g2.__text_signature__ == "($self, msg)"


@pytest.mark.parametrize(
    "blob, text",
    [
        (R.to_bytes(32, "big"), "SecretKey byte data must be less than the group order"),
        (b"\xff" * 32, "SecretKey byte data must be less than the group order"),
        (bytes(31), "unexpected end of buffer"),
    ],
)
def test_private_key_bad_bytes(blob, text):
    for parse in (PrivateKey.from_bytes, PrivateKey.parse_prefix):
        with pytest.raises(ValueError) as e:
            parse(blob)
        assert e.value.args == (text,)


def test_private_key_byte_forms():
    top = PrivateKey.from_bytes((R - 1).to_bytes(32, "big"))
    assert bytes(top) == (R - 1).to_bytes(32, "big")
    zero = PrivateKey.from_bytes(bytes(32))
    assert bytes(zero.get_g1()) == bytes([0xC0]) + bytes(47)
    assert zero.sign_g2(b"m") == G2Element()
    with pytest.raises(ValueError, match="^input buffer too large$"):
        PrivateKey.from_bytes(bytes(top) + b"\0")
    k, used = PrivateKey.parse_prefix(bytes(top) + b"\0")
    assert k == top and used == 32


def test_private_key_export_forms(keys):
    k = keys[1]
    raw = bytes(k)
    assert raw == k.to_bytes() and PrivateKey.from_bytes(raw) == k
    assert k.to_json_dict() == "0x" + raw.hex()
    assert PrivateKey.from_json_dict(k.to_json_dict()) == k == PrivateKey.from_json_dict(list(raw))
    assert k.get_hash() == hashlib.sha256(raw).digest()
    assert hash(k) == hash_oracle(raw) == hash(PrivateKey.from_bytes(raw))
    for c in (copy.copy(k), copy.deepcopy(k)):
        assert c == k and c is not k
    with pytest.raises(TypeError):
        k.__deepcopy__()


def test_private_key_text_forms_hide_the_scalar(keys):
    """str() and repr() land in logs and tracebacks: they name the public fingerprint only."""
    k = keys[1]
    secret = bytes(k).hex()
    text = f"<PrivateKey fingerprint={k.get_g1().get_fingerprint()}>"
    assert str(k) == repr(k) == text
    assert secret not in str(k) and secret not in repr([k])
    assert str(keys[0]) != str(keys[1])


@pytest.mark.parametrize(
    "o, exc, text",
    [
        ("0x" + R.to_bytes(32, "big").hex(), ValueError, "BLS Error SecretKeyGroupOrder"),
        (R.to_bytes(32, "big").hex(), ValueError, "BLS Error SecretKeyGroupOrder"),
        (bytes(31), ValueError, "PrivateKey, invalid length 31 expected 32"),
        ("0x" + "zz" * 32, ValueError, "invalid hex"),
        (3.5, TypeError, "invalid input type for PrivateKey"),
    ],
)
def test_private_key_json_errors(o, exc, text):
    with pytest.raises(exc) as e:
        PrivateKey.from_json_dict(o)
    assert e.value.args == (text,)


def test_private_key_comparisons(keys):
    k = keys[0]
    assert k == PrivateKey.from_bytes(bytes(k)) and k != keys[1]
    assert (k == 5) is False and (k != 5) is True
    with pytest.raises(TypeError):
        k < keys[1]  # noqa: B015


# --- signing and verification -------------------------------------------------------------------


@pytest.mark.parametrize("sk, msg, pk, sig", SIGN_CASES[:6])
def test_cross_check_sign(sk, msg, pk, sig):
    k = PrivateKey.from_bytes(bytes.fromhex(sk))
    m = bytes.fromhex(msg)
    assert bytes(k.get_g1()).hex() == pk
    assert bytes(AugSchemeMPL.sign(k, m)).hex() == sig == bytes(k.sign_g2(m)).hex()
    assert AugSchemeMPL.verify(k.get_g1(), m, G2Element.from_bytes(bytes.fromhex(sig)))


@pytest.mark.parametrize("msg, point", HASH_CASES[:3])
def test_cross_check_hash(msg, point):
    assert bytes(AugSchemeMPL.g2_from_message(bytes.fromhex(msg))).hex() == point


def test_sign_and_verify(keys):
    k, other = keys[1], keys[2]
    pk, m = k.get_g1(), b"message"
    s = AugSchemeMPL.sign(k, m)
    assert AugSchemeMPL.sign(k, m, None) == s == AugSchemeMPL.sign(k, m, pk) == AugSchemeMPL.sign(pk=k, msg=m)
    assert AugSchemeMPL.verify(pk=pk, msg=m, sig=s) is True
    assert AugSchemeMPL.verify(pk, b"messagf", s) is False
    assert AugSchemeMPL.verify(other.get_g1(), m, s) is False
    assert AugSchemeMPL.verify(pk, m, AugSchemeMPL.sign(other, m)) is False
    assert AugSchemeMPL.verify(pk, m, G2Element()) is False
    assert AugSchemeMPL.verify(G1Element(), m, s) is False
    foreign = AugSchemeMPL.sign(k, m, other.get_g1())
    assert foreign != s and not AugSchemeMPL.verify(pk, m, foreign) and not AugSchemeMPL.verify(other.get_g1(), m, foreign)


def test_aggregate(keys):
    s = keys[0].sign_g2(b"a")
    t = keys[1].sign_g2(b"b")
    assert AugSchemeMPL.aggregate([]) == G2Element()
    assert AugSchemeMPL.aggregate([s]) == s
    assert AugSchemeMPL.aggregate([s, t]) == s + t
    with pytest.raises(TypeError, match="^argument 'sigs': 'tuple' object cannot be converted to 'PyList'$"):
        AugSchemeMPL.aggregate((s,))
    with pytest.raises(TypeError, match="^'int' object cannot be converted to 'G2Element'$"):
        AugSchemeMPL.aggregate([s, 1])


def test_aggregate_verify(keys):
    k1, k2 = keys[1], keys[2]
    p1, p2 = k1.get_g1(), k2.get_g1()
    for m1, m2 in ((b"one", b"two"), (b"same", b"same")):
        agg = AugSchemeMPL.aggregate([k1.sign_g2(m1), k2.sign_g2(m2)])
        assert AugSchemeMPL.aggregate_verify([p1, p2], [m1, m2], agg) is True
        assert AugSchemeMPL.aggregate_verify([p2, p1], [m2, m1], agg) is True
        assert AugSchemeMPL.aggregate_verify([p1, p2], [m2, m1], agg) is (m1 == m2)
        # bytearray and lists of ints give the same answer as bytes
        assert AugSchemeMPL.aggregate_verify([p1, p2], [bytearray(m1), list(m2)], agg) is True
    s = k1.sign_g2(b"x")
    assert AugSchemeMPL.aggregate_verify([p1], [b"x"], s) is True
    assert AugSchemeMPL.aggregate_verify([], [], G2Element()) is True
    assert AugSchemeMPL.aggregate_verify([], [], s) is False
    assert AugSchemeMPL.aggregate_verify([G1Element()], [b"x"], G2Element()) is False
    assert AugSchemeMPL.aggregate_verify([p1], [b"x"], G2Element()) is False


@pytest.mark.parametrize(
    "pks, msgs, exc, text",
    [
        ("p", [], RuntimeError, "aggregate_verify expects the same number of public keys as messages"),
        ("p", ["x"], TypeError, "a str cannot be extracted into a list"),
        ([5], [b"x"], TypeError, "'int' object cannot be converted to 'G1Element'"),
        ("p", [5], TypeError, "'int' object cannot be converted to 'Sequence'"),
        ("p", [[256]], OverflowError, "out of range integral type conversion attempted"),
        ((), [], TypeError, "argument 'pks': 'tuple' object cannot be converted to 'PyList'"),
        ([], (), TypeError, "argument 'msgs': 'tuple' object cannot be converted to 'PyList'"),
    ],
)
def test_aggregate_verify_errors(keys, pks, msgs, exc, text):
    if pks == "p":
        pks = [keys[0].get_g1()]
    with pytest.raises(exc) as e:
        AugSchemeMPL.aggregate_verify(pks, msgs, G2Element())
    assert type(e.value) is exc and e.value.args == (text,)


# --- argument rules -----------------------------------------------------------------------------


@pytest.mark.parametrize(
    "call, exc, text",
    [
        (lambda k: AugSchemeMPL.sign(k.get_g1(), b"m"), TypeError,
         "argument 'pk': 'G1Element' object cannot be converted to 'PrivateKey'"),
        (lambda k: AugSchemeMPL.sign(k, "m"), TypeError, "argument 'msg': 'str' object cannot be converted to 'PyBytes'"),
        (lambda k: AugSchemeMPL.sign(k, b"m", 1), TypeError,
         "argument 'prepend_pk': 'int' object cannot be converted to 'G1Element'"),
        (lambda k: AugSchemeMPL.sign(k, b"m", None, None), TypeError,
         "AugSchemeMPL.sign() takes from 2 to 3 positional arguments but 4 were given"),
        (lambda k: AugSchemeMPL.verify(k.get_g1(), "m", G2Element()), TypeError,
         "argument 'msg': 'str' object cannot be converted to 'PyBytes'"),
        (lambda k: AugSchemeMPL.verify(k.get_g1(), b"m", k), TypeError,
         "argument 'sig': 'PrivateKey' object cannot be converted to 'G2Element'"),
        (lambda k: k.sign_g2(bytearray(b"m")), TypeError,
         "argument 'msg': 'bytearray' object cannot be converted to 'PyBytes'"),
        (lambda k: AugSchemeMPL.g2_from_message(memoryview(b"m")), TypeError,
         "argument 'msg': 'memoryview' object cannot be converted to 'PyBytes'"),
        (lambda k: AugSchemeMPL.key_gen(bytes(31)), RuntimeError, "Seed size must be at leat 32 bytes"),
        (lambda k: AugSchemeMPL.key_gen(bytearray(32)), TypeError,
         "argument 'seed': 'bytearray' object cannot be converted to 'PyBytes'"),
        (lambda k: AugSchemeMPL.derive_child_sk(k, -1), OverflowError, None),
        (lambda k: AugSchemeMPL.derive_child_sk(k, 2**32), OverflowError, "out of range integral type conversion attempted"),
        (lambda k: AugSchemeMPL.derive_child_sk_unhardened(k, 1.0), TypeError, None),
        (lambda k: AugSchemeMPL.derive_child_pk_unhardened(k, 0), TypeError,
         "argument 'pk': 'PrivateKey' object cannot be converted to 'G1Element'"),
        (lambda k: AugSchemeMPL.derive_child_sk(sk=k), TypeError,
         "AugSchemeMPL.derive_child_sk() missing 1 required positional argument: 'index'"),
    ],
)
def test_argument_errors(keys, call, exc, text):
    with pytest.raises(exc) as e:
        call(keys[0])
    assert type(e.value) is exc
    if text is not None:
        assert e.value.args == (text,)
    elif exc is TypeError:
        assert str(e.value).startswith("argument 'index': ")


def test_aug_scheme_class():
    assert AugSchemeMPL.__doc__ is None and AugSchemeMPL.__basicsize__ == 24
    with pytest.raises(TypeError, match="^No constructor defined$"):
        AugSchemeMPL()
    assert AugSchemeMPL.sign.__text_signature__ == "(pk, msg, prepend_pk=None)"
    assert AugSchemeMPL.aggregate_verify.__text_signature__ == "(pks, msgs, sig)"


# --- key generation and derivation --------------------------------------------------------------


def test_key_gen():
    seed = bytes(range(40))
    assert AugSchemeMPL.key_gen(seed) == AugSchemeMPL.key_gen(seed=seed)
    assert AugSchemeMPL.key_gen(seed) != AugSchemeMPL.key_gen(seed[:-1] + b"\xff")
    assert AugSchemeMPL.key_gen(seed) != AugSchemeMPL.key_gen(seed[:32])


@pytest.mark.parametrize("index", [0, 1, 2**31, 2**32 - 1])
def test_derivation_identities(keys, index):
    k = keys[1]
    hard = AugSchemeMPL.derive_child_sk(k, index)
    soft = AugSchemeMPL.derive_child_sk_unhardened(k, index)
    assert hard == AugSchemeMPL.derive_child_sk(k, index) and hard != soft
    assert AugSchemeMPL.derive_child_pk_unhardened(k.get_g1(), index) == soft.get_g1()


def _table_keys():
    seen = []
    for sk, *_ in SIGN_CASES:
        if not seen or seen[-1] != sk:
            seen.append(sk)
    return [PrivateKey.from_bytes(bytes.fromhex(sk)) for sk in seen]


def test_cross_check_unhardened_children():
    table_keys = _table_keys()
    for (_, key), (_, index), (child, _) in _table("kNobleUnhardenedCases"):
        k = table_keys[int(key)]
        assert bytes(AugSchemeMPL.derive_child_pk_unhardened(k.get_g1(), int(index))).hex() == child
        assert bytes(AugSchemeMPL.derive_child_sk_unhardened(k, int(index)).get_g1()).hex() == child


def test_cross_check_aggregates():
    table_keys = _table_keys()
    msgs = [bytes.fromhex(c[1]) for c in SIGN_CASES[:4]]
    rows = _table("kNobleAggregateCases")
    assert rows
    for row in rows:
        numbers = [int(n) for s, n in row if n]
        sig = G2Element.from_bytes(bytes.fromhex(next(s for s, _ in row if s)))
        count = numbers[-1]
        pairs = list(zip(numbers[0 : 2 * count : 2], numbers[1 : 2 * count : 2]))
        sigs = [AugSchemeMPL.sign(table_keys[k], msgs[m]) for k, m in pairs]
        assert AugSchemeMPL.aggregate(sigs) == sig
        pks = [table_keys[k].get_g1() for k, _ in pairs]
        assert AugSchemeMPL.aggregate_verify(pks, [msgs[m] for _, m in pairs], sig) is True


def test_released_key_memory_is_wiped():
    """The release slot overwrites the scalar before the memory goes back."""
    import ctypes
    import os

    if os.environ.get("PYTHONMALLOC", "").startswith("malloc"):
        pytest.skip("freed memory goes back to the system allocator")
    k = PrivateKey.from_bytes(b"\x11" * 32)
    where = id(k) + 16  # after the object header
    assert ctypes.string_at(where, 32) == b"\x11" * 32
    del k
    assert ctypes.string_at(where, 32) == bytes(32)
