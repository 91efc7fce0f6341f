#!/usr/bin/env bash
# Benchmark peer (not a test; nothing here runs in CI): installs the pinned @chainsafe/blst with
# `npm ci` (which checks the lock's integrity hashes) into a folder outside the source tree and
# times it single-threaded with bench.mjs, pinned to one core when taskset is there.
#
#   bench/bls_peer/run.sh [bench.mjs options, e.g. --json]
#
# Environment: BLS_PEER_PREFIX  install folder (default: <repo>/build/bls-peer, ignored by git)
#              BLS_PEER_CPU     core to pin to (default: the last core this shell may use)
#              BLS_PEER_PYTHON  python with `zarnext` for the cross-check vectors (default: python3;
#                               skipped when it cannot import zarnext)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
prefix="${BLS_PEER_PREFIX:-$root/build/bls-peer}"
python="${BLS_PEER_PYTHON:-python3}"

mkdir -p "$prefix"
cp "$here/package.json" "$here/package-lock.json" "$prefix/"
if ! cmp -s "$here/package-lock.json" "$prefix/.installed-lock" 2>/dev/null \
    || [ ! -d "$prefix/node_modules/@chainsafe/blst" ]; then
  (cd "$prefix" && npm ci --no-audit --no-fund --ignore-scripts)
  cp "$here/package-lock.json" "$prefix/.installed-lock"
fi

# Cross-check vectors from the zarnext module (keys, an augmented signature), if importable.
vectors=()
if "$python" - "$prefix/vectors.json" <<'EOF' 2>/dev/null; then
import json, sys
from zarnext import AugSchemeMPL
seed = bytes(range(32))
msg = bytes([7]) * 32
sk = AugSchemeMPL.key_gen(seed)
pk = sk.get_g1()
json.dump({
    "seed": seed.hex(), "msg": msg.hex(), "sk": bytes(sk).hex(), "pk": bytes(pk).hex(),
    "aug_sig": bytes(AugSchemeMPL.sign(sk, msg)).hex(),
    "child_sk_7": bytes(AugSchemeMPL.derive_child_sk(sk, 7)).hex(),
}, open(sys.argv[1], "w"))
EOF
  vectors=(--vectors "$prefix/vectors.json")
fi

pin=()
if command -v taskset >/dev/null 2>&1; then
  cpu="${BLS_PEER_CPU:-$(taskset -cp $$ | sed 's/.*: //; s/.*[,-]//')}"
  pin=(taskset -c "$cpu")
fi

export BLS_PEER_PREFIX="$prefix"
exec "${pin[@]}" node "$here/bench.mjs" "${vectors[@]}" "$@"
