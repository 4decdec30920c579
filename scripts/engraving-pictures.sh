#!/bin/sh
# Renders the examples and six pieces of the shared MIDI corpus, and puts crops of the
# places where engraving faults were once seen onto one contact sheet to look at.
#
#   scripts/engraving-pictures.sh [OUTDIR]      (default build/engraving-pictures)
#
# Needs a release build (build/release/src/qlplayer-cli) and ImageMagick. The corpus is
# looked for at ../shared/corpus beside the checkout; its pieces are skipped when absent.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
cli="$here/build/release/src/qlplayer-cli"
out=${1:-"$here/build/engraving-pictures"}
corpus="$here/../shared/corpus/midi/real"
[ -d "$corpus" ] || corpus="$here/../../shared/corpus/midi/real"
[ -x "$cli" ] || { echo "build the release preset first: $cli is missing" >&2; exit 1; }
mkdir -p "$out"
export QT_QPA_PLATFORM=offscreen
label_font=$(fc-match -f "%{file}" sans)

# name | song[#group] | --at ticks | --space | crop WxH+X+Y | what to look at
places() {
  cat <<'TABLE'
etude-top|examples/little-etude.qlc|0|12|1000x330+0+0|tempo mark whole; bar 1 stems on the correct side
etude-40|examples/little-etude.qlc|0|40|1600x700+300+0|stems, beams and the metronome note at space 40
etude-ties|examples/little-etude.qlc|1900|12|1200x330+0+0|ties in chords, grace notes
etude-decresc|examples/little-etude.qlc|1000|30|1600x900+0+0|decresc. clear of the bar line that joins the staffs
canon|examples/evening-canon.qlc|0|12|1400x600+0+0|lyrics under a layered staff, unison heads
repeats-5|examples/repeats-and-signs.qlc|3000|12|1400x400+0+0|repeat count and bar number after bar 5
repeats-ds|examples/repeats-and-signs.qlc|4200|12|1400x400+0+0|D.S. al Coda and bar numbers
hymn|examples/old-hundredth.qlc|0|12|1400x700+0+0|choir and organ
hymn-05|@hymn-nr-05.mid|0|12|1200x400+0+0|bar 2 repeats no time signature
album-237|@the-album.mid|180000|12|1200x400+0+0|key change after the bar line of bar 237
joplin|@joplin-entertainer.mid|20000|12|1200x500+0+0|bar number box and the chord heads under it
bach|@bach-850.mid|0|12|1400x500+0+0|beam slopes of two-note beams and leaps
debussy|@debussy-childrens-corner-4.mid|0|12|1400x500+0+0|beams and ties
sor|@sor-fantaisie-2.mid|0|12|1400x500+0+0|two voices: rests and stems
album-late|@the-album.mid|400000|12|1400x500+0+0|courtesy clef and key at a later start
etude-rest|examples/little-etude.qlc|0|20|700x400+1000+380|bar 2: the rest below the other voice's stem
etude-run|examples/little-etude.qlc|0|20|600x300+550+80|bar 1: the rising sixteenths slant
canon-voices|examples/evening-canon.qlc|0|20|1600x300+450+180|upper voice slurs and ties above; hyphens clear
canon-strings|examples/evening-canon.qlc#Strings|0|20|1000x800+0+80|patch change and controller not printed
repeats-ending|examples/repeats-and-signs.qlc|1536|20|500x400+1100+0|the first ending shut at its repeat
etude-ped|examples/little-etude.qlc|0|20|500x260+450+380|Ped. clear of the chord's stem
hymn-organ|examples/old-hundredth.qlc#Organ|0|20|800x600+0+150|the left hand's mp clear of the stem
canon-mp|examples/evening-canon.qlc|0|20|400x200+350+80|mp clear of the stem and of con brio
TABLE
}

crops=""
places | while IFS='|' read -r name song at space crop what; do
  group=""
  case "$song" in *'#'*) group=${song#*#}; song=${song%%#*} ;; esac
  case "$song" in
    @*) song="$corpus/${song#@}"; [ -f "$song" ] || { echo "skipped $name: no corpus" >&2; continue; } ;;
    *) song="$here/$song" ;;
  esac
  "$cli" render "$song" "$out/$name.png" --space "$space" --at "$at" --width 1600 --height 1000 \
    ${group:+--group "$group"} 2>/dev/null
  convert "$out/$name.png" -crop "$crop" +repage -bordercolor '#888' -border 1 \
    -gravity North -background white -splice 0x24 -font "$label_font" -pointsize 16 \
    -annotate +0+4 "$name: $what" "$out/$name-crop.png"
  echo "$out/$name-crop.png"
done > "$out/crops.txt"
# shellcheck disable=SC2046
montage $(cat "$out/crops.txt") -tile 2x -geometry +6+6 -background white \
  "$out/contact-sheet.png"
echo "$out/contact-sheet.png"
