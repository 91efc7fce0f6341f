"""The protocol core classes from Python: SpendBundle, CoinState, ProofOfSpace, ClassgroupElement,
VDFInfo, VDFProof, PoolTarget, and the classes no module lists (FeeRate, FeeEstimate,
FeeEstimateGroup, Message, Handshake), reached through the test-only module's type lookup."""

import copy
import hashlib
import struct

import pytest

import _binding_check as bc
import zarnext
from conftest import hash_oracle_many
from zarnext import (
    ClassgroupElement, Coin, CoinSpend, CoinState, G1Element, G2Element, PoolTarget, Program, ProofOfSpace,
    SpendBundle, VDFInfo, VDFProof,
)

FeeRate = bc.core_type("FeeRate")
FeeEstimate = bc.core_type("FeeEstimate")
FeeEstimateGroup = bc.core_type("FeeEstimateGroup")
Message = bc.core_type("Message")
Handshake = bc.core_type("Handshake")

OUT_OF_RANGE = "out of range integral type conversion attempted"
STR_AS_LIST = "a str cannot be extracted into a list"


def le(n: int, width: int) -> bytes:
    return n.to_bytes(width, "little")


def u64(n: int) -> bytes:
    return struct.pack("<Q", n)


def blen(b: bytes) -> bytes:  # a byte string in the hash feed: u64 LE length, then the bytes
    return u64(len(b)) + b


def text(s: str) -> bytes:  # a text in the hash feed: its UTF-8, then 0xFF
    return s.encode() + b"\xff"


def raises_panic(message, fn, *args):
    """The panic exception (each extension module has its own type of that name)."""
    with pytest.raises(BaseException) as info:
        fn(*args)
    assert type(info.value).__name__ == "PanicException" and not isinstance(info.value, Exception)
    assert info.value.args == (message,)


def raises(exc, message, fn, *args, **kwargs):
    with pytest.raises(exc) as info:
        fn(*args, **kwargs)
    if message is not None:
        assert str(info.value) == message
    return info.value


G1_ID = bytes([0xC0]) + bytes(47)
G2_ID = bytes([0xC0]) + bytes(95)

# --- BLS points that fail the decoders' checks, found with plain field arithmetic ---------------

P = int(
    "1a0111ea397fe69a4b1ba7b6434bacd764774b84f38512bf6730d2a0f6b0f6241eabfffeb153ffffb9feffffffffaaab", 16
)


def _is_square(a: int) -> bool:
    return a % P == 0 or pow(a, (P - 1) // 2, P) == 1


def _g1_bytes(x: int) -> bytes:
    b = bytearray(x.to_bytes(48, "big"))
    b[0] |= 0x80
    return bytes(b)


def _g2_bytes(x0: int) -> bytes:  # x = x0 + 0*u; the compressed form holds c1 then c0
    return bytes([0x80]) + bytes(47) + x0.to_bytes(48, "big")


def g1_point(on_curve: bool) -> bytes:
    """A compressed G1 point with a small x: off the curve y^2 = x^3 + 4, or on it (and then, being
    a small x, outside the prime-order subgroup)."""
    x = next(x for x in range(1, 1000) if _is_square(x**3 + 4) == on_curve)
    return _g1_bytes(x)


def g2_point(on_curve: bool) -> bytes:
    """As g1_point over Fp2, y^2 = x^3 + 4(1 + u): x0^3 + 4 + 4u is a square in Fp2 exactly when its
    norm (x0^3 + 4)^2 + 16 is a square in Fp."""
    x = next(x for x in range(1, 1000) if _is_square((x**3 + 4) ** 2 + 16) == on_curve)
    return _g2_bytes(x)


def test_bad_points_are_what_they_claim():
    # on-curve points decode without the subgroup check and fail with it; off-curve ones fail both
    G1Element.from_bytes_unchecked(list(g1_point(True)))
    G2Element.from_bytes_unchecked(list(g2_point(True)))
    for cls, blob in ((G1Element, g1_point(False)), (G2Element, g2_point(False))):
        with pytest.raises(ValueError):
            cls.from_bytes_unchecked(list(blob))


# --- the shape every class gets from its declaration ----------------------------------------------

CLASSES = {
    "SpendBundle": (SpendBundle, ["coin_spends", "aggregated_signature"]),
    "CoinState": (CoinState, ["coin", "spent_height", "created_height"]),
    "ProofOfSpace": (ProofOfSpace, ["challenge", "pool_public_key", "pool_contract_puzzle_hash", "plot_public_key",
                                    "size", "proof"]),
    "ClassgroupElement": (ClassgroupElement, ["data"]),
    "VDFInfo": (VDFInfo, ["challenge", "number_of_iterations", "output"]),
    "VDFProof": (VDFProof, ["witness_type", "witness", "normalized_to_identity"]),
    "PoolTarget": (PoolTarget, ["puzzle_hash", "max_height"]),
    "FeeRate": (FeeRate, ["velts_per_kesp_cost"]),
    "FeeEstimate": (FeeEstimate, ["error", "time_target", "estimated_fee_rate"]),
    "FeeEstimateGroup": (FeeEstimateGroup, ["error", "estimates"]),
    "Message": (Message, ["msg_type", "id", "data"]),
    "Handshake": (Handshake, ["network_id", "protocol_version", "software_version", "server_port", "node_type",
                              "capabilities"]),
}
METHODS = {  # name: (static, text signature)
    "from_bytes": (True, "(blob)"), "parse_prefix": (True, "(blob)"), "get_hash": (False, "($self)"),
    "to_bytes": (False, "($self)"), "__bytes__": (False, "($self)"), "__deepcopy__": (False, "($self, memo)"),
    "__copy__": (False, "($self)"), "from_json_dict": (True, "(o)"), "to_json_dict": (False, "($self)"),
    "replace": (False, "($self, **kwargs)"),
}
OWN_METHODS = {"ClassgroupElement": {"create": "(bytes)", "get_default_element": "()", "get_size": "()"}}


@pytest.mark.parametrize("name", CLASSES)
def test_generated_members_follow_the_field_list(name):
    cls, fields = CLASSES[name]
    assert cls.__name__ == name and cls.__module__ == "builtins"
    assert cls.__text_signature__ == "(" + ", ".join(fields) + ")" and cls.__doc__ == ""
    own = OWN_METHODS.get(name, {})
    members = [n for n in vars(cls) if n not in ("__doc__", "__module__", "__new__", "__hash__", "__str__")
               and n not in ("__lt__", "__le__", "__eq__", "__ne__", "__gt__", "__ge__")]
    assert sorted(members) == sorted([*fields, *METHODS, *own])
    for f in fields:
        d = vars(cls)[f]
        assert type(d).__name__ == "getset_descriptor" and d.__doc__ in (None, "")
    for m, (static, sig) in METHODS.items():
        assert isinstance(vars(cls)[m], staticmethod) == static, m
        assert getattr(cls, m).__text_signature__ == sig, m
    for m, sig in own.items():
        assert isinstance(vars(cls)[m], staticmethod) and getattr(cls, m).__text_signature__ == sig
    assert "__init__" not in vars(cls) and "__repr__" not in vars(cls) and "__dict__" not in vars(cls)
    with pytest.raises(TypeError):
        type("Sub", (cls,), {})


def test_classes_made_on_first_use_stay_out_of_the_module():
    for name in ("FeeRate", "FeeEstimate", "FeeEstimateGroup", "Message", "Handshake"):
        assert not hasattr(zarnext, name) and name not in zarnext.__all__
        made = bc.core_example(name)
        assert type(made) is bc.core_type(name)
        assert repr(made).startswith(f"<builtins.{name} object at 0x")
    for name in ("SpendBundle", "CoinState", "ProofOfSpace", "ClassgroupElement", "VDFInfo", "VDFProof", "PoolTarget"):
        assert getattr(zarnext, name).__name__ == name and name in zarnext.__all__


# --- worked examples: bytes, digest, hash, JSON, text, round trips --------------------------------

COIN = Coin(b"\x01" * 32, b"\x02" * 32, 1000)
COIN_WIRE = b"\x01" * 32 + b"\x02" * 32 + bytes.fromhex("00000000000003e8")
COIN_FEED = blen(b"\x01" * 32) + blen(b"\x02" * 32) + u64(1000)
COIN_TEXT = f"Coin {{ parent_coin_info: {'01' * 32}, puzzle_hash: {'02' * 32}, amount: 1000 }}"
COIN_JSON = {"parent_coin_info": "0x" + "01" * 32, "puzzle_hash": "0x" + "02" * 32, "amount": 1000}
SPEND = CoinSpend(COIN, Program.from_bytes(b"\x01"), Program.from_bytes(b"\x80"))
SPEND_TEXT = f"CoinSpend {{ coin: {COIN_TEXT}, puzzle_reveal: Program(01), solution: Program(80) }}"
DEFAULT_DATA = b"\x08" + bytes(99)
RATE = FeeRate(5)
ESTIMATE = FeeEstimate(None, 60, RATE)
RATE_TEXT = "FeeRate { velts_per_kesp_cost: 5 }"
ESTIMATE_TEXT = f"FeeEstimate {{ error: None, time_target: 60, estimated_fee_rate: {RATE_TEXT} }}"


def example(value, wire, feed, json, txt, hash_value=None):
    return pytest.param(value, wire, feed, json, txt, hash_value, id=f"{type(value).__name__}-{len(wire)}")


EXAMPLES = [
    example(SpendBundle([], G2Element()), bytes(4) + G2_ID, u64(0) + G2_ID,
            {"coin_spends": [], "aggregated_signature": "0xc0" + "0" * 190},
            "SpendBundle { coin_spends: [], aggregated_signature: c0" + "0" * 190 + " }", 8622380943000494476),
    example(SpendBundle((SPEND,), G2Element()), bytes.fromhex("00000001") + COIN_WIRE + b"\x01\x80" + G2_ID,
            u64(1) + COIN_FEED + blen(b"\x01") + blen(b"\x80") + G2_ID,
            {"coin_spends": [{"coin": COIN_JSON, "puzzle_reveal": "0x01", "solution": "0x80"}],
             "aggregated_signature": "0xc0" + "0" * 190},
            f"SpendBundle {{ coin_spends: [{SPEND_TEXT}], aggregated_signature: c0{'0' * 190} }}"),
    example(CoinState(COIN, None, 7), COIN_WIRE + bytes.fromhex("00 01 00000007"), COIN_FEED + u64(0) + u64(1) + le(7, 4),
            {"coin": COIN_JSON, "spent_height": None, "created_height": 7},
            f"CoinState {{ coin: {COIN_TEXT}, spent_height: None, created_height: Some(7) }}"),
    example(CoinState(COIN, 5, 0), COIN_WIRE + bytes.fromhex("01 00000005 01 00000000"),
            COIN_FEED + u64(1) + le(5, 4) + u64(1) + le(0, 4),
            {"coin": COIN_JSON, "spent_height": 5, "created_height": 0},
            f"CoinState {{ coin: {COIN_TEXT}, spent_height: Some(5), created_height: Some(0) }}"),
    example(ProofOfSpace(b"\x11" * 32, None, b"\x22" * 32, G1Element(), 32, b"\x01\x02\x03"),
            b"\x11" * 32 + b"\x00\x01" + b"\x22" * 32 + G1_ID + bytes.fromhex("20 00000003 010203"),
            blen(b"\x11" * 32) + u64(0) + u64(1) + blen(b"\x22" * 32) + G1_ID + b"\x20" + blen(b"\x01\x02\x03"),
            {"challenge": "0x" + "11" * 32, "pool_public_key": None, "pool_contract_puzzle_hash": "0x" + "22" * 32,
             "plot_public_key": "0xc0" + "0" * 94, "size": 32, "proof": "0x010203"},
            f"ProofOfSpace {{ challenge: {'11' * 32}, pool_public_key: None, pool_contract_puzzle_hash: "
            f"Some({'22' * 32}), plot_public_key: c0{'0' * 94}, size: 32, proof: 010203 }}"),
    example(ProofOfSpace(b"\x11" * 32, None, None, G1Element(), 0, b""),
            b"\x11" * 32 + b"\x00\x00" + G1_ID + bytes(5),
            blen(b"\x11" * 32) + u64(0) + u64(0) + G1_ID + b"\x00" + u64(0),
            {"challenge": "0x" + "11" * 32, "pool_public_key": None, "pool_contract_puzzle_hash": None,
             "plot_public_key": "0xc0" + "0" * 94, "size": 0, "proof": "0x"},
            f"ProofOfSpace {{ challenge: {'11' * 32}, pool_public_key: None, pool_contract_puzzle_hash: None, "
            f"plot_public_key: c0{'0' * 94}, size: 0, proof:  }}"),
    example(ClassgroupElement(DEFAULT_DATA), DEFAULT_DATA, blen(DEFAULT_DATA), {"data": "0x08" + "0" * 198},
            "ClassgroupElement { data: 08" + "0" * 198 + " }", 7085943269213531713),
    example(VDFInfo(b"\xab" * 32, 1000, ClassgroupElement(DEFAULT_DATA)),
            b"\xab" * 32 + (1000).to_bytes(8, "big") + DEFAULT_DATA, blen(b"\xab" * 32) + u64(1000) + blen(DEFAULT_DATA),
            {"challenge": "0x" + "ab" * 32, "number_of_iterations": 1000, "output": {"data": "0x08" + "0" * 198}},
            f"VDFInfo {{ challenge: {'ab' * 32}, number_of_iterations: 1000, output: ClassgroupElement {{ data: "
            f"08{'0' * 198} }} }}"),
    example(VDFInfo(bytes(32), 2**64 - 1, ClassgroupElement(DEFAULT_DATA)), bytes(32) + b"\xff" * 8 + DEFAULT_DATA,
            blen(bytes(32)) + u64(2**64 - 1) + blen(DEFAULT_DATA),
            {"challenge": "0x" + "00" * 32, "number_of_iterations": 2**64 - 1, "output": {"data": "0x08" + "0" * 198}},
            f"VDFInfo {{ challenge: {'00' * 32}, number_of_iterations: 18446744073709551615, output: "
            f"ClassgroupElement {{ data: 08{'0' * 198} }} }}"),
    example(VDFProof(0, b"\x01\x02", False), bytes.fromhex("00 00000002 0102 00"), b"\x00" + blen(b"\x01\x02") + b"\x00",
            {"witness_type": 0, "witness": "0x0102", "normalized_to_identity": False},
            "VDFProof { witness_type: 0, witness: 0102, normalized_to_identity: false }"),
    example(VDFProof(255, b"", True), bytes.fromhex("ff 00000000 01"), b"\xff" + u64(0) + b"\x01",
            {"witness_type": 255, "witness": "0x", "normalized_to_identity": True},
            "VDFProof { witness_type: 255, witness: , normalized_to_identity: true }"),
    example(PoolTarget(bytes(range(32)), 100), bytes(range(32)) + bytes.fromhex("00000064"),
            blen(bytes(range(32))) + le(100, 4), {"puzzle_hash": "0x" + bytes(range(32)).hex(), "max_height": 100},
            f"PoolTarget {{ puzzle_hash: {bytes(range(32)).hex()}, max_height: 100 }}", -984001791471081334),
    example(PoolTarget(b"\xee" * 32, 2**32 - 1), b"\xee" * 32 + b"\xff" * 4, blen(b"\xee" * 32) + le(2**32 - 1, 4),
            {"puzzle_hash": "0x" + "ee" * 32, "max_height": 2**32 - 1},
            f"PoolTarget {{ puzzle_hash: {'ee' * 32}, max_height: 4294967295 }}"),
    example(RATE, bytes.fromhex("0000000000000005"), u64(5), {"velts_per_kesp_cost": 5}, RATE_TEXT,
            -2652361773392756964),
    example(ESTIMATE, bytes.fromhex("00 000000000000003c 0000000000000005"), u64(0) + u64(60) + u64(5),
            {"error": None, "time_target": 60, "estimated_fee_rate": {"velts_per_kesp_cost": 5}}, ESTIMATE_TEXT,
            5923850008830915117),
    example(FeeEstimate("busy", 60, RATE), bytes.fromhex("01 00000004 62757379 000000000000003c 0000000000000005"),
            u64(1) + text("busy") + u64(60) + u64(5),
            {"error": "busy", "time_target": 60, "estimated_fee_rate": {"velts_per_kesp_cost": 5}},
            f'FeeEstimate {{ error: Some("busy"), time_target: 60, estimated_fee_rate: {RATE_TEXT} }}',
            -7460131333129445554),
    example(FeeEstimate("", 60, RATE), bytes.fromhex("01 00000000 000000000000003c 0000000000000005"),
            u64(1) + text("") + u64(60) + u64(5),
            {"error": "", "time_target": 60, "estimated_fee_rate": {"velts_per_kesp_cost": 5}},
            f'FeeEstimate {{ error: Some(""), time_target: 60, estimated_fee_rate: {RATE_TEXT} }}'),
    example(FeeEstimateGroup(None, [ESTIMATE]), bytes.fromhex("00 00000001 00 000000000000003c 0000000000000005"),
            u64(0) + u64(1) + u64(0) + u64(60) + u64(5),
            {"error": None, "estimates": [{"error": None, "time_target": 60,
                                           "estimated_fee_rate": {"velts_per_kesp_cost": 5}}]},
            f"FeeEstimateGroup {{ error: None, estimates: [{ESTIMATE_TEXT}] }}", 2943077568918687683),
    example(FeeEstimateGroup(None, ()), bytes(5), u64(0) + u64(0), {"error": None, "estimates": []},
            "FeeEstimateGroup { error: None, estimates: [] }", 8556445246977061536),
    example(FeeEstimateGroup('say "hi"\\\t\n', []), bytes.fromhex("01 0000000b") + b'say "hi"\\\t\n' + bytes(4),
            u64(1) + text('say "hi"\\\t\n') + u64(0), {"error": 'say "hi"\\\t\n', "estimates": []},
            'FeeEstimateGroup { error: Some("say \\"hi\\"\\\\\\t\\n"), estimates: [] }'),
    example(Message(44, 5, b"\x01\x02"), bytes.fromhex("2C 01 0005 00000002 0102"), b"\x2c" + u64(1) + le(5, 2) +
            blen(b"\x01\x02"), {"msg_type": 44, "id": 5, "data": "0x0102"},
            "Message { msg_type: RespondPeers, id: Some(5), data: 0102 }", -4874499187414376036),
    example(Message(1, None, b""), bytes.fromhex("01 00 00000000"), b"\x01" + u64(0) + u64(0),
            {"msg_type": 1, "id": None, "data": "0x"}, "Message { msg_type: Handshake, id: None, data:  }"),
    example(Message(91, 0, b""), bytes.fromhex("5b 01 0000 00000000"), b"\x5b" + u64(1) + le(0, 2) + u64(0),
            {"msg_type": 91, "id": 0, "data": "0x"}, "Message { msg_type: NoneResponse, id: Some(0), data:  }"),
    example(Handshake("net", "1", "2", 8444, 1, [(1, "1")]),
            bytes.fromhex("00000003 6E6574 00000001 31 00000001 32 20FC 01 00000001 0001 00000001 31"),
            text("net") + text("1") + text("2") + le(8444, 2) + b"\x01" + u64(1) + le(1, 2) + text("1"),
            {"network_id": "net", "protocol_version": "1", "software_version": "2", "server_port": 8444,
             "node_type": 1, "capabilities": [[1, "1"]]},
            'Handshake { network_id: "net", protocol_version: "1", software_version: "2", server_port: 8444, '
            'node_type: FullNode, capabilities: [(1, "1")] }', 4738513302381453313),
    example(Handshake("", "", "", 0, 1, []), bytes(12) + bytes.fromhex("0000 01 00000000"),
            text("") * 3 + le(0, 2) + b"\x01" + u64(0),
            {"network_id": "", "protocol_version": "", "software_version": "", "server_port": 0, "node_type": 1,
             "capabilities": []},
            'Handshake { network_id: "", protocol_version: "", software_version: "", server_port: 0, node_type: '
            'FullNode, capabilities: [] }'),
    example(Handshake('a"\\', "\0\r", "é", 65535, 7, ((65535, "x\ty"), (0, ""))),
            bytes.fromhex("00000003") + b'a"\\' + bytes.fromhex("00000002 000d 00000002 c3a9 ffff 07 00000002") +
            bytes.fromhex("ffff 00000003") + b"x\ty" + bytes.fromhex("0000 00000000"),
            text('a"\\') + text("\0\r") + text("é") + le(65535, 2) + b"\x07" + u64(2) + le(65535, 2) + text("x\ty") +
            le(0, 2) + text(""),
            {"network_id": 'a"\\', "protocol_version": "\0\r", "software_version": "é", "server_port": 65535,
             "node_type": 7, "capabilities": [[65535, "x\ty"], [0, ""]]},
            'Handshake { network_id: "a\\"\\\\", protocol_version: "\\0\\r", software_version: "é", server_port: 65535, '
            'node_type: DataLayer, capabilities: [(65535, "x\\ty"), (0, "")] }'),
]


@pytest.fixture(scope="module")
def oracle_hashes():
    return dict(zip((p.values[2] for p in EXAMPLES), hash_oracle_many(*(p.values[2] for p in EXAMPLES))))


@pytest.mark.parametrize("value, wire, feed, json, txt, hash_value", EXAMPLES)
def test_worked_examples(value, wire, feed, json, txt, hash_value, oracle_hashes):
    cls = type(value)
    assert bytes(value) == value.to_bytes() == wire
    assert value.get_hash() == hashlib.sha256(wire).digest()
    assert hash(value) == oracle_hashes[feed]
    if hash_value is not None:
        assert hash(value) == hash_value
    assert value.to_json_dict() == json and list(value.to_json_dict()) == list(json)
    assert str(value) == txt
    back = cls.from_bytes(wire)
    assert back == value and not (back != value) and hash(back) == hash(value)
    assert cls.from_bytes(bytearray(wire)) == cls.from_bytes(memoryview(wire)) == value
    assert cls.parse_prefix(wire + b"\x00\x01\x02") == (value, len(wire))
    assert cls.from_json_dict(json) == value
    assert cls.from_json_dict({**json, "extra": object()}) == value
    for dup in (copy.copy(value), copy.deepcopy(value), value.replace()):
        assert dup == value and dup is not value and bytes(dup) == wire
    fields = CLASSES[cls.__name__][1]
    assert cls(*[getattr(value, f) for f in fields]) == value
    assert cls(**{f: getattr(value, f) for f in fields}) == value
    assert (value == 1) is False and (value != 1) is True
    with pytest.raises(TypeError):
        value < value  # noqa: B015


def test_published_digests():
    assert SpendBundle([], G2Element()).get_hash().hex() == (
        "f2736461882821526d95158a75d4fa10591c7a0c3a6fd29f12282ce042bbaa1d")
    assert ClassgroupElement.get_default_element().get_hash().hex() == (
        "a31094bbafbecfceccbfb1f5065ef6194d4f8fae39e88e040b2d4c2b3a292776")
    assert PoolTarget(bytes(range(32)), 100).get_hash().hex() == (
        "65afe7e5ba0f64bea018de6304465429fa5e2e61e004318a37c0fa28f411fde1")
    assert RATE.get_hash().hex() == "5dee4dd60ff8d0ba9900fe91e90e0dcf65f0570d42c431f727d0300dd70dc431"
    assert ESTIMATE.get_hash().hex() == "58c1566f9fbc516d8bafec3e94b336e74b663a3bf85e7a6e11ef06dbd6d228a4"
    assert FeeEstimateGroup(None, [ESTIMATE]).get_hash().hex() == (
        "186af51fa94b5040a2640786aca1bdcc233149ab6310e3a35d8641f9f85562d0")
    assert Message(44, 5, b"\x01\x02").get_hash().hex() == (
        "d9f17d9e7f747aced03ba98d752ee2ea75761d6b823fb52b79ee7cdd63fcc7be")
    assert bc.core_example("Handshake").get_hash().hex() == (
        "fc77179a88f88cea06146404b67f8eabe923d1e5fcc619068b967d2063cc1a0d")


def test_native_examples_equal_python_built_ones():
    assert bc.core_example("FeeRate") == RATE
    assert bc.core_example("FeeEstimate") == ESTIMATE
    assert bc.core_example("FeeEstimateGroup") == FeeEstimateGroup(None, [ESTIMATE])
    assert bc.core_example("Message") == Message(44, 5, b"\x01\x02")
    assert bc.core_example("Handshake") == Handshake("net", "1", "2", 8444, 1, [(1, "1")])


# --- absent versus present optionals, order, getters ----------------------------------------------

@pytest.mark.parametrize(
    "absent, present",
    [
        (CoinState(COIN, None, None), CoinState(COIN, None, 0)),
        (CoinState(COIN, None, None), CoinState(COIN, 0, None)),
        (Message(1, None, b""), Message(1, 0, b"")),
        (FeeEstimate(None, 0, FeeRate(0)), FeeEstimate("", 0, FeeRate(0))),
        (FeeEstimateGroup(None, []), FeeEstimateGroup("", [])),
        (ProofOfSpace(bytes(32), None, None, G1Element(), 0, b""),
         ProofOfSpace(bytes(32), G1Element(), None, G1Element(), 0, b"")),
        (ProofOfSpace(bytes(32), None, None, G1Element(), 0, b""),
         ProofOfSpace(bytes(32), None, bytes(32), G1Element(), 0, b"")),
    ],
)
def test_absent_and_present_zero_differ(absent, present):
    assert absent != present and bytes(absent) != bytes(present) and hash(absent) != hash(present)
    assert absent.get_hash() != present.get_hash() and str(absent) != str(present)
    assert absent.to_json_dict() != present.to_json_dict()
    assert type(absent).from_bytes(bytes(present)) == present


def test_order_of_list_elements_matters():
    other = CoinSpend(COIN.replace(amount=7), Program.from_bytes(b"\x01"), Program.from_bytes(b"\x80"))
    a, b = SpendBundle([SPEND, other], G2Element()), SpendBundle([other, SPEND], G2Element())
    assert a != b and hash(a) != hash(b)
    h1, h2 = Handshake("", "", "", 0, 1, [(1, "a"), (2, "b")]), Handshake("", "", "", 0, 1, [(2, "b"), (1, "a")])
    assert h1 != h2 and hash(h1) != hash(h2)
    e2 = ESTIMATE.replace(time_target=61)
    assert FeeEstimateGroup(None, [ESTIMATE, e2]) != FeeEstimateGroup(None, [e2, ESTIMATE])


def test_getters_return_new_copies():
    sig = G2Element.generator()
    bundle = SpendBundle([SPEND], sig)
    sig += G2Element.generator()
    assert bundle.aggregated_signature == G2Element.generator()
    spends = bundle.coin_spends
    spends.append(SPEND)
    assert len(bundle.coin_spends) == 1 and bundle.coin_spends[0] is not bundle.coin_spends[0]
    output = ClassgroupElement.get_default_element()
    info = VDFInfo(bytes(32), 1, output)
    assert info.output == output and info.output is not output and info.output is not info.output
    assert type(info.output) is ClassgroupElement
    assert ESTIMATE.estimated_fee_rate == RATE and ESTIMATE.estimated_fee_rate is not RATE
    assert ESTIMATE.estimated_fee_rate is not ESTIMATE.estimated_fee_rate
    group = FeeEstimateGroup(None, [ESTIMATE])
    group.estimates.clear()
    assert group.estimates == [ESTIMATE]
    h = Handshake("n", "p", "s", 1, 2, [(3, "c")])
    assert h.capabilities == [(3, "c")] and type(h.capabilities[0]) is tuple and h.node_type == 2
    assert FeeEstimate("", 1, RATE).error == "" and FeeEstimate(None, 1, RATE).error is None


def test_enum_getters_give_codes():
    for code in [1, 3, *range(5, 92)]:
        m = Message.from_bytes(bytes([code]) + bytes(5))
        assert m.msg_type == code and type(m.msg_type) is int and m.to_json_dict()["msg_type"] == code
    names = ["FullNode", "Harvester", "Farmer", "Timelord", "Introducer", "Wallet", "DataLayer"]
    for code, name in enumerate(names, 1):
        h = Handshake("", "", "", 0, code, [])
        assert h.node_type == code and f"node_type: {name}," in str(h)
    assert str(Message(91, None, b"")).startswith("Message { msg_type: NoneResponse,")


# --- ClassgroupElement's own members --------------------------------------------------------------

@pytest.mark.parametrize("n", [0, 1, 2, 99, 100])
def test_create_pads_to_100_bytes(n):
    given = bytes(range(1, n + 1))
    made = ClassgroupElement.create(given)
    assert made.data == given + bytes(100 - n) and bytes(made) == made.data
    assert made == ClassgroupElement(given + bytes(100 - n)) and hash(made) == hash(ClassgroupElement(made.data))
    assert ClassgroupElement.create(bytes=given) == made


def test_create_refuses_more_than_100_bytes(capfd):
    for n in (101, 1000):
        raises_panic("assertion failed: bytes.len() < 100", ClassgroupElement.create, bytes(n))
    assert "assertion failed: bytes.len() < 100" in capfd.readouterr().err


def test_create_argument_errors():
    for bad in (bytearray(2), memoryview(bytes(2)), "ab", None):
        raises(TypeError, f"argument 'bytes': '{type(bad).__name__}' object cannot be converted to 'PyBytes'",
               ClassgroupElement.create, bad)

    class MyBytes(bytes):
        pass

    assert ClassgroupElement.create(MyBytes(b"\x05")).data == b"\x05" + bytes(99)
    raises(TypeError, "ClassgroupElement.create() missing 1 required positional argument: 'bytes'",
           ClassgroupElement.create)
    raises(TypeError, "ClassgroupElement.create() got an unexpected keyword argument 'data'",
           ClassgroupElement.create, data=b"")
    raises(TypeError, None, ClassgroupElement.get_size, 1)
    raises(TypeError, None, ClassgroupElement.get_default_element, 1)


def test_default_element_and_size():
    d = ClassgroupElement.get_default_element()
    assert d.data == DEFAULT_DATA and d == ClassgroupElement(DEFAULT_DATA)
    assert ClassgroupElement.get_default_element() is not d
    assert ClassgroupElement.get_size() == 100 == len(bytes(d)) and type(ClassgroupElement.get_size()) is int
    six = [ClassgroupElement(DEFAULT_DATA), ClassgroupElement.create(b"\x08"), ClassgroupElement.from_bytes(DEFAULT_DATA),
           ClassgroupElement.from_json_dict({"data": "0x08" + "0" * 198}),
           ClassgroupElement.create(b"\x01").replace(data=DEFAULT_DATA), copy.copy(d)]
    assert all(x == d for x in six) and len({hash(x) for x in six}) == 1
    raises(ValueError, "could not convert slice to array", ClassgroupElement, bytes(99))
    raises(ValueError, "invalid length 99 expected 100", ClassgroupElement.from_json_dict, {"data": "0x" + "00" * 99})
    assert ClassgroupElement.from_json_dict({"data": "0x" + "AB" * 100}).data == b"\xab" * 100
    assert ClassgroupElement.parse_prefix(bytes(range(150))) == (ClassgroupElement(bytes(range(100))), 100)


# --- conversions at every entry: constructor, replace, JSON ---------------------------------------

def convert_cases():
    # (class, valid arguments, field, bad value, exception, message without the argument prefix, JSON too)
    pos = [bytes(32), None, None, G1Element(), 0, b""]
    vdf = [bytes(32), 0, ClassgroupElement.get_default_element()]
    c = [
        (CoinState, [COIN, None, None], "spent_height", 2**32, OverflowError, OUT_OF_RANGE, True),
        (CoinState, [COIN, None, None], "created_height", 2**32, OverflowError, OUT_OF_RANGE, True),
        (CoinState, [COIN, None, None], "spent_height", -1, OverflowError, "can't convert negative int to unsigned",
         True),
        (CoinState, [COIN, None, None], "created_height", "5", TypeError, None, True),
        (CoinState, [COIN, None, None], "coin", SPEND, TypeError, "'CoinSpend' object cannot be converted to 'Coin'",
         False),
        (PoolTarget, [bytes(32), 0], "max_height", 2**32, OverflowError, OUT_OF_RANGE, True),
        (PoolTarget, [bytes(32), 0], "max_height", -1, OverflowError, "can't convert negative int to unsigned", True),
        (PoolTarget, [bytes(32), 0], "puzzle_hash", bytes(31), ValueError, "could not convert slice to array", False),
        (PoolTarget, [bytes(32), 0], "puzzle_hash", bytes(33), ValueError, "could not convert slice to array", False),
        (PoolTarget, [bytes(32), 0], "puzzle_hash", bytearray(32), TypeError,
         "'bytearray' object cannot be converted to 'PyBytes'", False),
        (PoolTarget, [bytes(32), 0], "puzzle_hash", "00" * 32, TypeError,
         "'str' object cannot be converted to 'PyBytes'", False),
        (ProofOfSpace, pos, "size", 256, OverflowError, OUT_OF_RANGE, True),
        (ProofOfSpace, pos, "size", -1, OverflowError, OUT_OF_RANGE, True),
        (ProofOfSpace, pos, "challenge", bytes(31), ValueError, "could not convert slice to array", False),
        (ProofOfSpace, pos, "challenge", bytearray(32), TypeError,
         "'bytearray' object cannot be converted to 'PyBytes'", False),
        (ProofOfSpace, pos, "pool_public_key", G2Element(), TypeError,
         "'G2Element' object cannot be converted to 'G1Element'", False),
        (ProofOfSpace, pos, "plot_public_key", None, TypeError, "'NoneType' object cannot be converted to 'G1Element'",
         False),
        (ProofOfSpace, pos, "pool_contract_puzzle_hash", bytes(3), ValueError, "could not convert slice to array",
         False),
        (ProofOfSpace, pos, "proof", bytearray(2), TypeError, "'bytearray' object cannot be converted to 'PyBytes'",
         False),
        (VDFInfo, vdf, "number_of_iterations", 2**64, OverflowError, None, True),
        (VDFInfo, vdf, "number_of_iterations", -1, OverflowError, "can't convert negative int to unsigned", True),
        (VDFInfo, vdf, "output", DEFAULT_DATA, TypeError, "'bytes' object cannot be converted to 'ClassgroupElement'",
         False),
        (VDFProof, [0, b"", False], "witness_type", 256, OverflowError, OUT_OF_RANGE, True),
        (VDFProof, [0, b"", False], "normalized_to_identity", 1, TypeError,
         "'int' object cannot be converted to 'PyBool'", True),
        (VDFProof, [0, b"", False], "witness", "0x", TypeError, "'str' object cannot be converted to 'PyBytes'", False),
        (FeeRate, [0], "velts_per_kesp_cost", 2**64, OverflowError, None, True),
        (FeeRate, [0], "velts_per_kesp_cost", 1.5, TypeError, None, True),
        (FeeEstimate, [None, 0, RATE], "error", b"busy", TypeError, "'bytes' object cannot be converted to 'PyString'",
         True),
        (FeeEstimate, [None, 0, RATE], "estimated_fee_rate", 5, TypeError,
         "'int' object cannot be converted to 'FeeRate'", False),
        (FeeEstimate, [None, 0, RATE], "time_target", -1, OverflowError, "can't convert negative int to unsigned", True),
        (FeeEstimateGroup, [None, []], "estimates", "ab", TypeError, STR_AS_LIST, False),
        (FeeEstimateGroup, [None, []], "estimates", (e for e in [ESTIMATE]), TypeError,
         "'generator' object cannot be converted to 'Sequence'", False),
        (FeeEstimateGroup, [None, []], "estimates", [ESTIMATE, RATE], TypeError,
         "'FeeRate' object cannot be converted to 'FeeEstimate'", False),
        (SpendBundle, [[], G2Element()], "coin_spends", "ab", TypeError, STR_AS_LIST, False),
        (SpendBundle, [[], G2Element()], "coin_spends", 5, TypeError, "'int' object cannot be converted to 'Sequence'",
         False),
        (SpendBundle, [[], G2Element()], "coin_spends", [SPEND, COIN], TypeError,
         "'Coin' object cannot be converted to 'CoinSpend'", False),
        (SpendBundle, [[], G2Element()], "aggregated_signature", G1Element(), TypeError,
         "'G1Element' object cannot be converted to 'G2Element'", False),
        (Message, [1, None, b""], "msg_type", 2, ValueError, "invalid enum value", True),
        (Message, [1, None, b""], "msg_type", 4, ValueError, "invalid enum value", True),
        (Message, [1, None, b""], "msg_type", 0, ValueError, "invalid enum value", True),
        (Message, [1, None, b""], "msg_type", 92, ValueError, "invalid enum value", True),
        (Message, [1, None, b""], "msg_type", 256, OverflowError, OUT_OF_RANGE, True),
        (Message, [1, None, b""], "msg_type", -1, OverflowError, OUT_OF_RANGE, True),
        (Message, [1, None, b""], "msg_type", 2**31, OverflowError, None, True),
        (Message, [1, None, b""], "msg_type", "1", TypeError, None, True),
        (Message, [1, None, b""], "id", 65536, OverflowError, OUT_OF_RANGE, True),
        (Message, [1, None, b""], "id", -1, OverflowError, OUT_OF_RANGE, True),
        (Message, [1, None, b""], "id", 2**31, OverflowError, None, True),
        (Message, [1, None, b""], "data", bytearray(b"x"), TypeError,
         "'bytearray' object cannot be converted to 'PyBytes'", False),
        (Handshake, ["", "", "", 0, 1, []], "node_type", 0, ValueError, "invalid enum value", True),
        (Handshake, ["", "", "", 0, 1, []], "node_type", 8, ValueError, "invalid enum value", True),
        (Handshake, ["", "", "", 0, 1, []], "node_type", 256, OverflowError, OUT_OF_RANGE, True),
        (Handshake, ["", "", "", 0, 1, []], "server_port", 65536, OverflowError, OUT_OF_RANGE, True),
        (Handshake, ["", "", "", 0, 1, []], "network_id", b"net", TypeError,
         "'bytes' object cannot be converted to 'PyString'", True),
        (Handshake, ["", "", "", 0, 1, []], "software_version", None, TypeError,
         "'NoneType' object cannot be converted to 'PyString'", True),
        (Handshake, ["", "", "", 0, 1, []], "protocol_version", "\ud800", UnicodeEncodeError, None, True),
        (Handshake, ["", "", "", 0, 1, []], "capabilities", "ab", TypeError, STR_AS_LIST, False),
        (Handshake, ["", "", "", 0, 1, []], "capabilities", [(1, "a", 2)], ValueError,
         "expected tuple of length 2, but got tuple of length 3", False),
        (Handshake, ["", "", "", 0, 1, []], "capabilities", [[1, "a"]], TypeError,
         "'list' object cannot be converted to 'PyTuple'", False),
        (Handshake, ["", "", "", 0, 1, []], "capabilities", [(70000, "a")], OverflowError, OUT_OF_RANGE, True),
        (Handshake, ["", "", "", 0, 1, []], "capabilities", [(1, 2)], TypeError,
         "'int' object cannot be converted to 'PyString'", False),
    ]
    return [pytest.param(*x, id=f"{x[0].__name__}-{x[2]}-{x[3]!r}"[:60]) for x in c]


@pytest.mark.parametrize("cls, args, field, bad, exc, message, in_json", convert_cases())
def test_conversion_errors_at_each_entry(cls, args, field, bad, exc, message, in_json):
    fields = CLASSES[cls.__name__][1]
    good = cls(*args)
    i = fields.index(field)
    ctor_args = list(args)
    ctor_args[i] = bad
    err = raises(exc, None, cls, *ctor_args)
    if message is not None:
        want = f"argument '{field}': {message}" if exc is TypeError else message
        assert str(err) == want
    elif exc is TypeError:
        assert str(err).startswith(f"argument '{field}': ")
    elif exc is OverflowError:
        assert str(err) != OUT_OF_RANGE  # the interpreter's own text
    err = raises(exc, message, good.replace, **{field: bad})
    if exc is OverflowError and message is None:
        assert str(err) != OUT_OF_RANGE
    if in_json:
        d = good.to_json_dict()
        d[field] = bad if not isinstance(bad, list) else [list(x) for x in bad]
        raises(exc, message, cls.from_json_dict, d)
    assert cls(*args) == good  # nothing was changed


def test_accepted_edge_values():
    assert ProofOfSpace(bytes(32), None, None, G1Element(), 255, b"").size == 255
    assert CoinState(COIN, 2**32 - 1, 0).spent_height == 2**32 - 1
    assert Message(1, 65535, b"").id == 65535 and Message(True, None, b"").msg_type == 1
    assert Handshake("", "", "", 65535, 7, []).server_port == 65535
    assert SpendBundle((SPEND,), G2Element()) == SpendBundle([SPEND], G2Element())
    assert FeeEstimateGroup(None, ()) == FeeEstimateGroup(None, [])
    assert FeeEstimateGroup.from_json_dict({"error": None, "estimates": (e.to_json_dict() for e in [ESTIMATE])}) == (
        FeeEstimateGroup(None, [ESTIMATE]))
    assert FeeEstimateGroup.from_json_dict({"error": None, "estimates": ""}) == FeeEstimateGroup(None, [])
    with pytest.raises(TypeError):  # the str's first character is subscripted with "error"
        FeeEstimateGroup.from_json_dict({"error": None, "estimates": "ab"})
    h = Handshake.from_json_dict({**Handshake("", "", "", 0, 1, []).to_json_dict(), "capabilities": ((1, "a"), [2, "b"])})
    assert h.capabilities == [(1, "a"), (2, "b")]


def test_json_reader_errors():
    hs = Handshake("", "", "", 0, 1, []).to_json_dict()
    raises(ValueError, "expected 2 elements, got 1", Handshake.from_json_dict, {**hs, "capabilities": [[1]]})
    raises(ValueError, "expected 2 elements, got 3", Handshake.from_json_dict, {**hs, "capabilities": [[1, "a", 2]]})
    est = ESTIMATE.to_json_dict()
    raises(TypeError, "'int' object is not subscriptable", FeeEstimate.from_json_dict, {**est, "estimated_fee_rate": 5})
    e = raises(KeyError, None, FeeEstimate.from_json_dict, {**est, "estimated_fee_rate": {"rate": 5}})
    assert e.args == ("velts_per_kesp_cost",)
    pt = PoolTarget(bytes(32), 1).to_json_dict()
    assert raises(KeyError, None, PoolTarget.from_json_dict, {"puzzle_hash": pt["puzzle_hash"]}).args == ("max_height",)
    raises(ValueError, "bytes object is expected to start with 0x", PoolTarget.from_json_dict,
           {**pt, "puzzle_hash": "00" * 32})
    raises(ValueError, "invalid hex", Message.from_json_dict, {"msg_type": 1, "id": None, "data": "0x123"})
    raises(ValueError, "invalid length 31 expected 32", PoolTarget.from_json_dict, {**pt, "puzzle_hash": "0x" + "00" * 31})
    assert PoolTarget.from_json_dict({**pt, "puzzle_hash": "0x" + "AB" * 32}).puzzle_hash == b"\xab" * 32
    raises(TypeError, None, CoinState.from_json_dict, [1, 2, 3])
    # the first bad key in field order decides
    raises(ValueError, "invalid enum value", Message.from_json_dict, {"msg_type": 2, "id": 70000, "data": 5})


def test_argument_matching_and_replace_keys():
    raises(TypeError, "Message.__new__() missing 1 required positional argument: 'data'", Message, 1, b"")
    raises(TypeError, "CoinState.__new__() missing 2 required positional arguments: 'spent_height' and "
           "'created_height'", CoinState, COIN)
    for value, key in ((RATE, "rate"), (ESTIMATE, "velts_per_kesp_cost"), (Message(1, None, b""), "type"),
                       (ProofOfSpace(bytes(32), None, None, G1Element(), 0, b""), "sizes"),
                       (PoolTarget(bytes(32), 1), "height"), (ClassgroupElement(DEFAULT_DATA), "bytes")):
        e = raises(KeyError, None, value.replace, **{key: 1})
        assert e.args == (f"unknown field {key}",)
    p = ProofOfSpace(bytes(32), None, None, G1Element(), 0, b"")
    assert p.replace(size=7) == ProofOfSpace(bytes(32), None, None, G1Element(), 7, b"") and p.size == 0
    full = p.replace(pool_public_key=G1Element.generator(), pool_contract_puzzle_hash=b"\x01" * 32)
    assert full.replace(pool_public_key=None, pool_contract_puzzle_hash=None) == p
    assert CoinState(COIN, 5, 6).replace(spent_height=None) == CoinState(COIN, None, 6)
    assert FeeEstimateGroup("x", [ESTIMATE]).replace(estimates=[]) == FeeEstimateGroup("x", [])


# --- BLS fields refuse bad points ----------------------------------------------------------------

@pytest.mark.parametrize("on_curve", [False, True], ids=["off-curve", "outside-subgroup"])
def test_bls_fields_refuse_bad_points(on_curve):
    g1, g2 = g1_point(on_curve), g2_point(on_curve)
    pos_wire = bytes(32) + b"\x00\x00" + g1 + bytes(5)
    raises(ValueError, "PublicKey is invalid (BLST ERROR: BLST_POINT_NOT_ON_CURVE)", ProofOfSpace.from_bytes, pos_wire)
    pool_wire = bytes(32) + b"\x01" + g1 + b"\x00" + G1_ID + bytes(5)
    raises(ValueError, "PublicKey is invalid (BLST ERROR: BLST_POINT_NOT_ON_CURVE)", ProofOfSpace.parse_prefix,
           pool_wire)
    d = ProofOfSpace(bytes(32), None, None, G1Element(), 0, b"").to_json_dict()
    for key in ("plot_public_key", "pool_public_key"):
        for form in ("0x" + g1.hex(), g1.hex(), list(g1)):
            raises(ValueError, "BLS Error InvalidPublicKey(BLST_POINT_NOT_ON_CURVE)", ProofOfSpace.from_json_dict,
                   {**d, key: form})
    raises(ValueError, "Signature is invalid (BLST ERROR: BLST_POINT_NOT_ON_CURVE)", SpendBundle.from_bytes,
           bytes(4) + g2)
    for form in ("0x" + g2.hex(), g2.hex()):
        raises(ValueError, "BLS Error InvalidSignature(BLST_POINT_NOT_ON_CURVE)", SpendBundle.from_json_dict,
               {"coin_spends": [], "aggregated_signature": form})


def test_bls_field_json_and_unchecked_points():
    assert SpendBundle.from_json_dict({"coin_spends": [], "aggregated_signature": "c0" + "0" * 190}) == (
        SpendBundle([], G2Element()))
    raises(ValueError, "Signature, invalid length 95 expected 96", SpendBundle.from_json_dict,
           {"coin_spends": [], "aggregated_signature": "0x" + "00" * 95})
    raises(ValueError, "Signature is invalid (BLST ERROR: BLST_BAD_ENCODING)", SpendBundle.from_bytes,
           bytes(4) + b"\xe0" + bytes(95))
    # a G1Element made without the checks is copied as it is, and reading it back applies them
    unchecked = G1Element.from_bytes_unchecked(list(g1_point(True)))
    pos = ProofOfSpace(bytes(32), unchecked, None, G1Element(), 0, b"")
    assert bytes(pos)[33:81] == g1_point(True)
    raises(ValueError, "PublicKey is invalid (BLST ERROR: BLST_POINT_NOT_ON_CURVE)", ProofOfSpace.from_bytes, bytes(pos))


def test_points_made_by_arithmetic_and_read_from_bytes_agree():
    # a sum is held in projective coordinates; a record of it must write, hash, compare and print
    # as the same record read back from its bytes
    g1 = G1Element.generator() + G1Element.generator() + G1Element.generator()
    g2 = G2Element.generator() + G2Element.generator() + G2Element.generator()
    bundle = SpendBundle([SPEND], g2)
    pos = ProofOfSpace(bytes(32), g1, None, g1 + G1Element.generator(), 0, b"")
    for made in (bundle, pos):
        read = type(made).from_bytes(bytes(made))
        assert read == made and made == read and hash(read) == hash(made)
        assert bytes(read) == bytes(made) and read.get_hash() == made.get_hash()
        assert read.to_json_dict() == made.to_json_dict() and str(read) == str(made)
    assert bytes(bundle)[-96:] == bytes(g2) and bundle.get_hash() == hashlib.sha256(bytes(bundle)).digest()
    assert bundle.aggregated_signature == g2 and pos.plot_public_key == g1 + G1Element.generator()
    assert bundle != SpendBundle([SPEND], g2 + G2Element.generator())
    assert SpendBundle.from_json_dict(bundle.to_json_dict()) == bundle


# --- readers on malformed input -------------------------------------------------------------------

@pytest.mark.parametrize("value, wire, feed, json, txt, hash_value", EXAMPLES)
def test_every_truncation_and_trailing_byte(value, wire, feed, json, txt, hash_value):
    cls = type(value)
    for n in range(len(wire)):
        raises(ValueError, "unexpected end of buffer", cls.from_bytes, wire[:n])
        raises(ValueError, "unexpected end of buffer", cls.parse_prefix, wire[:n])
    raises(ValueError, "input buffer too large", cls.from_bytes, wire + b"\x00")


WIRE_ERRORS = [
    (SpendBundle, bytes.fromhex("00000002") + COIN_WIRE + b"\x01\x80" + G2_ID, "unexpected end of buffer"),
    (SpendBundle, bytes.fromhex("ffffffff"), "unexpected end of buffer"),
    (SpendBundle, bytes.fromhex("ffffffff") + COIN_WIRE + b"\x01\x80", "unexpected end of buffer"),
    (CoinState, COIN_WIRE + b"\x02", "invalid optional encoding"),
    (CoinState, COIN_WIRE + b"\x00\x02", "invalid optional encoding"),
    (CoinState, COIN_WIRE + b"\x01\x00\x00\x00", "unexpected end of buffer"),
    (ProofOfSpace, bytes(32) + b"\x02", "invalid optional encoding"),
    (ProofOfSpace, bytes(32) + b"\x00\x02" + bytes(32), "invalid optional encoding"),
    (ProofOfSpace, bytes(32) + b"\x00\x00" + bytes(48) + bytes(5), "Given G1 non-infinity element must start with 0b10"),
    (ProofOfSpace, bytes(32) + b"\x00\x00" + G1_ID + bytes.fromhex("00 00000004 01"), "unexpected end of buffer"),
    (ClassgroupElement, bytes(99), "unexpected end of buffer"),
    (VDFInfo, bytes(139), "unexpected end of buffer"),
    (VDFInfo, bytes(141), "input buffer too large"),
    (VDFProof, bytes.fromhex("00 00000000 02"), "invalid bool encoding"),
    (VDFProof, bytes.fromhex("00 00000000 ff"), "invalid bool encoding"),
    (VDFProof, bytes.fromhex("00 00000009 0102 00"), "unexpected end of buffer"),
    (PoolTarget, bytes(35), "unexpected end of buffer"),
    (PoolTarget, bytes(37), "input buffer too large"),
    (FeeEstimateGroup, bytes.fromhex("00 00000001 00 000000000000003c 00000000000000"), "unexpected end of buffer"),
    (FeeEstimateGroup, bytes.fromhex("02 00000001 00 000000000000003c 0000000000000005"), "invalid optional encoding"),
    (FeeEstimateGroup, bytes.fromhex("00 ffffffff"), "unexpected end of buffer"),
    (FeeEstimateGroup, bytes.fromhex("01 00000002 c328 00000000"), "invalid string encoding"),
    (FeeEstimate, bytes.fromhex("01 00000001 80 000000000000003c 0000000000000005"), "invalid string encoding"),
    (FeeEstimate, bytes.fromhex("03"), "invalid optional encoding"),
    (Message, bytes.fromhex("02 01 0005 00000002 0102"), "invalid enum value"),
    (Message, bytes.fromhex("04 01 0005 00000002 0102"), "invalid enum value"),
    (Message, bytes.fromhex("00"), "invalid enum value"),
    (Message, bytes.fromhex("5c"), "invalid enum value"),
    (Message, bytes.fromhex("ff"), "invalid enum value"),
    (Message, bytes.fromhex("2c 02 0005 00000002 0102"), "invalid optional encoding"),
    (Message, bytes.fromhex("01 00 ffffffff"), "unexpected end of buffer"),
    (Message, b"", "unexpected end of buffer"),
    (Handshake, bytes(12) + bytes.fromhex("0000 00 00000000"), "invalid enum value"),
    (Handshake, bytes(12) + bytes.fromhex("0000 08 00000000"), "invalid enum value"),
    (Handshake, bytes(12) + bytes.fromhex("0000 08"), "invalid enum value"),
    (Handshake, bytes.fromhex("00000002 c328") + bytes(8) + bytes.fromhex("0000 01 00000000"), "invalid string encoding"),
    (Handshake, bytes.fromhex("00000003 eda080") + bytes(8) + bytes.fromhex("0000 01 00000000"),
     "invalid string encoding"),
    (Handshake, bytes.fromhex("00000004 f4908080") + bytes(8) + bytes.fromhex("0000 01 00000000"),
     "invalid string encoding"),  # above U+10FFFF
    (Handshake, bytes.fromhex("00000002 c0af") + bytes(8) + bytes.fromhex("0000 01 00000000"),
     "invalid string encoding"),  # overlong
    (Handshake, bytes(12) + bytes.fromhex("0000 01 00000001 0001 00000002 c328"), "invalid string encoding"),
    (Handshake, bytes(12) + bytes.fromhex("0000 01 ffffffff"), "unexpected end of buffer"),
    (Handshake, bytes.fromhex("ffffffff 00"), "unexpected end of buffer"),
]


@pytest.mark.parametrize("cls, wire, message", WIRE_ERRORS,
                         ids=[f"{c.__name__}-{i}" for i, (c, _, _) in enumerate(WIRE_ERRORS)])
def test_wire_errors(cls, wire, message):
    raises(ValueError, message, cls.from_bytes, wire)
    if message != "input buffer too large":
        raises(ValueError, message, cls.parse_prefix, wire)


def test_non_contiguous_buffers_panic():
    strided = memoryview(bytes(200))[::2]
    for cls in (PoolTarget, Message, ClassgroupElement):
        raises_panic("from_bytes() must be called with a contiguous buffer", cls.from_bytes, strided)
        raises_panic("parse_prefix() must be called with a contiguous buffer", cls.parse_prefix, strided)
