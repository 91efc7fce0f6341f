#!/usr/bin/env bash
# Builds everything and runs every test: the native suites and fuzz-corpus replays through CTest,
# then the Python suite against the installed module. pip is pointed at the same build, so it
# installs the module built there instead of compiling it again (it adds only the test-only
# _binding_check, which the Python suite imports from that build).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${ZARN_BUILD_DIR:-build}"
bash scripts/build.sh
ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "$(nproc)"
export ZARN_PY_BUILD_DIR="$(realpath -m "$BUILD_DIR")"
/usr/bin/python3 -m pip install --no-build-isolation --break-system-packages --root-user-action=ignore --quiet .
(cd tests && /usr/bin/python3 -m pytest -q)
