#!/usr/bin/env bash
# The whole test suite: the release and the sanitizer builds with every test, then each
# fuzz target for a minute on its seed corpus. Any warning, failure or finding fails it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

echo "== format"
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
echo "== folder rules"
python3 scripts/check_includes.py

jobs=$(nproc)
fuzz_seconds=${QL_FUZZ_SECONDS:-60}

for preset in release asan; do
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "== $preset tests"
  # Every test has one of the labels (tests/CMakeLists.txt says which is which).
  unlabelled=$(ctest --preset "$preset" -N -LE '^(unit|integration|realtime|window|install)$' |
    sed -n 's/^Total Tests: //p')
  if [ "$unlabelled" != 0 ]; then
    ctest --preset "$preset" -N -LE '^(unit|integration|realtime|window|install)$'
    echo "tests without a label: $unlabelled"
    exit 1
  fi
  # Real-time timing is measured alone, after the rest, so that no other test competes
  # for the processors while it runs.
  ctest --preset "$preset" -j "$jobs" -LE '^realtime$'
  ctest --preset "$preset" -L '^realtime$'
done

echo "== tidy"
scripts/tidy.sh build/release

echo "== fuzz build"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
fuzz_dir=build/fuzz/fuzz
seeds=build/fuzz/seeds
rm -rf "$seeds" && mkdir -p "$seeds"
"$fuzz_dir/make_fuzz_seeds" "$seeds"
for target in read_song_fuzzer read_midi_fuzzer midi_import_fuzzer draw_song_fuzzer; do
  echo "== fuzzing $target for ${fuzz_seconds}s"
  corpus=build/fuzz/corpus/$target
  mkdir -p "$corpus"
  # The MIDI targets pass over larger inputs than they take and mutate with the bytes of
  # MIDI chunks and events. The conversion's target runs without the entropic schedule,
  # whose bookkeeping over the conversion's many branches costs more than converting.
  options=(-max_len=65536)
  case $target in
    read_midi_fuzzer) options=(-max_len=8192 -dict=fuzz/midi.dict) ;;
    midi_import_fuzzer) options=(-max_len=4096 -dict=fuzz/midi.dict -entropic=0) ;;
  esac
  "$fuzz_dir/$target" -max_total_time="$fuzz_seconds" "${options[@]}" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="build/fuzz/$target-" \
    "$corpus" "$seeds" 2>build/fuzz/$target.log || {
    tail -n 60 build/fuzz/$target.log
    echo "fuzz: $target found a fault (input saved under build/fuzz/$target-*)"
    exit 1
  }
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)' build/fuzz/$target.log || true
done
echo "== the README's first command on a fresh clone"
# The suite builds everything; this builds what that command builds, from nothing.
tests/install/first_command_test.sh
echo "== all tests passed"
