"""G1Element, G2Element and GTElement: shape, byte and JSON forms, decoding checks, operators and
borrow rules."""

import copy
import hashlib

import pytest

from conftest import hash_oracle
from zarnext import AugSchemeMPL, G1Element, G2Element, GTElement, PrivateKey

G1_GEN = (
    "97f1d3a73197d7942695638c4fa9ac0fc3688c4f9774b905a14e3a3f171bac586c55e83ff97a1aeffb3af00adb22c6bb"
)
G2_GEN = (
    "93e02b6052719f607dacd3a088274f65596bd0d09920b61ab5da61bbdc7f5049334cf11213945d57e5ac7d055d042b7e"
    "024aa2b2f08f0a91260805272dc51051c6e47ad4fa403b02b4510b647ae3d1770bac0326a805bbefd48056c8c121bdb8"
)
GT_ONE_HEAD = (
    "fdff02000000097602000cc40b00f4ebba58c7535798485f455752705358ce776dec56a2971a075c93e480fac35ef615"
)
G1_ID = bytes([0xC0]) + bytes(47)
G2_ID = bytes([0xC0]) + bytes(95)


def pattern(n, first, last=0, fill=0):
    b = bytearray([fill] * n)
    b[0] = first
    if last:
        b[-1] = last
    return bytes(b)


@pytest.fixture
def gt_one():
    return G1Element().pair(G2Element.generator())


@pytest.fixture
def gt_gen():
    return G1Element.generator().pair(G2Element.generator())


# --- type shape -------------------------------------------------------------------------------


@pytest.mark.parametrize(
    "cls, size, basic, sig",
    [(G1Element, 48, 168, "()"), (G2Element, 96, 312, "()"), (GTElement, 576, 600, None)],
)
def test_type_shape(cls, size, basic, sig):
    assert cls.__module__ == "builtins"
    assert cls.SIZE == size and type(cls.SIZE) is int
    assert cls.__basicsize__ == basic
    if sig is None:
        assert cls.__doc__ is None
        with pytest.raises(TypeError, match="^No constructor defined$"):
            cls()
    else:
        assert cls.__text_signature__ == sig and cls.__doc__ == ""
        with pytest.raises(TypeError, match=r"__new__\(\) takes 0 positional arguments but 1 was given"):
            cls(1)
    with pytest.raises(TypeError):

        class Sub(cls):  # noqa: F841
            pass


def test_method_signatures():
    assert G1Element.pair.__text_signature__ == "($self, other)"
    assert G1Element.from_bytes_unchecked.__text_signature__ == "(bytes)"
    assert G2Element.generator.__text_signature__ == "()"
    assert not hasattr(G2Element, "get_fingerprint")
    assert G1Element().SIZE == 48
    with pytest.raises(AttributeError):
        G1Element().foo = 1


# --- fixed values -----------------------------------------------------------------------------


def test_identities_and_generators():
    assert bytes(G1Element()) == G1_ID and G1Element() == G1Element.from_bytes(G1_ID)
    assert bytes(G2Element()) == G2_ID and G2Element() == G2Element.from_bytes(G2_ID)
    g1, g2 = G1Element.generator(), G2Element.generator()
    assert g1.to_bytes().hex() == G1_GEN and g2.to_bytes().hex() == G2_GEN
    assert g1.get_fingerprint() == 2093959050
    assert g1.get_hash().hex() == "7ccf478a431837728dcec3461f4f53b8749cdc4e03496dcaed459dea82b82eb8"
    assert g2.get_hash().hex() == "2b3d241f6151e67cff8f054ea755bb72757b360f1a7754dd94af714b0cbf7f48"
    assert hash(G1Element()) == -9120522088437690728 and hash(g1) == -6528834568062950361
    assert hash(G2Element()) == -8384346291789864116 and hash(g2) == 2256492660902042148


def test_gt_one(gt_one):
    raw = bytes(gt_one)
    assert raw[:48].hex() == GT_ONE_HEAD and raw[48:] == bytes(528)
    assert gt_one.get_hash().hex() == "1b31e4c69f85b76c53653ecb437a781bd0d06e79ddf5d4fc4a76a42877c762ac"
    assert hash(gt_one) == -7163610941378428682
    assert G1Element.generator().pair(G2Element()) == gt_one == G2Element().pair(G1Element())


@pytest.mark.parametrize(
    "value",
    [G1Element.generator(), G2Element.generator(), G1Element.generator().pair(G2Element.generator())],
    ids=["g1", "g2", "gt"],
)
def test_text_hash_and_copy_forms(value):
    raw = bytes(value)
    assert raw == value.to_bytes() and len(raw) == type(value).SIZE
    assert str(value) == raw.hex()
    assert repr(value) == f"<{type(value).__name__} {raw.hex()}>"
    assert value.to_json_dict() == "0x" + raw.hex()
    assert type(value).from_json_dict(value.to_json_dict()) == value
    assert value.get_hash() == hashlib.sha256(raw).digest()
    assert hash(value) == hash_oracle(raw)
    assert hash(type(value).from_bytes(raw)) == hash(value)
    for c in (copy.copy(value), copy.deepcopy(value), value.__deepcopy__(None)):
        assert c == value and c is not value
    with pytest.raises(TypeError):
        value.__deepcopy__()


# --- public-key decoding ------------------------------------------------------------------------

NOT_CANONICAL = ("Given G1 infinity element must be canonical", "G1NotCanonical")
INVALID_BITS = ("Given G1 non-infinity element must start with 0b10", "G1InfinityInvalidBits")
NOT_ZERO = ("G1 non-infinity element can't have only zeros", "G1InfinityNotZero")
PK_BAD_ENCODING = ("PublicKey is invalid (BLST ERROR: BLST_BAD_ENCODING)", "InvalidPublicKey(BLST_BAD_ENCODING)")
PK_OFF_CURVE = ("PublicKey is invalid (BLST ERROR: BLST_POINT_NOT_ON_CURVE)", "InvalidPublicKey(BLST_POINT_NOT_ON_CURVE)")
G1_OUTSIDE = pattern(48, 0x80, 0x04)  # x = 4: on the curve, outside G1


@pytest.mark.parametrize(
    "blob, checked, unchecked",
    [
        (pattern(48, 0xC0, 0x01), NOT_CANONICAL, NOT_CANONICAL),
        (pattern(48, 0xE0), NOT_CANONICAL, NOT_CANONICAL),
        (pattern(48, 0xFF), NOT_CANONICAL, NOT_CANONICAL),
        (bytes(48), INVALID_BITS, INVALID_BITS),
        (pattern(48, 0x40), INVALID_BITS, INVALID_BITS),
        (pattern(48, 0x17, 0x01), INVALID_BITS, INVALID_BITS),
        (pattern(48, 0x80), NOT_ZERO, NOT_ZERO),
        (pattern(48, 0x81), NOT_ZERO, NOT_ZERO),
        (pattern(48, 0x9F, fill=0xFF), PK_BAD_ENCODING, PK_BAD_ENCODING),
        (pattern(48, 0x80, 0x01), PK_OFF_CURVE, PK_OFF_CURVE),
        (G1_OUTSIDE, PK_OFF_CURVE, None),
    ],
)
def test_g1_check_chain(blob, checked, unchecked):
    display, debug = checked
    for parse in (G1Element.from_bytes, lambda b: G1Element.parse_prefix(b + b"tail")):
        with pytest.raises(ValueError) as e:
            parse(blob)
        assert e.value.args == (display,)
    with pytest.raises(ValueError) as e:
        G1Element.from_json_dict("0x" + blob.hex())
    assert e.value.args == ("BLS Error " + debug,)
    if unchecked is None:
        assert bytes(G1Element.from_bytes_unchecked(blob)) == blob
    else:
        with pytest.raises(ValueError) as e:
            G1Element.from_bytes_unchecked(blob)
        assert e.value.args == ("BLS Error " + unchecked[1],)


def test_g1_negated_point_and_outside_point():
    g = bytearray(bytes.fromhex(G1_GEN))
    g[0] ^= 0x20
    neg = G1Element.from_bytes(bytes(g))
    assert neg + G1Element.generator() == G1Element()
    loose = G1Element.from_bytes_unchecked(list(G1_OUTSIDE))
    # a key outside G1 never verifies
    assert AugSchemeMPL.aggregate_verify([loose], [b"m"], G2Element()) is False


# --- signature decoding -------------------------------------------------------------------------

G2_OUTSIDE = pattern(96, 0x80, 0x02)  # x = 2: on the curve, outside G2


@pytest.mark.parametrize(
    "blob, code, unchecked_ok",
    [
        (bytes(96), "BLST_BAD_ENCODING", False),
        (pattern(96, 0xE0), "BLST_BAD_ENCODING", False),
        (pattern(96, 0xC0, 0x01), "BLST_BAD_ENCODING", False),
        (pattern(96, 0x9F, fill=0xFF), "BLST_BAD_ENCODING", False),
        (pattern(96, 0x80), "BLST_POINT_NOT_ON_CURVE", False),
        (G2_OUTSIDE, "BLST_POINT_NOT_ON_CURVE", True),
    ],
)
def test_g2_check_chain(blob, code, unchecked_ok):
    with pytest.raises(ValueError) as e:
        G2Element.from_bytes(blob)
    assert e.value.args == (f"Signature is invalid (BLST ERROR: {code})",)
    with pytest.raises(ValueError) as e:
        G2Element.from_json_dict(blob.hex())
    assert e.value.args == (f"BLS Error InvalidSignature({code})",)
    if unchecked_ok:
        s = G2Element.from_bytes_unchecked(bytearray(blob))
        assert bytes(s) == blob
        assert AugSchemeMPL.aggregate_verify([], [], s) is False
    else:
        with pytest.raises(ValueError) as e:
            G2Element.from_bytes_unchecked(blob)
        assert e.value.args == (f"BLS Error InvalidSignature({code})",)


# --- wire-form framing, shared by the three classes ---------------------------------------------


@pytest.mark.parametrize("cls", [G1Element, G2Element, GTElement])
def test_framing(cls, gt_one):
    good = bytes(gt_one) if cls is GTElement else bytes(cls.generator())
    n = cls.SIZE
    assert cls.from_bytes(blob=good) == cls.from_bytes(bytearray(good)) == cls.from_bytes(memoryview(good))
    with pytest.raises(ValueError, match="^input buffer too large$"):
        cls.from_bytes(good + b"\0")
    value, used = cls.parse_prefix(good + b"\x01" * 24)
    assert value == cls.from_bytes(good) and used == n
    for parse in (cls.from_bytes, cls.parse_prefix):
        with pytest.raises(ValueError, match="^unexpected end of buffer$"):
            parse(good[:-1])
    with pytest.raises(TypeError, match="^argument 'blob': "):
        cls.from_bytes("text")
    with pytest.raises(BufferError, match="^buffer contents are not compatible with u8$"):
        import array

        cls.from_bytes(array.array("i", [0] * n))
    with pytest.raises(BaseException, match="^from_bytes\\(\\) must be called with a contiguous buffer$") as e:
        cls.from_bytes(memoryview(good * 2)[::2])
    assert not isinstance(e.value, Exception)


@pytest.mark.parametrize("cls", [G1Element, G2Element, GTElement])
def test_from_bytes_unchecked_argument(cls):
    n = cls.SIZE
    with pytest.raises(TypeError, match="^argument 'bytes': 'int' object cannot be converted to 'Sequence'$"):
        cls.from_bytes_unchecked(5)
    with pytest.raises(ValueError, match=rf"^expected a sequence of length {n} \(got {n + 1}\)$"):
        cls.from_bytes_unchecked(bytes(n + 1))
    with pytest.raises(OverflowError, match="^out of range integral type conversion attempted$"):
        cls.from_bytes_unchecked([256] * n)
    with pytest.raises(TypeError, match="^argument 'bytes': "):
        cls.from_bytes_unchecked("a" * n)


# --- JSON input -------------------------------------------------------------------------------


@pytest.mark.parametrize(
    "o, exc, text",
    [
        ("0x", ValueError, "PublicKey, invalid length 0 expected 48"),
        ("0X" + G1_GEN, ValueError, "invalid hex"),
        (G1_GEN[:-1], ValueError, "invalid hex"),
        ("0x" + G1_GEN[:-2], ValueError, "PublicKey, invalid length 47 expected 48"),
        (list(range(47)), ValueError, "PublicKey, invalid length 47 expected 48"),
        ([256] + [0] * 47, TypeError, "invalid input type for PublicKey"),
        ([-1] + [0] * 47, TypeError, "invalid input type for PublicKey"),
        (5, TypeError, "invalid input type for PublicKey"),
        (None, TypeError, "invalid input type for PublicKey"),
        ("\ud800", TypeError, "invalid input type for PublicKey"),
    ],
)
def test_g1_json_errors(o, exc, text):
    with pytest.raises(exc) as e:
        G1Element.from_json_dict(o)
    assert type(e.value) is exc and e.value.args == (text,)


def test_g1_json_accepted_forms():
    g = G1Element.generator()
    raw = bytes(g)
    for o in (G1_GEN, G1_GEN.upper(), "0x" + G1_GEN.upper(), raw, bytearray(raw), list(raw), tuple(raw)):
        assert G1Element.from_json_dict(o) == g
    assert G1Element.from_json_dict(o=raw) == g


@pytest.mark.parametrize(
    "o, exc, text",
    [
        ("0X" + "00" * 576, ValueError, "bytes object is expected to start with 0x"),
        ("00" * 576, ValueError, "bytes object is expected to start with 0x"),
        ("0x", ValueError, "GTElement, invalid length 0 expected 576"),
        ("0x" + "0" * 1151, ValueError, "invalid hex"),
        (b"0x" + b"00" * 576, TypeError, "'bytes' object cannot be converted to 'PyString'"),
    ],
)
def test_gt_json_errors(o, exc, text):
    with pytest.raises(exc) as e:
        GTElement.from_json_dict(o)
    assert e.value.args == (text,)


def test_gt_unchecked_values(gt_gen):
    junk = b"\xff" * 576
    for v in (GTElement.from_bytes(junk), GTElement.from_bytes_unchecked(junk)):
        assert bytes(v) == junk
        assert len(bytes(v * gt_gen)) == 576
    assert GTElement.from_json_dict("0x" + gt_gen.to_json_dict()[2:].upper()) == gt_gen
    assert len(str(gt_gen)) == 1152


# --- operators and borrow rules ---------------------------------------------------------------


def test_g1_g2_addition():
    g, h = G1Element.generator(), G1Element.generator() + G1Element.generator()
    assert G1Element() + g == g and g + G1Element() == g
    assert sum([g, h], G1Element()) == g + h
    for bad in (lambda: g + 5, lambda: 5 + g, lambda: sum([g, h]), lambda: G1Element() + G2Element()):
        with pytest.raises(TypeError):
            bad()
    with pytest.raises(TypeError):
        x = g
        x += 5
    with pytest.raises(TypeError):
        g < g  # noqa: B015
    assert (g == 5) is False and (g != 5) is True and (G2Element() == G1Element()) is False


@pytest.mark.parametrize(
    "make, combine",
    [
        (G1Element.generator, lambda a, b: a + b),
        (G2Element.generator, lambda a, b: a + b),
        (lambda: G1Element.generator().pair(G2Element.generator()), lambda a, b: a * b),
    ],
    ids=["g1", "g2", "gt"],
)
def test_in_place_operators_and_self_operand(make, combine):
    gt = isinstance(make(), GTElement)
    x = make()
    y = x
    other = make()
    if gt:
        x *= other
    else:
        x += other
    assert x is y and y == combine(make(), make())  # changed in place: every reference sees it
    x = make()
    y = x
    if gt:
        x *= x  # the operand is the object borrowed exclusively: falls back to x * x
    else:
        x += x
    assert x is not y and x == combine(y, y) and y == make()
    with pytest.raises(TypeError):
        x * 2 if gt else x + 2  # noqa: B018
    with pytest.raises(TypeError):
        2 * x if gt else 2 + x  # noqa: B018


def test_gt_products_and_comparisons(gt_one, gt_gen):
    g1, g2 = G1Element.generator(), G2Element.generator()
    assert (g1 + g1).pair(g2) == gt_gen * gt_gen
    assert g1.pair(g2) == g2.pair(g1) == gt_gen
    assert gt_gen * gt_one == gt_gen
    assert (gt_gen == 2) is False and (gt_gen != 2) is True
    with pytest.raises(TypeError):
        gt_gen < gt_one  # noqa: B015


def test_pair_argument_errors():
    with pytest.raises(TypeError, match="^argument 'other': 'G1Element' object cannot be converted to 'G2Element'$"):
        G1Element().pair(G1Element())
    with pytest.raises(TypeError, match="^argument 'other': 'G2Element' object cannot be converted to 'G1Element'$"):
        G2Element().pair(other=G2Element())


def test_borrow_conflict_inside_a_call_and_release():
    """A message item's own code runs while the signature is borrowed shared: an in-place add on it
    is refused, and every borrow is released when the call ends."""
    sk = AugSchemeMPL.key_gen(bytes(32))
    sig = sk.sign_g2(b"m")
    g2 = G2Element.generator()

    class Msg:
        def __len__(self):
            return 1

        def __getitem__(self, i):
            if i:
                raise IndexError
            nonlocal sig
            sig += g2
            return 1

    keep = sig
    with pytest.raises(RuntimeError, match="^Already borrowed$"):
        AugSchemeMPL.aggregate_verify([sk.get_g1()], [Msg()], sig)
    assert keep == sk.sign_g2(b"m")
    sig += g2  # free again
    assert sig is keep and sig == sk.sign_g2(b"m") + g2
    assert PrivateKey.PRIVATE_KEY_SIZE == 32


@pytest.mark.parametrize(
    "cls, name, flags",
    [
        (G1Element, "from_bytes_unchecked", 0xA2),
        (G1Element, "generator", 0x24),
        (G1Element, "pair", 0x82),
        (G1Element, "get_fingerprint", 0x4),
        (G2Element, "generator", 0x24),
        (GTElement, "from_json_dict", 0xA2),
        (GTElement, "__deepcopy__", 0x82),
        (PrivateKey, "sign_g2", 0x82),
        (PrivateKey, "get_g1", 0x4),
        (AugSchemeMPL, "key_gen", 0xA2),
    ],
)
def test_method_flags(cls, name, flags):
    import ctypes

    member = vars(cls)[name]
    if isinstance(member, staticmethod):  # PyCFunctionObject: header, then m_ml
        ml = ctypes.c_void_p.from_address(id(member.__func__) + 16).value
    else:  # PyMethodDescrObject: header, d_type, d_name, d_qualname, then d_method
        ml = ctypes.c_void_p.from_address(id(member) + 40).value
    assert ctypes.c_int.from_address(ml + 16).value == flags  # PyMethodDef: ml_name, ml_meth, ml_flags
