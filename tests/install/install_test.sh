#!/usr/bin/env bash
# Installs the build into a fresh prefix, moves the prefix elsewhere, and runs the installed
# programs from there: they must find their engine library, music font and help under it,
# and neither hold nor look into the build tree.
# Usage: install_test.sh CMAKE BUILD_DIR EXAMPLES_DIR SANITIZED(0|1)
set -euo pipefail
cmake_command=$1 build=$(cd "$2" && pwd) examples=$3 sanitized=$4
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
fail() { echo "install test: $*" >&2; exit 1; }

"$cmake_command" --install "$build" --prefix "$work/first" >"$work/install.log" ||
  { cat "$work/install.log"; fail "cmake --install failed"; }
mv "$work/first" "$work/prefix"
prefix=$work/prefix

desktop=share/applications/org.quillor.qlplayer.desktop
metainfo=share/metainfo/org.quillor.qlplayer.metainfo.xml
for file in bin/qlplayer-cli lib/qlplayer/libqlmid32b.so.0 \
    share/qlplayer/qlcv15.ttf share/qlplayer/qlcv15-OFL.txt share/qlplayer/help/qlplayer.html \
    "$desktop" "$metainfo" share/mime/packages/qlplayer.xml share/doc/qlplayer/LICENSE \
    share/man/man1/qlplayer.1 share/man/man1/qlplayer-cli.1 \
    share/icons/hicolor/scalable/apps/qlplayer.svg \
    share/icons/hicolor/16x16/apps/qlplayer.png share/icons/hicolor/48x48/apps/qlplayer.png \
    share/icons/hicolor/256x256/apps/qlplayer.png \
    share/icons/hicolor/scalable/mimetypes/application-x-quillor-song.svg \
    share/icons/hicolor/48x48/mimetypes/application-x-quillor-song.png; do
  [ -s "$prefix/$file" ] || fail "$file is not installed"
done
if [ -e "$build/src/app/qlplayer" ]; then
  [ -x "$prefix/bin/qlplayer" ] || fail "bin/qlplayer is not installed"
  [ "$(grep -c '/bin/qlplayer$' "$work/install.log")" -eq 1 ] ||
    fail "bin/qlplayer is installed more than once"
fi

# Nothing installed names the build tree. A sanitizer build is the exception, never shipped:
# its checks keep the name of every file they were compiled from, the moc output included.
if [ "$sanitized" = 1 ]; then
  echo "install test: a sanitizer build, so its files are not searched for the build path"
elif found=$(grep -rlaF "$build" "$prefix"); then
  fail "installed files name the build tree: $found"
fi
source_dir=$(cd "$examples/.." && pwd)

# The engine is a private library with a versioned SONAME: its file and that link only.
soname=$(readelf -d "$prefix"/lib/qlplayer/libqlmid32b.so.*.* | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = libqlmid32b.so.0 ] || fail "the engine's SONAME is '$soname'"
[ ! -e "$prefix/lib/qlplayer/libqlmid32b.so" ] || fail "the private engine has a link for linking"

desktop-file-validate "$prefix/$desktop" || fail "the desktop entry does not validate"
appstreamcli validate --no-net "$prefix/$metainfo" >"$work/appstream.txt" ||
  { cat "$work/appstream.txt"; fail "the AppStream metadata does not validate"; }
appstreamcli validate-tree --no-net "$prefix" >"$work/appstream.txt" ||
  { cat "$work/appstream.txt"; fail "the installed tree does not validate for AppStream"; }
# The desktop entry starts the program of this prefix when its bin is on the PATH.
for key in Exec TryExec; do
  command=$(sed -n "s/^$key=\([^ ]*\).*/\1/p" "$prefix/$desktop")
  [ -n "$command" ] || fail "the desktop entry has no $key"
  [ "$(PATH="$prefix/bin:$PATH" command -v "$command")" = "$prefix/bin/$command" ] ||
    fail "$key=$command does not start $prefix/bin/$command"
done

for page in qlplayer qlplayer-cli; do
  MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/$page.1" >"$work/man.txt" \
    2>"$work/man-warnings.txt" || fail "man cannot show $page.1"
  grep -q "^NAME" "$work/man.txt" || fail "man shows no NAME section in $page.1"
  [ ! -s "$work/man-warnings.txt" ] || { cat "$work/man-warnings.txt"; fail "$page.1 has faults"; }
done

"$prefix/bin/qlplayer-cli" --version >"$work/version.txt" || fail "qlplayer-cli --version failed"
grep -q . "$work/version.txt" || fail "qlplayer-cli --version printed nothing"
if [ -x "$prefix/bin/qlplayer" ]; then
  QT_QPA_PLATFORM=offscreen "$prefix/bin/qlplayer" --version >/dev/null ||
    fail "qlplayer --version failed"
fi

# A render needs the music font, and listing the devices loads the engine library (which
# the tool loads at run time); strace shows where they came from, and that nothing of the
# build tree was looked at.
render=("$prefix/bin/qlplayer-cli" render "$examples/old-hundredth.qlc" "$work/hymn.png")
"${render[@]}" || fail "the render failed"
if strace -f -o /dev/null true 2>/dev/null; then
  # The leak checker of a sanitizer build cannot run under a tracer.
  traced() {
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
      strace -f -e trace=%file -o "$work/opened.txt" "$@"
  }
  # grep reads all of the trace: with pipefail, a grep -q that stops early fails the pipe.
  opened() { grep -F "\"$1\"" "$work/opened.txt" | grep -v ENOENT | grep openat >/dev/null; }
  no_build_paths() {
    if grep -F -e "$build" -e "$source_dir/src" "$work/opened.txt" | grep -vF "$examples"; then
      fail "the installed program looked into the build tree"
    fi
  }
  traced "${render[@]}" || fail "the render failed"
  opened "$prefix/share/qlplayer/qlcv15.ttf" ||
    fail "the installed program did not use its own share/qlplayer/qlcv15.ttf"
  no_build_paths
  traced "$prefix/bin/qlplayer-cli" devices >/dev/null || fail "the device list failed"
  opened "$prefix/lib/qlplayer/libqlmid32b.so.0" ||
    fail "the installed program did not use its own lib/qlplayer/libqlmid32b.so.0"
  no_build_paths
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
  grep -x "application/x-quillor-song:application-x-quillor-song" "$prefix/share/mime/icons" \
    >/dev/null || fail "the song type names no icon of its own"
fi
echo "install test: passed"
