#!/usr/bin/env bash
# Fresh machine to working tree: installs the dependencies (as root) and builds.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" -eq 0 ]; then bash scripts/install-deps.sh; else sudo bash scripts/install-deps.sh; fi
bash scripts/build.sh
