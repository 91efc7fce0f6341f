#!/usr/bin/env bash
# Configures and builds the native code in build/ (Release, tests, fuzz replays and benchmarks).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${ZARN_BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build "$BUILD_DIR" --parallel "$(nproc)"
