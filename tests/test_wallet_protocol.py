"""The wallet protocol messages: the 33 classes over one table of built messages, the behaviour of
the field kinds they add (optional lists, tuples, u128, bool, optional text, nested lists, embedded
header blocks and fee estimate groups), the classes that share a wire form, and bad input.

Expected wire forms and Python hash feeds are written here by the encoding rules, side by side
(`Enc`), never taken from the module: the wire is big-endian with u32 counts and lengths; the feed
is little-endian, puts a u64 length before every byte string (fixed-size ones included), a u64 flag
before an option's value and a u64 count before a list's items, writes a text as its UTF-8 then
0xFF, and BLS points as their raw bytes.
"""

import copy
import hashlib
import resource
import struct

import pytest

import zarnext
from conftest import hash_oracle, u64le
from zarnext import (
    Coin,
    CoinSpend,
    CoinState,
    CoinStateUpdate,
    G1Element,
    G2Element,
    HeaderBlock,
    NewPeakWallet,
    Program,
    PuzzleSolutionResponse,
    RegisterForCoinUpdates,
    RegisterForPhUpdates,
    RejectAdditionsRequest,
    RejectBlockHeaders,
    RejectHeaderBlocks,
    RejectHeaderRequest,
    RejectPuzzleSolution,
    RejectRemovalsRequest,
    RequestAdditions,
    RequestBlockHeader,
    RequestBlockHeaders,
    RequestChildren,
    RequestFeeEstimates,
    RequestHeaderBlocks,
    RequestPuzzleSolution,
    RequestRemovals,
    RequestSesInfo,
    RespondAdditions,
    RespondBlockHeader,
    RespondBlockHeaders,
    RespondChildren,
    RespondFeeEstimates,
    RespondHeaderBlocks,
    RespondPuzzleSolution,
    RespondRemovals,
    RespondSesInfo,
    RespondToCoinUpdates,
    RespondToPhUpdates,
    SendTransaction,
    SpendBundle,
    TransactionAck,
)

STR_REFUSAL = "a str cannot be extracted into a list"
END = "unexpected end of buffer"
OUT_OF_RANGE = "out of range integral type conversion attempted"


# ---------------------------------------------------------------------------------------------
# The independent encoder: a value's wire form and hash feed, built together.


class Enc:
    def __init__(self, wire=b"", feed=b""):
        self.wire, self.feed = wire, feed

    def __add__(self, other):
        return Enc(self.wire + other.wire, self.feed + other.feed)


def cat(*parts):
    out = Enc()
    for p in parts:
        out = out + p
    return out


def u8(n):
    return Enc(bytes([n]), bytes([n]))


def boolean(b):
    return u8(int(b))


def u32(n):
    return Enc(struct.pack(">I", n), struct.pack("<I", n))


def u64(n):
    return Enc(struct.pack(">Q", n), struct.pack("<Q", n))


def u128(n):
    return Enc(n.to_bytes(16, "big"), n.to_bytes(16, "little"))


def fixed(b):  # Bytes32, Bytes100
    return Enc(b, u64le(len(b)) + b)


def var(b):  # Bytes
    return Enc(struct.pack(">I", len(b)) + b, u64le(len(b)) + b)


def text(s):  # String
    b = s.encode()
    return Enc(struct.pack(">I", len(b)) + b, b + b"\xff")


def program(b):
    return Enc(b, u64le(len(b)) + b)


def point(b):  # a BLS element
    return Enc(b, b)


def opt(x):
    return Enc(b"\x00", u64le(0)) if x is None else Enc(b"\x01", u64le(1)) + x


def seq(items):
    return Enc(struct.pack(">I", len(items)), u64le(len(items))) + cat(*items)


def hx(b):
    return "0x" + b.hex()


# ---------------------------------------------------------------------------------------------
# Values used in the messages.

A = b"\x11" * 32
B = bytes(range(32))
C = bytes(range(0x20, 0x40))
P, Q = b"\x01" * 32, b"\x02" * 32
G1_ID = b"\xc0" + bytes(47)
G2_ID = b"\xc0" + bytes(95)

COIN = Coin(P, Q, 1000)
COIN2 = Coin(Q, P, 2**64 - 1)
COIN_ENC = fixed(P) + fixed(Q) + u64(1000)
COIN2_ENC = fixed(Q) + fixed(P) + u64(2**64 - 1)
COIN_JSON = {"parent_coin_info": hx(P), "puzzle_hash": hx(Q), "amount": 1000}
COIN2_JSON = {"parent_coin_info": hx(Q), "puzzle_hash": hx(P), "amount": 2**64 - 1}
COIN_TEXT = f"Coin {{ parent_coin_info: {P.hex()}, puzzle_hash: {Q.hex()}, amount: 1000 }}"
COIN2_TEXT = f"Coin {{ parent_coin_info: {Q.hex()}, puzzle_hash: {P.hex()}, amount: {2**64 - 1} }}"

CS1 = CoinState(COIN, None, None)
CS2 = CoinState(COIN2, 12, 3)
CS1_ENC = COIN_ENC + opt(None) + opt(None)
CS2_ENC = COIN2_ENC + opt(u32(12)) + opt(u32(3))
CS1_JSON = {"coin": COIN_JSON, "spent_height": None, "created_height": None}
CS2_JSON = {"coin": COIN2_JSON, "spent_height": 12, "created_height": 3}
CS1_TEXT = f"CoinState {{ coin: {COIN_TEXT}, spent_height: None, created_height: None }}"
CS2_TEXT = f"CoinState {{ coin: {COIN2_TEXT}, spent_height: Some(12), created_height: Some(3) }}"

PUZZLE = Program.from_bytes(bytes.fromhex("ff0180"))
SOLUTION = Program.from_bytes(b"\x80")

PSR = PuzzleSolutionResponse(A, 7, PUZZLE, SOLUTION)
PSR_ENC = fixed(A) + u32(7) + program(bytes.fromhex("ff0180")) + program(b"\x80")
PSR_JSON = {"coin_name": hx(A), "height": 7, "puzzle": "0xff0180", "solution": "0x80"}
PSR_TEXT = f"PuzzleSolutionResponse {{ coin_name: {A.hex()}, height: 7, puzzle: Program(ff0180), solution: Program(80) }}"

BUNDLE = SpendBundle([CoinSpend(COIN, PUZZLE, SOLUTION)], G2Element())
BUNDLE_ENC = seq([COIN_ENC + program(bytes.fromhex("ff0180")) + program(b"\x80")]) + point(G2_ID)
BUNDLE_JSON = {
    "coin_spends": [{"coin": COIN_JSON, "puzzle_reveal": "0xff0180", "solution": "0x80"}],
    "aggregated_signature": hx(G2_ID),
}


def vdf_info(challenge, iterations):
    return fixed(challenge) + u64(iterations) + fixed(bytes(100))  # output: a 100-byte classgroup element


def vdf_proof(witness):
    return u8(0) + var(witness) + boolean(False)


def header_block_enc(height):
    """A header block with no sub-slots, no optional proofs and no transaction block."""
    proof_of_space = cat(fixed(B), opt(None), opt(None), point(G1_ID), u8(32), var(b"\x01\x02"))
    reward_chain_block = cat(
        u128(height * 10), u32(height), u128(1000), u8(3), fixed(A), proof_of_space,
        opt(None), point(G2_ID), vdf_info(B, 100), opt(None), point(G2_ID), vdf_info(C, 200), opt(None),
        boolean(False),
    )  # fmt: skip
    foliage_block_data = cat(fixed(C), fixed(A) + u32(0), opt(None), fixed(B), fixed(C))
    foliage = cat(fixed(A), fixed(B), foliage_block_data, point(G2_ID), opt(None), opt(None))
    return cat(
        seq([]), reward_chain_block, opt(None), vdf_proof(b"\x05"), opt(None), vdf_proof(b""), opt(None), foliage,
        opt(None), var(b"\xfe"), opt(None),
    )  # fmt: skip


HB_ENC, HB2_ENC = header_block_enc(1), header_block_enc(2)
HB, HB2 = HeaderBlock.from_bytes(HB_ENC.wire), HeaderBlock.from_bytes(HB2_ENC.wire)

# FeeEstimateGroup, FeeEstimate and FeeRate are not module attributes: the group's class is
# reached through a RespondFeeEstimates read from the 22-byte example layout.
_EXAMPLE_GROUP = bytes.fromhex("00" "00000001" "00" "000000000000003c" "0000000000000005")
_example = RespondFeeEstimates.from_bytes(_EXAMPLE_GROUP).estimates
FeeEstimateGroup = type(_example)
FeeEstimate = type(_example.estimates[0])
FeeRate = type(_example.estimates[0].estimated_fee_rate)

GROUP = FeeEstimateGroup("x\ny", [FeeEstimate(None, 60, FeeRate(5)), FeeEstimate("", 2**64 - 1, FeeRate(0))])
GROUP_ENC = opt(text("x\ny")) + seq([opt(None) + u64(60) + u64(5), opt(text("")) + u64(2**64 - 1) + u64(0)])
GROUP_JSON = {
    "error": "x\ny",
    "estimates": [
        {"error": None, "time_target": 60, "estimated_fee_rate": {"velts_per_kesp_cost": 5}},
        {"error": "", "time_target": 2**64 - 1, "estimated_fee_rate": {"velts_per_kesp_cost": 0}},
    ],
}
GROUP_TEXT = (
    'FeeEstimateGroup { error: Some("x\\ny"), estimates: ['
    "FeeEstimate { error: None, time_target: 60, estimated_fee_rate: FeeRate { velts_per_kesp_cost: 5 } }, "
    f'FeeEstimate {{ error: Some(""), time_target: {2**64 - 1}, estimated_fee_rate: FeeRate {{ velts_per_kesp_cost: 0 }} }}'
    "] }"
)


# ---------------------------------------------------------------------------------------------
# The table: (class, constructor arguments, expected encoding, dict form, text form). The text is
# given without the class name and the outer braces: "Name { " + text + " }".

ROWS = [
    (RequestPuzzleSolution, (A, 7), fixed(A) + u32(7), {"coin_name": hx(A), "height": 7},
     f"coin_name: {A.hex()}, height: 7"),
    (PuzzleSolutionResponse, (A, 7, PUZZLE, SOLUTION), PSR_ENC, PSR_JSON,
     PSR_TEXT[len("PuzzleSolutionResponse { "):-2]),
    (RespondPuzzleSolution, (PSR,), PSR_ENC, {"response": PSR_JSON}, f"response: {PSR_TEXT}"),
    (RejectPuzzleSolution, (B, 2**32 - 1), fixed(B) + u32(2**32 - 1), {"coin_name": hx(B), "height": 2**32 - 1},
     f"coin_name: {B.hex()}, height: {2**32 - 1}"),
    (SendTransaction, (BUNDLE,), BUNDLE_ENC, {"transaction": BUNDLE_JSON}, f"transaction: {BUNDLE}"),
    (TransactionAck, (A, 255, None), fixed(A) + u8(255) + opt(None), {"txid": hx(A), "status": 255, "error": None},
     f"txid: {A.hex()}, status: 255, error: None"),
    (TransactionAck, (B, 0, ""), fixed(B) + u8(0) + opt(text("")), {"txid": hx(B), "status": 0, "error": ""},
     f'txid: {B.hex()}, status: 0, error: Some("")'),
    (TransactionAck, (C, 3, 'a"b\nc\\\t\r\0\'\u00a0\u200b\u0301é'),
     fixed(C) + u8(3) + opt(text('a"b\nc\\\t\r\0\'\u00a0\u200b\u0301é')),
     {"txid": hx(C), "status": 3, "error": 'a"b\nc\\\t\r\0\'\u00a0\u200b\u0301é'},
     f"txid: {C.hex()}, status: 3, error: " 'Some("a\\"b\\nc\\\\\\t\\r\\0\'\\u{a0}\\u{200b}\\u{301}é")'),
    (NewPeakWallet, (A, 10, 2**128 - 1, 9), fixed(A) + u32(10) + u128(2**128 - 1) + u32(9),
     {"header_hash": hx(A), "height": 10, "weight": 2**128 - 1, "fork_point_with_previous_peak": 9},
     f"header_hash: {A.hex()}, height: 10, weight: {2**128 - 1}, fork_point_with_previous_peak: 9"),
    (NewPeakWallet, (B, 1, 2**64 + 1, 2), fixed(B) + u32(1) + u128(2**64 + 1) + u32(2),
     {"header_hash": hx(B), "height": 1, "weight": 2**64 + 1, "fork_point_with_previous_peak": 2},
     f"header_hash: {B.hex()}, height: 1, weight: {2**64 + 1}, fork_point_with_previous_peak: 2"),
    (RequestBlockHeader, (7,), u32(7), {"height": 7}, "height: 7"),
    (RespondBlockHeader, (HB,), HB_ENC, {"header_block": HB.to_json_dict()}, f"header_block: {HB}"),
    (RejectHeaderRequest, (0,), u32(0), {"height": 0}, "height: 0"),
    (RequestRemovals, (5, A, None), u32(5) + fixed(A) + opt(None), {"height": 5, "header_hash": hx(A), "coin_names": None},
     f"height: 5, header_hash: {A.hex()}, coin_names: None"),
    (RequestRemovals, (5, A, []), u32(5) + fixed(A) + opt(seq([])), {"height": 5, "header_hash": hx(A), "coin_names": []},
     f"height: 5, header_hash: {A.hex()}, coin_names: Some([])"),
    (RequestRemovals, (6, B, [C, A]), u32(6) + fixed(B) + opt(seq([fixed(C), fixed(A)])),
     {"height": 6, "header_hash": hx(B), "coin_names": [hx(C), hx(A)]},
     f"height: 6, header_hash: {B.hex()}, coin_names: Some([{C.hex()}, {A.hex()}])"),
    (RespondRemovals, (5, A, [(B, None), (C, COIN)], [(B, b"\xab"), (C, b"")]),
     u32(5) + fixed(A) + seq([fixed(B) + opt(None), fixed(C) + opt(COIN_ENC)])
     + opt(seq([fixed(B) + var(b"\xab"), fixed(C) + var(b"")])),
     {"height": 5, "header_hash": hx(A), "coins": [[hx(B), None], [hx(C), COIN_JSON]],
      "proofs": [[hx(B), "0xab"], [hx(C), "0x"]]},
     f"height: 5, header_hash: {A.hex()}, coins: [({B.hex()}, None), ({C.hex()}, Some({COIN_TEXT}))], "
     f"proofs: Some([({B.hex()}, ab), ({C.hex()}, )])"),
    (RespondRemovals, (5, A, [], None), u32(5) + fixed(A) + seq([]) + opt(None),
     {"height": 5, "header_hash": hx(A), "coins": [], "proofs": None},
     f"height: 5, header_hash: {A.hex()}, coins: [], proofs: None"),
    (RejectRemovalsRequest, (5, A), u32(5) + fixed(A), {"height": 5, "header_hash": hx(A)},
     f"height: 5, header_hash: {A.hex()}"),
    (RequestAdditions, (0, None, None), u32(0) + opt(None) + opt(None),
     {"height": 0, "header_hash": None, "puzzle_hashes": None}, "height: 0, header_hash: None, puzzle_hashes: None"),
    (RequestAdditions, (5, A, [B]), u32(5) + opt(fixed(A)) + opt(seq([fixed(B)])),
     {"height": 5, "header_hash": hx(A), "puzzle_hashes": [hx(B)]},
     f"height: 5, header_hash: Some({A.hex()}), puzzle_hashes: Some([{B.hex()}])"),
    (RespondAdditions, (1, A, [(B, [COIN, COIN2]), (C, [])], [(B, b"", None), (C, b"\x01\x02", b"")]),
     u32(1) + fixed(A) + seq([fixed(B) + seq([COIN_ENC, COIN2_ENC]), fixed(C) + seq([])])
     + opt(seq([fixed(B) + var(b"") + opt(None), fixed(C) + var(b"\x01\x02") + opt(var(b""))])),
     {"height": 1, "header_hash": hx(A), "coins": [[hx(B), [COIN_JSON, COIN2_JSON]], [hx(C), []]],
      "proofs": [[hx(B), "0x", None], [hx(C), "0x0102", "0x"]]},
     f"height: 1, header_hash: {A.hex()}, coins: [({B.hex()}, [{COIN_TEXT}, {COIN2_TEXT}]), ({C.hex()}, [])], "
     f"proofs: Some([({B.hex()}, , None), ({C.hex()}, 0102, Some())])"),
    (RespondAdditions, (1, A, [], None), u32(1) + fixed(A) + seq([]) + opt(None),
     {"height": 1, "header_hash": hx(A), "coins": [], "proofs": None},
     f"height: 1, header_hash: {A.hex()}, coins: [], proofs: None"),
    (RejectAdditionsRequest, (7, B), u32(7) + fixed(B), {"height": 7, "header_hash": hx(B)},
     f"height: 7, header_hash: {B.hex()}"),
    (RespondBlockHeaders, (1, 2, [HB, HB2]), u32(1) + u32(2) + seq([HB_ENC, HB2_ENC]),
     {"start_height": 1, "end_height": 2, "header_blocks": [HB.to_json_dict(), HB2.to_json_dict()]},
     f"start_height: 1, end_height: 2, header_blocks: [{HB}, {HB2}]"),
    (RespondBlockHeaders, (1, 0, []), u32(1) + u32(0) + seq([]), {"start_height": 1, "end_height": 0, "header_blocks": []},
     "start_height: 1, end_height: 0, header_blocks: []"),
    (RejectBlockHeaders, (5, 7), u32(5) + u32(7), {"start_height": 5, "end_height": 7}, "start_height: 5, end_height: 7"),
    (RequestBlockHeaders, (10, 20, True), u32(10) + u32(20) + boolean(True),
     {"start_height": 10, "end_height": 20, "return_filter": True}, "start_height: 10, end_height: 20, return_filter: true"),
    (RequestBlockHeaders, (10, 20, False), u32(10) + u32(20) + boolean(False),
     {"start_height": 10, "end_height": 20, "return_filter": False},
     "start_height: 10, end_height: 20, return_filter: false"),
    (RequestHeaderBlocks, (5, 7), u32(5) + u32(7), {"start_height": 5, "end_height": 7}, "start_height: 5, end_height: 7"),
    (RejectHeaderBlocks, (6, 8), u32(6) + u32(8), {"start_height": 6, "end_height": 8}, "start_height: 6, end_height: 8"),
    (RespondHeaderBlocks, (3, 4, [HB2]), u32(3) + u32(4) + seq([HB2_ENC]),
     {"start_height": 3, "end_height": 4, "header_blocks": [HB2.to_json_dict()]},
     f"start_height: 3, end_height: 4, header_blocks: [{HB2}]"),
    (RegisterForPhUpdates, ([A, B], 7), seq([fixed(A), fixed(B)]) + u32(7),
     {"puzzle_hashes": [hx(A), hx(B)], "min_height": 7}, f"puzzle_hashes: [{A.hex()}, {B.hex()}], min_height: 7"),
    (RespondToPhUpdates, ([A], 7, [CS1, CS2]), seq([fixed(A)]) + u32(7) + seq([CS1_ENC, CS2_ENC]),
     {"puzzle_hashes": [hx(A)], "min_height": 7, "coin_states": [CS1_JSON, CS2_JSON]},
     f"puzzle_hashes: [{A.hex()}], min_height: 7, coin_states: [{CS1_TEXT}, {CS2_TEXT}]"),
    (RegisterForCoinUpdates, ([], 0), seq([]) + u32(0), {"coin_ids": [], "min_height": 0}, "coin_ids: [], min_height: 0"),
    (RespondToCoinUpdates, ([B], 9, [CS2]), seq([fixed(B)]) + u32(9) + seq([CS2_ENC]),
     {"coin_ids": [hx(B)], "min_height": 9, "coin_states": [CS2_JSON]},
     f"coin_ids: [{B.hex()}], min_height: 9, coin_states: [{CS2_TEXT}]"),
    (CoinStateUpdate, (7, 5, A, [CS1]), u32(7) + u32(5) + fixed(A) + seq([CS1_ENC]),
     {"height": 7, "fork_height": 5, "peak_hash": hx(A), "items": [CS1_JSON]},
     f"height: 7, fork_height: 5, peak_hash: {A.hex()}, items: [{CS1_TEXT}]"),
    (RequestChildren, (C,), fixed(C), {"coin_name": hx(C)}, f"coin_name: {C.hex()}"),
    (RespondChildren, ([CS2, CS1, CS2],), seq([CS2_ENC, CS1_ENC, CS2_ENC]), {"coin_states": [CS2_JSON, CS1_JSON, CS2_JSON]},
     f"coin_states: [{CS2_TEXT}, {CS1_TEXT}, {CS2_TEXT}]"),
    (RespondChildren, ([],), seq([]), {"coin_states": []}, "coin_states: []"),
    (RequestSesInfo, (5, 3), u32(5) + u32(3), {"start_height": 5, "end_height": 3}, "start_height: 5, end_height: 3"),
    (RespondSesInfo, ([A], [[1, 2], []]), seq([fixed(A)]) + seq([seq([u32(1), u32(2)]), seq([])]),
     {"reward_chain_hash": [hx(A)], "heights": [[1, 2], []]}, f"reward_chain_hash: [{A.hex()}], heights: [[1, 2], []]"),
    (RequestFeeEstimates, ([60, 120, 2**64 - 1],), seq([u64(60), u64(120), u64(2**64 - 1)]),
     {"time_targets": [60, 120, 2**64 - 1]}, f"time_targets: [60, 120, {2**64 - 1}]"),
    (RespondFeeEstimates, (GROUP,), GROUP_ENC, {"estimates": GROUP_JSON}, f"estimates: {GROUP_TEXT}"),
]  # fmt: skip

SIGNATURES = {
    RequestPuzzleSolution: "(coin_name, height)",
    PuzzleSolutionResponse: "(coin_name, height, puzzle, solution)",
    RespondPuzzleSolution: "(response)",
    RejectPuzzleSolution: "(coin_name, height)",
    SendTransaction: "(transaction)",
    TransactionAck: "(txid, status, error)",
    NewPeakWallet: "(header_hash, height, weight, fork_point_with_previous_peak)",
    RequestBlockHeader: "(height)",
    RespondBlockHeader: "(header_block)",
    RejectHeaderRequest: "(height)",
    RequestRemovals: "(height, header_hash, coin_names)",
    RespondRemovals: "(height, header_hash, coins, proofs)",
    RejectRemovalsRequest: "(height, header_hash)",
    RequestAdditions: "(height, header_hash, puzzle_hashes)",
    RespondAdditions: "(height, header_hash, coins, proofs)",
    RejectAdditionsRequest: "(height, header_hash)",
    RespondBlockHeaders: "(start_height, end_height, header_blocks)",
    RejectBlockHeaders: "(start_height, end_height)",
    RequestBlockHeaders: "(start_height, end_height, return_filter)",
    RequestHeaderBlocks: "(start_height, end_height)",
    RejectHeaderBlocks: "(start_height, end_height)",
    RespondHeaderBlocks: "(start_height, end_height, header_blocks)",
    RegisterForPhUpdates: "(puzzle_hashes, min_height)",
    RespondToPhUpdates: "(puzzle_hashes, min_height, coin_states)",
    RegisterForCoinUpdates: "(coin_ids, min_height)",
    RespondToCoinUpdates: "(coin_ids, min_height, coin_states)",
    CoinStateUpdate: "(height, fork_height, peak_hash, items)",
    RequestChildren: "(coin_name)",
    RespondChildren: "(coin_states)",
    RequestSesInfo: "(start_height, end_height)",
    RespondSesInfo: "(reward_chain_hash, heights)",
    RequestFeeEstimates: "(time_targets)",
    RespondFeeEstimates: "(estimates)",
}
WALLET_CLASSES = list(SIGNATURES)

MEMBERS = {
    "from_bytes": "from_bytes(blob)", "parse_prefix": "parse_prefix(blob)", "from_json_dict": "from_json_dict(o)",
    "get_hash": "get_hash($self)", "to_bytes": "to_bytes($self)", "__bytes__": "__bytes__($self)",
    "__deepcopy__": "__deepcopy__($self, memo)", "__copy__": "__copy__($self)",
    "to_json_dict": "to_json_dict($self)", "replace": "replace($self, **kwargs)",
}  # fmt: skip


def row_id(row):
    return f"{row[0].__name__}-{ROWS.index(row)}"


@pytest.fixture(scope="module")
def oracle():
    cache = {}

    def get(feed):
        if feed not in cache:
            cache[feed] = hash_oracle(feed)
        return cache[feed]

    return get


def test_the_embedded_values_are_the_ones_encoded_here():
    assert bytes(G1Element()) == G1_ID and bytes(G2Element()) == G2_ID
    assert bytes(HB) == HB_ENC.wire and bytes(HB2) == HB2_ENC.wire and HB != HB2
    assert bytes(BUNDLE) == BUNDLE_ENC.wire and bytes(CS2) == CS2_ENC.wire and bytes(GROUP) == GROUP_ENC.wire


def test_the_table_covers_every_class_in_module_order():
    assert sorted({row[0] for row in ROWS}, key=WALLET_CLASSES.index) == WALLET_CLASSES
    names = [c.__name__ for c in WALLET_CLASSES]
    in_all = [n for n in zarnext.__all__ if n in names]
    assert in_all == names and len(names) == 33


@pytest.mark.parametrize("row", ROWS, ids=row_id)
def test_message(row, oracle):
    cls, args, enc, json, text = row
    m = cls(*args)
    assert bytes(m) == m.to_bytes() == enc.wire
    assert m.get_hash() == hashlib.sha256(enc.wire).digest()
    assert hash(m) == oracle(enc.feed)
    assert m.to_json_dict() == json and list(m.to_json_dict()) == list(json)
    assert str(m) == f"{cls.__name__} {{ {text} }}"
    # every road back gives an equal message
    fields = SIGNATURES[cls][1:-1].split(", ")
    assert tuple(getattr(m, f) for f in fields) == args
    assert cls(**dict(zip(fields, args))) == m
    assert cls.from_bytes(enc.wire) == m == cls.from_json_dict(json) == m.replace() == copy.deepcopy(m)
    assert cls.from_bytes(bytearray(enc.wire)) == m == cls.from_bytes(memoryview(enc.wire))
    assert cls.parse_prefix(enc.wire + b"\x00\xff") == (m, len(enc.wire))
    with pytest.raises(ValueError, match="^input buffer too large$"):
        cls.from_bytes(enc.wire + b"\x00")


@pytest.mark.parametrize("row", ROWS, ids=row_id)
def test_every_truncation_fails(row):
    cls, _, enc, _, _ = row
    for k in range(len(enc.wire)):
        for parse in (cls.from_bytes, cls.parse_prefix):
            with pytest.raises(ValueError, match=f"^{END}$"):
                parse(enc.wire[:k])


@pytest.mark.parametrize("cls", WALLET_CLASSES, ids=lambda c: c.__name__)
def test_class_shape(cls):
    assert cls.__module__ == "builtins" and cls.__qualname__ == cls.__name__
    assert cls.__text_signature__ == SIGNATURES[cls] and cls.__doc__ == ""
    for name, sig in MEMBERS.items():
        assert getattr(cls, name).__text_signature__ == sig[len(name):]
    for name in SIGNATURES[cls][1:-1].split(", "):
        assert isinstance(cls.__dict__[name], type(Coin.amount)) and cls.__dict__[name].__doc__ in (None, "")
    with pytest.raises(TypeError):
        type("Sub", (cls,), {})


# ---------------------------------------------------------------------------------------------
# Messages of the same field shapes: same bytes and hashes, never equal.

TWINS = [
    [RequestPuzzleSolution(A, 7), RejectPuzzleSolution(A, 7)],
    [PSR, RespondPuzzleSolution(PSR)],
    [RequestBlockHeader(7), RejectHeaderRequest(7)],
    [RejectRemovalsRequest(7, B), RejectAdditionsRequest(7, B)],
    [RejectBlockHeaders(5, 7), RequestHeaderBlocks(5, 7), RejectHeaderBlocks(5, 7), RequestSesInfo(5, 7)],
    [RespondBlockHeaders(3, 4, [HB]), RespondHeaderBlocks(3, 4, [HB])],
    [RegisterForPhUpdates([A], 0), RegisterForCoinUpdates([A], 0)],
    [RespondToPhUpdates([A], 1, [CS2]), RespondToCoinUpdates([A], 1, [CS2])],
    [RespondBlockHeader(HB), HB],
    [SendTransaction(BUNDLE), BUNDLE],
    [RespondFeeEstimates(GROUP), GROUP],
]


@pytest.mark.parametrize("group", TWINS, ids=lambda g: "-".join(type(m).__name__ for m in g))
def test_same_shapes_share_bytes_and_hashes_but_not_equality(group):
    first = group[0]
    for m in group[1:]:
        assert bytes(m) == bytes(first) and m.get_hash() == first.get_hash() and hash(m) == hash(first)
        assert m != first and not (m == first) and first != m
        # each class reads the other's bytes
        assert type(m).from_bytes(bytes(first)) == m and type(first).from_bytes(bytes(m)) == first
    for m in group[1:]:
        if SIGNATURES.get(type(m)) == SIGNATURES.get(type(first)):  # same field names: same dict, same text body
            assert m.to_json_dict() == first.to_json_dict()
            assert str(m).split(" {", 1)[1] == str(first).split(" {", 1)[1]


def test_an_embedded_message_is_a_copy():
    r = RespondPuzzleSolution(PSR)
    assert r.response == PSR and r.response is not r.response
    assert str(r) == f"RespondPuzzleSolution {{ response: {PSR_TEXT} }}"
    with pytest.raises(TypeError, match=r"^argument 'response': 'RequestPuzzleSolution' object cannot be converted to 'PuzzleSolutionResponse'$"):
        RespondPuzzleSolution(RequestPuzzleSolution(A, 7))
    with pytest.raises(TypeError, match="^argument 'puzzle': 'bytes' object cannot be converted to 'Program'$"):
        PuzzleSolutionResponse(A, 7, b"\x80", SOLUTION)
    with pytest.raises(TypeError, match="^'bytes' object cannot be converted to 'Program'$"):
        PSR.replace(solution=b"\x80")


def test_program_fields_are_framed_by_their_serialization():
    wire = PSR_ENC.wire
    assert PuzzleSolutionResponse.parse_prefix(wire + b"\x80") == (PSR, len(wire))
    # a back-reference program is measured as it stands
    with_ref = PuzzleSolutionResponse.from_bytes(fixed(A).wire + u32(7).wire + bytes.fromhex("ff80fe01") + b"\x80")
    assert with_ref.puzzle == Program.from_bytes(bytes.fromhex("ff80fe01"))
    d = dict(PSR_JSON)
    for value, error in [("0xff018080", "invalid KESP serialization"), ("0x", END), ("0xff01", END),
                         ("ff0180", "bytes object is expected to start with 0x"), ("0xff018", "invalid hex")]:
        with pytest.raises(ValueError, match=f"^{error}$"):
            PuzzleSolutionResponse.from_json_dict({**d, "puzzle": value})


# ---------------------------------------------------------------------------------------------
# Optional lists and values: absent and empty differ everywhere.


@pytest.mark.parametrize(
    "absent, empty",
    [
        (RequestRemovals(5, A, None), RequestRemovals(5, A, [])),
        (RequestAdditions(5, None, None), RequestAdditions(5, None, [])),
        (RespondRemovals(5, A, [], None), RespondRemovals(5, A, [], [])),
        (RespondAdditions(5, A, [], None), RespondAdditions(5, A, [], [])),
        (RespondAdditions(5, A, [], [(B, b"", None)]), RespondAdditions(5, A, [], [(B, b"", b"")])),
        (TransactionAck(A, 0, None), TransactionAck(A, 0, "")),
        (RespondFeeEstimates(FeeEstimateGroup(None, [])), RespondFeeEstimates(FeeEstimateGroup("", []))),
    ],
    ids=lambda m: type(m).__name__,
)
def test_absent_and_empty_differ(absent, empty):
    assert absent != empty and bytes(absent) != bytes(empty)
    assert absent.get_hash() != empty.get_hash() and hash(absent) != hash(empty)
    assert absent.to_json_dict() != empty.to_json_dict() and str(absent) != str(empty)
    assert type(absent).from_bytes(bytes(empty)) == empty and type(absent).from_json_dict(empty.to_json_dict()) == empty


def test_optional_keys_must_be_present():
    for cls, d in [(RequestRemovals, {"height": 5, "header_hash": hx(A)}),
                   (RequestAdditions, {"height": 5, "puzzle_hashes": None}),
                   (TransactionAck, {"txid": hx(A), "status": 1}),
                   (RespondRemovals, {"height": 5, "header_hash": hx(A), "coins": []})]:  # fmt: skip
        with pytest.raises(KeyError):
            cls.from_json_dict(d)


def test_optional_flag_bytes():
    for cls, wire in [
        (RequestRemovals, u32(5).wire + A + b"\x02"),
        (RequestAdditions, bytes.fromhex("000000050200")),
        (RespondRemovals, u32(5).wire + A + u32(1).wire + B + b"\x02"),
        (RespondRemovals, u32(5).wire + A + u32(0).wire + b"\x02"),
        (RespondAdditions, u32(5).wire + A + u32(0).wire + b"\x01" + u32(1).wire + B + u32(0).wire + b"\x07"),
        (TransactionAck, A + b"\x00\x02"),
        (RespondToPhUpdates, u32(0).wire + u32(0).wire + u32(1).wire + COIN_ENC.wire + b"\x00\x02"),
        (RespondFeeEstimates, bytes.fromhex("0200000000")),
    ]:
        with pytest.raises(ValueError, match="^invalid optional encoding$"):
            cls.from_bytes(wire)
    assert RequestAdditions.parse_prefix(bytes.fromhex("00000005000000")) == (RequestAdditions(5, None, None), 6)


# ---------------------------------------------------------------------------------------------
# Tuples: real tuples of the right length from Python; any len()/[i] object in the dict form.


def test_tuples_from_python():
    cases = [
        (lambda v: RespondRemovals(5, A, v, None), [[B, None]], TypeError,
         "argument 'coins': 'list' object cannot be converted to 'PyTuple'"),
        (lambda v: RespondRemovals(5, A, v, None), [(B,)], ValueError, "expected tuple of length 2, but got tuple of length 1"),
        (lambda v: RespondRemovals(5, A, v, None), [(B, None, None)], ValueError,
         "expected tuple of length 2, but got tuple of length 3"),
        (lambda v: RespondRemovals(5, A, v, None), None, TypeError, "argument 'coins': 'NoneType' object cannot be converted to 'Sequence'"),
        (lambda v: RespondRemovals(5, A, v, None), "", TypeError, f"argument 'coins': {STR_REFUSAL}"),
        (lambda v: RespondRemovals(5, A, v, None), [(B, 7)], TypeError, "argument 'coins': 'int' object cannot be converted to 'Coin'"),
        (lambda v: RespondRemovals(5, A, v, None), [(B[:31], None)], ValueError, "could not convert slice to array"),
        (lambda v: RespondRemovals(5, A, [], v), [(B, bytearray(b"x"))], TypeError,
         "argument 'proofs': 'bytearray' object cannot be converted to 'PyBytes'"),
        (lambda v: RespondAdditions(1, A, [], v), [(B, b"")], ValueError, "expected tuple of length 3, but got tuple of length 2"),
        (lambda v: RespondAdditions(1, A, [], v), [(B, b"", 5)], TypeError,
         "argument 'proofs': 'int' object cannot be converted to 'PyBytes'"),
        (lambda v: RespondAdditions(1, A, v, None), [(B, "ab")], TypeError, f"argument 'coins': {STR_REFUSAL}"),
        (lambda v: RespondAdditions(1, A, v, None), [(B, [5])], TypeError, "argument 'coins': 'int' object cannot be converted to 'Coin'"),
        (lambda v: RespondAdditions(1, A, v, None), [(B, {COIN})], TypeError,
         "argument 'coins': 'set' object cannot be converted to 'Sequence'"),
        (lambda v: RespondRemovals(5, A, [], None).replace(coins=v), [[B, None]], TypeError,
         "'list' object cannot be converted to 'PyTuple'"),
    ]  # fmt: skip
    for build, value, exc, msg in cases:
        with pytest.raises(exc) as info:
            build(value)
        assert type(info.value) is exc and str(info.value) == msg
    # tuple subclasses and any sequence of tuples are taken
    Pair = type("Pair", (tuple,), {})
    m = RespondRemovals(5, A, (Pair((B, COIN)),), [])
    assert m.coins == [(B, COIN)] and type(m.coins[0]) is tuple and m.proofs == []


def test_tuples_in_the_dict_form():
    base = {"height": 5, "header_hash": hx(A), "coins": [], "proofs": None}
    m = RespondRemovals.from_json_dict({**base, "coins": ((hx(B), None), [hx(C), COIN_JSON])})
    assert m.coins == [(B, None), (C, COIN)] and m.to_json_dict()["coins"] == [[hx(B), None], [hx(C), COIN_JSON]]

    class Pairish:  # any object with len() and integer indexing
        def __len__(self):
            return 2

        def __getitem__(self, i):
            return [hx(B), "0xab"][i]

    assert RespondRemovals.from_json_dict({**base, "proofs": [Pairish()]}).proofs == [(B, b"\xab")]
    errors = [
        (RespondRemovals, {**base, "coins": [[hx(B), None, None]]}, ValueError, "expected 2 elements, got 3"),
        (RespondRemovals, {**base, "coins": [[hx(B)]]}, ValueError, "expected 2 elements, got 1"),
        (RespondRemovals, {**base, "coins": "x"}, ValueError, "expected 2 elements, got 1"),
        (RespondRemovals, {**base, "proofs": [[hx(B), "0xabc"]]}, ValueError, "invalid hex"),
        (RespondRemovals, {**base, "proofs": [[hx(B), 5]]}, TypeError, "'int' object cannot be converted to 'PyString'"),
        (RespondAdditions, {**base, "proofs": [[hx(B), "0x"]]}, ValueError, "expected 3 elements, got 2"),
        (RespondAdditions, {**base, "proofs": [[hx(B), "0x", None, None]]}, ValueError, "expected 3 elements, got 4"),
        (RespondAdditions, {**base, "coins": [[hx(B), [COIN_JSON], 1]]}, ValueError, "expected 2 elements, got 3"),
        (RespondAdditions, {**base, "coins": [[hx(B)[:-2], []]]}, ValueError, "invalid length 31 expected 32"),
    ]
    for cls, d, exc, msg in errors:
        with pytest.raises(exc) as info:
            cls.from_json_dict(d)
        assert type(info.value) is exc and str(info.value) == msg
    with pytest.raises(TypeError):  # no len()
        RespondRemovals.from_json_dict({**base, "coins": [5]})
    m = RespondAdditions.from_json_dict({**base, "coins": [(hx(B), (c for c in [COIN_JSON]))], "proofs": [[hx(B), "0x", "0xAB"]]})
    assert m.coins == [(B, [COIN])] and m.proofs == [(B, b"", b"\xab")]


def test_compound_getters_return_fresh_copies():
    m = RespondAdditions(1, A, [(B, [COIN])], [(B, b"p", None)])
    coins = m.coins
    assert coins == m.coins and coins is not m.coins and coins[0][1][0] is not m.coins[0][1][0]
    coins[0][1].append(COIN2)
    coins.append((C, []))
    assert m.coins == [(B, [COIN])] and bytes(m) == bytes(RespondAdditions(1, A, [(B, [COIN])], [(B, b"p", None)]))
    s = RespondSesInfo([A], [[1, 2]])
    s.heights[0].append(3)
    assert s.heights == [[1, 2]]


# ---------------------------------------------------------------------------------------------
# Integer and flag fields.


def test_u128_weight():
    m = NewPeakWallet(A, 1, 2**64, 0)
    assert bytes(m)[36:52] == bytes.fromhex("0000000000000001" "0000000000000000")
    assert NewPeakWallet(A, 1, True, 0).weight == 1
    assert NewPeakWallet.from_bytes(bytes(NewPeakWallet(A, 1, 2**128 - 1, 0))).weight == 2**128 - 1
    for bad in (2**128, -1):
        for call in (lambda: NewPeakWallet(A, 1, bad, 0), lambda: m.replace(weight=bad),
                     lambda: NewPeakWallet.from_json_dict({**m.to_json_dict(), "weight": bad})):  # fmt: skip
            with pytest.raises(OverflowError) as info:
                call()
            assert not str(info.value).startswith("argument") and str(info.value) != OUT_OF_RANGE
    with pytest.raises(TypeError, match="^argument 'weight': "):
        NewPeakWallet(A, 1, "5", 0)
    with pytest.raises(TypeError) as info:
        m.replace(weight=1.5)
    assert not str(info.value).startswith("argument")
    assert NewPeakWallet.parse_prefix(bytes(m) + b"\x00") == (m, 56)


def test_u8_status():
    m = TransactionAck(A, 255, None)
    assert m.status == 255 and m.replace(status=True).status == 1
    for bad in (256, -1):
        for call in (lambda: TransactionAck(A, bad, None), lambda: m.replace(status=bad),
                     lambda: TransactionAck.from_json_dict({**m.to_json_dict(), "status": bad})):  # fmt: skip
            with pytest.raises(OverflowError, match=f"^{OUT_OF_RANGE}$"):
                call()
    # outside the signed 32-bit intermediate: the interpreter's own conversion error
    for bad in (2**31, 2**40, -(2**31) - 1, 2**70):
        with pytest.raises(OverflowError, match="^Python int too large to convert to C int$"):
            TransactionAck(A, bad, None)
    with pytest.raises(TypeError, match="^argument 'status': "):
        TransactionAck(A, 1.0, None)


def test_u32_and_u64_ranges():
    assert RequestSesInfo(2**32 - 1, 0).start_height == 2**32 - 1
    with pytest.raises(OverflowError, match=f"^{OUT_OF_RANGE}$"):
        RequestSesInfo(2**32, 0)
    with pytest.raises(OverflowError) as info:
        RequestSesInfo(-1, 0)
    assert str(info.value) != OUT_OF_RANGE and not str(info.value).startswith("argument")
    with pytest.raises(OverflowError, match=f"^{OUT_OF_RANGE}$"):
        RespondSesInfo([], [[2**32]])
    assert RequestFeeEstimates([2**64 - 1]).time_targets == [2**64 - 1]
    for bad in (2**64, -1):
        with pytest.raises(OverflowError) as info:
            RequestFeeEstimates([bad])
        assert str(info.value) != OUT_OF_RANGE and not str(info.value).startswith("argument")


def test_bool_refuses_an_int():
    m = RequestBlockHeaders(10, 20, True)
    with pytest.raises(TypeError, match="^argument 'return_filter': 'int' object cannot be converted to 'PyBool'$"):
        RequestBlockHeaders(10, 20, 1)
    for call in (lambda: m.replace(return_filter=0),
                 lambda: RequestBlockHeaders.from_json_dict({**m.to_json_dict(), "return_filter": 0})):  # fmt: skip
        with pytest.raises(TypeError, match="^'int' object cannot be converted to 'PyBool'$"):
            call()
    assert m.replace(return_filter=1 > 2).return_filter is False
    for last, error in ((b"\x02", "invalid bool encoding"), (b"\xff", "invalid bool encoding"), (b"", END)):
        with pytest.raises(ValueError, match=f"^{error}$"):
            RequestBlockHeaders.from_bytes(bytes(m)[:8] + last)
    with pytest.raises(TypeError):
        RequestHeaderBlocks(5, 7, True)


# ---------------------------------------------------------------------------------------------
# Text fields.


def test_string_on_the_wire():
    for cls, wire in [
        (TransactionAck, A + b"\x00\x01" + u32(1).wire + b"\xff"),
        (TransactionAck, A + b"\x00\x01" + u32(2).wire + b"\xc3\x28"),
        (TransactionAck, A + b"\x00\x01" + u32(3).wire + b"\xed\xa0\x80"),  # an encoded surrogate
        (RespondFeeEstimates, b"\x01" + u32(1).wire + b"\x80" + u32(0).wire),
        (RespondFeeEstimates, b"\x00" + u32(1).wire + b"\x01" + u32(1).wire + b"\xfe" + u64(1).wire + u64(1).wire),
    ]:
        with pytest.raises(ValueError, match="^invalid string encoding$"):
            cls.from_bytes(wire)
    ok = TransactionAck.from_bytes(A + b"\x00\x01" + u32(2).wire + "é".encode())
    assert ok.error == "é" and bytes(ok).endswith(b"\x00\x00\x00\x02\xc3\xa9")
    with pytest.raises(ValueError, match=f"^{END}$"):
        TransactionAck.from_bytes(A + b"\x00\x01" + u32(2).wire + b"o")


def test_string_from_python():
    m = TransactionAck(A, 7, error=None)
    assert m.error is None and m.replace(error="ok").replace(error=None) == m
    with pytest.raises(TypeError, match="^argument 'error': 'int' object cannot be converted to 'PyString'$"):
        TransactionAck(A, 7, 5)
    with pytest.raises(TypeError, match="^'bytes' object cannot be converted to 'PyString'$"):
        m.replace(error=b"x")
    with pytest.raises(UnicodeEncodeError):
        TransactionAck(A, 7, "\ud800")
    with pytest.raises(TypeError):
        TransactionAck(A, 7)
    Text = type("Text", (str,), {})
    assert TransactionAck(A, 7, Text("ok")).error == "ok"


# ---------------------------------------------------------------------------------------------
# Embedded classes.


def test_header_blocks_inside_messages():
    r = RespondBlockHeader(HB)
    assert r.header_block == HB and r.header_block is not r.header_block
    assert RespondBlockHeader.from_json_dict({"header_block": HB.to_json_dict()}) == r
    m = RespondBlockHeaders(1, 2, (HB, HB2))
    assert m == RespondBlockHeaders(1, 2, [HB, HB2]) != RespondBlockHeaders(1, 2, [HB2, HB])
    blocks = m.header_blocks
    blocks.append(HB)
    assert m.header_blocks == [HB, HB2] and m.header_blocks is not m.header_blocks
    assert RespondBlockHeaders.from_json_dict({**m.to_json_dict(), "header_blocks": (d for d in [HB.to_json_dict()])}) \
        == RespondBlockHeaders(1, 2, [HB])
    assert RespondBlockHeaders(1, 2, b"").header_blocks == []
    errors = [
        (lambda: RespondBlockHeader(None), "argument 'header_block': 'NoneType' object cannot be converted to 'HeaderBlock'"),
        (lambda: r.replace(header_block=5), "'int' object cannot be converted to 'HeaderBlock'"),
        (lambda: RespondBlockHeaders(1, 2, [HB, 5]), "argument 'header_blocks': 'int' object cannot be converted to 'HeaderBlock'"),
        (lambda: RespondHeaderBlocks(1, 2, "ab"), f"argument 'header_blocks': {STR_REFUSAL}"),
        (lambda: RespondHeaderBlocks(1, 2, {HB}), "argument 'header_blocks': 'set' object cannot be converted to 'Sequence'"),
        (lambda: RespondHeaderBlocks(1, 2, (h for h in [HB])),
         "argument 'header_blocks': 'generator' object cannot be converted to 'Sequence'"),
        (lambda: RespondBlockHeaders(1, 2, b"x"), "argument 'header_blocks': 'int' object cannot be converted to 'HeaderBlock'"),
    ]  # fmt: skip
    for call, msg in errors:
        with pytest.raises(TypeError) as info:
            call()
        assert str(info.value) == msg
    with pytest.raises(KeyError):
        RespondBlockHeader.from_json_dict({})
    with pytest.raises(ValueError, match="^input buffer too large$"):
        RespondBlockHeader.from_bytes(HB_ENC.wire + b"\x00")


def test_spend_bundle_inside_send_transaction():
    s = SendTransaction(BUNDLE)
    assert s.transaction == BUNDLE and s.transaction is not s.transaction
    empty = SendTransaction(SpendBundle([], G2Element()))
    assert bytes(empty) == bytes(4) + G2_ID
    with pytest.raises(ValueError, match=f"^{END}$"):
        SendTransaction.from_bytes(bytes(empty)[:99])
    with pytest.raises(ValueError) as info:  # not a point: the signature's own text
        SendTransaction.from_bytes(bytes(4) + b"\xc0" + b"\x01" * 95)
    assert str(info.value) != END
    with pytest.raises(TypeError, match="^argument 'transaction': 'NoneType' object cannot be converted to 'SpendBundle'$"):
        SendTransaction(None)
    with pytest.raises(TypeError, match="^'int' object cannot be converted to 'SpendBundle'$"):
        s.replace(transaction=5)
    with pytest.raises(KeyError):
        SendTransaction.from_json_dict({})


def test_lists_of_coin_states_of_every_size_write_exact_bytes():
    # Lists of such states are written into room for the largest state and cut to what was used:
    # the result is an ordinary bytes object of exactly the encoding.
    cs3 = CoinState(COIN, 5, None)
    cs3_enc = COIN_ENC + opt(u32(5)) + opt(None)
    states = [(CS1, CS1_ENC), (CS2, CS2_ENC), (cs3, cs3_enc)] * 700
    for n in (0, 1, 2, 3, 1000, len(states)):
        m = RespondToPhUpdates([A], 9, [s for s, _ in states[:n]])
        want = (seq([fixed(A)]) + u32(9) + seq([e for _, e in states[:n]])).wire
        got = m.to_bytes()
        assert type(got) is bytes and got == want and len(got) == len(want) and bytes(m) == want
        assert hash(got) == hash(bytes(bytearray(want))) and got[-3:] == want[-3:]
        assert b"".join([got, b"!"]) == want + b"!" and m.get_hash() == hashlib.sha256(want).digest()
        assert RespondToPhUpdates.from_bytes(got) == m


def test_coin_state_lists():
    m = RespondChildren((CS1, CS2))
    assert m.coin_states == [CS1, CS2] and m.coin_states is not m.coin_states
    assert RespondChildren(b"").coin_states == [] and RespondChildren.from_json_dict({"coin_states": ""}).coin_states == []
    errors = [
        (lambda: RespondChildren([CS1, COIN]), "argument 'coin_states': 'Coin' object cannot be converted to 'CoinState'"),
        (lambda: RespondChildren(x for x in [CS1]), "argument 'coin_states': 'generator' object cannot be converted to 'Sequence'"),
        (lambda: CoinStateUpdate(1, 2, A, ""), f"argument 'items': {STR_REFUSAL}"),
        (lambda: m.replace(coin_states=""), STR_REFUSAL),
        (lambda: RegisterForPhUpdates(A, 0), "argument 'puzzle_hashes': 'int' object cannot be converted to 'PyBytes'"),
        (lambda: RegisterForCoinUpdates([bytearray(A)], 0), "argument 'coin_ids': 'bytearray' object cannot be converted to 'PyBytes'"),
        (lambda: RespondChildren.from_json_dict({"coin_states": 5}), "'int' object is not iterable"),
    ]  # fmt: skip
    for call, msg in errors:
        with pytest.raises(TypeError) as info:
            call()
        assert str(info.value) == msg
    with pytest.raises(ValueError, match="^could not convert slice to array$"):
        RegisterForPhUpdates([A[:31]], 0)
    with pytest.raises(ValueError, match="^bytes object is expected to start with 0x$"):
        RegisterForPhUpdates.from_json_dict({"puzzle_hashes": ["0X" + A.hex()], "min_height": 0})
    upper = RegisterForPhUpdates.from_json_dict({"puzzle_hashes": ("0x" + B.hex().upper(),), "min_height": 0})
    assert upper.to_json_dict()["puzzle_hashes"] == [hx(B)]


def test_a_huge_reported_length_reserves_nothing():
    before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    for call, field, target in [
        (lambda v: RespondChildren(v), "coin_states", "CoinState"),
        (lambda v: RespondToPhUpdates([], 0, v), "coin_states", "CoinState"),
        (lambda v: RespondBlockHeaders(0, 0, v), "header_blocks", "HeaderBlock"),
        (lambda v: RegisterForPhUpdates(v, 0), "puzzle_hashes", "PyBytes"),
        (lambda v: RespondRemovals(0, A, v, None), "coins", "PyTuple"),
        (lambda v: RespondSesInfo([], v), "heights", "Sequence"),
    ]:
        with pytest.raises(TypeError, match=f"^argument '{field}': 'int' object cannot be converted to '{target}'$"):
            call(range(10**18))
    assert resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before < 64 * 1024  # KiB


def test_nested_height_lists():
    m = RespondSesInfo([A], [(1, 2), range(3), b"\x01\x02"])
    assert m.heights == [[1, 2], [0, 1, 2], [1, 2]]
    assert RespondSesInfo([], [[1], [2]]) != RespondSesInfo([], [[1, 2]])
    assert bytes(RespondSesInfo([], [[1], [2]])) != bytes(RespondSesInfo([], [[1, 2]]))
    for value, msg in [("12", f"argument 'heights': {STR_REFUSAL}"), ([[1], "2"], f"argument 'heights': {STR_REFUSAL}"),
                       (5, "argument 'heights': 'int' object cannot be converted to 'Sequence'"),
                       ([[1], 2], "argument 'heights': 'int' object cannot be converted to 'Sequence'"),
                       ([{1}], "argument 'heights': 'set' object cannot be converted to 'Sequence'")]:  # fmt: skip
        with pytest.raises(TypeError) as info:
            RespondSesInfo([], value)
        assert str(info.value) == msg
    assert RespondSesInfo.from_json_dict({"reward_chain_hash": [], "heights": [""]}).heights == [[]]
    assert RespondSesInfo.from_json_dict({"reward_chain_hash": "", "heights": ({1, 2},)}).heights == [[1, 2]]
    with pytest.raises(TypeError):
        RespondSesInfo.from_json_dict({"reward_chain_hash": [], "heights": ["1"]})


def test_time_targets():
    assert RequestFeeEstimates(b"\x3c\x78") == RequestFeeEstimates([60, 120]) == RequestFeeEstimates(range(60, 121, 60))
    with pytest.raises(TypeError, match="^argument 'time_targets': 'set' object cannot be converted to 'Sequence'$"):
        RequestFeeEstimates({60})
    with pytest.raises(TypeError, match=f"^argument 'time_targets': {STR_REFUSAL}$"):
        RequestFeeEstimates("60")
    with pytest.raises(TypeError, match=f"^{STR_REFUSAL}$"):
        RequestFeeEstimates([]).replace(time_targets="")
    assert RequestFeeEstimates.from_json_dict({"time_targets": {60}}).time_targets == [60]
    assert RequestFeeEstimates.from_json_dict({"time_targets": ""}).time_targets == []
    assert str(RequestFeeEstimates([])) == "RequestFeeEstimates { time_targets: [] }"


# ---------------------------------------------------------------------------------------------
# The fee estimate classes, reachable only through RespondFeeEstimates.


@pytest.mark.parametrize(
    "cls, signature, value, enc, json, text",
    [
        (FeeRate, "(velts_per_kesp_cost)", (7,), u64(7), {"velts_per_kesp_cost": 7}, "FeeRate { velts_per_kesp_cost: 7 }"),
        (FeeEstimate, "(error, time_target, estimated_fee_rate)", ('"q"', 60, FeeRate(5)),
         opt(text('"q"')) + u64(60) + u64(5), {"error": '"q"', "time_target": 60, "estimated_fee_rate": {"velts_per_kesp_cost": 5}},
         'FeeEstimate { error: Some("\\"q\\""), time_target: 60, estimated_fee_rate: FeeRate { velts_per_kesp_cost: 5 } }'),
        (FeeEstimateGroup, "(error, estimates)", ("x\ny", GROUP.estimates), GROUP_ENC, GROUP_JSON, GROUP_TEXT),
        (FeeEstimateGroup, "(error, estimates)", (None, []), opt(None) + seq([]), {"error": None, "estimates": []},
         "FeeEstimateGroup { error: None, estimates: [] }"),
    ],  # fmt: skip
    ids=["FeeRate", "FeeEstimate", "FeeEstimateGroup", "FeeEstimateGroup-empty"],
)
def test_fee_estimate_classes(cls, signature, value, enc, json, text, oracle):
    assert cls.__name__ not in zarnext.__all__ and not hasattr(zarnext, cls.__name__)
    assert cls.__module__ == "builtins" and cls.__text_signature__ == signature
    assert all(getattr(cls, name).__text_signature__ == sig[len(name):] for name, sig in MEMBERS.items())
    m = cls(*value)
    assert bytes(m) == enc.wire and m.get_hash() == hashlib.sha256(enc.wire).digest() and hash(m) == oracle(enc.feed)
    assert m.to_json_dict() == json and str(m) == text
    assert cls.from_bytes(enc.wire) == m == cls.from_json_dict(json) == copy.copy(m)
    assert tuple(getattr(m, f) for f in signature[1:-1].split(", ")) == tuple(value)
    r = RespondFeeEstimates.from_bytes(enc.wire) if cls is FeeEstimateGroup else None
    if r is not None:
        assert r.estimates == m and r.estimates is not r.estimates and type(r.estimates) is cls
    with pytest.raises(TypeError):
        type("Sub", (cls,), {})


def test_fee_estimate_group_errors():
    assert bytes(RespondFeeEstimates(FeeEstimateGroup("x", []))) == bytes.fromhex("01000000017800000000")
    with pytest.raises(TypeError, match="^argument 'estimates': 'dict' object cannot be converted to 'FeeEstimateGroup'$"):
        RespondFeeEstimates(GROUP_JSON)
    with pytest.raises(TypeError, match="^'int' object cannot be converted to 'PyString'$"):
        RespondFeeEstimates.from_json_dict({"estimates": {"error": 5, "estimates": []}})
    with pytest.raises(KeyError):
        RespondFeeEstimates.from_json_dict({"estimates": {"error": None, "estimates": [{"error": None, "time_target": 1}]}})
    with pytest.raises(OverflowError):
        RespondFeeEstimates.from_json_dict(
            {"estimates": {"error": None, "estimates": [{"error": None, "time_target": 1, "estimated_fee_rate": {"velts_per_kesp_cost": -1}}]}}
        )


# ---------------------------------------------------------------------------------------------
# Bad input: huge declared counts at every nesting level fail at the first missing item.


@pytest.mark.parametrize(
    "cls, wire",
    [
        (RespondSesInfo, u32(0).wire + b"\xff\xff\xff\xff"),
        (RespondSesInfo, u32(1).wire + A + u32(1).wire + b"\xff\xff\xff\xff" + u32(1).wire),
        (RespondSesInfo, u32(0).wire + u32(2).wire + u32(0).wire + b"\xff\xff\xff\xff"),
        (RespondAdditions, u32(1).wire + A + b"\xff\xff\xff\xff" + B + u32(0).wire),
        (RespondAdditions, u32(1).wire + A + u32(1).wire + B + b"\xff\xff\xff\xff" + COIN_ENC.wire),
        (RespondAdditions, u32(1).wire + A + u32(0).wire + b"\x01\xff\xff\xff\xff" + B + u32(0).wire + b"\x00"),
        (RespondRemovals, u32(1).wire + A + b"\xff\xff\xff\xff"),
        (RespondRemovals, u32(1).wire + A + u32(0).wire + b"\x01\xff\xff\xff\xff" + B + u32(0).wire),
        (RequestRemovals, u32(1).wire + A + b"\x01\xff\xff\xff\xff" + B),
        (RespondToPhUpdates, b"\xff\xff\xff\xff" + A),
        (RespondToCoinUpdates, u32(0).wire + u32(0).wire + b"\xff\xff\xff\xff" + CS1_ENC.wire),
        (RespondChildren, b"\xff\xff\xff\xff" + CS2_ENC.wire),
        (RespondBlockHeaders, u32(0).wire + u32(0).wire + b"\xff\xff\xff\xff" + HB_ENC.wire),
        (RespondBlockHeaders, u32(0).wire + u32(0).wire + u32(1000).wire),
        (RequestFeeEstimates, b"\xff\xff\xff\xff" + u64(1).wire),
        (RespondFeeEstimates, b"\x00\xff\xff\xff\xff" + b"\x00" + u64(1).wire + u64(1).wire),
        (TransactionAck, A + b"\x00\x01\xff\xff\xff\xff" + b"abc"),
    ],
    ids=lambda v: v.__name__ if isinstance(v, type) else None,
)
def test_huge_declared_counts(cls, wire):
    before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    for parse in (cls.from_bytes, cls.parse_prefix):
        with pytest.raises(ValueError, match=f"^{END}$"):
            parse(wire)
    assert resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before < 64 * 1024  # KiB


def test_buffers():
    m = RequestPuzzleSolution(A, 7)
    with pytest.raises(TypeError, match="^argument 'blob': "):
        RequestPuzzleSolution.from_bytes("ab")
    with pytest.raises(BaseException) as info:
        RequestPuzzleSolution.from_bytes(memoryview(bytes(m) * 2)[::2])
    assert not isinstance(info.value, Exception) and "from_bytes() must be called with a contiguous buffer" in str(info.value)
    with pytest.raises(BaseException) as info:
        RequestPuzzleSolution.parse_prefix(memoryview(bytes(m) * 2)[::2])
    assert not isinstance(info.value, Exception) and "parse_prefix() must be called with a contiguous buffer" in str(info.value)
    assert RequestPuzzleSolution.from_bytes(blob=bytes(m)) == m
