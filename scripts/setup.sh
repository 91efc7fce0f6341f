#!/usr/bin/env bash
# Fresh machine to working tree: installs the dependencies (as root), builds, installs the Python
# module for Debian's python3 and runs a short demonstration.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" -eq 0 ]; then bash scripts/install-deps.sh; else sudo bash scripts/install-deps.sh; fi
bash scripts/build.sh
# pip installs the module from that build rather than compiling it a second time.
ZARN_PY_BUILD_DIR="$(realpath -m "${ZARN_BUILD_DIR:-build}")" \
  /usr/bin/python3 -m pip install --no-build-isolation --break-system-packages --root-user-action=ignore --quiet .
/usr/bin/python3 scripts/demo.py
