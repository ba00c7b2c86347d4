#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer and UBSan) in a
# separate build folder and runs each one on its seeds. The targets share
# 300 seconds in all (QEL_FUZZ_TOTAL_SECONDS): each gets the total divided by
# the number of targets, at least 10 seconds.
# Fails on any crash, leak or sanitizer report, on any single allocation
# above 64 MB (the seeds are a few KB), and on a target's own check: a
# template that loads must write, load and write the same bytes
# (fuzz_template); the stimulus reader returns frames of the asked size or an
# error text (fuzz_stimulus).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${QEL_FUZZ_BUILD_DIR:-$ROOT/build-fuzz}"
TOTAL_SECONDS="${QEL_FUZZ_TOTAL_SECONDS:-300}"
# target name -> seed folder: below fuzz/corpus, below the folder that
# fuzz_plexon_seeds writes, or both.
TARGETS=(fuzz_qelfile:qel fuzz_fileinfo:fileinfo fuzz_plx:plx fuzz_spk:spk fuzz_ddt:ddt fuzz_str:str fuzz_abf:abf
  fuzz_text:text fuzz_smr:smr fuzz_nev:nev fuzz_lynx:lynx fuzz_scriptformat:scriptformat fuzz_template:qtp
  fuzz_stimulus:stimulus fuzz_srpframe:srpframe fuzz_markerquery:markerquery fuzz_xlsx:xlsx fuzz_online:online
  fuzz_paste:paste fuzz_datamax:datamax fuzz_cortex:cortex fuzz_aomap:aomap fuzz_aospk:aospk fuzz_datawave:datawave
  fuzz_script:script fuzz_aonda:aonda fuzz_mat:mat fuzz_pptx:pptx fuzz_3dtemplate:3dt fuzz_merge:merge)
SECONDS_EACH=$(( TOTAL_SECONDS / ${#TARGETS[@]} ))
(( SECONDS_EACH < 10 )) && SECONDS_EACH=10

# CI only needs the findings, not a debugger: no debug info there.
debug=ON
[[ "${CI:-}" == "true" ]] && debug=OFF
CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQEL_DEBUG_INFO="$debug" \
  -DQEL_FUZZ=ON -DQEL_BUILD_GUI=OFF -DQEL_BUILD_TESTS=OFF -DQEL_BUILD_BENCH=OFF >/dev/null
names=(fuzz_plexon_seeds)
for t in "${TARGETS[@]}"; do names+=("${t%%:*}"); done
cmake --build "$BUILD" --target "${names[@]}"

GENERATED="$BUILD/fuzz-seeds"
rm -rf "$GENERATED"
"$BUILD/fuzz/fuzz_plexon_seeds" "$GENERATED"

for t in "${TARGETS[@]}"; do
  name="${t%%:*}"
  # Kept seeds below fuzz/corpus, and written ones where the seed program
  # makes them (both, when both exist).
  seeds=()
  for folder in "$ROOT/fuzz/corpus/${t#*:}" "$GENERATED/${t#*:}"; do
    if [[ -d "$folder" ]]; then seeds+=("$folder"); fi
  done
  # New inputs go to a scratch folder; the seeds are only read.
  work="$BUILD/fuzz-work/$name"
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/artifacts"
  echo "fuzz: running $name for ${SECONDS_EACH} s"
  if ! "$BUILD/fuzz/$name" -max_total_time="$SECONDS_EACH" -print_final_stats=1 -malloc_limit_mb=64 \
      -artifact_prefix="$work/artifacts/" "$work/corpus" "${seeds[@]}" >"$work/log.txt" 2>&1; then
    tail -n 60 "$work/log.txt"
    echo "fuzz: $name FAILED (see $work/log.txt and $work/artifacts/)"
    exit 1
  fi
  grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb" "$work/log.txt" || true
done
echo "fuzz: ${#TARGETS[@]} target(s) ran ${SECONDS_EACH} s each with no findings"
