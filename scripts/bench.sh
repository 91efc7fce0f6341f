#!/usr/bin/env bash
# The benchmark report: builds the Release benchmarks in build/ (after scripts/setup.sh, which also
# installs the module) and prints every contender beside its floor, with medians, ratios and
# targets, all measured in one run pinned to one core. Options are passed to bench/report.py
# (--rounds N, --only SUBSTRING). The core is ZARN_BENCH_CPU, else the last one.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${ZARN_BUILD_DIR:-build}"
CPU="${ZARN_BENCH_CPU:-$(($(nproc) - 1))}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARN_BUILD_BENCH=ON >/dev/null
cmake --build "$BUILD_DIR" --parallel "$(nproc)" >/dev/null
taskset -c "$CPU" /usr/bin/python3 bench/report.py --build "$BUILD_DIR" "$@"
