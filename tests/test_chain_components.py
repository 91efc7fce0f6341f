"""The chain components: reward-chain and sub-slot records, foliage and transactions info.

Expected bytes, hash feeds, texts and JSON dicts come from a small model of the records below: the
fields and kinds of each class, and plain-Python writers of each form. Values are built from the
model (`make`), so the classes are checked against it, never against themselves.
"""

import array
import copy
import hashlib
import struct

import pytest

import zarnext
from conftest import hash_oracle, u64le
from zarnext import (
    AugSchemeMPL,
    ChallengeBlockInfo,
    ChallengeChainSubSlot,
    Coin,
    Foliage,
    FoliageBlockData,
    FoliageTransactionBlock,
    G1Element,
    G2Element,
    InfusedChallengeChainSubSlot,
    RewardChainBlock,
    RewardChainBlockUnfinished,
    RewardChainSubSlot,
    SubSlotProofs,
    TransactionsInfo,
    VDFInfo,
    VDFProof,
)

# --- the model ----------------------------------------------------------------------------------

INTS = {"u8": 1, "u32": 4, "u64": 8, "u128": 16}
FIXED = {"b32": 32, "b100": 100}


def opt(kind):
    return ("opt", kind)


def listof(kind):
    return ("list", kind)


SCHEMA = {
    "ClassgroupElement": [("data", "b100")],
    "VDFInfo": [("challenge", "b32"), ("number_of_iterations", "u64"), ("output", "ClassgroupElement")],
    "VDFProof": [("witness_type", "u8"), ("witness", "bytes"), ("normalized_to_identity", "bool")],
    "ProofOfSpace": [
        ("challenge", "b32"), ("pool_public_key", opt("g1")), ("pool_contract_puzzle_hash", opt("b32")),
        ("plot_public_key", "g1"), ("size", "u8"), ("proof", "bytes"),
    ],
    "PoolTarget": [("puzzle_hash", "b32"), ("max_height", "u32")],
    "Coin": [("parent_coin_info", "b32"), ("puzzle_hash", "b32"), ("amount", "u64")],
    "RewardChainBlockUnfinished": [
        ("total_iters", "u128"), ("signage_point_index", "u8"), ("pos_ss_cc_challenge_hash", "b32"),
        ("proof_of_space", "ProofOfSpace"), ("challenge_chain_sp_vdf", opt("VDFInfo")),
        ("challenge_chain_sp_signature", "g2"), ("reward_chain_sp_vdf", opt("VDFInfo")),
        ("reward_chain_sp_signature", "g2"),
    ],
    "RewardChainBlock": [
        ("weight", "u128"), ("height", "u32"), ("total_iters", "u128"), ("signage_point_index", "u8"),
        ("pos_ss_cc_challenge_hash", "b32"), ("proof_of_space", "ProofOfSpace"),
        ("challenge_chain_sp_vdf", opt("VDFInfo")), ("challenge_chain_sp_signature", "g2"),
        ("challenge_chain_ip_vdf", "VDFInfo"), ("reward_chain_sp_vdf", opt("VDFInfo")),
        ("reward_chain_sp_signature", "g2"), ("reward_chain_ip_vdf", "VDFInfo"),
        ("infused_challenge_chain_ip_vdf", opt("VDFInfo")), ("is_transaction_block", "bool"),
    ],
    "ChallengeBlockInfo": [
        ("proof_of_space", "ProofOfSpace"), ("challenge_chain_sp_vdf", opt("VDFInfo")),
        ("challenge_chain_sp_signature", "g2"), ("challenge_chain_ip_vdf", "VDFInfo"),
    ],
    "ChallengeChainSubSlot": [
        ("challenge_chain_end_of_slot_vdf", "VDFInfo"), ("infused_challenge_chain_sub_slot_hash", opt("b32")),
        ("subepoch_summary_hash", opt("b32")), ("new_sub_slot_iters", opt("u64")), ("new_difficulty", opt("u64")),
    ],
    "InfusedChallengeChainSubSlot": [("infused_challenge_chain_end_of_slot_vdf", "VDFInfo")],
    "RewardChainSubSlot": [
        ("end_of_slot_vdf", "VDFInfo"), ("challenge_chain_sub_slot_hash", "b32"),
        ("infused_challenge_chain_sub_slot_hash", opt("b32")), ("deficit", "u8"),
    ],
    "SubSlotProofs": [
        ("challenge_chain_slot_proof", "VDFProof"), ("infused_challenge_chain_slot_proof", opt("VDFProof")),
        ("reward_chain_slot_proof", "VDFProof"),
    ],
    "FoliageTransactionBlock": [
        ("prev_transaction_block_hash", "b32"), ("timestamp", "u64"), ("filter_hash", "b32"),
        ("additions_root", "b32"), ("removals_root", "b32"), ("transactions_info_hash", "b32"),
    ],
    "FoliageBlockData": [
        ("unfinished_reward_block_hash", "b32"), ("pool_target", "PoolTarget"), ("pool_signature", opt("g2")),
        ("farmer_reward_puzzle_hash", "b32"), ("extension_data", "b32"),
    ],
    "Foliage": [
        ("prev_block_hash", "b32"), ("reward_block_hash", "b32"), ("foliage_block_data", "FoliageBlockData"),
        ("foliage_block_data_signature", "g2"), ("foliage_transaction_block_hash", opt("b32")),
        ("foliage_transaction_block_signature", opt("g2")),
    ],
    "TransactionsInfo": [
        ("generator_root", "b32"), ("generator_refs_root", "b32"), ("aggregated_signature", "g2"),
        ("fees", "u64"), ("cost", "u64"), ("reward_claims_incorporated", listof("Coin")),
    ],
}
CHAIN_CLASSES = [
    "TransactionsInfo", "FoliageTransactionBlock", "FoliageBlockData", "Foliage", "RewardChainBlockUnfinished",
    "RewardChainBlock", "ChallengeBlockInfo", "ChallengeChainSubSlot", "InfusedChallengeChainSubSlot",
    "RewardChainSubSlot", "SubSlotProofs",
]


class Rec:
    """A record value of the model: the class name and the field values in field order."""

    def __init__(self, name, *values):
        assert len(values) == len(SCHEMA[name]), name
        self.name, self.values = name, list(values)

    def fields(self):
        return [(f, k, v) for (f, k), v in zip(SCHEMA[self.name], self.values)]

    def with_(self, **changes):
        names = [f for f, _ in SCHEMA[self.name]]
        out = Rec(self.name, *self.values)
        for key, value in changes.items():
            out.values[names.index(key)] = value
        return out


def make(kind, v):
    if isinstance(kind, tuple):
        if kind[0] == "opt":
            return None if v is None else make(kind[1], v)
        return [make(kind[1], x) for x in v]
    if kind in SCHEMA:
        return getattr(zarnext, kind)(*[make(k, x) for _, k, x in v.fields()])
    return v


class Writer:
    """The wire form, noting where the option flags, bools and points are."""

    def __init__(self):
        self.out, self.marks = bytearray(), []

    def put(self, kind, v):
        if isinstance(kind, tuple):
            if kind[0] == "opt":
                self.marks.append(("flag", len(self.out)))
                self.out.append(0 if v is None else 1)
                if v is not None:
                    self.put(kind[1], v)
            else:
                self.out += struct.pack(">I", len(v))
                for x in v:
                    self.put(kind[1], x)
        elif kind in INTS:
            self.out += v.to_bytes(INTS[kind], "big")
        elif kind == "bool":
            self.marks.append(("bool", len(self.out)))
            self.out.append(int(v))
        elif kind in FIXED:
            assert len(v) == FIXED[kind]
            self.out += v
        elif kind == "bytes":
            self.out += struct.pack(">I", len(v)) + v
        elif kind in ("g1", "g2"):
            self.marks.append((kind, len(self.out)))
            self.out += bytes(v)
        else:
            for _, k, x in v.fields():
                self.put(k, x)


def wire(v):
    w = Writer()
    w.put(v.name, v)
    return bytes(w.out)


def feed(kind, v):
    if isinstance(kind, tuple):
        if kind[0] == "opt":
            return u64le(0) if v is None else u64le(1) + feed(kind[1], v)
        return u64le(len(v)) + b"".join(feed(kind[1], x) for x in v)
    if kind in INTS:
        return v.to_bytes(INTS[kind], "little")
    if kind == "bool":
        return bytes([int(v)])
    if kind in FIXED or kind == "bytes":
        return u64le(len(v)) + v
    if kind in ("g1", "g2"):
        return bytes(v)
    return b"".join(feed(k, x) for _, k, x in v.fields())


def text(kind, v):
    if isinstance(kind, tuple):
        if kind[0] == "opt":
            return "None" if v is None else f"Some({text(kind[1], v)})"
        return "[" + ", ".join(text(kind[1], x) for x in v) + "]"
    if kind in INTS:
        return str(v)
    if kind == "bool":
        return "true" if v else "false"
    if kind in FIXED or kind == "bytes":
        return v.hex()
    if kind in ("g1", "g2"):
        return bytes(v).hex()
    return v.name + " { " + ", ".join(f"{f}: {text(k, x)}" for f, k, x in v.fields()) + " }"


def json_form(kind, v):
    if isinstance(kind, tuple):
        if kind[0] == "opt":
            return None if v is None else json_form(kind[1], v)
        return [json_form(kind[1], x) for x in v]
    if kind in INTS or kind == "bool":
        return v
    if kind in FIXED or kind == "bytes":
        return "0x" + v.hex()
    if kind in ("g1", "g2"):
        return "0x" + bytes(v).hex()
    return {f: json_form(k, x) for f, k, x in v.fields()}


# --- values -------------------------------------------------------------------------------------

G1_ID, G1_GEN = G1Element(), G1Element.generator()
G2_ID, G2_GEN = G2Element(), G2Element.generator()
G2_SIG = AugSchemeMPL.sign(AugSchemeMPL.key_gen(bytes(range(32))), b"chain")
G2_SUM = G2_GEN + G2_SIG  # a sum: not written from an affine form


def h(b):
    return bytes([b]) * 32


def vdf(i):
    return Rec("VDFInfo", h(i), 1000 + i, Rec("ClassgroupElement", bytes((i + k) % 256 for k in range(100))))


def proof(t, witness, normalized):
    return Rec("VDFProof", t, witness, normalized)


POS_SMALL = Rec("ProofOfSpace", h(0x11), None, None, G1_ID, 0, b"")  # 87 bytes
POS_BIG = Rec("ProofOfSpace", h(0x12), G1_GEN, h(0x13), G1_GEN, 32, bytes(range(8)))  # 175 bytes
COIN_A = Rec("Coin", h(0x31), h(0x32), 1750000000000)
COIN_B = Rec("Coin", h(0x33), h(0x34), 2**64 - 1)
FBD_BARE = Rec("FoliageBlockData", h(0x41), Rec("PoolTarget", h(0x42), 0), None, h(0x43), h(0x44))
FBD_SIGNED = Rec("FoliageBlockData", h(0x45), Rec("PoolTarget", h(0x46), 2**32 - 1), G2_SUM, h(0x47), h(0x48))

RCBU_BARE = Rec("RewardChainBlockUnfinished", 1000, 3, h(0x0A), POS_SMALL, None, G2_ID, None, G2_ID)
RCBU_FULL = Rec("RewardChainBlockUnfinished", 2**128 - 1, 255, h(0x0B), POS_BIG, vdf(1), G2_SIG, vdf(2), G2_SUM)
RCB_BARE = Rec(
    "RewardChainBlock", 5000, 12, 1000, 3, h(0x0A), POS_SMALL, None, G2_ID, vdf(3), None, G2_ID, vdf(4), None, False
)
RCB_FULL = Rec(
    "RewardChainBlock", 2**128 - 1, 2**32 - 1, 2**64, 7, h(0x0C), POS_BIG, vdf(5), G2_SIG, vdf(6), vdf(7), G2_SUM,
    vdf(8), vdf(9), True,
)

CASES = [
    # (value, wire length from the record's layout)
    (RCBU_BARE, 243 + 87),
    (RCBU_FULL, 523 + 175),
    (RCBU_BARE.with_(reward_chain_sp_vdf=vdf(4), proof_of_space=POS_BIG), 383 + 175),
    (RCB_BARE, 545 + 87),
    (RCB_FULL, 965 + 175),
    (RCB_BARE.with_(infused_challenge_chain_ip_vdf=vdf(1), is_transaction_block=True), 685 + 87),
    (Rec("ChallengeBlockInfo", POS_SMALL, None, G2_ID, vdf(1)), 324),
    (Rec("ChallengeBlockInfo", POS_SMALL, vdf(2), G2_SIG, vdf(3)), 464),
    (Rec("ChallengeBlockInfo", POS_BIG, vdf(2), G2_SUM, vdf(3)), 464 + 88),
    (Rec("ChallengeChainSubSlot", vdf(0), None, None, None, None), 144),
    (Rec("ChallengeChainSubSlot", vdf(1), h(1), bytes(32), 0, 2**64 - 1), 224),
    (Rec("ChallengeChainSubSlot", vdf(0), None, None, 1024, None), 152),
    (Rec("ChallengeChainSubSlot", vdf(2), None, h(2), None, 7), 184),
    (Rec("InfusedChallengeChainSubSlot", vdf(5)), 140),
    (Rec("RewardChainSubSlot", vdf(1), h(2), None, 3), 174),
    (Rec("RewardChainSubSlot", vdf(1), h(2), h(3), 255), 206),
    (Rec("SubSlotProofs", proof(0, b"", True), None, proof(0, b"", False)), 13),
    (Rec("SubSlotProofs", proof(0, b"", True), proof(0, b"", True), proof(0, b"", True)), 19),
    (Rec("SubSlotProofs", proof(0, b"\x01\x02", True), proof(255, b"\x09", False), proof(1, b"\x03\x04\x05", True)), 25),
    (Rec("FoliageTransactionBlock", h(1), 2**64 - 1, h(2), h(3), h(4), h(5)), 168),
    (FBD_BARE, 133),
    (FBD_SIGNED, 229),
    (Rec("Foliage", h(0x51), h(0x52), FBD_BARE, G2_ID, None, None), 295),
    (Rec("Foliage", h(0x53), h(0x54), FBD_SIGNED, G2_SIG, h(0x55), G2_SUM), 519),
    (Rec("Foliage", h(0x53), h(0x54), FBD_BARE, G2_SIG, h(0x55), None), 327),
    (Rec("Foliage", h(0x53), h(0x54), FBD_BARE, G2_SIG, None, G2_GEN), 391),
    (Rec("TransactionsInfo", h(0x61), h(0x62), G2_ID, 0, 0, []), 180),
    (Rec("TransactionsInfo", h(0x63), h(0x64), G2_SIG, 2**64 - 1, 11000000000, [COIN_A, COIN_B]), 324),
    (Rec("TransactionsInfo", h(0x63), h(0x64), G2_SIG, 1, 2, [COIN_B, COIN_A, COIN_B]), 396),
]
CASE_IDS = [f"{v.name}-{n}" for v, n in CASES]
# one value with every option present (where the class has one), per class
FULL = {}
for _v, _ in CASES:
    if _v.name not in FULL or len(wire(_v)) > len(wire(FULL[_v.name])):
        FULL[_v.name] = _v


# --- every form against the model ---------------------------------------------------------------


@pytest.mark.parametrize("v, size", CASES, ids=CASE_IDS)
def test_every_form_matches_the_model(v, size):
    cls = getattr(zarnext, v.name)
    x = make(v.name, v)
    expected = wire(v)
    assert len(expected) == size
    assert bytes(x) == x.to_bytes() == expected
    assert x.get_hash() == hashlib.sha256(expected).digest()
    assert str(x) == text(v.name, v)
    assert repr(x).startswith(f"<builtins.{v.name} object at 0x")
    js = x.to_json_dict()
    assert js == json_form(v.name, v) and list(js) == [f for f, _ in SCHEMA[v.name]]
    assert cls.from_json_dict(js) == x
    for blob in (expected, bytearray(expected), memoryview(expected)):
        assert cls.from_bytes(blob) == x
    assert cls.from_bytes(blob=expected) == x
    assert cls.parse_prefix(expected + b"\x00\x01") == (x, size)
    with pytest.raises(ValueError) as e:
        cls.from_bytes(expected + b"\x00")
    assert e.value.args == ("input buffer too large",)
    for f, k, fv in v.fields():
        got = getattr(x, f)
        assert got == make(k, fv), f
        if k in SCHEMA:
            assert type(got) is getattr(zarnext, k) and got is not getattr(x, f)


@pytest.mark.parametrize("v, size", CASES, ids=CASE_IDS)
def test_python_hash_is_siphash13_of_the_feed(v, size):
    x = make(v.name, v)
    assert hash(x) == hash_oracle(feed(v.name, v)) == hash(copy.copy(x))


def test_feed_sizes_and_hash_differences():
    # fixed feed sizes: FoliageTransactionBlock 208, VDFInfo 156, RewardChainSubSlot 205/245
    assert len(feed("FoliageTransactionBlock", FULL["FoliageTransactionBlock"])) == 208
    assert len(feed("VDFInfo", vdf(1))) == 156
    rcss = Rec("RewardChainSubSlot", vdf(1), h(2), None, 3)
    assert len(feed(rcss.name, rcss)) == 205 and len(feed(rcss.name, rcss.with_(infused_challenge_chain_sub_slot_hash=h(3)))) == 245
    # an absent option and a present zero differ in every form
    ccss = Rec("ChallengeChainSubSlot", vdf(0), None, None, None, None)
    absent, zero = make(ccss.name, ccss), make(ccss.name, ccss.with_(new_sub_slot_iters=0))
    assert absent != zero and absent.get_hash() != zero.get_hash() and hash(absent) != hash(zero)
    assert bytes(absent)[-2:] == b"\x00\x00" and bytes(zero)[-10:] == b"\x01" + bytes(8) + b"\x00"
    assert "new_sub_slot_iters: None" in str(absent) and "new_sub_slot_iters: Some(0)" in str(zero)
    # records that differ only in a signature, or a bool, differ in both hashes
    cbi = Rec("ChallengeBlockInfo", POS_SMALL, None, G2_ID, vdf(1))
    a, b = make(cbi.name, cbi), make(cbi.name, cbi.with_(challenge_chain_sp_signature=G2_GEN))
    assert a != b and a.get_hash() != b.get_hash() and hash(a) != hash(b)
    ssp = Rec("SubSlotProofs", proof(0, b"", True), None, proof(0, b"", False))
    a, b = make(ssp.name, ssp), make(ssp.name, ssp.with_(reward_chain_slot_proof=proof(0, b"", True)))
    assert a != b and hash(a) != hash(b)
    assert feed(ssp.name, ssp)[:-1] == feed(ssp.name, ssp.with_(reward_chain_slot_proof=proof(0, b"", True)))[:-1]


# --- bad input ----------------------------------------------------------------------------------


def value_error(parse, blob):
    with pytest.raises(ValueError) as e:
        parse(blob)
    assert type(e.value) is ValueError
    return e.value.args


@pytest.mark.parametrize("v, size", CASES, ids=CASE_IDS)
def test_every_truncation_fails(v, size):
    cls = getattr(zarnext, v.name)
    blob = wire(v)
    for n in range(size):
        assert value_error(cls.from_bytes, blob[:n]) == ("unexpected end of buffer",), n
        assert value_error(cls.parse_prefix, blob[:n]) == ("unexpected end of buffer",), n


G2_OUTSIDE = b"\x80" + bytes(94) + b"\x02"  # x = 2
G1_OUTSIDE = b"\x80" + bytes(46) + b"\x04"  # x = 4


def point_error(cls, blob):
    with pytest.raises(ValueError) as e:
        cls.from_bytes(blob)
    return e.value.args


@pytest.mark.parametrize("v, size", CASES, ids=CASE_IDS)
def test_corrupted_flags_bools_and_points(v, size):
    cls = getattr(zarnext, v.name)
    w = Writer()
    w.put(v.name, v)
    good = bytes(w.out)
    bad_points = {
        # a key's text is the display text of G1Element.from_bytes
        "g1": [(p, point_error(G1Element, p)[0]) for p in (bytes(48), b"\x80" + bytes(47), G1_OUTSIDE)],
        "g2": [(bytes(96), "Signature is invalid (BLST ERROR: BLST_BAD_ENCODING)"),
               (b"\x80" + bytes(95), "Signature is invalid (BLST ERROR: BLST_POINT_NOT_ON_CURVE)"),
               (G2_OUTSIDE, point_error(G2Element, G2_OUTSIDE)[0])],
    }
    assert any(kind in bad_points for kind, _ in w.marks) or v.name not in ("Foliage", "RewardChainBlock")
    for kind, at in w.marks:
        if kind in ("flag", "bool"):
            expected = "invalid optional encoding" if kind == "flag" else "invalid bool encoding"
            for byte in (2, 0xFF):
                blob = bytearray(good)
                blob[at] = byte
                assert value_error(cls.from_bytes, bytes(blob)) == (expected,), (kind, at)
                assert value_error(cls.parse_prefix, bytes(blob)) == (expected,), (kind, at)
        else:
            for point, expected in bad_points[kind]:
                blob = good[:at] + point + good[at + len(point):]
                assert value_error(cls.from_bytes, blob) == (expected,), (kind, at)


def test_flag_set_without_its_value():
    # a present flag whose value is missing reads on into the next field, then runs out
    cases = [
        (Rec("RewardChainSubSlot", vdf(1), h(2), None, 3), 172),
        (Rec("SubSlotProofs", proof(0, b"", True), None, proof(0, b"", False)), 6),
        (Rec("ChallengeChainSubSlot", vdf(0), None, None, None, None), 143),
        (FBD_BARE, 68),
    ]
    for v, at in cases:
        blob = bytearray(wire(v))
        assert blob[at] == 0
        blob[at] = 1
        assert value_error(getattr(zarnext, v.name).from_bytes, bytes(blob)) == ("unexpected end of buffer",)
    # a witness or coin count larger than what follows
    ssp = bytearray(wire(Rec("SubSlotProofs", proof(0, b"", True), None, proof(0, b"", False))))
    ssp[1:5] = b"\xff\xff\xff\xff"
    assert value_error(SubSlotProofs.from_bytes, bytes(ssp)) == ("unexpected end of buffer",)
    ti = wire(Rec("TransactionsInfo", h(0x61), h(0x62), G2_ID, 0, 0, []))
    for tail in (b"\xff\xff\xff\xff", b"\x00\x00\x00\x01" + bytes(71)):
        assert value_error(TransactionsInfo.from_bytes, ti[:-4] + tail) == ("unexpected end of buffer",)


def test_identity_signature_round_trips_unchanged():
    identity = b"\xc0" + bytes(95)
    assert bytes(G2_ID) == identity
    blob = wire(FBD_SIGNED.with_(pool_signature=G2_ID))
    assert blob[68:69 + 96] == b"\x01" + identity
    assert bytes(FoliageBlockData.from_bytes(blob)) == blob


# --- constructor, replace and JSON conversions ---------------------------------------------------


def wrong_value(kind):
    """A value of the wrong Python type for `kind`, and the unprefixed TypeError text it gives."""
    if isinstance(kind, tuple):
        if kind[0] == "opt":
            return wrong_value(kind[1])
        return 5, "'int' object cannot be converted to 'Sequence'"
    if kind in INTS:
        return "7", "'str' object cannot be interpreted as an integer"
    if kind == "bool":
        return 1, "'int' object cannot be converted to 'PyBool'"
    if kind in FIXED or kind == "bytes":
        return bytearray(FIXED.get(kind, 3)), "'bytearray' object cannot be converted to 'PyBytes'"
    if kind == "g1":
        return G2_ID, "'G2Element' object cannot be converted to 'G1Element'"
    if kind == "g2":
        return G1_ID, "'G1Element' object cannot be converted to 'G2Element'"
    return {}, f"'dict' object cannot be converted to '{kind}'"


@pytest.mark.parametrize("name", CHAIN_CLASSES)
def test_wrong_argument_types(name):
    v = FULL[name]
    cls = getattr(zarnext, name)
    args = [make(k, x) for _, k, x in v.fields()]
    x = cls(*args)
    for i, (f, k, _) in enumerate(v.fields()):
        bad, message = wrong_value(k)
        with pytest.raises(TypeError) as e:
            cls(*args[:i], bad, *args[i + 1:])
        assert e.value.args == (f"argument '{f}': {message}",), f
        with pytest.raises(TypeError) as e:
            x.replace(**{f: bad})
        assert e.value.args == (message,), f
        if not (isinstance(k, tuple) and k[0] == "opt"):
            with pytest.raises(TypeError, match=f"^argument '{f}': 'NoneType' object cannot be "):
                cls(*args[:i], None, *args[i + 1:])
    # a conversion failure ends the call at its field: the first bad field is named
    bad_all = [wrong_value(k)[0] for _, k, _ in v.fields()]
    with pytest.raises(TypeError, match=f"^argument '{v.fields()[0][0]}': "):
        cls(*bad_all)


@pytest.mark.parametrize("name", CHAIN_CLASSES)
def test_missing_arguments_and_docs(name):
    cls = getattr(zarnext, name)
    names = [f for f, _ in SCHEMA[name]]
    quoted = [f"'{f}'" for f in names]

    def listing(q):
        if len(q) == 1:
            return q[0]
        if len(q) == 2:
            return f"{q[0]} and {q[1]}"
        return ", ".join(q[:-1]) + ", and " + q[-1]

    n = len(names)
    noun = "argument" if n == 1 else "arguments"
    with pytest.raises(TypeError) as e:
        cls()
    assert e.value.args == (f"{name}.__new__() missing {n} required positional {noun}: {listing(quoted)}",)
    if n > 1:
        args = [make(k, x) for _, k, x in FULL[name].fields()]
        with pytest.raises(TypeError) as e:
            cls(*args[:-1])
        assert e.value.args == (f"{name}.__new__() missing 1 required positional argument: {quoted[-1]}",)
    assert cls.__text_signature__ == "(" + ", ".join(names) + ")" and cls.__doc__ == ""
    members = {
        "from_bytes": "(blob)", "parse_prefix": "(blob)", "get_hash": "($self)", "to_bytes": "($self)",
        "__bytes__": "($self)", "__deepcopy__": "($self, memo)", "__copy__": "($self)", "from_json_dict": "(o)",
        "to_json_dict": "($self)", "replace": "($self, **kwargs)",
    }
    for member, sig in members.items():
        assert getattr(cls, member).__text_signature__ == sig, member
    own = set(vars(cls))
    expected = set(members) | set(names) | {"__new__", "__str__", "__hash__", "__eq__", "__ne__", "__lt__", "__le__",
                                            "__gt__", "__ge__"}
    if name == "RewardChainBlock":
        expected.add("get_unfinished")
    assert own - {"__doc__", "__module__"} == expected
    for f in names:
        with pytest.raises(AttributeError):
            setattr(make(name, FULL[name]), f, None)


def test_u128_fields():
    x = make("RewardChainBlock", RCB_BARE)
    for value in (0, 2**64 - 1, 2**64, 2**127, 2**128 - 1):
        for field, offset in (("weight", 0), ("total_iters", 20)):
            y = x.replace(**{field: value})
            assert getattr(y, field) == value and y.to_json_dict()[field] == value
            assert bytes(y)[offset:offset + 16] == value.to_bytes(16, "big")
            assert RewardChainBlock.from_json_dict(y.to_json_dict()) == y
            assert RewardChainBlock.from_bytes(bytes(y)) == y
    u = make("RewardChainBlockUnfinished", RCBU_BARE)
    for value in (-1, 2**128, -(2**200), 2**200):
        for call in (lambda: u.replace(total_iters=value), lambda: x.replace(weight=value),
                     lambda: RewardChainBlock.from_json_dict({**x.to_json_dict(), "total_iters": value})):
            with pytest.raises(OverflowError) as e:
                call()
            assert type(e.value) is OverflowError
            assert e.value.args != ("out of range integral type conversion attempted",)
        args = [make(k, v) for _, k, v in RCBU_BARE.fields()]
        with pytest.raises(OverflowError) as e:
            RewardChainBlockUnfinished(value, *args[1:])
        assert not str(e.value).startswith("argument")

    class Index:
        def __index__(self):
            return 2**100

    assert u.replace(total_iters=Index()).total_iters == 2**100


CUSTOM = "out of range integral type conversion attempted"


@pytest.mark.parametrize(
    "name, field, good, custom, interpreter",
    [
        # u8: the fixed text inside the signed 32-bit range, the interpreter's own beyond it
        ("RewardChainBlockUnfinished", "signage_point_index", [0, 255], [256, -1, 2**31 - 1, -(2**31)],
         [2**31, -(2**31) - 1, 2**64]),
        ("RewardChainSubSlot", "deficit", [0, 255], [256, -1], [2**40, -(2**64)]),
        ("RewardChainBlock", "height", [0, 2**32 - 1], [2**32, 2**64 - 1], [-1, 2**64]),
        ("FoliageTransactionBlock", "timestamp", [0, 2**64 - 1], [], [-1, 2**64]),
        ("ChallengeChainSubSlot", "new_difficulty", [0, 2**64 - 1, None], [], [-1, 2**64]),
        ("TransactionsInfo", "fees", [0, 2**64 - 1], [], [-1, 2**64]),
    ],
)
def test_integer_ranges(name, field, good, custom, interpreter):
    cls = getattr(zarnext, name)
    x = make(name, FULL[name])
    position = [f for f, _ in SCHEMA[name]].index(field)
    args = [make(k, v) for _, k, v in FULL[name].fields()]
    for value in good:
        y = x.replace(**{field: value})
        assert getattr(y, field) == value == getattr(cls.from_bytes(bytes(y)), field)
        assert cls.from_json_dict(y.to_json_dict()) == y == cls(*args[:position], value, *args[position + 1:])
    for value in custom + interpreter:
        calls = [lambda: x.replace(**{field: value}), lambda: cls(*args[:position], value, *args[position + 1:]),
                 lambda: cls.from_json_dict({**x.to_json_dict(), field: value})]
        for call in calls:
            with pytest.raises(OverflowError) as e:
                call()
            assert type(e.value) is OverflowError
            assert (e.value.args == (CUSTOM,)) == (value in custom), value


def test_bool_and_json_errors():
    x = make("RewardChainBlock", RCB_FULL)
    js = x.to_json_dict()
    assert js["is_transaction_block"] is True and type(js["height"]) is int
    for bad in (1, 0, None):
        with pytest.raises(TypeError, match="^'.*' object cannot be converted to 'PyBool'$"):
            RewardChainBlock.from_json_dict({**js, "is_transaction_block": bad})
    with pytest.raises(KeyError) as e:
        RewardChainBlock.from_json_dict({k: v for k, v in js.items() if k != "reward_chain_ip_vdf"})
    assert e.value.args == ("reward_chain_ip_vdf",)
    assert RewardChainBlock.from_json_dict({**js, "extra": object()}) == x
    # hashes need "0x"; signatures take it or not; errors are not prefixed with the field
    fbd = make("FoliageBlockData", FBD_SIGNED).to_json_dict()
    for key, value, message in [
        ("extension_data", fbd["extension_data"][2:], "bytes object is expected to start with 0x"),
        ("extension_data", "0X" + fbd["extension_data"][2:], "bytes object is expected to start with 0x"),
        ("extension_data", fbd["extension_data"][:-1], "invalid hex"),
        ("extension_data", fbd["extension_data"][:-2], "invalid length 31 expected 32"),
        ("pool_signature", "0x" + bytes(96).hex(), "BLS Error InvalidSignature(BLST_BAD_ENCODING)"),
    ]:
        with pytest.raises(ValueError) as e:
            FoliageBlockData.from_json_dict({**fbd, key: value})
        assert e.value.args == (message,), key
    assert FoliageBlockData.from_json_dict({**fbd, "pool_signature": fbd["pool_signature"][2:]}) == make(
        "FoliageBlockData", FBD_SIGNED)
    assert FoliageBlockData.from_json_dict({**fbd, "pool_signature": None}).pool_signature is None
    with pytest.raises(KeyError):
        FoliageBlockData.from_json_dict({k: v for k, v in fbd.items() if k != "pool_signature"})
    ccss = make("ChallengeChainSubSlot", FULL["ChallengeChainSubSlot"]).to_json_dict()
    upper = {**ccss, "subepoch_summary_hash": "0x" + "AB" * 32}
    assert ChallengeChainSubSlot.from_json_dict(upper).subepoch_summary_hash == b"\xab" * 32
    with pytest.raises(OverflowError) as e:
        RewardChainSubSlot.from_json_dict({**make("RewardChainSubSlot", FULL["RewardChainSubSlot"]).to_json_dict(),
                                           "deficit": 256})
    assert e.value.args == (CUSTOM,)
    # a list from JSON is any iterable of coin dicts
    ti = make("TransactionsInfo", FULL["TransactionsInfo"])
    tj = ti.to_json_dict()
    assert TransactionsInfo.from_json_dict({**tj, "reward_claims_incorporated": tuple(tj["reward_claims_incorporated"])}) == ti


def test_replace():
    x = make("RewardChainBlock", RCB_FULL)
    before = bytes(x)
    assert x.replace() == x and x.replace() is not x
    y = x.replace(is_transaction_block=False, challenge_chain_sp_vdf=None)
    assert y == make("RewardChainBlock", RCB_FULL.with_(is_transaction_block=False, challenge_chain_sp_vdf=None))
    assert len(bytes(y)) == len(before) - 140 and "challenge_chain_sp_vdf: None" in str(y)
    assert bytes(x) == before
    for bad in ("weights", "foo"):
        with pytest.raises(KeyError) as e:
            x.replace(height=1, **{bad: 1})
        assert e.value.args == (f"unknown field {bad}",)
    # keywords are taken in call order: a bad value before an unknown key decides
    with pytest.raises(TypeError):
        x.replace(height="a", foo=1)
    with pytest.raises(TypeError) as e:
        x.replace(1)
    assert e.value.args == ("RewardChainBlock.replace() takes 0 positional arguments but 1 was given",)
    with pytest.raises(TypeError) as e:
        x.replace(1, 2)
    assert e.value.args == ("RewardChainBlock.replace() takes 0 positional arguments but 2 were given",)
    ccss = make("ChallengeChainSubSlot", Rec("ChallengeChainSubSlot", vdf(0), None, None, None, None))
    grown = ccss.replace(subepoch_summary_hash=h(9))
    assert bytes(grown) == bytes(ccss)[:141] + b"\x01" + h(9) + bytes(ccss)[142:]
    with pytest.raises(KeyError) as e:
        make("InfusedChallengeChainSubSlot", FULL["InfusedChallengeChainSubSlot"]).replace(challenge=h(1))
    assert e.value.args == ("unknown field challenge",)


# --- the argument binding, told on FoliageTransactionBlock ---------------------------------------

FTB = FULL["FoliageTransactionBlock"]
FTB_ARGS = [make(k, v) for _, k, v in FTB.fields()]


@pytest.mark.parametrize(
    "args, kwargs, text",
    [
        ([], {}, "FoliageTransactionBlock.__new__() missing 6 required positional arguments: "
                 "'prev_transaction_block_hash', 'timestamp', 'filter_hash', 'additions_root', 'removals_root', "
                 "and 'transactions_info_hash'"),
        (FTB_ARGS[:3], {}, "FoliageTransactionBlock.__new__() missing 3 required positional arguments: "
                           "'additions_root', 'removals_root', and 'transactions_info_hash'"),
        (FTB_ARGS[:4], {}, "FoliageTransactionBlock.__new__() missing 2 required positional arguments: "
                           "'removals_root' and 'transactions_info_hash'"),
        (FTB_ARGS[:1], {"filter_hash": h(0), "additions_root": h(0), "removals_root": h(0),
                        "transactions_info_hash": h(0)},
         "FoliageTransactionBlock.__new__() missing 1 required positional argument: 'timestamp'"),
        (FTB_ARGS + [1], {}, "FoliageTransactionBlock.__new__() takes 6 positional arguments but 7 were given"),
        (FTB_ARGS[:2], {"timestamp": 1}, "FoliageTransactionBlock.__new__() got multiple values for argument 'timestamp'"),
        (FTB_ARGS, {"foo": 1}, "FoliageTransactionBlock.__new__() got an unexpected keyword argument 'foo'"),
        (FTB_ARGS[:2] + ["x"] + FTB_ARGS[3:], {},
         "argument 'filter_hash': 'str' object cannot be converted to 'PyBytes'"),
        (FTB_ARGS[:2] + [bytearray(32)] + FTB_ARGS[3:], {},
         "argument 'filter_hash': 'bytearray' object cannot be converted to 'PyBytes'"),
    ],
)
def test_argument_binding_texts(args, kwargs, text):
    for call in (lambda: FoliageTransactionBlock(*args, **kwargs), lambda: FoliageTransactionBlock.__new__(
            FoliageTransactionBlock, *args, **kwargs)):
        with pytest.raises(TypeError) as e:
            call()
        assert e.value.args == (text,)


def test_argument_binding_values():
    names = [f for f, _ in SCHEMA["FoliageTransactionBlock"]]
    x = FoliageTransactionBlock(*FTB_ARGS)
    assert FoliageTransactionBlock(**dict(zip(names, FTB_ARGS))) == x
    assert FoliageTransactionBlock(*FTB_ARGS[:2], **dict(zip(names[2:], FTB_ARGS[2:]))) == x
    with pytest.raises(ValueError) as e:
        FoliageTransactionBlock(*FTB_ARGS[:2], bytes(31), *FTB_ARGS[3:])
    assert e.value.args == ("could not convert slice to array",)
    with pytest.raises(OverflowError) as e:
        x.replace(timestamp=-1)
    assert not str(e.value).startswith("argument")
    with pytest.raises(TypeError, match="^'str' object cannot be interpreted as an integer$"):
        x.replace(timestamp="1")
    with pytest.raises(TypeError) as e:
        x.__deepcopy__()
    assert e.value.args == ("FoliageTransactionBlock.__deepcopy__() missing 1 required positional argument: 'memo'",)
    with pytest.raises(TypeError) as e:
        FoliageTransactionBlock.from_bytes()
    assert e.value.args == ("FoliageTransactionBlock.from_bytes() missing 1 required positional argument: 'blob'",)
    with pytest.raises(TypeError) as e:
        FoliageTransactionBlock.from_json_dict(o={}, p=1)
    assert e.value.args == ("FoliageTransactionBlock.from_json_dict() got an unexpected keyword argument 'p'",)
    memo = {}
    assert x.__deepcopy__(memo) == x and memo == {} and x.__deepcopy__(memo=5) == x
    # members called on another type's object are refused (the interpreter's descriptor check
    # comes first)
    for call in (lambda: FoliageTransactionBlock.get_hash(5), lambda: FoliageTransactionBlock.timestamp.__get__(5),
                 lambda: RewardChainBlock.get_unfinished(make("RewardChainBlockUnfinished", RCBU_BARE))):
        with pytest.raises(TypeError):
            call()


def test_buffers():
    blob = wire(FTB)
    x = FoliageTransactionBlock.from_bytes(blob)
    with pytest.raises(TypeError, match="^argument 'blob': "):
        FoliageTransactionBlock.from_bytes("text")
    with pytest.raises(BufferError):
        FoliageTransactionBlock.from_bytes(array.array("i", [0] * 42))
    for parse, name in ((FoliageTransactionBlock.from_bytes, "from_bytes"),
                        (FoliageTransactionBlock.parse_prefix, "parse_prefix")):
        with pytest.raises(BaseException) as e:
            parse(memoryview(blob * 2)[::2])
        assert type(e.value).__name__ == "PanicException" and not isinstance(e.value, Exception)
        assert str(e.value) == f"{name}() must be called with a contiguous buffer"
    assert value_error(SubSlotProofs.from_bytes, b"") == ("unexpected end of buffer",)


def test_buffers_of_char_items():
    blob = wire(FTB)
    assert FoliageTransactionBlock.from_bytes(memoryview(blob).cast("c")) == FoliageTransactionBlock.from_bytes(blob)
    assert FoliageTransactionBlock.parse_prefix(memoryview(blob + b"\0").cast("c"))[1] == 168


# --- the classes' relations ----------------------------------------------------------------------


def test_get_unfinished():
    assert RewardChainBlock.get_unfinished.__text_signature__ == "($self)"
    assert RewardChainBlock.get_unfinished.__doc__ in ("", None)
    for v in (RCB_BARE, RCB_FULL):
        block = make("RewardChainBlock", v)
        u = block.get_unfinished()
        assert type(u) is RewardChainBlockUnfinished
        shared = {f: x for f, _, x in v.fields() if f in dict(SCHEMA["RewardChainBlockUnfinished"])}
        model = Rec("RewardChainBlockUnfinished", *[shared[f] for f, _ in SCHEMA["RewardChainBlockUnfinished"]])
        assert u == make(model.name, model) and bytes(u) == wire(model)
        assert u == RewardChainBlockUnfinished(
            block.total_iters, block.signage_point_index, block.pos_ss_cc_challenge_hash, block.proof_of_space,
            block.challenge_chain_sp_vdf, block.challenge_chain_sp_signature, block.reward_chain_sp_vdf,
            block.reward_chain_sp_signature)
        assert u.get_hash() == hashlib.sha256(wire(model)).digest()
        assert block.get_unfinished() is not u and block == make("RewardChainBlock", v)
    # the signatures keep their places
    u = make("RewardChainBlock", RCB_FULL).get_unfinished()
    assert u.challenge_chain_sp_signature == G2_SIG and u.reward_chain_sp_signature == G2_SUM
    # the fields it drops do not change it
    base = make("RewardChainBlock", RCB_FULL)
    for change in ({"weight": 0}, {"height": 0}, {"challenge_chain_ip_vdf": make("VDFInfo", vdf(1))},
                   {"reward_chain_ip_vdf": make("VDFInfo", vdf(1))}, {"infused_challenge_chain_ip_vdf": None},
                   {"is_transaction_block": False}):
        other = base.replace(**change)
        assert other != base
        assert other.get_unfinished() == base.get_unfinished()
        assert other.get_unfinished().get_hash() == base.get_unfinished().get_hash()


def test_challenge_block_info_is_a_stretch_of_the_block():
    cbi = Rec("ChallengeBlockInfo", POS_BIG, vdf(5), G2_SIG, vdf(6))
    block = bytes(make("RewardChainBlock", RCB_FULL))
    info = bytes(make(cbi.name, cbi))
    assert block[69:69 + len(info)] == info
    pos = make("ProofOfSpace", POS_BIG)
    assert info == bytes(pos) + b"\x01" + bytes(make("VDFInfo", vdf(5))) + bytes(G2_SIG) + bytes(make("VDFInfo", vdf(6)))
    with pytest.raises(TypeError) as e:
        ChallengeBlockInfo(make("RewardChainBlock", RCB_BARE), None, G2_ID, make("VDFInfo", vdf(1)))
    assert e.value.args == ("argument 'proof_of_space': 'RewardChainBlock' object cannot be converted to 'ProofOfSpace'",)
    with pytest.raises(TypeError) as e:
        ChallengeBlockInfo(bytes(pos), None, G2_ID, make("VDFInfo", vdf(1)))
    assert e.value.args == ("argument 'proof_of_space': 'bytes' object cannot be converted to 'ProofOfSpace'",)


def test_infused_challenge_chain_sub_slot_is_its_vdf_info():
    for i in (0, 7, 255):
        v = make("VDFInfo", vdf(i))
        icc = InfusedChallengeChainSubSlot(v)
        assert bytes(icc) == bytes(v) and icc.get_hash() == v.get_hash() and hash(icc) == hash(v)
        assert InfusedChallengeChainSubSlot.from_bytes(bytes(v)).infused_challenge_chain_end_of_slot_vdf == v
        assert icc != v and not (icc == v) and icc.__eq__(v) is NotImplemented and v.__eq__(icc) is NotImplemented
        assert list(icc.to_json_dict()) == ["infused_challenge_chain_end_of_slot_vdf"]
    icc = make("InfusedChallengeChainSubSlot", FULL["InfusedChallengeChainSubSlot"])
    for bad in ({}, make("VDFProof", proof(0, b"", True))):
        with pytest.raises(TypeError, match="^argument 'infused_challenge_chain_end_of_slot_vdf': .* to 'VDFInfo'$"):
            InfusedChallengeChainSubSlot(bad)
    with pytest.raises(TypeError, match="^argument 'challenge_chain_end_of_slot_vdf': "
                                        "'InfusedChallengeChainSubSlot' object cannot be converted to 'VDFInfo'$"):
        ChallengeChainSubSlot(icc, None, None, None, None)
    assert value_error(InfusedChallengeChainSubSlot.from_bytes, bytes(139)) == ("unexpected end of buffer",)
    assert value_error(InfusedChallengeChainSubSlot.from_bytes, bytes(141)) == ("input buffer too large",)
    assert InfusedChallengeChainSubSlot.parse_prefix(bytes(141))[1] == 140


def test_foliage_header_hash():
    f = make("Foliage", Rec("Foliage", h(0x53), h(0x54), FBD_SIGNED, G2_SIG, h(0x55), G2_SUM))
    assert f.get_hash() == hashlib.sha256(bytes(f)).digest()
    without = f.replace(foliage_transaction_block_hash=None)
    assert without.get_hash() != f.get_hash() and f.foliage_transaction_block_hash == h(0x55)
    flipped = bytearray(bytes(f))
    flipped[-1] ^= 1  # one bit of the last signature: a valid point or not, the hash input changes
    assert hashlib.sha256(bytes(flipped)).digest() != f.get_hash()
    assert f.replace(foliage_block_data_signature=G2_GEN).get_hash() != f.get_hash()
    with pytest.raises(TypeError) as e:
        Foliage(h(1), h(2), {}, G2_ID, None, None)
    assert e.value.args == ("argument 'foliage_block_data': 'dict' object cannot be converted to 'FoliageBlockData'",)
    with pytest.raises(TypeError) as e:
        Foliage(h(1), h(2), make("FoliageBlockData", FBD_BARE), G2_ID)
    assert e.value.args == ("Foliage.__new__() missing 2 required positional arguments: "
                            "'foliage_transaction_block_hash' and 'foliage_transaction_block_signature'",)


# --- values own what they hold -------------------------------------------------------------------


def test_values_are_copies():
    coins = [make("Coin", COIN_A), make("Coin", COIN_B)]
    ti = TransactionsInfo(h(1), h(2), G2_SIG, 1, 2, coins)
    coins.append(make("Coin", COIN_A))
    assert len(ti.reward_claims_incorporated) == 2
    got = ti.reward_claims_incorporated
    got.clear()
    assert ti.reward_claims_incorporated == [make("Coin", COIN_A), make("Coin", COIN_B)]
    assert ti.reward_claims_incorporated[0] is not ti.reward_claims_incorporated[0]
    swapped = ti.replace(reward_claims_incorporated=[make("Coin", COIN_B), make("Coin", COIN_A)])
    assert swapped != ti
    assert TransactionsInfo(h(1), h(2), G2_SIG, 1, 2, tuple(coins[:2])) == ti
    with pytest.raises(TypeError, match="^argument 'reward_claims_incorporated': "):
        TransactionsInfo(h(1), h(2), G2_SIG, 1, 2, "coins")
    with pytest.raises(TypeError, match="^argument 'reward_claims_incorporated': 'int' object cannot be converted to 'Coin'$"):
        TransactionsInfo(h(1), h(2), G2_SIG, 1, 2, [coins[0], 5])

    block = make("RewardChainBlock", RCB_FULL)
    pos = block.proof_of_space
    assert pos == block.proof_of_space and pos is not block.proof_of_space
    assert block.proof_of_space.proof == bytes(range(8))
    for dup in (copy.copy(block), copy.deepcopy(block), block.replace()):
        assert dup == block and dup is not block and bytes(dup) == bytes(block)
    ssp = make("SubSlotProofs", FULL["SubSlotProofs"])
    kept = ssp.reward_chain_slot_proof
    changed = ssp.replace(reward_chain_slot_proof=make("VDFProof", proof(0, b"", False)))
    assert kept == ssp.reward_chain_slot_proof != changed.reward_chain_slot_proof
    fbd = make("FoliageBlockData", FBD_SIGNED)
    target = make("PoolTarget", FBD_SIGNED.values[1])
    assert fbd.pool_target == fbd.pool_target == target and fbd.pool_target is not fbd.pool_target


def test_comparisons():
    x = make("Foliage", FULL["Foliage"])
    assert (x == 5) is False and (x != 5) is True
    assert x.__lt__(x) is NotImplemented
    for op in ("<", "<=", ">", ">="):
        with pytest.raises(TypeError):
            eval(f"x {op} x", {"x": x})
    y = make("Foliage", FULL["Foliage"])
    assert x == y and hash(x) == hash(y) and len({x, y}) == 1
    assert make("FoliageBlockData", FBD_SIGNED) != make("FoliageBlockData", FBD_SIGNED.with_(pool_signature=None))


def test_module_order():
    names = [n for n in zarnext.__all__ if n in CHAIN_CLASSES or n in ("ProofOfSpace", "Coin", "SpendBundle")]
    assert names == ["Coin", "TransactionsInfo", "FoliageTransactionBlock", "FoliageBlockData", "Foliage",
                     "ProofOfSpace", "RewardChainBlockUnfinished", "RewardChainBlock", "ChallengeBlockInfo",
                     "ChallengeChainSubSlot", "InfusedChallengeChainSubSlot", "RewardChainSubSlot", "SubSlotProofs",
                     "SpendBundle"]
    for name in CHAIN_CLASSES:
        cls = getattr(zarnext, name)
        assert cls.__name__ == name and cls.__module__ == "builtins"
        with pytest.raises(TypeError):
            type("Sub", (cls,), {})


def test_worked_texts():
    ssp = SubSlotProofs(VDFProof(0, b"\x01\x02", True), None, VDFProof(1, b"\x03\x04", False))
    assert str(ssp) == (
        "SubSlotProofs { challenge_chain_slot_proof: VDFProof { witness_type: 0, witness: 0102, "
        "normalized_to_identity: true }, infused_challenge_chain_slot_proof: None, reward_chain_slot_proof: "
        "VDFProof { witness_type: 1, witness: 0304, normalized_to_identity: false } }")
    assert str(SubSlotProofs(VDFProof(0, b"", True), None, VDFProof(0, b"", True))).count("witness: ,") == 2
    default_output = zarnext.ClassgroupElement(b"\x08" + bytes(99))
    ccss = ChallengeChainSubSlot(VDFInfo(bytes(32), 5, default_output), None, None, 1024, None)
    assert str(ccss) == (
        "ChallengeChainSubSlot { challenge_chain_end_of_slot_vdf: VDFInfo { challenge: " + "0" * 64
        + ", number_of_iterations: 5, output: ClassgroupElement { data: 08" + "0" * 198 + " } }, "
        "infused_challenge_chain_sub_slot_hash: None, subepoch_summary_hash: None, new_sub_slot_iters: Some(1024), "
        "new_difficulty: None }")
    cbi = ChallengeBlockInfo(make("ProofOfSpace", POS_SMALL), None, G2_ID, VDFInfo(bytes(32), 5, default_output))
    assert ", challenge_chain_sp_vdf: None, challenge_chain_sp_signature: c0" + "0" * 190 + ", " in str(cbi)
    ti = TransactionsInfo(h(1), h(2), G2_ID, 0, 0, [])
    assert str(ti).endswith(", fees: 0, cost: 0, reward_claims_incorporated: [] }")
    assert bytes(ti)[-4:] == bytes(4) and ti.to_json_dict()["reward_claims_incorporated"] == []
    fbd = make("FoliageBlockData", FBD_SIGNED)
    assert f"pool_signature: Some({bytes(G2_SUM).hex()})" in str(fbd)
    assert "pool_target: PoolTarget { puzzle_hash: " + "46" * 32 + ", max_height: 4294967295 }" in str(fbd)
