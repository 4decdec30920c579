#!/usr/bin/env bash
# The README's first command on a fresh clone of the committed HEAD, with no build folder
# and no display: it must render the example to the PNG and the WAV it names, and then
# `cmake --install` must work and put no path of that clone into the installed files.
# Usage: tests/install/first_command_test.sh [REPOSITORY]   (default: the one it is in)
set -euo pipefail
repo=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
head=$(git -C "$repo" rev-parse HEAD)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "first command: $*" >&2; exit 1; }

git clone --quiet --no-checkout "$repo" "$work/clone"
git -C "$work/clone" checkout --quiet --detach "$head"
clone=$work/clone
(cd "$clone" && env -u DISPLAY -u WAYLAND_DISPLAY scripts/run-example.sh) 2>&1 |
  tee "$work/run.log" || fail "scripts/run-example.sh failed"

for what in score sound; do
  file=$(sed -n "s/^The $what:  //p" "$work/run.log")
  [ -n "$file" ] || fail "scripts/run-example.sh named no $what"
  [ -s "$clone/$file" ] || fail "the $what $file is missing or empty"
  echo "first command: the $what $file has $(stat -c %s "$clone/$file") bytes"
done

cmake --install "$clone/build/release" --prefix "$work/prefix" >"$work/install.log" ||
  { cat "$work/install.log"; fail "cmake --install failed after scripts/run-example.sh"; }
if found=$(grep -rlaF "$clone" "$work/prefix"); then
  fail "installed files name the build: $found"
fi
[ -s "$work/prefix/share/qlplayer/qlcv15.ttf" ] || fail "the music font is not installed"
echo "first command: passed"
