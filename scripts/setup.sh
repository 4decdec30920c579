#!/usr/bin/env bash
# Installs every Debian package the project needs. Safe to run again: packages already
# present are found with dpkg and nothing is fetched for them.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  clang libclang-rt-dev clang-format clang-tidy
  zlib1g-dev libtinyxml2-dev libxml2-utils musescore3
  libgtest-dev libbenchmark-dev
  python3-mido
  qt6-base-dev qt6-svg-dev libgl-dev fonts-liberation
  python3-fonttools nodejs npm
  libfluidsynth-dev libpulse-dev libasound2-dev libsndfile1-dev libjack-dev timgm6mb-soundfont
  # the sound servers the live-output tests start, and their recorders
  pulseaudio pulseaudio-utils pipewire pipewire-bin pipewire-pulse wireplumber dbus-daemon jackd1 sox
  librsvg2-bin desktop-file-utils shared-mime-info libglib2.0-bin strace appstream man-db
  xvfb xauth xdotool imagemagick poppler-utils
)

missing=()
for p in "${packages[@]}"; do
  # A nodejs that bundles its own npm (and conflicts with Debian's) already gives the command.
  [ "$p" = npm ] && command -v npm >/dev/null 2>&1 && continue
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Verovio, which the tests render exported MusicXML with, at the version its lock file names.
verovio="$(dirname "$0")/../tools/verovio"
locked="$(cd "$verovio" && node -p "require('./package-lock.json').packages['node_modules/verovio'].version")"
installed="$(cd "$verovio" && node -p "require('./node_modules/verovio/package.json').version" 2>/dev/null || true)"
if [ "$installed" != "$locked" ]; then
  echo "setup: installing verovio $locked into tools/verovio"
  (cd "$verovio" && npm ci --no-audit --no-fund)
fi
