#!/usr/bin/env bash
# Sets up, builds and opens the bundled example song in the player, playing. Without a
# display it renders the example to a PNG and a WAV instead and says where they are.
# Usage: scripts/run-example.sh [SONG]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
song=${1:-examples/old-hundredth.qlc}
build=build/release
cmake --preset release >/dev/null

has_display() {
  [ -n "${WAYLAND_DISPLAY:-}" ] && return 0
  [ -n "${DISPLAY:-}" ] && timeout 5 xdotool getdisplaygeometry >/dev/null 2>&1
}

# Both programs, with everything they load at run time, so that `cmake --install` works next.
# grep reads all of the list: with pipefail, a grep -q that stops early fails the pipe.
targets=(qlplayer-cli)
if ninja -C "$build" -t targets all 2>/dev/null | grep '^qlplayer:' >/dev/null; then
  targets+=(qlplayer)
fi
cmake --build --preset release --target "${targets[@]}"

player=$build/src/app/qlplayer
if has_display && [ -x "$player" ]; then
  echo "Opening $song in $player"
  exec "$player" "$song" /play
fi

if has_display; then
  echo "The player window is not built; rendering the example instead."
else
  echo "No display here (neither DISPLAY nor WAYLAND_DISPLAY reaches one); rendering the example instead."
fi
cli=$build/src/qlplayer-cli
out=$build/example
mkdir -p "$out"
name=$(basename "${song%.*}")
"$cli" info "$song"
"$cli" render "$song" "$out/$name.png"
echo "The score:  $out/$name.png"
if "$cli" render-audio "$song" "$out/$name.wav"; then
  echo "The sound:  $out/$name.wav"
else
  echo "No sound was rendered (see the message above; a General MIDI SoundFont is needed)."
fi
