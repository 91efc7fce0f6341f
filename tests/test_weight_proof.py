"""The weight-proof records: SubSlotData, SubEpochChallengeSegment and SubEpochSegments."""

import hashlib

import pytest

from conftest import hash_oracle, u64le, vdf_info, vdf_info_wire
from zarnext import G1Element, ProofOfSpace, SubEpochChallengeSegment, SubEpochSegments, SubSlotData, VDFProof

FIELDS = [
    "proof_of_space", "cc_signage_point", "cc_infusion_point", "icc_infusion_point", "cc_sp_vdf_info",
    "signage_point_index", "cc_slot_end", "icc_slot_end", "cc_slot_end_info", "icc_slot_end_info", "cc_ip_vdf_info",
    "icc_ip_vdf_info", "total_iters",
]
EMPTY = SubSlotData(*[None] * 13)
G1 = G1Element.generator()


PROOF = VDFProof(2, b"\x01\x02\x03", True)
PROOF_WIRE = b"\x02" + b"\x00\x00\x00\x03" + b"\x01\x02\x03" + b"\x01"
POS = ProofOfSpace(b"\x11" * 32, None, None, G1, 32, b"\x05" * 4)
POS_WIRE = b"\x11" * 32 + b"\x00\x00" + bytes(G1) + b"\x20" + b"\x00\x00\x00\x04" + b"\x05" * 4

# One present value per field, with its wire form.
VALUES = {
    "proof_of_space": (POS, POS_WIRE),
    "cc_signage_point": (PROOF, PROOF_WIRE),
    "cc_infusion_point": (PROOF, PROOF_WIRE),
    "icc_infusion_point": (PROOF, PROOF_WIRE),
    "cc_sp_vdf_info": (vdf_info(1), vdf_info_wire(1)),
    "signage_point_index": (255, b"\xff"),
    "cc_slot_end": (PROOF, PROOF_WIRE),
    "icc_slot_end": (PROOF, PROOF_WIRE),
    "cc_slot_end_info": (vdf_info(2), vdf_info_wire(2)),
    "icc_slot_end_info": (vdf_info(3), vdf_info_wire(3)),
    "cc_ip_vdf_info": (vdf_info(4), vdf_info_wire(4)),
    "icc_ip_vdf_info": (vdf_info(5), vdf_info_wire(5)),
    "total_iters": (2**128 - 1, b"\xff" * 16),
}


def test_sub_slot_data_all_absent():
    assert bytes(EMPTY) == bytes(13) and SubSlotData.from_bytes(bytes(13)) == EMPTY
    assert EMPTY.get_hash() == hashlib.sha256(bytes(13)).digest()
    assert EMPTY.is_challenge() is False and EMPTY.is_end_of_slot() is False
    assert EMPTY.to_json_dict() == dict.fromkeys(FIELDS) and list(EMPTY.to_json_dict()) == FIELDS
    assert str(EMPTY) == "SubSlotData { " + ", ".join(f + ": None" for f in FIELDS) + " }"
    assert SubSlotData.__text_signature__ == "(" + ", ".join(FIELDS) + ")"
    assert hash(EMPTY) == hash_oracle(u64le(0) * 13)
    with pytest.raises(ValueError, match="^unexpected end of buffer$"):
        SubSlotData.from_bytes(bytes(12))
    with pytest.raises(ValueError, match="^input buffer too large$"):
        SubSlotData.from_bytes(bytes(14))
    assert SubSlotData.parse_prefix(bytes(14)) == (EMPTY, 13)


@pytest.mark.parametrize("i, name", list(enumerate(FIELDS)))
def test_sub_slot_data_each_field(i, name):
    value, wire = VALUES[name]
    x = EMPTY.replace(**{name: value})
    expected = bytes(i) + b"\x01" + wire + bytes(12 - i)
    assert bytes(x) == expected and SubSlotData.from_bytes(expected) == x
    assert getattr(x, name) == value
    assert SubSlotData.from_json_dict(x.to_json_dict()) == x
    assert x != EMPTY
    # Only the two fields decide the two tests.
    assert x.is_challenge() is (name == "proof_of_space")
    assert x.is_end_of_slot() is (name == "cc_slot_end_info")
    # A flag byte of 2 (or FF) at this field's position.
    for flag in (2, 0xFF):
        bad = bytearray(13)
        bad[i] = flag
        with pytest.raises(ValueError, match="^invalid optional encoding$"):
            SubSlotData.from_bytes(bytes(bad))
    # Every truncation of the present value.
    for cut in range(i + 1, len(expected) - (12 - i)):
        with pytest.raises(ValueError, match="^unexpected end of buffer$"):
            SubSlotData.from_bytes(expected[:cut])


def test_sub_slot_data_tests_are_independent():
    both = EMPTY.replace(proof_of_space=POS, cc_slot_end_info=vdf_info(1))
    assert both.is_challenge() is True and both.is_end_of_slot() is True
    ends_without_info = EMPTY.replace(cc_slot_end=PROOF, icc_slot_end=PROOF, icc_slot_end_info=vdf_info(1))
    assert ends_without_info.is_end_of_slot() is False
    everything_else = EMPTY.replace(**{n: VALUES[n][0] for n in FIELDS if n not in ("proof_of_space", "cc_slot_end_info")})
    assert everything_else.is_challenge() is False and everything_else.is_end_of_slot() is False
    # Methods, not properties.
    assert callable(EMPTY.is_challenge) and callable(EMPTY.is_end_of_slot)
    assert SubSlotData.is_challenge.__text_signature__ == "($self)"
    assert SubSlotData.is_end_of_slot.__text_signature__ == "($self)"
    with pytest.raises(TypeError):
        EMPTY.is_challenge(1)
    with pytest.raises(TypeError):
        EMPTY.is_end_of_slot(1)


def test_sub_slot_data_integers():
    for sp in (0, 255):
        x = EMPTY.replace(signage_point_index=sp)
        assert SubSlotData.from_bytes(bytes(x)).signage_point_index == sp
        assert SubSlotData.from_json_dict(x.to_json_dict()).signage_point_index == sp
    for bad in (256, -1):
        with pytest.raises(OverflowError):
            SubSlotData(*[None] * 5, bad, *[None] * 7)
        with pytest.raises(OverflowError):
            EMPTY.replace(signage_point_index=bad)
        with pytest.raises(OverflowError):
            SubSlotData.from_json_dict(dict(EMPTY.to_json_dict(), signage_point_index=bad))
    zero = EMPTY.replace(total_iters=0)
    assert zero != EMPTY and bytes(zero) == bytes(12) + b"\x01" + bytes(16)
    for bad in (2**128, -1):
        with pytest.raises(OverflowError):
            EMPTY.replace(total_iters=bad)
    with pytest.raises(TypeError, match="^argument 'cc_sp_vdf_info': 'VDFProof' object cannot be converted to 'VDFInfo'$"):
        SubSlotData(None, None, None, None, PROOF, *[None] * 8)
    missing = EMPTY.to_json_dict()
    del missing["total_iters"]
    with pytest.raises(KeyError, match="total_iters"):
        SubSlotData.from_json_dict(missing)


def test_segment_layouts():
    seg = SubEpochChallengeSegment(0, [], None)
    assert bytes(seg) == bytes(9) and SubEpochChallengeSegment.from_bytes(bytes(9)) == seg
    with_info = SubEpochChallengeSegment(0, [], vdf_info(7))
    w = bytes(with_info)
    assert len(w) == 149 and w[8] == 1 and w[9:] == vdf_info_wire(7)
    assert SubEpochChallengeSegment.from_bytes(w) == with_info
    full = SubEpochChallengeSegment(0x01020304, [EMPTY, EMPTY.replace(signage_point_index=9)], None)
    w = bytes(full)
    assert w == bytes.fromhex("01020304 00000002") + bytes(13) + bytes(5) + b"\x01\x09" + bytes(7) + b"\x00"
    assert SubEpochChallengeSegment.from_bytes(w) == full and full.get_hash() == hashlib.sha256(w).digest()

    assert bytes(SubEpochSegments([])) == bytes(4) and SubEpochSegments.from_bytes(bytes(4)) == SubEpochSegments([])
    segs = SubEpochSegments([seg])
    assert bytes(segs) == b"\x00\x00\x00\x01" + bytes(9)
    assert SubEpochSegments.from_bytes(bytes(segs)) == segs
    assert segs.get_hash() == hashlib.sha256(b"\x00\x00\x00\x01" + bytes(9)).digest()


@pytest.mark.parametrize("cls, blob, text", [
    (SubEpochSegments, b"\x00\x00\x00\x02" + bytes(9), "^unexpected end of buffer$"),
    (SubEpochSegments, b"\xff\xff\xff\xff", "^unexpected end of buffer$"),
    (SubEpochSegments, b"\xff\xff\xff\xff" + bytes(9) * 3, "^unexpected end of buffer$"),
    (SubEpochChallengeSegment, bytes(4) + b"\xff\xff\xff\xff", "^unexpected end of buffer$"),
    (SubEpochChallengeSegment, bytes(8) + b"\x02", "^invalid optional encoding$"),
    (SubEpochChallengeSegment, bytes(8), "^unexpected end of buffer$"),
    (SubEpochChallengeSegment, bytes(9) + b"\x00", "^input buffer too large$"),
    (SubEpochChallengeSegment, bytes(4) + b"\x00\x00\x00\x01" + bytes(5) + b"\x02" + bytes(8), "^invalid optional encoding$"),
])
def test_segment_bad_input(cls, blob, text):
    with pytest.raises(ValueError, match=text):
        cls.from_bytes(blob)


def test_segment_parse_prefix_and_text():
    assert SubEpochChallengeSegment.parse_prefix(bytes(10)) == (SubEpochChallengeSegment(0, [], None), 9)
    assert str(SubEpochChallengeSegment(3, [], None)) == "SubEpochChallengeSegment { sub_epoch_n: 3, sub_slots: [], rc_slot_end_info: None }"
    assert str(SubEpochSegments([])) == "SubEpochSegments { challenge_segments: [] }"


def test_segment_json():
    seg = SubEpochChallengeSegment(3, [], None)
    d = seg.to_json_dict()
    assert d == {"sub_epoch_n": 3, "sub_slots": [], "rc_slot_end_info": None} and list(d) == ["sub_epoch_n", "sub_slots", "rc_slot_end_info"]
    assert SubEpochChallengeSegment.from_json_dict(d) == seg
    assert SubEpochChallengeSegment.from_json_dict(dict(d, sub_slots=())) == seg
    del d["sub_slots"]
    with pytest.raises(KeyError, match="sub_slots"):
        SubEpochChallengeSegment.from_json_dict(d)
    rich = SubEpochSegments([SubEpochChallengeSegment(1, [EMPTY.replace(proof_of_space=POS)], vdf_info(2)), seg])
    d = rich.to_json_dict()
    assert list(d) == ["challenge_segments"] and d["challenge_segments"][0]["rc_slot_end_info"]["number_of_iterations"] == 1002
    assert SubEpochSegments.from_json_dict(d) == rich


def test_segment_conversions():
    with pytest.raises(OverflowError, match="^out of range integral type conversion attempted$"):
        SubEpochChallengeSegment(2**32, [], None)
    with pytest.raises(TypeError, match="^argument 'sub_slots': a str cannot be extracted into a list$"):
        SubEpochChallengeSegment(1, "ab", None)
    with pytest.raises(TypeError, match="^argument 'sub_slots': 'int' object cannot be converted to 'SubSlotData'$"):
        SubEpochChallengeSegment(1, [1], None)
    with pytest.raises(TypeError, match="^argument 'rc_slot_end_info': 'int' object cannot be converted to 'VDFInfo'$"):
        SubEpochChallengeSegment(1, [], 5)
    with pytest.raises(TypeError, match="^argument 'challenge_segments': 'SubSlotData' object cannot be converted to 'SubEpochChallengeSegment'$"):
        SubEpochSegments([EMPTY])
    seg = SubEpochChallengeSegment(1, [EMPTY], None)
    slots = seg.sub_slots
    slots.append(EMPTY)
    assert len(seg.sub_slots) == 1
    segs = SubEpochSegments([seg, seg])
    a, b = segs.challenge_segments, segs.challenge_segments
    assert a == b and a is not b and a[0] is not b[0]


def test_segment_hashes():
    # sub_epoch_n as 4 LE bytes, the list count as a 64-bit word, the absent option as the word 0
    assert hash(SubEpochChallengeSegment(3, [], None)) == hash_oracle(bytes([3, 0, 0, 0]) + u64le(0) + u64le(0))
    seg = SubEpochChallengeSegment(3, [EMPTY], None)
    assert hash(seg) == hash_oracle(bytes([3, 0, 0, 0]) + u64le(1) + u64le(0) * 13 + u64le(0))
    x = SubEpochSegments([SubEpochChallengeSegment(3, [EMPTY], vdf_info(1))])
    y = SubEpochSegments([SubEpochChallengeSegment(3, [EMPTY], vdf_info(1))])
    assert x == y and hash(x) == hash(y) and x.get_hash() == y.get_hash()
