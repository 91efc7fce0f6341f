"""The block records: EndOfSubSlotBundle, HeaderBlock, UnfinishedBlock, FullBlock and SubEpochSummary.

Wire layouts are assembled here from the field encodings (flag bytes, big-endian counts, the raw
program bytes); hashes are checked against hashlib over those bytes.
"""

import copy
import hashlib

import pytest

from conftest import vdf_info, vdf_info_wire
from zarnext import (
    ChallengeChainSubSlot,
    Coin,
    EndOfSubSlotBundle,
    Foliage,
    FoliageBlockData,
    FoliageTransactionBlock,
    FullBlock,
    G1Element,
    G2Element,
    HeaderBlock,
    InfusedChallengeChainSubSlot,
    PoolTarget,
    Program,
    ProofOfSpace,
    RewardChainBlock,
    RewardChainBlockUnfinished,
    RewardChainSubSlot,
    SubEpochSummary,
    SubSlotProofs,
    TransactionsInfo,
    UnfinishedBlock,
    VDFProof,
)

G1 = G1Element.generator()
G2 = G2Element.generator()
U128_MAX = 2**128 - 1

# (0x01020304 0xaabbcc): a pair, a 4-byte atom, a pair, a 3-byte atom, nil.
GEN = bytes.fromhex("ff8401020304ff83aabbcc80")


def sha(b):
    return hashlib.sha256(b).digest()


def be32(n):
    return n.to_bytes(4, "big")


def proof(witness_type=0, witness=b"", normalized=True):
    return VDFProof(witness_type, witness, normalized)


def proof_wire(witness_type=0, witness=b"", normalized=True):
    return bytes([witness_type]) + be32(len(witness)) + witness + bytes([normalized])


NOT_COMPACT = proof(5, b"\x07" * 9, False)


def pos():
    return ProofOfSpace(b"\x11" * 32, None, None, G1, 32, b"\x01" * 8)


def rcb(weight=10, height=7, total_iters=1000, is_tx=False):
    return RewardChainBlock(
        weight, height, total_iters, 3, b"\x22" * 32, pos(), None, G2, vdf_info(1), None, G2, vdf_info(2), None, is_tx
    )


def rcbu(total_iters=1000):
    return RewardChainBlockUnfinished(total_iters, 3, b"\x22" * 32, pos(), None, G2, None, G2)


def foliage(tx_hash=None, prev=b"\xa1" * 32):
    data = FoliageBlockData(b"\xa3" * 32, PoolTarget(b"\xa4" * 32, 0), None, b"\xa5" * 32, b"\xa6" * 32)
    return Foliage(prev, b"\xa2" * 32, data, G2, tx_hash, None)


def ftb():
    return FoliageTransactionBlock(b"\x01" * 32, 12345, b"\x02" * 32, b"\x03" * 32, b"\x04" * 32, b"\x05" * 32)


def tx_info(coins=()):
    return TransactionsInfo(b"\x06" * 32, b"\x07" * 32, G2, 10, 20, list(coins))


def bundle(cc=None, icc_proof=None, rc=None, icc=None):
    return EndOfSubSlotBundle(
        ChallengeChainSubSlot(vdf_info(3), None, None, None, None),
        icc,
        RewardChainSubSlot(vdf_info(4), b"\x33" * 32, None, 0),
        SubSlotProofs(cc or proof(), icc_proof, rc or proof()),
    )


def full_block(**kw):
    fields = dict(
        finished_sub_slots=[],
        reward_chain_block=rcb(),
        challenge_chain_sp_proof=None,
        challenge_chain_ip_proof=proof(1, b"\x0a" * 3, False),
        reward_chain_sp_proof=None,
        reward_chain_ip_proof=proof(2, b"\x0b" * 5, True),
        infused_challenge_chain_ip_proof=None,
        foliage=foliage(),
        foliage_transaction_block=None,
        transactions_info=None,
        transactions_generator=None,
        transactions_generator_ref_list=[],
    )
    fields.update(kw)
    return FullBlock(**fields)


def header_block(**kw):
    fields = dict(
        finished_sub_slots=[],
        reward_chain_block=rcb(),
        challenge_chain_sp_proof=None,
        challenge_chain_ip_proof=proof(1, b"\x0a" * 3, False),
        reward_chain_sp_proof=None,
        reward_chain_ip_proof=proof(2, b"\x0b" * 5, True),
        infused_challenge_chain_ip_proof=None,
        foliage=foliage(),
        foliage_transaction_block=None,
        transactions_filter=b"",
        transactions_info=None,
    )
    fields.update(kw)
    return HeaderBlock(**fields)


def unfinished_block(**kw):
    fields = dict(
        finished_sub_slots=[],
        reward_chain_block=rcbu(),
        challenge_chain_sp_proof=None,
        reward_chain_sp_proof=None,
        foliage=foliage(),
        foliage_transaction_block=None,
        transactions_info=None,
        transactions_generator=None,
        transactions_generator_ref_list=[],
    )
    fields.update(kw)
    return UnfinishedBlock(**fields)


def rich_full_block():
    """Every optional present, two sub-slots, a generator and references."""
    return full_block(
        finished_sub_slots=[bundle(icc=InfusedChallengeChainSubSlot(vdf_info(5)), icc_proof=proof()), bundle()],
        reward_chain_block=rcb(is_tx=True),
        challenge_chain_sp_proof=proof(0, b"\x01", True),
        reward_chain_sp_proof=proof(3, b"\x02\x03", False),
        infused_challenge_chain_ip_proof=proof(4, b"", True),
        foliage=foliage(tx_hash=b"\x0c" * 32),
        foliage_transaction_block=ftb(),
        transactions_info=tx_info([Coin(b"\x0d" * 32, b"\x0e" * 32, 1750000000000)]),
        transactions_generator=Program.from_bytes(GEN),
        transactions_generator_ref_list=[1, 2**32 - 1],
    )


def check_wire(cls, value, wire):
    assert bytes(value) == value.to_bytes() == wire
    assert cls.from_bytes(wire) == value
    assert cls.parse_prefix(wire + b"\x00") == (value, len(wire))
    assert value.get_hash() == sha(wire)
    with pytest.raises(ValueError, match="^input buffer too large$"):
        cls.from_bytes(wire + b"\x00")


# ---------------------------------------------------------------------------------------------
# Wire layouts


def test_full_block_all_absent_layout():
    b = full_block()
    wire = (
        be32(0) + bytes(rcb()) + b"\x00" + proof_wire(1, b"\x0a" * 3, False) + b"\x00"
        + proof_wire(2, b"\x0b" * 5, True) + b"\x00" + bytes(foliage()) + b"\x00\x00\x00" + be32(0)
    )
    check_wire(FullBlock, b, wire)


def test_full_block_generator_layout_and_truncation():
    head = bytes(full_block())[:-7]  # up to the foliage
    b = full_block(transactions_generator=Program.from_bytes(GEN), transactions_generator_ref_list=[1, 2**32 - 1])
    wire = head + b"\x00\x00\x01" + GEN + be32(2) + be32(1) + be32(2**32 - 1)
    check_wire(FullBlock, b, wire)
    assert b.transactions_generator == Program.from_bytes(GEN) and b.transactions_generator_ref_list == [1, 2**32 - 1]
    # The generator cut short, with or without the rest of the block after it.
    start = len(head) + 3
    for cut in range(start, start + len(GEN)):
        with pytest.raises(ValueError, match="^unexpected end of buffer$"):
            FullBlock.from_bytes(wire[:cut])
        with pytest.raises(ValueError, match="^unexpected end of buffer$"):
            FullBlock.from_bytes(wire[:cut] + be32(0))


def test_header_block_all_absent_layout():
    h = header_block()
    wire = (
        be32(0) + bytes(rcb()) + b"\x00" + proof_wire(1, b"\x0a" * 3, False) + b"\x00"
        + proof_wire(2, b"\x0b" * 5, True) + b"\x00" + bytes(foliage()) + b"\x00" + be32(0) + b"\x00"
    )
    check_wire(HeaderBlock, h, wire)
    assert h.to_json_dict()["transactions_filter"] == "0x"
    filtered = h.replace(transactions_filter=b"\x01\x02")
    check_wire(HeaderBlock, filtered, wire[:-5] + be32(2) + b"\x01\x02\x00")
    assert filtered != h and filtered.get_hash() != h.get_hash()


def test_unfinished_block_all_absent_layout():
    u = unfinished_block()
    wire = be32(0) + bytes(rcbu()) + b"\x00\x00" + bytes(foliage()) + b"\x00\x00\x00" + be32(0)
    check_wire(UnfinishedBlock, u, wire)
    g = u.replace(transactions_generator=Program.from_bytes(GEN), transactions_generator_ref_list=[7])
    check_wire(UnfinishedBlock, g, wire[:-5] + b"\x01" + GEN + be32(1) + be32(7))
    with pytest.raises(ValueError, match="^unexpected end of buffer$"):
        UnfinishedBlock.from_bytes(wire[:-5] + b"\x01" + GEN[:-1])


def test_end_of_sub_slot_bundle_layout():
    cc = ChallengeChainSubSlot(vdf_info(3), None, None, None, None)
    rc = RewardChainSubSlot(vdf_info(4), b"\x33" * 32, None, 0)
    cc_wire = vdf_info_wire(3) + b"\x00" * 4
    rc_wire = vdf_info_wire(4) + b"\x33" * 32 + b"\x00\x00"
    proofs_wire = proof_wire() + b"\x00" + proof_wire(1, b"\x09", False)
    plain = EndOfSubSlotBundle(cc, None, rc, SubSlotProofs(proof(), None, proof(1, b"\x09", False)))
    check_wire(EndOfSubSlotBundle, plain, cc_wire + b"\x00" + rc_wire + proofs_wire)
    assert bytes(cc) == cc_wire and bytes(rc) == rc_wire
    assert plain.infused_challenge_chain is None and plain.to_json_dict()["infused_challenge_chain"] is None

    icc = InfusedChallengeChainSubSlot(vdf_info(5))
    with_icc = plain.replace(infused_challenge_chain=icc)
    check_wire(EndOfSubSlotBundle, with_icc, cc_wire + b"\x01" + vdf_info_wire(5) + rc_wire + proofs_wire)
    assert with_icc.infused_challenge_chain == icc
    assert list(with_icc.to_json_dict()) == ["challenge_chain", "infused_challenge_chain", "reward_chain", "proofs"]
    assert EndOfSubSlotBundle.from_json_dict(with_icc.to_json_dict()) == with_icc

    # The flag byte 02 in place of the infused record's flag.
    bad = bytearray(bytes(plain))
    bad[len(cc_wire)] = 2
    with pytest.raises(ValueError, match="^invalid optional encoding$"):
        EndOfSubSlotBundle.from_bytes(bytes(bad))
    d = plain.to_json_dict()
    d["infused_challenge_chain"] = {}
    with pytest.raises(KeyError, match="infused_challenge_chain_end_of_slot_vdf"):
        EndOfSubSlotBundle.from_json_dict(d)
    with pytest.raises(TypeError, match=r"missing 1 required positional argument: 'proofs'"):
        EndOfSubSlotBundle(cc, None, rc)
    # One witness byte apart: unequal.
    other = plain.replace(proofs=SubSlotProofs(proof(), None, proof(1, b"\x08", False)))
    assert other != plain and hash(plain) == hash(copy.deepcopy(plain))


def test_sub_epoch_summary_layout():
    s = SubEpochSummary(b"\x01" * 32, b"\x02" * 32, 255, None, None)
    check_wire(SubEpochSummary, s, b"\x01" * 32 + b"\x02" * 32 + b"\xff\x00\x00")
    one = s.replace(new_difficulty=1)
    w = bytes(one)
    assert len(w) == 75 and w[65:74] == bytes.fromhex("010000000000000001") and w[74] == 0
    both = one.replace(new_sub_slot_iters=2**64 - 1)
    check_wire(SubEpochSummary, both, w[:74] + b"\x01" + b"\xff" * 8)
    assert SubEpochSummary.from_json_dict(both.to_json_dict()) == both
    assert both.to_json_dict() == {
        "prev_subepoch_summary_hash": "0x" + "01" * 32,
        "reward_chain_hash": "0x" + "02" * 32,
        "num_blocks_overflow": 255,
        "new_difficulty": 1,
        "new_sub_slot_iters": 2**64 - 1,
    }
    bad = bytearray(bytes(s))
    bad[65] = 2
    with pytest.raises(ValueError, match="^invalid optional encoding$"):
        SubEpochSummary.from_bytes(bytes(bad))
    with pytest.raises(ValueError, match="^unexpected end of buffer$"):
        SubEpochSummary.from_bytes(bytes(s)[:66])
    # absent and 0 are different records
    assert s.replace(new_sub_slot_iters=0) != s and bytes(s.replace(new_sub_slot_iters=0)) != bytes(s)
    upper = dict(s.to_json_dict(), reward_chain_hash="0x" + "AB" * 32)
    assert SubEpochSummary.from_json_dict(upper).reward_chain_hash == b"\xab" * 32


@pytest.mark.parametrize(
    "args, exc, text",
    [
        ((b"\x01" * 32, b"\x02" * 32, 256, None, None), OverflowError, "^out of range integral type conversion attempted$"),
        ((b"\x01" * 32, b"\x02" * 31, 0, None, None), ValueError, "^could not convert slice to array$"),
        ((b"\x01" * 32, b"\x02" * 32, 0, 2**64, None), OverflowError, ""),
        ((b"\x01" * 32, b"\x02" * 32, 0, None, -1), OverflowError, ""),
    ],
)
def test_sub_epoch_summary_refusals(args, exc, text):
    with pytest.raises(exc, match=text):
        SubEpochSummary(*args)


def test_sub_epoch_summary_json_refuses_2_64():
    d = SubEpochSummary(b"\x01" * 32, b"\x02" * 32, 0, None, None).to_json_dict()
    d["new_difficulty"] = 2**64
    with pytest.raises(OverflowError):
        SubEpochSummary.from_json_dict(d)


# ---------------------------------------------------------------------------------------------
# Bad input


def optional_flag_offsets(b):
    """Offsets of the flag bytes of the block-level optional fields of a FullBlock (no sub-slots)."""
    w = bytes(b)
    rcb_len = len(bytes(b.reward_chain_block))
    cc_ip = len(bytes(b.challenge_chain_ip_proof))
    rc_ip = len(bytes(b.reward_chain_ip_proof))
    fol = len(bytes(b.foliage))
    o = 4 + rcb_len
    offsets = [o]  # challenge_chain_sp_proof
    o += 1 + cc_ip
    offsets.append(o)  # reward_chain_sp_proof
    o += 1 + rc_ip
    offsets.append(o)  # infused_challenge_chain_ip_proof
    o += 1 + fol
    offsets += [o, o + 1, o + 2]  # foliage_transaction_block, transactions_info, transactions_generator
    assert w[o + 3:] == be32(0)
    return offsets


def test_full_block_bad_flag_bytes():
    b = full_block()
    for at in optional_flag_offsets(b):
        for flag in (2, 0xFF):
            bad = bytearray(bytes(b))
            bad[at] = flag
            with pytest.raises(ValueError, match="^invalid optional encoding$"):
                FullBlock.from_bytes(bytes(bad))


def test_full_block_corrupted_fields():
    b = full_block()
    w = bytes(b)
    o_proof = 4 + len(bytes(b.reward_chain_block)) + 1  # challenge_chain_ip_proof
    bad = bytearray(w)
    bad[o_proof + 1 + 4 + 3] = 2  # its normalized_to_identity byte
    with pytest.raises(ValueError, match="^invalid bool encoding$"):
        FullBlock.from_bytes(bytes(bad))
    bad = bytearray(w)
    bad[4 + len(bytes(b.reward_chain_block)) - 1] = 2  # reward_chain_block.is_transaction_block
    with pytest.raises(ValueError, match="^invalid bool encoding$"):
        FullBlock.from_bytes(bytes(bad))
    # A signature that is no point: the last byte of the foliage's block data signature.
    o_sig = o_proof + len(bytes(b.challenge_chain_ip_proof)) + 1 + len(bytes(b.reward_chain_ip_proof)) + 1
    o_sig += 64 + len(bytes(b.foliage.foliage_block_data))
    assert w[o_sig:o_sig + 96] == bytes(G2)
    bad = bytearray(w)
    bad[o_sig + 95] ^= 1
    with pytest.raises(ValueError, match=r"^Signature is invalid \(BLST ERROR: "):
        FullBlock.from_bytes(bytes(bad))


@pytest.mark.parametrize("cls, value", [
    (FullBlock, rich_full_block()),
    (HeaderBlock, header_block(finished_sub_slots=[bundle()], transactions_filter=b"\x05" * 3,
                               transactions_info=tx_info(), foliage_transaction_block=ftb())),
    (UnfinishedBlock, unfinished_block(finished_sub_slots=[bundle()], transactions_generator=Program.from_bytes(GEN),
                                       transactions_generator_ref_list=[3])),
    (EndOfSubSlotBundle, bundle(icc=InfusedChallengeChainSubSlot(vdf_info(5)), icc_proof=proof(1, b"\x02"))),
])
def test_every_truncation_fails(cls, value):
    w = bytes(value)
    assert cls.from_bytes(w) == value
    for cut in range(len(w)):
        with pytest.raises(ValueError, match="^unexpected end of buffer$"):
            cls.from_bytes(w[:cut])


@pytest.mark.parametrize("cls", [FullBlock, HeaderBlock, UnfinishedBlock])
def test_huge_sub_slot_count_fails_at_once(cls):
    for tail in (b"", b"\x00" * 100):
        with pytest.raises(ValueError, match="^unexpected end of buffer$"):
            cls.from_bytes(b"\xff\xff\xff\xff" + tail)


def test_huge_reference_count_fails():
    w = bytes(full_block())
    with pytest.raises(ValueError, match="^unexpected end of buffer$"):
        FullBlock.from_bytes(w[:-4] + b"\xff\xff\xff\xff" + be32(1))


# ---------------------------------------------------------------------------------------------
# Computed members


@pytest.mark.parametrize("make", [full_block, header_block])
def test_height_weight_total_iters_are_exact(make):
    for weight, height, total in [(0, 0, 0), (2**64, 2**32 - 1, 2**64 + 1), (U128_MAX, 12, U128_MAX), (2**100 + 3, 5, 2**70)]:
        b = make(reward_chain_block=rcb(weight=weight, height=height, total_iters=total))
        assert (b.weight, b.height, b.total_iters) == (weight, height, total)
        assert all(type(x) is int for x in (b.weight, b.height, b.total_iters))


def test_unfinished_total_iters_is_exact():
    for t in (0, 2**64, 2**100, U128_MAX):
        assert unfinished_block(reward_chain_block=rcbu(t)).total_iters == t


@pytest.mark.parametrize("make", [full_block, header_block, unfinished_block])
def test_prev_header_hash_is_the_foliage_prev_block_hash(make):
    b = make(foliage=foliage(prev=b"\x42" * 32))
    assert b.prev_header_hash == b"\x42" * 32
    assert b.prev_header_hash != b.foliage.reward_block_hash
    if make is header_block:
        assert b.prev_hash == b.prev_header_hash


@pytest.mark.parametrize("make", [full_block, header_block])
def test_header_hash_is_the_foliage_digest(make):
    for f in (foliage(), foliage(tx_hash=b"\x0c" * 32)):
        b = make(foliage=f)
        assert b.header_hash == sha(bytes(f)) == f.get_hash()
        assert b.header_hash != b.get_hash()
    b = make()
    changed = b.replace(reward_chain_block=rcb(height=99), challenge_chain_ip_proof=proof(), finished_sub_slots=[bundle()])
    assert changed.header_hash == b.header_hash and changed.get_hash() != b.get_hash()
    assert b.replace(foliage=foliage(tx_hash=bytes(32))).header_hash != b.header_hash


def test_log_string():
    for height in (0, 7, 4294967295):
        h = header_block(reward_chain_block=rcb(height=height))
        expected = "block " + sha(bytes(h.foliage)).hex() + " sb_height " + str(height) + " "
        assert h.log_string == expected
        assert len(h.log_string) == 82 + len(str(height))
    assert header_block().log_string.endswith(" sb_height 7 ")
    assert len(header_block(reward_chain_block=rcb(height=0)).log_string) == 83


def test_first_in_sub_slot():
    h = header_block()
    assert h.first_in_sub_slot is False and bytes(h)[:4] == be32(0)
    assert h.replace(finished_sub_slots=[bundle()]).first_in_sub_slot is True
    assert h.replace(finished_sub_slots=[bundle(), bundle()]).first_in_sub_slot is True


# (foliage names a transaction block, foliage_transaction_block present, transactions_info present,
# reward-chain flag)
TX_CASES = [(t, f, i, r) for t in (False, True) for f in (False, True) for i in (False, True) for r in (False, True)]


@pytest.mark.parametrize("tx_hash, with_ftb, with_info, flag", TX_CASES)
def test_is_transaction_block_reads_what_each_class_says(tx_hash, with_ftb, with_info, flag):
    parts = dict(
        foliage=foliage(tx_hash=b"\x0c" * 32 if tx_hash else None),
        foliage_transaction_block=ftb() if with_ftb else None,
        transactions_info=tx_info() if with_info else None,
    )
    # FullBlock and UnfinishedBlock: a method reading the foliage alone.
    f = full_block(reward_chain_block=rcb(is_tx=flag), **parts)
    assert f.is_transaction_block() is tx_hash
    assert unfinished_block(**parts).is_transaction_block() is tx_hash
    # HeaderBlock: a property reading the reward-chain block's flag alone.
    h = header_block(reward_chain_block=rcb(is_tx=flag), **parts)
    assert h.is_transaction_block is flag


def test_kinds_of_the_computed_members():
    f, h, u = full_block(), header_block(), unfinished_block()
    for name in ("is_transaction_block", "get_included_reward_coins", "is_fully_compactified"):
        assert callable(getattr(f, name))
        with pytest.raises(TypeError):
            getattr(f, name)(1)
    assert callable(u.is_transaction_block) and not callable(h.is_transaction_block)
    assert FullBlock.is_fully_compactified.__text_signature__ == "($self)"
    assert UnfinishedBlock.is_transaction_block.__text_signature__ == "($self)"
    for obj, names in (
        (f, ["prev_header_hash", "header_hash", "total_iters", "height", "weight"]),
        (h, ["prev_header_hash", "prev_hash", "height", "weight", "header_hash", "total_iters", "log_string",
             "is_transaction_block", "first_in_sub_slot"]),
        (u, ["prev_header_hash", "partial_hash", "total_iters"]),
    ):
        for name in names:
            desc = type(obj).__dict__[name]
            assert type(desc).__name__ == "getset_descriptor" and desc.__doc__ in (None, "")
            with pytest.raises(AttributeError):
                setattr(obj, name, 1)
            with pytest.raises(TypeError):
                desc.__get__(1)
    # UnfinishedBlock has none of the other blocks' computed members.
    for name in ("header_hash", "height", "weight", "prev_hash", "log_string", "first_in_sub_slot",
                 "get_included_reward_coins", "is_fully_compactified"):
        assert not hasattr(u, name)
    assert not hasattr(f, "log_string") and not hasattr(h, "get_included_reward_coins")
    with pytest.raises(TypeError):
        FullBlock.is_fully_compactified(1)


def test_partial_hash():
    u = unfinished_block()
    assert u.partial_hash == sha(bytes(rcbu())) == u.reward_chain_block.get_hash()
    assert u.partial_hash != u.get_hash()
    for change in (
        dict(foliage=foliage(tx_hash=b"\x01" * 32)),
        dict(finished_sub_slots=[bundle()]),
        dict(challenge_chain_sp_proof=proof(), reward_chain_sp_proof=proof()),
        dict(foliage_transaction_block=ftb(), transactions_info=tx_info()),
        dict(transactions_generator=Program.from_bytes(GEN), transactions_generator_ref_list=[1]),
    ):
        other = u.replace(**change)
        assert other.partial_hash == u.partial_hash and other.get_hash() != u.get_hash()
    other = u.replace(reward_chain_block=rcbu(1001))
    assert other.partial_hash != u.partial_hash == sha(bytes(rcbu()))
    assert other.partial_hash == sha(bytes(rcbu(1001)))


def test_included_reward_coins():
    c1 = Coin(b"\x01" * 32, b"\x02" * 32, 1)
    c2 = Coin(b"\x01" * 32, b"\x02" * 32, 2)
    c3 = Coin(b"\x03" * 32, b"\x02" * 32, 1)
    for info, expected in (
        (None, set()),
        (tx_info([]), set()),
        (tx_info([c1, c1]), {c1}),
        (tx_info([c1, c2, c1, c3, c2]), {c1, c2, c3}),
    ):
        b = full_block(transactions_info=info)
        coins = b.get_included_reward_coins()
        assert type(coins) is set and coins == expected and len(coins) == len(expected)
        assert all(type(c) is Coin for c in coins)
        again = b.get_included_reward_coins()
        assert again == coins and again is not coins
        coins.clear()
        assert b.get_included_reward_coins() == expected
    # Coins equal in every field are one, whatever objects carried them.
    twin = Coin(bytes(c1.parent_coin_info), bytes(c1.puzzle_hash), 1)
    assert full_block(transactions_info=tx_info([c1, twin])).get_included_reward_coins() == {c1}


def compactness_cases():
    """(label, block, expected) for is_fully_compactified()."""
    good = proof(0, b"\x01\x02", True)
    base = dict(challenge_chain_ip_proof=good)
    noisy = dict(reward_chain_sp_proof=NOT_COMPACT, reward_chain_ip_proof=NOT_COMPACT,
                 infused_challenge_chain_ip_proof=NOT_COMPACT)
    wt0_unnormalized = proof(0, b"", False)
    wt1_normalized = proof(1, b"", True)
    return [
        ("compact ip proof only", dict(base), True),
        ("reward-chain and icc ip proofs are not looked at", dict(base, **noisy), True),
        ("sub-slot reward-chain slot proof is not looked at",
         dict(base, **noisy, finished_sub_slots=[bundle(cc=good, rc=NOT_COMPACT)]), True),
        ("compact sub-slots and sp proof", dict(base, challenge_chain_sp_proof=good,
                                                finished_sub_slots=[bundle(cc=good, icc_proof=good), bundle(cc=good)]), True),
        ("ip proof witness type", dict(challenge_chain_ip_proof=wt1_normalized), False),
        ("ip proof not normalized", dict(challenge_chain_ip_proof=wt0_unnormalized), False),
        ("sp proof witness type", dict(base, challenge_chain_sp_proof=wt1_normalized), False),
        ("sp proof not normalized", dict(base, challenge_chain_sp_proof=wt0_unnormalized), False),
        ("second sub-slot cc proof", dict(base, finished_sub_slots=[bundle(cc=good), bundle(cc=wt1_normalized)]), False),
        ("sub-slot cc proof not normalized", dict(base, finished_sub_slots=[bundle(cc=wt0_unnormalized)]), False),
        ("sub-slot icc proof not normalized", dict(base, finished_sub_slots=[bundle(cc=good, icc_proof=wt0_unnormalized)]), False),
        ("sub-slot icc proof witness type", dict(base, finished_sub_slots=[bundle(cc=good, icc_proof=wt1_normalized)]), False),
    ]


@pytest.mark.parametrize("label, fields, expected", compactness_cases(), ids=[c[0] for c in compactness_cases()])
def test_is_fully_compactified(label, fields, expected):
    assert full_block(**fields).is_fully_compactified() is expected


# ---------------------------------------------------------------------------------------------
# JSON and Python conversions


@pytest.mark.parametrize("cls, value", [
    (FullBlock, rich_full_block()),
    (UnfinishedBlock, unfinished_block(transactions_generator=Program.from_bytes(GEN),
                                       transactions_generator_ref_list=[0, 2**32 - 1])),
])
def test_json_round_trip_with_generator(cls, value):
    d = value.to_json_dict()
    assert d["transactions_generator"] == "0x" + GEN.hex()
    assert d["transactions_generator_ref_list"] == list(value.transactions_generator_ref_list)
    assert all(type(x) is int for x in d["transactions_generator_ref_list"])
    assert list(d) == list(cls.__text_signature__[1:-1].split(", "))
    assert cls.from_json_dict(d) == value
    # from any iterable
    assert cls.from_json_dict(dict(d, transactions_generator_ref_list=tuple(d["transactions_generator_ref_list"]),
                                   finished_sub_slots=tuple(d["finished_sub_slots"]))) == value
    for text, message in (
        ("0x" + GEN.hex() + "00", "^invalid KESP serialization$"),
        ("0x" + GEN[:-1].hex(), "^unexpected end of buffer$"),
        (GEN.hex(), "^bytes object is expected to start with 0x$"),
        ("0x" + GEN.hex() + "0", "^invalid hex$"),
    ):
        with pytest.raises(ValueError, match=message):
            cls.from_json_dict(dict(d, transactions_generator=text))
    with pytest.raises(OverflowError, match="^out of range integral type conversion attempted$"):
        cls.from_json_dict(dict(d, transactions_generator_ref_list=[2**32]))
    missing = dict(d)
    del missing["transactions_generator_ref_list"]
    with pytest.raises(KeyError, match="transactions_generator_ref_list"):
        cls.from_json_dict(missing)


def test_header_block_json_round_trip():
    h = header_block(finished_sub_slots=[bundle()], transactions_filter=b"\x01\xff", transactions_info=tx_info(),
                     foliage_transaction_block=ftb(), reward_chain_block=rcb(weight=U128_MAX))
    d = h.to_json_dict()
    assert d["transactions_filter"] == "0x01ff" and d["reward_chain_block"]["weight"] == U128_MAX
    assert HeaderBlock.from_json_dict(d) == h
    with pytest.raises(ValueError, match="^bytes object is expected to start with 0x$"):
        HeaderBlock.from_json_dict(dict(d, transactions_filter="01ff"))


@pytest.mark.parametrize("make", [full_block, unfinished_block])
def test_reference_list_conversions(make):
    b = make()
    assert make(transactions_generator_ref_list=(0, 2**32 - 1)).transactions_generator_ref_list == [0, 2**32 - 1]
    assert b.replace(transactions_generator_ref_list=[2**32 - 1]).transactions_generator_ref_list == [2**32 - 1]
    # A str is refused like any other list field: in the constructor with the argument's name.
    with pytest.raises(TypeError, match="^argument 'transactions_generator_ref_list': a str cannot be extracted into a list$"):
        make(transactions_generator_ref_list="ab")
    with pytest.raises(TypeError, match="^a str cannot be extracted into a list$"):
        b.replace(transactions_generator_ref_list="ab")
    with pytest.raises(TypeError, match="^argument 'finished_sub_slots': a str cannot be extracted into a list$"):
        make(finished_sub_slots="ab")
    for bad, exc, text in ((2**32, OverflowError, "^out of range integral type conversion attempted$"),
                           (-1, OverflowError, ""), (2**64, OverflowError, ""), ("1", TypeError, "")):
        with pytest.raises(exc, match=text):
            make(transactions_generator_ref_list=[bad])
        with pytest.raises(exc, match=text):
            b.replace(transactions_generator_ref_list=[bad])
    with pytest.raises(TypeError, match="^argument 'transactions_generator': 'bytes' object cannot be converted to 'Program'$"):
        make(transactions_generator=GEN)


def test_getters_copy():
    b = rich_full_block()
    subs = b.finished_sub_slots
    subs.append(bundle())
    assert len(b.finished_sub_slots) == 2
    assert b.foliage == b.foliage and b.foliage is not b.foliage
    refs = b.transactions_generator_ref_list
    refs.clear()
    assert b.transactions_generator_ref_list == [1, 2**32 - 1]
    assert copy.copy(b) == b == copy.deepcopy(b) and hash(copy.copy(b)) == hash(b)
    assert b.replace(transactions_generator_ref_list=[1]) != b


def test_text_forms_name_every_field():
    for value in (full_block(), header_block(), unfinished_block()):
        text = str(value)
        names = type(value).__text_signature__[1:-1].split(", ")
        assert text.startswith(type(value).__name__ + " { " + names[0] + ": [], ") and text.endswith(" }")
        positions = [text.index(" " + n + ": ") for n in names[1:]]
        assert positions == sorted(positions)
    s = str(full_block(transactions_generator=Program.from_bytes(GEN), transactions_generator_ref_list=[1, 2]))
    assert s.endswith(", transactions_generator: Some(Program(" + GEN.hex() + ")), transactions_generator_ref_list: [1, 2] }")
