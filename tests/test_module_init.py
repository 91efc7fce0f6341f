"""The module body: what it adds, in which order, and the shape of its functions."""

import inspect
import os
import pathlib
import re
import subprocess
import sys

import pytest

import zarnext

PROTOCOL_CLASSES = [
    "Coin", "PoolTarget", "ClassgroupElement", "EndOfSubSlotBundle", "TransactionsInfo",
    "FoliageTransactionBlock", "FoliageBlockData", "Foliage", "ProofOfSpace", "RewardChainBlockUnfinished",
    "RewardChainBlock", "ChallengeBlockInfo", "ChallengeChainSubSlot", "InfusedChallengeChainSubSlot",
    "RewardChainSubSlot", "SubSlotProofs", "SpendBundle", "Program", "CoinSpend", "VDFInfo", "VDFProof",
    "SubSlotData", "SubEpochChallengeSegment", "SubEpochSegments", "SubEpochSummary", "UnfinishedBlock",
    "RequestPuzzleSolution", "PuzzleSolutionResponse", "RespondPuzzleSolution", "RejectPuzzleSolution",
    "SendTransaction", "TransactionAck", "NewPeakWallet", "RequestBlockHeader", "RespondBlockHeader",
    "RejectHeaderRequest", "RequestRemovals", "RespondRemovals", "RejectRemovalsRequest", "RequestAdditions",
    "RespondAdditions", "RejectAdditionsRequest", "RespondBlockHeaders", "RejectBlockHeaders",
    "RequestBlockHeaders", "RequestHeaderBlocks", "RejectHeaderBlocks", "RespondHeaderBlocks", "HeaderBlock",
    "CoinState", "RegisterForPhUpdates", "RespondToPhUpdates", "RegisterForCoinUpdates", "RespondToCoinUpdates",
    "CoinStateUpdate", "RequestChildren", "RespondChildren", "RequestSesInfo", "RespondSesInfo",
    "RequestFeeEstimates", "RespondFeeEstimates", "FullBlock",
]
BLS_CLASSES = ["G1Element", "G2Element", "GTElement", "PrivateKey", "AugSchemeMPL"]

FULL_ORDER = (
    ["run_block_generator", "run_block_generator2", "run_puzzle", "solution_generator",
     "solution_generator_backrefs", "supports_fast_forward", "fast_forward_singleton",
     "SpendBundleConditions", "ELIGIBLE_FOR_DEDUP", "ELIGIBLE_FOR_FF", "Spend",
     "COND_ARGS_NIL", "NO_UNKNOWN_CONDS", "STRICT_ARGS_COUNT", "LIMIT_ANNOUNCES", "AGG_SIG_ARGS",
     "ENABLE_FIXED_DIV", "ENABLE_SOFTFORK_CONDITION", "NO_RELATIVE_CONDITIONS_ON_EPHEMERAL", "MEMPOOL_MODE",
     "LIMIT_OBJECTS", "ALLOW_BACKREFS", "ANALYZE_SPENDS"]
    + PROTOCOL_CLASSES
    + ["run_zarn_program", "NO_UNKNOWN_OPS", "LIMIT_HEAP", "ENABLE_BLS_OPS", "ENABLE_SECP_OPS",
       "ENABLE_BLS_OPS_OUTSIDE_GUARD", "LIMIT_OBJECTS", "serialized_length", "compute_merkle_set_root",
       "tree_hash", "get_puzzle_and_solution_for_coin"]
    + BLS_CLASSES
    + ["compression"]
)
assert len(FULL_ORDER) == 102


def test_all_is_the_fixed_order_of_additions():
    assert zarnext.__all__ == FULL_ORDER
    assert zarnext.__all__.count("LIMIT_OBJECTS") == 2
    for name in zarnext.__all__:
        assert hasattr(zarnext, name)


CONSTANTS = {
    "ELIGIBLE_FOR_DEDUP": 1, "ELIGIBLE_FOR_FF": 4, "COND_ARGS_NIL": 0x40000, "NO_UNKNOWN_CONDS": 0x20000,
    "STRICT_ARGS_COUNT": 0x80000, "LIMIT_ANNOUNCES": 0x1000000, "AGG_SIG_ARGS": 0x800000,
    "ENABLE_FIXED_DIV": 0x80, "ENABLE_SOFTFORK_CONDITION": 0x400000,
    "NO_RELATIVE_CONDITIONS_ON_EPHEMERAL": 0x200000, "MEMPOOL_MODE": 86900742, "LIMIT_OBJECTS": 0x10000,
    "ALLOW_BACKREFS": 0x2000000, "ANALYZE_SPENDS": 0x4000000, "NO_UNKNOWN_OPS": 2, "LIMIT_HEAP": 4,
    "ENABLE_BLS_OPS": 0x10, "ENABLE_SECP_OPS": 0x40, "ENABLE_BLS_OPS_OUTSIDE_GUARD": 0x20,
}


def test_constants():
    assert {n: getattr(zarnext, n) for n in CONSTANTS} == CONSTANTS
    z = zarnext
    assert z.MEMPOOL_MODE == (z.NO_UNKNOWN_OPS | z.LIMIT_HEAP | z.NO_UNKNOWN_CONDS | z.COND_ARGS_NIL
                              | z.STRICT_ARGS_COUNT | z.NO_RELATIVE_CONDITIONS_ON_EPHEMERAL | z.LIMIT_ANNOUNCES
                              | z.ANALYZE_SPENDS)


SIGNATURES = {
    "run_block_generator": "(program, block_refs, max_cost, flags)",
    "run_block_generator2": "(program, block_refs, max_cost, flags)",
    "run_puzzle": "(puzzle, solution, parent_id, amount, max_cost, flags)",
    "solution_generator": "(spends)",
    "solution_generator_backrefs": "(spends)",
    "supports_fast_forward": "(spend)",
    "fast_forward_singleton": "(spend, new_coin, new_parent)",
    "run_zarn_program": "(program, args, max_cost, flags)",
    "serialized_length": "(program)",
    "compute_merkle_set_root": "(values)",
    "tree_hash": "(blob)",
    "get_puzzle_and_solution_for_coin": "(program, args, max_cost, find_parent, find_amount, find_ph, flags)",
}


@pytest.mark.parametrize("name", sorted(SIGNATURES))
def test_functions_are_builtins_of_the_module(name):
    f = getattr(zarnext, name)
    assert type(f).__name__ == "builtin_function_or_method"
    assert f.__name__ == name and f.__module__ == "zarnext" and f.__self__ is zarnext
    assert f.__text_signature__ == SIGNATURES[name]
    assert f.__doc__ is None or f.__doc__ == ""
    params = inspect.signature(f).parameters.values()
    assert all(p.kind is p.POSITIONAL_OR_KEYWORD and p.default is p.empty for p in params)


def test_compression_submodule():
    sub = zarnext.compression
    assert sub.__name__ == "compression"
    assert sub.__all__ == ["create_compressed_generator"]
    f = sub.create_compressed_generator
    assert f.__module__ == "zarnext" and f.__self__ is zarnext
    assert f.__text_signature__ == "(input_program)"
    assert "create_compressed_generator" not in zarnext.__all__
    assert "compression" not in sys.modules or sys.modules["compression"] is not sub


@pytest.mark.parametrize(
    "call",
    [
        lambda: zarnext.tree_hash(),
        lambda: zarnext.tree_hash(b"\x80", b"\x80"),
        lambda: zarnext.tree_hash(data=b"\x80"),
        lambda: zarnext.run_puzzle(b"\x80", b"\x80", b"\x00" * 32, 1, 0),
        lambda: zarnext.tree_hash(b"\x80", blob=b"\x80"),
    ],
)
def test_argument_count_and_keyword_errors(call):
    with pytest.raises(TypeError):
        call()


def test_keywords_are_accepted():
    assert zarnext.tree_hash(blob=b"\x80") == zarnext.tree_hash(b"\x80")
    assert zarnext.serialized_length(program=b"\x80") == 1


def test_second_initialisation_is_refused():
    code = (
        "import sys, importlib.util\n"
        "import zarnext\n"
        "first = zarnext\n"
        "del sys.modules['zarnext']\n"
        "try:\n"
        "    importlib.util.module_from_spec(importlib.util.find_spec('zarnext'))\n"
        "except ImportError as e:\n"
        "    print('ImportError:', e)\n"
        "print(first.__all__[0], first.run_puzzle.__self__ is first)\n"
    )
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True,
                         env={**os.environ, "PYTHONPATH": os.pathsep.join(sys.path)})
    lines = out.stdout.splitlines()
    assert lines[0].startswith("ImportError: ") and "once" in lines[0]
    assert lines[1] == "run_block_generator True"


def _record_lists():
    """The records declared in zarn-protocol's headers, and the names in its group lists."""
    include = pathlib.Path(__file__).resolve().parent.parent / "zarn-protocol" / "include" / "zarn" / "protocol"
    declared = []
    for header in sorted(include.glob("*.h")):
        declared += re.findall(r"^\s*ZARN_RECORD\((\w+)", header.read_text(), flags=re.M)
    groups = (include / "record_groups.h").read_text()
    # the list bodies: the continued lines after each "#define ZARN_..._RECORDS(X) \"
    listed, not_added = [], []
    for name, body in re.findall(r"#define (ZARN_\w+_RECORDS)\(X\) \\\n((?:.*\\\n)*.*)", groups):
        if name == "ZARN_PROTOCOL_RECORDS":
            continue
        names = re.findall(r"\bX\((\w+)\)", body)
        # the core classes the module does not add: those fields hold, and those with no Python type
        unlisted = name in ("ZARN_CORE_FIELD_RECORDS", "ZARN_CORE_NATIVE_RECORDS")
        (not_added if unlisted else listed).extend(names)
    return declared, listed, not_added


def test_every_declared_record_is_in_one_group_list_and_added_once():
    # A record declared with ZARN_RECORD but in no group list would have no Python class; one in two
    # lists (or twice in one) would be compiled and added twice.
    declared, listed, not_added = _record_lists()
    assert declared and listed
    in_lists = listed + not_added
    assert sorted(set(in_lists)) == sorted(in_lists), "a class is in the group lists twice"
    assert sorted(set(declared)) == sorted(declared), "a record is declared twice"
    assert set(declared) <= set(in_lists), f"declared but in no group list: {set(declared) - set(in_lists)}"
    # Program is the one leaf class (its own wire form, no ZARN_RECORD).
    assert set(in_lists) - set(declared) == {"Program"}
    assert sorted(listed) == sorted(PROTOCOL_CLASSES)
    for name in listed:
        assert zarnext.__all__.count(name) == 1
    for name in not_added:
        assert name not in zarnext.__all__
