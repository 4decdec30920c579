#!/bin/bash
# 1,000 files of the MIDI corpus (and the examples), cycled, rendered to PNG on the cores given
# (default 0-3): one process per file in sequence, then one process for all of them with -j.
# usage: bench/batch_render.sh [QLPLAYER_CLI] [CORES]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
cli=${1:-$here/build/release/src/qlplayer-cli}
cores=${2:-0-3}
corpus=$here/../shared/corpus/midi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mapfile -t songs < <(find "$corpus/real" "$corpus/edge" "$here/examples" -name '*.mid' -o -name '*.qlc' | sort)
files=()
for ((i = 0; i < 1000; ++i)); do files+=("${songs[i % ${#songs[@]}]}"); done
jobs=$(taskset -c "$cores" nproc)

start=$(date +%s.%N)
for ((i = 0; i < 1000; ++i)); do
  taskset -c "$cores" "$cli" render "${files[i]}" "$work/one-$i.png" 2>/dev/null || true
done
sequential=$(echo "$(date +%s.%N) - $start" | bc)

start=$(date +%s.%N)
taskset -c "$cores" "$cli" render --output-pattern "$work/all-%i.png" "${files[@]}" 2>/dev/null || true
together=$(echo "$(date +%s.%N) - $start" | bc)

printf '%d files on cores %s (%d jobs): one process each %.2f s, one process %.2f s: %.2f x\n' \
  1000 "$cores" "$jobs" "$sequential" "$together" "$(echo "$sequential / $together" | bc -l)"
