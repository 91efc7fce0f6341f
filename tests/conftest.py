"""Shared fixtures of the Python suite.

The suite runs against the installed `zarnext`. The records that exercise every field kind live in
the test-only module `_binding_check`, which `pip install .` builds beside the extension (in
build-python/wheel/tests/, or $ZARN_PY_BUILD_DIR/wheel/tests/) and does not install.
"""

import os
import pathlib
import struct
import subprocess
import sys

import pytest

ROOT = pathlib.Path(__file__).resolve().parent.parent
_BUILD = pathlib.Path(os.environ.get("ZARN_PY_BUILD_DIR", ROOT / "build-python")).resolve()
sys.path.insert(0, str(_BUILD / "wheel" / "tests"))


def hash_oracle(feed: bytes) -> int:
    """SipHash-1-3 with zero keys of `feed`, as CPython 3.11 hashes bytes with PYTHONHASHSEED=0."""
    assert sys.version_info >= (3, 11), "CPython 3.10 hashes bytes with SipHash-2-4"
    out = subprocess.run(
        [sys.executable, "-c", "import sys; print(hash(bytes.fromhex(sys.argv[1])))", feed.hex()],
        env={"PYTHONHASHSEED": "0"},
        capture_output=True,
        text=True,
        check=True,
    )
    return int(out.stdout)


def u64le(n: int) -> bytes:
    return struct.pack("<Q", n)


@pytest.fixture
def coin():
    from zarnext import Coin

    return Coin(b"\x01" * 32, b"\x02" * 32, 1000)
