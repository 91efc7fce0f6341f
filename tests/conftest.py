"""Shared fixtures and helpers of the Python suite.

The suite runs against the installed `zarnext`. The records that exercise every field kind live in
the test-only module `_binding_check`, which `pip install .` builds beside the extension (in
build-python/wheel/tests/, or $ZARN_PY_BUILD_DIR/wheel/tests/) and does not install.
"""

import hashlib
import os
import pathlib
import struct
import subprocess
import sys

import pytest

ROOT = pathlib.Path(__file__).resolve().parent.parent
_BUILD = pathlib.Path(os.environ.get("ZARN_PY_BUILD_DIR", ROOT / "build-python")).resolve()
sys.path.insert(0, str(_BUILD / "wheel" / "tests"))


def hash_oracle_many(*feeds: bytes) -> list:
    """SipHash-1-3 with zero keys of each feed, as CPython 3.11 hashes bytes with PYTHONHASHSEED=0
    (one interpreter for all of them)."""
    assert sys.version_info >= (3, 11), "CPython 3.10 hashes bytes with SipHash-2-4"
    code = "import sys\nfor h in sys.argv[1:]: print(hash(bytes.fromhex(h)))"
    out = subprocess.run([sys.executable, "-c", code, *(f.hex() for f in feeds)], env={"PYTHONHASHSEED": "0"},
                         capture_output=True, text=True, check=True)
    return [int(line) for line in out.stdout.split()]


def hash_oracle(feed: bytes) -> int:
    """SipHash-1-3 with zero keys of `feed`, as CPython 3.11 hashes bytes with PYTHONHASHSEED=0."""
    return hash_oracle_many(feed)[0]


def u64le(n: int) -> bytes:
    return struct.pack("<Q", n)


def panic_type():
    """The binding's panic exception (not exported), found through a call that is known to panic."""
    import zarnext

    try:
        zarnext.tree_hash(memoryview(b"\x80\x80\x80\x80")[::2])
    except BaseException as e:  # noqa: BLE001 - it derives from BaseException only
        assert type(e).__name__ == "PanicException" and not isinstance(e, Exception)
        return type(e)
    raise AssertionError("no panic")


# --- a small writer of the serialized program format, and the tree hash of what it writes ----------


def atom(b):
    n = len(b)
    if n == 0:
        return b"\x80"
    if n == 1 and b[0] <= 0x7F:
        return b
    if n < 0x40:
        return bytes([0x80 | n]) + b
    if n < 0x2000:
        return bytes([0xC0 | (n >> 8), n & 0xFF]) + b
    if n < 0x100000:
        return bytes([0xE0 | (n >> 16), (n >> 8) & 0xFF, n & 0xFF]) + b
    return bytes([0xF0 | (n >> 24), (n >> 16) & 0xFF, (n >> 8) & 0xFF, n & 0xFF]) + b


def num(n):
    """The minimal signed big-endian atom of an int."""
    return b"" if n == 0 else n.to_bytes((n.bit_length() + 8) // 8, "big", signed=True)


def sx(o):
    """bytes are atoms, ints minimal signed atoms, a 2-tuple a pair, a list a proper list."""
    if isinstance(o, bytes):
        return atom(o)
    if isinstance(o, int):
        return atom(num(o))
    if isinstance(o, tuple):
        a, b = o
        return b"\xff" + sx(a) + sx(b)
    return b"".join(b"\xff" + sx(x) for x in o) + b"\x80"


def tree_hash_of(o):
    """The tree hash of the value sx(o) writes: sha256(1, atom) for an atom, sha256(2, left, right)
    for a pair, computed here so that no expected hash comes from the module under test."""
    if isinstance(o, bytes):
        return hashlib.sha256(b"\x01" + o).digest()
    if isinstance(o, int):
        return tree_hash_of(num(o))
    if isinstance(o, tuple):
        a, b = o
        return hashlib.sha256(b"\x02" + tree_hash_of(a) + tree_hash_of(b)).digest()
    h = tree_hash_of(b"")
    for x in reversed(o):
        h = hashlib.sha256(b"\x02" + tree_hash_of(x) + h).digest()
    return h


def write(node):
    """The plain serialization of a LazyNode's value, read through its getters (a loop, not
    recursion, so a deep value does not exhaust the interpreter's stack)."""
    out, todo = [], [node]
    while todo:
        n = todo.pop()
        pair = n.pair
        if pair is None:
            out.append(atom(n.atom))
        else:
            out.append(b"\xff")
            todo += [pair[1], pair[0]]
    return b"".join(out)


def lookup(program, args=b"\x80", parent=b"\x11" * 32, amount=10, ph=None, flags=0, max_cost=11_000_000_000):
    """get_puzzle_and_solution_for_coin with the suite's usual coin and cost limit."""
    import zarnext

    return zarnext.get_puzzle_and_solution_for_coin(program, args, max_cost, parent, amount, ph, flags)


# --- records shared by the block and weight-proof tests ------------------------------------------


def vdf_info(n):
    from zarnext import ClassgroupElement, VDFInfo

    return VDFInfo(bytes([n]) * 32, 1000 + n, ClassgroupElement(bytes([n]) * 100))


def vdf_info_wire(n):
    return bytes([n]) * 32 + (1000 + n).to_bytes(8, "big") + bytes([n]) * 100


@pytest.fixture
def coin():
    from zarnext import Coin

    return Coin(b"\x01" * 32, b"\x02" * 32, 1000)
