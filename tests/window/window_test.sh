#!/usr/bin/env bash
# The whole player under Xvfb, as a person uses it: it opens the example and plays it into
# the capture device, takes keys, and shows its dialogs; every step is photographed and the
# photographs are checked by their pixels. They stay in SHOTS_DIR for a person to look at.
# Usage: window_test.sh QLPLAYER EXAMPLES_DIR SHOTS_DIR [BIG_MIDI_FILE]
set -euo pipefail
if [ -z "${QL_UNDER_XVFB:-}" ]; then
  exec env QL_UNDER_XVFB=1 xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
player=$1 examples=$2 shots=$3 big_midi=${4:-}
work=$(mktemp -d)
pid=""
cleanup() {
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "window test: $*" >&2
  [ -s "$work/player.log" ] && sed 's/^/  player: /' "$work/player.log" >&2
  exit 1
}
rm -rf "$shots" && mkdir -p "$shots"
export XDG_CONFIG_HOME=$work/config QLMID_CAPTURE=$work/capture.txt QLMID_MAPPER=Capture
unset QT_QPA_PLATFORM

# The id of the window whose whole title is $1, once it is there (up to 20 s).
wait_window() {
  local id
  for _ in $(seq 200); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1) || true
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  fail "no window \"$1\""
}
# Until the window whose whole title is $1 is gone (up to $2 tenths of a second, 10 s by default).
wait_gone() {
  for _ in $(seq "${2:-100}"); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  fail "the window \"$1\" stays open"
}
shot() { sleep 0.3; import -window "$1" "$shots/$2.png" || fail "no screenshot of $2"; }
keys() {
  xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"
  shift
  xdotool key --delay 80 "$@"
}
# Pixels of a colour (within 20 %) in a screenshot.
count_colour() {
  convert "$shots/$1.png" -alpha off -fuzz 20% -fill black +opaque "$2" -fill white -opaque "$2" \
    -format '%[fx:round(mean*w*h)]' info:
}
# Rows of a screenshot that are dark across more than half its width: staff lines.
dark_rows() {
  convert "$shots/$1.png" -alpha off -colorspace gray -resize "1x$(identify -format %h "$shots/$1.png")!" \
    -threshold 50% -negate -format '%[fx:round(mean*h)]' info:
}
# Dark pixels in a band of rows [top, top+height) of a screenshot: text.
dark_pixels_in_band() {
  convert "$shots/$1.png" -alpha off -colorspace gray -crop "x$3+0+$2" +repage -threshold 50% \
    -negate -format '%[fx:round(mean*w*h)]' info:
}
# Note-on messages the capture device has received.
captured_notes() { awk '$3 >= 144 && $3 < 160 && $5 > 0 { n++ } END { print n + 0 }' "$QLMID_CAPTURE" 2>/dev/null || echo 0; }

"$player" "$examples/old-hundredth.qlc" /play >"$work/player.log" 2>&1 &
pid=$!
main=$(wait_window "old-hundredth - QLPlayer")
# A busy machine may take a while to open the window and start playing.
for _ in $(seq 200); do
  [ "$(captured_notes)" -gt 4 ] && break
  sleep 0.1
done
[ "$(captured_notes)" -gt 4 ] || fail "nothing was played into the capture device"
sleep 0.5
shot "$main" main-playing
[ "$(count_colour main-playing '#ff0000')" -gt 20 ] || fail "no play highlight while playing"
[ "$(dark_rows main-playing)" -ge 5 ] || fail "no staff lines in the main window"
# The song's title stands in large type right under the toolbar.
[ "$(dark_pixels_in_band main-playing 60 60)" -gt 500 ] || fail "no title above the score"

keys "$main" Escape
sleep 0.5
before=$(captured_notes)
sleep 1
[ "$(captured_notes)" -eq "$before" ] || fail "notes go on after Esc"
shot "$main" main-stopped
# Stopping repaints the whole client, which draws no highlight.
[ "$(count_colour main-stopped '#ff0000')" -lt 20 ] || fail "the play highlight is still shown after Esc"

keys "$main" plus plus
shot "$main" main-zoomed-in
keys "$main" minus minus minus Right Right
shot "$main" main-zoomed-out-right

keys "$main" F5
# A busy machine may take a while to start playing.
for _ in $(seq 50); do
  [ "$(captured_notes)" -gt "$before" ] && break
  sleep 0.1
done
[ "$(captured_notes)" -gt "$before" ] || fail "F5 did not play"
keys "$main" Escape

# Practice: a click on the music puts the play cursor there and F5 plays from it; Space
# pauses; the mixer shows a row a staff; Esc ends the pause.
xdotool mousemove --window "$main" 640 300 click 1
keys "$main" F5
before=$(captured_notes)
for _ in $(seq 50); do
  [ "$(captured_notes)" -gt "$before" ] && break
  sleep 0.1
done
[ "$(captured_notes)" -gt "$before" ] || fail "F5 after a click did not play"
keys "$main" space
sleep 0.5
before=$(captured_notes)
sleep 1
[ "$(captured_notes)" -eq "$before" ] || fail "notes go on after Space paused"
keys "$main" space
for _ in $(seq 50); do
  [ "$(captured_notes)" -gt "$before" ] && break
  sleep 0.1
done
[ "$(captured_notes)" -gt "$before" ] || fail "Space did not go on where it paused"
keys "$main" space
keys "$main" alt+p x
shot "$main" practice-mixer
keys "$main" Escape

keys "$main" ctrl+i
info=$(wait_window "Song Information")
shot "$info" song-information
[ "$(dark_pixels_in_band song-information 0 60)" -gt 50 ] || fail "the song information shows no text"
keys "$info" Return
wait_gone "Song Information"

keys "$main" alt+f h
history=$(wait_window "File History")
shot "$history" file-history
[ "$(dark_pixels_in_band file-history 20 40)" -gt 50 ] || fail "the history lists nothing"
keys "$history" Escape
wait_gone "File History"

keys "$main" alt+t Up Return
options=$(wait_window "Options")
shot "$options" options
keys "$options" Escape
wait_gone "Options"

if [ -n "$big_midi" ] && [ -f "$big_midi" ]; then
  # The conversion is short; the cancel question holds it, so the dialog can be photographed.
  "$player" "$big_midi" >"$work/player2.log" 2>&1 &
  second=$!
  working=""
  for _ in $(seq 400); do
    working=$(xdotool search --onlyvisible --name '^Working$' 2>/dev/null | head -n 1) || true
    [ -n "$working" ] && break
    sleep 0.02
  done
  if [ -n "$working" ]; then
    xdotool key --window "$working" Escape
    question=$(wait_window "Cancel Confirmation")
    shot "$question" cancel-confirmation
    xdotool windowmove "$question" 0 0  # off the dialog it asks about, for its picture
    shot "$working" working
    [ "$(dark_pixels_in_band working 0 40)" -gt 50 ] || fail "the Working dialog shows no status"
    # No: the conversion goes on. It also goes on while the question is open, and a fast
    # machine may finish it first, which closes the question along with the dialog.
    if ! keys "$question" n 2>/dev/null; then
      xdotool search --onlyvisible --name '^Cancel Confirmation$' >/dev/null 2>&1 &&
        fail "the cancel question takes no key"
      echo "window test: the conversion ended while its question was open"
    fi
    # A sanitizer build on a busy machine converts many times slower.
    wait_gone "Working" 900
  else
    echo "window test: the conversion ended before its dialog could be photographed"
  fi
  kill "$second" 2>/dev/null || true
  wait "$second" 2>/dev/null || true
fi

echo "window test: passed; screenshots in $shots"
