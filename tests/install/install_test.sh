#!/usr/bin/env bash
# Installs the build into a fresh prefix, moves the prefix elsewhere, and runs the installed
# programs from there: they must find their engine library, music font and help under it.
# Usage: install_test.sh CMAKE BUILD_DIR EXAMPLES_DIR
set -euo pipefail
cmake_command=$1 build=$2 examples=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "install test: $*" >&2; exit 1; }

"$cmake_command" --install "$build" --prefix "$work/first" >"$work/install.log" ||
  { cat "$work/install.log"; fail "cmake --install failed"; }
mv "$work/first" "$work/prefix"
prefix=$work/prefix

for file in bin/qlplayer-cli lib/libqlmid32b.so \
    share/qlplayer/qlcv15.ttf share/qlplayer/qlcv15-OFL.txt share/qlplayer/help/qlplayer.html \
    share/applications/qlplayer.desktop share/mime/packages/qlplayer.xml \
    share/icons/hicolor/scalable/apps/qlplayer.svg \
    share/icons/hicolor/16x16/apps/qlplayer.png share/icons/hicolor/48x48/apps/qlplayer.png \
    share/icons/hicolor/256x256/apps/qlplayer.png; do
  [ -s "$prefix/$file" ] || fail "$file is not installed"
done
if [ -e "$build/src/app/qlplayer" ] || [ -e "$build/src/qlplayer" ]; then
  [ -x "$prefix/bin/qlplayer" ] || fail "bin/qlplayer is not installed"
fi

desktop-file-validate "$prefix/share/applications/qlplayer.desktop" ||
  fail "the desktop entry does not validate"

"$prefix/bin/qlplayer-cli" --version >"$work/version.txt" || fail "qlplayer-cli --version failed"
grep -q . "$work/version.txt" || fail "qlplayer-cli --version printed nothing"
if [ -x "$prefix/bin/qlplayer" ]; then
  QT_QPA_PLATFORM=offscreen "$prefix/bin/qlplayer" --version >/dev/null ||
    fail "qlplayer --version failed"
fi

# A render needs the music font, and listing the devices loads the engine library (which
# the tool loads at run time); strace shows where they came from.
render=("$prefix/bin/qlplayer-cli" render "$examples/old-hundredth.qlc" "$work/hymn.png")
"${render[@]}" || fail "the render failed"
if strace -f -o /dev/null true 2>/dev/null; then
  # The leak checker of a sanitizer build cannot run under a tracer.
  traced() {
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
      strace -f -e trace=openat -o "$work/opened.txt" "$@"
  }
  traced "${render[@]}" || fail "the render failed"
  grep -v ENOENT "$work/opened.txt" | grep -q "$prefix/bin/../share/qlplayer/qlcv15.ttf" ||
    fail "the installed program did not use its own share/qlplayer/qlcv15.ttf"
  traced "$prefix/bin/qlplayer-cli" devices >/dev/null || fail "the device list failed"
  grep -v ENOENT "$work/opened.txt" | grep -qE "$prefix/(bin/\.\./)?lib/libqlmid32b\.so" ||
    fail "the installed program did not use its own lib/libqlmid32b.so"
else
  echo "install test: strace cannot trace here, so where the files came from is not checked"
fi
[ -s "$work/hymn.png" ] || fail "the render wrote no PNG"

# The file types: a song file is known by its header, whatever its name.
if command -v update-mime-database >/dev/null && command -v gio >/dev/null; then
  update-mime-database "$prefix/share/mime" 2>/dev/null
  cp "$examples/old-hundredth-compressed.qlc" "$work/renamed.bin"
  for file in "$examples/old-hundredth.qlc" "$work/renamed.bin"; do
    type=$(XDG_DATA_DIRS="$prefix/share:/usr/share" gio info -a standard::content-type "$file" |
      sed -n 's/.*content-type: //p')
    [ "$type" = application/x-quillor-song ] || fail "$file is $type, not a Quillor song"
  done
fi
echo "install test: passed"
