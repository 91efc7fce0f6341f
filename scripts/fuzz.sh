#!/usr/bin/env bash
# Fuzz campaign: scripts/fuzz.sh SECONDS [HARNESS...]
#
# Builds the fuzz harnesses with clang-14, AddressSanitizer, UndefinedBehaviorSanitizer and libFuzzer
# (blst included, see cmake/ZarnDeps.cmake) and fuzzes every harness in fuzz/ (or the ones named,
# e.g. `bls_signature`), one harness after the other. SECONDS is the CPU time each harness gets
# (measured, not wall time): it is spread over parallel libFuzzer workers (-jobs = -workers = the
# number of cores), so on an idle machine the campaign takes about harnesses * SECONDS / workers
# seconds. `scripts/fuzz.sh 3600` gives every harness one CPU-hour.
#
# Each harness fuzzes a scratch copy of its seed corpus fuzz/corpus/<harness>/. The seeds and what
# the workers found are then minimised together with -merge=1 into an empty folder: libFuzzer keeps
# an input only if it adds coverage features to the ones kept before it (smallest first). When more
# than ZARN_FUZZ_CORPUS_MAX files remain, the ones adding the most features are kept. That set
# replaces fuzz/corpus/<harness>/, so the corpus stays small while covering what the campaign
# reached. Crash, leak, timeout and out-of-memory inputs are kept in the campaign folder and listed;
# the script then exits non-zero. At the end it prints, per harness, the CPU time and executions of
# the fuzzing, libFuzzer's coverage (cov: / ft:) of the seed corpus before and after, the number of
# files before and after, and the failing inputs found.
#
# Settings (environment): ZARN_FUZZ_BUILD_DIR (build-fuzz), ZARN_FUZZ_WORKERS (all cores),
# ZARN_FUZZ_CORPUS_MAX (500; twice that for streamable, whose corpus holds seeds for every record
# class of the module), ZARN_FUZZ_OUT (campaign folder, default <build dir>/campaign-<time>),
# ZARN_BUILD_JOBS (parallel compile jobs, all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$PWD"

if [ "$#" -lt 1 ] || ! [[ "$1" =~ ^[0-9]+$ ]] || [ "$1" -eq 0 ]; then
  echo "usage: scripts/fuzz.sh SECONDS [HARNESS...]  (SECONDS: CPU time per harness)" >&2
  exit 2
fi
BUDGET="$1"
shift

BUILD_DIR="${ZARN_FUZZ_BUILD_DIR:-build-fuzz}"
WORKERS="${ZARN_FUZZ_WORKERS:-$(nproc)}"
CORPUS_MAX="${ZARN_FUZZ_CORPUS_MAX:-500}"
OUT="${ZARN_FUZZ_OUT:-$BUILD_DIR/campaign-$(date +%Y%m%d-%H%M%S)}"
FUZZ_FLAGS=(-rss_limit_mb=2048 -timeout=10)

log() { printf '[fuzz] %s\n' "$*"; }

CC=clang-14 CXX=clang++-14 cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZARN_SANITIZE=ON -DZARN_LIBFUZZER=ON -DZARN_BUILD_TESTS=OFF -DZARN_BUILD_BENCH=OFF \
  -DZARN_BUILD_PYTHON=OFF >/dev/null
cmake --build "$BUILD_DIR" --parallel "${ZARN_BUILD_JOBS:-$(nproc)}"

# A harness fuzz_<name> has its seed corpus in fuzz/corpus/<name>/.
if [ "$#" -gt 0 ]; then
  HARNESSES=("$@")
else
  mapfile -t HARNESSES < <(find "$BUILD_DIR/fuzz" -maxdepth 1 -type f -name 'fuzz_*' -perm -u+x \
    -printf '%f\n' | sed 's/^fuzz_//' | sort)
fi
[ "${#HARNESSES[@]}" -gt 0 ] || { echo "no fuzz harnesses in $BUILD_DIR/fuzz" >&2; exit 1; }
for h in "${HARNESSES[@]}"; do
  [ -x "$BUILD_DIR/fuzz/fuzz_$h" ] || { echo "no harness fuzz_$h in $BUILD_DIR/fuzz" >&2; exit 1; }
done

if [ -e "$OUT" ] && [ -n "$(ls -A "$OUT")" ]; then
  echo "campaign folder $OUT is not empty" >&2
  exit 1
fi
mkdir -p "$OUT"
OUT="$(cd "$OUT" && pwd)"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
log "${#HARNESSES[@]} harnesses, ${BUDGET} CPU-s each over ${WORKERS} workers; results in $OUT"

# "cov ft" of the INITED line of a run over the given corpora: the coverage they reach together.
coverage() {
  "$1" -runs=0 "${FUZZ_FLAGS[@]}" "${@:2}" 2>&1 \
    | sed -n 's/.*INITED cov: \([0-9]*\) ft: \([0-9]*\).*/\1 \2/p' | tail -n 1
}

# Prints the names of the files in the minimised folder $1 to drop so that at most $2 remain:
# greedily, the file adding the most features not yet covered is kept, read from the merge control
# file $3 (a merge into an empty folder, so every input listed there is a candidate).
trim_minimised() {
  /usr/bin/python3 - "$@" <<'EOF'
import hashlib, os, sys
folder, keep, control = sys.argv[1], int(sys.argv[2]), sys.argv[3]
lines = open(control).read().split("\n")
n = int(lines[0])
# merge names the files it writes by the SHA-1 of their contents
names = [hashlib.sha1(open(p, "rb").read()).hexdigest() for p in lines[2:2 + n]]
features = {}
for line in lines[2 + n:]:
    if line.startswith("FT "):
        parts = line.split()
        features[int(parts[1])] = set(parts[2:])
present = set(os.listdir(folder))
candidates = {}
for i in range(n):
    if names[i] in present and names[i] not in candidates:
        candidates[names[i]] = features.get(i, set())
covered, chosen = set(), []
while candidates and len(chosen) < keep:
    name = max(candidates, key=lambda k: (len(candidates[k] - covered), -len(candidates[k])))
    if not candidates[name] - covered:
        break
    covered |= candidates.pop(name)
    chosen.append(name)
for name in sorted(present - set(chosen)):
    print(name)
EOF
}

declare -A CPU EXECS COV0 COV1 FILES0 FILES1 CRASHES
failed=0
TIMEFORMAT='%3U %3S'
shopt -s nullglob
for h in "${HARNESSES[@]}"; do
  bin="$ROOT/$BUILD_DIR/fuzz/fuzz_$h"
  seeds="$ROOT/fuzz/corpus/$h"
  work="$OUT/$h"
  mkdir -p "$seeds" "$work/corpus" "$work/min" "$work/logs" "$work/artifacts"
  cp -a "$seeds/." "$work/corpus/"
  FILES0[$h]="$(find "$seeds" -maxdepth 1 -type f | wc -l)"
  COV0[$h]="$(coverage "$bin" "$seeds")"

  # libFuzzer limits wall time; on a busy machine a round gets less CPU than that, so rounds
  # continue (from the corpus found so far) until the harness has had its CPU time, to within 5%
  # and at most 10 rounds. A round in which a worker failed is the harness's last.
  rc=0 used_ms=0 execs=0 round=0
  while [ "$rc" -eq 0 ] && [ "$round" -lt 10 ] \
      && [ $(( BUDGET * 1000 - used_ms )) -gt $(( BUDGET * 50 )) ]; do
    per_job=$(( (BUDGET * 1000 - used_ms + WORKERS * 1000 - 1) / (WORKERS * 1000) ))
    logs="$work/logs/round-$round"
    mkdir -p "$logs"
    log "$h: fuzzing, round $round: ${WORKERS} workers x ${per_job} s"
    { time (cd "$logs" && "$bin" -jobs="$WORKERS" -workers="$WORKERS" -max_total_time="$per_job" \
        "${FUZZ_FLAGS[@]}" -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$work/corpus" \
        >"$logs/main.log" 2>&1); } 2>"$logs/cpu" || rc=$?
    used_ms=$(( used_ms + $(awk '{ printf "%.0f", ($1 + $2) * 1000 }' "$logs/cpu") ))
    for f in "$logs"/fuzz-*.log; do
      [ -f "$f" ] || continue
      n="$(sed -n 's/^stat::number_of_executed_units: *\([0-9]*\).*/\1/p' "$f" | tail -n 1)"
      [ -n "$n" ] || n="$(sed -n 's/^#\([0-9]*\)[[:space:]].*/\1/p' "$f" | tail -n 1)"
      execs=$(( execs + ${n:-0} ))
    done
    round=$(( round + 1 ))
  done
  CPU[$h]=$(( (used_ms + 500) / 1000 ))
  EXECS[$h]=$execs

  log "$h: minimising seeds and finds"  # the scratch corpus holds both
  if "$bin" -merge=1 -merge_control_file="$work/merge.control" "${FUZZ_FLAGS[@]}" \
      "$work/min" "$work/corpus" >"$work/logs/merge.log" 2>&1; then
    cap="$CORPUS_MAX"
    [ "$h" != streamable ] || cap=$(( CORPUS_MAX * 2 ))
    if [ "$(find "$work/min" -maxdepth 1 -type f | wc -l)" -gt "$cap" ]; then
      trim_minimised "$work/min" "$cap" "$work/merge.control" | while read -r name; do
        rm -f "$work/min/$name"
      done
    fi
    find "$seeds" -maxdepth 1 -type f -delete
    cp -a "$work/min/." "$seeds/"
  else
    log "$h: merge failed, see $work/logs/merge.log; seeds left as they were"
    rc=1
  fi
  FILES1[$h]="$(find "$seeds" -maxdepth 1 -type f | wc -l)"
  COV1[$h]="$(coverage "$bin" "$seeds")"

  mapfile -t found < <(find "$work/artifacts" -type f \
    \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | sort)
  CRASHES[$h]=${#found[@]}
  if [ "${#found[@]}" -gt 0 ] || [ "$rc" -ne 0 ]; then
    failed=1
    log "$h: workers exited with $rc; ${#found[@]} failing inputs:"
    for f in "${found[@]}"; do printf '  %s\n' "$f"; done
    log "  logs: $work/logs"
  fi
done

printf '\n%-24s %8s %12s %16s %16s %11s %8s\n' \
  harness cpu_s execs "start cov/ft" "end cov/ft" files crashes
for h in "${HARNESSES[@]}"; do
  read -r c0 f0 <<<"${COV0[$h]:-? ?}"
  read -r c1 f1 <<<"${COV1[$h]:-? ?}"
  printf '%-24s %8s %12s %16s %16s %11s %8s\n' "$h" "${CPU[$h]}" "${EXECS[$h]}" "$c0/$f0" "$c1/$f1" \
    "${FILES0[$h]}->${FILES1[$h]}" "${CRASHES[$h]}"
done
if [ "$failed" -ne 0 ]; then
  log "failures found: inputs and logs in $OUT"
  exit 1
fi
