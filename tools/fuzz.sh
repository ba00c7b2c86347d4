#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer and UBSan) in a
# separate build folder and runs each one for 60 seconds on its seed corpus.
# Fails on any crash, leak or sanitizer report, and on any single
# allocation above 64 MB (the seeds are a few KB).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${QEL_FUZZ_BUILD_DIR:-$ROOT/build-fuzz}"
SECONDS_EACH="${QEL_FUZZ_SECONDS:-60}"
# target name -> seed corpus folder below fuzz/corpus
TARGETS=(fuzz_qelfile:qel)
TARGETS+=(fuzz_fileinfo:fileinfo)
TARGETS+=(fuzz_template:qtp)

CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQEL_FUZZ=ON -DQEL_BUILD_GUI=OFF -DQEL_BUILD_TESTS=OFF -DQEL_BUILD_BENCH=OFF >/dev/null
names=()
for t in "${TARGETS[@]}"; do names+=("${t%%:*}"); done
cmake --build "$BUILD" --target "${names[@]}"

for t in "${TARGETS[@]}"; do
  name="${t%%:*}"
  seeds="$ROOT/fuzz/corpus/${t#*:}"
  # New inputs go to a scratch folder; the corpus in the repository is only read.
  work="$BUILD/fuzz-work/$name"
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/artifacts"
  echo "fuzz: running $name for ${SECONDS_EACH} s"
  if ! "$BUILD/fuzz/$name" -max_total_time="$SECONDS_EACH" -print_final_stats=1 -malloc_limit_mb=64 \
      -artifact_prefix="$work/artifacts/" "$work/corpus" "$seeds" >"$work/log.txt" 2>&1; then
    tail -n 60 "$work/log.txt"
    echo "fuzz: $name FAILED (see $work/log.txt and $work/artifacts/)"
    exit 1
  fi
  grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb" "$work/log.txt" || true
done
echo "fuzz: ${#TARGETS[@]} target(s) ran ${SECONDS_EACH} s each with no findings"
