#!/usr/bin/python3
"""Makes the music font QLCV15 (qlcv15.ttf) from a free SMuFL engraving font.

The painter addresses the music symbols by plain ASCII characters and places each one by
drawing the character at a baseline it derives from a staff position, plus a small vertical
adjustment of its own. This script takes the SMuFL glyph of every role, scales it so that
the em is five staff spaces (SMuFL's is four) and moves it so that the painter's baseline
puts it where engraving puts it. Bravura is the source; Leland stands in when Bravura cannot
be had. Both are SIL OFL 1.1 fonts; the result is a modified version under the same licence,
renamed as the licence asks, and its licence text is written beside it.

Usage: make_qlcv15.py --out qlcv15.ttf --license-out qlcv15-OFL.txt
                      (--source FONT.otf --source-license LICENSE.txt | --work DIR [--npm NPM])
"""

import argparse
import os
import shutil
import subprocess
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.boundsPen import BoundsPen
from fontTools.pens.cu2quPen import Cu2QuPen
from fontTools.pens.transformPen import TransformPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont

FAMILY = "QLCV15"
UNITS_PER_EM = 2000
SPACE = UNITS_PER_EM // 5  # the em is five staff spaces
SMUFL_SPACE = 250  # SMuFL fonts have an em of 1000 units and four spaces to it

# The pinned source packages, in order of preference; tools/fontgen/sources/<name> holds
# each one's package.json and package-lock.json (exact version and integrity hash).
SOURCES = [
    ("bravura", "@vexflow-fonts/bravura", "bravura.otf"),
    ("leland", "@vexflow-fonts/leland", "leland.otf"),
]

# One entry per character of the painter's glyph table:
# (character, SMuFL code point, scale, vertical shift in spaces (up), horizontal alignment).
#
# The shift is what puts the symbol where engraving wants it once the painter has drawn the
# character at its position's baseline and added its own adjustment:
#  - clefs are drawn at the bottom line (the tenor clef one space higher): the treble clef's
#    G line is one space up, the bass clef's F line three, the C clef's centre two;
#  - heads, accidentals, dots and the other marks that SMuFL centres on their line stay;
#  - the up flag is drawn two spaces below the stem end (one for grace notes), so its
#    attachment goes up by that much;
#  - rests are drawn at their own positions (eighth -1, 16th and 32nd +1, 64th +3), while
#    SMuFL places them from the middle line;
#  - the common and cut time signs and the digits are drawn one space below the middle line
#    (digits on the middle and bottom lines as baselines), while SMuFL centres them;
#  - the repeat dots are drawn on the middle line; the small tempo notes stand on the text
#    baseline; the coda sign is centred on its position and the segno, drawn a space lower,
#    stands on that baseline, so both sit level with the words beside them;
#  - articulations are centred on their baseline: the painter's quarter-space lift and its
#    choice of position put them 1.25 spaces from the head on either side.
# A tuple of code points names the glyph and stand-ins for a source that lacks it (Leland's
# package has no open x heads; the circled x, its nearest, tells them from the filled one),
# each stand-in fitted into the filled head's box and against its stem.
# A scale given as a role's character fits the glyph into that role's ink box: the painter
# puts an up stem at the filled head's right edge, so a stemmed head must not reach past it,
# nor, to stay within its space, be taller.
# Alignment: "left" puts the ink's left edge at the origin, which is what the painter's
# stems and black-box widths assume; "centre" centres the ink on the origin (the octave
# "8" is drawn at the middle of its clef); "keep" keeps the source's own side bearings;
# "stem" puts the ink's right edge where the filled head's is, so that a narrower head meets
# the up stem the painter draws there.
CENTRE = None  # a shift that centres the ink vertically on the baseline
ROLES = [
    ("a", 0xE050, 1.0, 1.0, "left"),  # treble clef
    ("b", 0xE062, 1.0, 3.0, "left"),  # bass clef
    ("c", 0xE05C, 1.0, 2.0, "left"),  # C clef
    ("i", 0xE0A2, 1.0, 0.0, "left"),  # whole-note head
    ("j", 0xE0A3, 1.0, 0.0, "left"),  # half-note head
    ("k", 0xE0A4, 1.0, 0.0, "left"),  # filled note head
    ("f", 0xE260, 1.0, 0.0, "left"),  # flat
    ("d", 0xE262, 1.0, 0.0, "left"),  # sharp
    ("e", 0xE261, 1.0, 0.0, "left"),  # natural
    ("t", 0xE241, 1.0, 0.0, "left"),  # flag, down stem
    ("s", 0xE240, 1.0, 2.0, "left"),  # flag, up stem
    ("z", 0xE1E7, 1.0, 0.0, "left"),  # dot
    ("l", 0xE4E3, 1.0, 0.0, "left"),  # whole rest
    ("m", 0xE4E4, 1.0, 0.0, "left"),  # half rest
    ("n", 0xE4E5, 1.0, 0.0, "left"),  # quarter rest
    ("o", 0xE4E6, 1.0, -0.5, "left"),  # eighth rest
    ("p", 0xE4E7, 1.0, 0.5, "left"),  # 16th rest
    ("q", 0xE4E8, 1.0, 0.5, "left"),  # 32nd rest
    ("r", 0xE4E9, 1.0, 1.5, "left"),  # 64th rest
    ("H", 0xECA7, 0.65, "bottom", "left"),  # small eighth note
    ("G", 0xECA5, 0.65, "bottom", "left"),  # small quarter note
    ("F", 0xECA3, 0.65, "bottom", "left"),  # small half note
    ("J", 0xE043, 1.0, CENTRE, "left"),  # repeat dots
    ("u", 0xE650, 1.0, 0.0, "left"),  # pedal down
    ("v", 0xE655, 1.0, 0.0, "left"),  # pedal release
    ("x", 0xE047, 0.7, "bottom", "left"),  # segno
    ("w", 0xE048, 0.6, CENTRE, "left"),  # coda
    ("K", 0xE56D, 1.0, 0.0, "left"),  # (mordent; not drawn by the player)
    ("y", 0xE4C0, 1.0, 0.0, "left"),  # fermata
    ("I", 0xE4CE, 1.0, 0.0, "left"),  # breath mark
    ("D", 0xE08A, 1.0, 1.0, "left"),  # common time
    ("E", 0xE08B, 1.0, 1.0, "left"),  # cut time
    ("g", 0xE263, 1.0, 0.0, "left"),  # double sharp
    ("h", 0xE264, 1.0, 0.0, "left"),  # double flat
    ("A", 0xE4A0, 1.0, CENTRE, "left"),  # accent
    ("B", 0xE4AC, 1.0, CENTRE, "left"),  # (marcato; not drawn by the player)
    ("C", 0xE4A4, 1.0, CENTRE, "left"),  # tenuto
    ("L", 0xE567, 1.0, 0.0, "left"),  # (turn; not drawn by the player)
    ("M", 0xE07D, 1.0, CENTRE, "centre"),  # octave "8" of an octave clef
    ("N", 0xE0A4, 0.6, 0.0, "left"),  # grace-note head
    ("O", 0xE241, 0.6, 0.0, "left"),  # grace-note flag, down stem
    ("P", 0xE240, 0.6, 1.0, "left"),  # grace-note flag, up stem
    # Later roles take the next characters, so that the ones above keep theirs.
    ("Q", 0xE069, 1.0, 0.0, "left"),  # percussion clef, drawn on the middle line
    ("R", 0xE0A9, 1.0, 0.0, "left"),  # x head, filled
    ("S", (0xE0A8, 0xE0B3), "k", 0.0, "left"),  # x head, half note: in the filled head's box
    ("T", (0xE0A7, 0xE0B3), 1.0, 0.0, "left"),  # x head, whole note
    ("U", 0xE0B3, "k", 0.0, "stem"),  # circled x head: the open hi-hat
]
# Time-signature digits: on the baseline, with the source's own spacing.
DIGITS = [(str(d), 0xE080 + d, 1.0, 1.0, "keep") for d in range(10)]


def same_file(a, b):
    with open(a, "rb") as fa, open(b, "rb") as fb:
        return fa.read() == fb.read()


def first_npm_error(stderr):
    """The line of npm's error output that says what went wrong, without its prefixes."""
    skipped = ("code ", "syscall ", "errno ", "at ", "A complete log", "{", "}")
    for line in stderr.splitlines():
        for prefix in ("npm error", "npm ERR!"):
            if line.startswith(prefix):
                text = line[len(prefix):].strip()
                if text and not text.startswith(skipped):
                    return text[:200]
    return "npm failed"


def install_source(work, npm):
    """Installs the first pinned source package that npm can fetch; returns its paths."""
    here = os.path.dirname(os.path.abspath(__file__))
    errors = []
    for name, package, font_file in SOURCES:
        prefix = os.path.join(work, name)
        package_dir = os.path.join(prefix, "node_modules", *package.split("/"))
        font = os.path.join(package_dir, font_file)
        license_file = os.path.join(package_dir, "LICENSE.txt")
        manifests = [(os.path.join(here, "sources", name, m), os.path.join(prefix, m))
                     for m in ("package.json", "package-lock.json")]
        current = all(os.path.isfile(installed) and same_file(pinned, installed)
                      for pinned, installed in manifests)
        if not (current and os.path.isfile(font) and os.path.isfile(license_file)):
            os.makedirs(prefix, exist_ok=True)
            for pinned, installed in manifests:
                shutil.copyfile(pinned, installed)
            # Without a network npm would retry for minutes; one quick attempt says enough.
            command = [npm, "ci", "--prefix", prefix, "--ignore-scripts", "--no-audit",
                       "--no-fund", "--prefer-offline", "--fetch-retries=0",
                       "--fetch-timeout=15000"]
            result = subprocess.run(command, capture_output=True, text=True, check=False)
            if result.returncode != 0:
                errors.append(f"{package}: {first_npm_error(result.stderr)}")
                continue
        if os.path.isfile(font) and os.path.isfile(license_file):
            return font, license_file
        errors.append(f"{package}: {font_file} or LICENSE.txt missing after install")
    sys.exit("make_qlcv15: the SMuFL font could not be fetched with npm ("
             + "; ".join(errors) + "); give a local Bravura or Leland as -DQL_SMUFL_FONT=PATH")


def ink_bounds(glyph_set, name):
    pen = BoundsPen(glyph_set)
    glyph_set[name].draw(pen)
    return pen.bounds


def ink_width(glyph_set, name):
    bounds = ink_bounds(glyph_set, name)
    return bounds[2] - bounds[0] if bounds else 0


def fit_scale(glyph_set, name, model):
    """The scale that fits a glyph's ink into the box of the model glyph's ink."""
    bounds, box = ink_bounds(glyph_set, name), ink_bounds(glyph_set, model)
    if not bounds or not box or bounds[2] <= bounds[0] or bounds[3] <= bounds[1]:
        return 1.0
    return min((box[2] - box[0]) / (bounds[2] - bounds[0]),
               (box[3] - box[1]) / (bounds[3] - bounds[1]))


def convert_glyph(glyph_set, name, scale, shift, align, stem_x=0):
    """Returns the TrueType glyph and its advance width."""
    bounds = ink_bounds(glyph_set, name)
    k = scale * SPACE / SMUFL_SPACE
    xmin, ymin, xmax, ymax = (v * k for v in bounds) if bounds else (0, 0, 0, 0)
    if shift is CENTRE:
        dy = -(ymin + ymax) / 2
    elif shift == "bottom":
        dy = -ymin
    else:
        dy = shift * SPACE
    if align == "left":
        dx = -xmin
    elif align == "centre":
        dx = -(xmin + xmax) / 2
    elif align == "stem":
        dx = stem_x - xmax
    else:
        dx = 0
    pen = TTGlyphPen(None)
    # SMuFL fonts are CFF (cubic, counter-clockwise); TrueType wants quadratic, clockwise.
    glyph_set[name].draw(TransformPen(Cu2QuPen(pen, 1.0, reverse_direction=True),
                                      (k, 0, 0, k, dx, dy)))
    glyph = pen.glyph()
    if align == "keep":
        advance = round(glyph_set[name].width * k)
    else:
        advance = max(0, round(xmax + dx))
    return glyph, advance


def source_name(font, name_id, fallback):
    record = font["name"].getName(name_id, 3, 1, 0x409) or font["name"].getName(name_id, 1, 0, 0)
    return record.toUnicode() if record else fallback


def build(source_path, out_path):
    source = TTFont(source_path)
    cmap = source.getBestCmap()
    glyph_set = source.getGlyphSet()

    order = [".notdef", "space"]
    char_map = {0x20: "space"}
    glyphs = {".notdef": TTGlyphPen(None).glyph(), "space": TTGlyphPen(None).glyph()}
    metrics = {".notdef": (SPACE, 0), "space": (SPACE // 2, 0)}
    filled = next(role for role in ROLES if role[0] == "k")
    stem_x = filled[2] * SPACE / SMUFL_SPACE * ink_width(glyph_set, cmap[filled[1]])
    for char, code_point, scale, shift, align in ROLES + DIGITS:
        choices = code_point if isinstance(code_point, tuple) else (code_point,)
        source_glyph = next((cmap[c] for c in choices if c in cmap), None)
        if source_glyph is None:
            sys.exit(f"make_qlcv15: {source_path} has no glyph U+{choices[0]:04X}")
        if source_glyph != cmap.get(choices[0]):
            # A stand-in has a shape of its own: it only has to fit a head's place and stem.
            scale, align = "k", "stem"
        name = f"role_{char}" if not char.isdigit() else f"digit_{char}"
        if isinstance(scale, str):
            model = next(role for role in ROLES if role[0] == scale)
            scale = model[2] * fit_scale(glyph_set, source_glyph, cmap[model[1]])
        glyph, advance = convert_glyph(glyph_set, source_glyph, scale, shift, align, stem_x)
        order.append(name)
        char_map[ord(char)] = name
        glyphs[name] = glyph
        metrics[name] = (advance, 0)  # recomputed from the outline below

    builder = FontBuilder(UNITS_PER_EM, isTTF=True)
    builder.setupGlyphOrder(order)
    builder.setupCharacterMap(char_map)
    builder.setupGlyf(glyphs)
    glyf = builder.font["glyf"]
    for name in order:
        glyf[name].recalcBounds(glyf)
        lsb = getattr(glyf[name], "xMin", 0) if glyf[name].numberOfContours else 0
        metrics[name] = (metrics[name][0], lsb)
    builder.setupHorizontalMetrics(metrics)
    y_max = max(getattr(glyf[n], "yMax", 0) for n in order)
    y_min = min(getattr(glyf[n], "yMin", 0) for n in order)
    builder.setupHorizontalHeader(ascent=y_max, descent=y_min)

    source_family = source_name(source, 1, "the source font")
    copyright_text = source_name(source, 0, "")
    builder.setupNameTable({
        "copyright": (copyright_text + " " if copyright_text else "") +
                     f"QLCV15 is a modified version of {source_family} for Quillor Player.",
        "familyName": FAMILY,
        "styleName": "Regular",
        "uniqueFontIdentifier": f"{FAMILY} 1.000 ({source_family} "
                                f"{source_name(source, 5, '').strip()})",
        "fullName": FAMILY,
        "psName": FAMILY,
        "version": "Version 1.000",
        "licenseDescription": source_name(
            source, 13, "This Font Software is licensed under the SIL Open Font License, "
            "Version 1.1."),
        "licenseInfoURL": source_name(source, 14, ""),
    })
    builder.setupOS2(
        sTypoAscender=y_max, sTypoDescender=y_min, sTypoLineGap=0,
        usWinAscent=y_max, usWinDescent=-y_min, fsType=0, achVendID="QLPL",
        ulUnicodeRange1=1,  # Basic Latin: the symbols sit on ASCII characters
        ulCodePageRange1=1,  # Latin 1
        fsSelection=0x40, usWeightClass=400)
    builder.setupPost()
    # A fixed date keeps the build reproducible.
    builder.updateHead(created=0x7C259DC0, modified=0x7C259DC0)
    builder.font.recalcTimestamp = False
    builder.save(out_path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True)
    parser.add_argument("--license-out", required=True)
    parser.add_argument("--source", help="a SMuFL font file to use instead of the packages")
    parser.add_argument("--source-license", help="the licence text of --source")
    parser.add_argument("--work", help="where the source packages are installed")
    parser.add_argument("--npm", default="npm")
    args = parser.parse_args()

    if args.source:
        if not args.source_license:
            sys.exit("make_qlcv15: --source needs --source-license")
        font, license_file = args.source, args.source_license
    elif args.work:
        font, license_file = install_source(args.work, args.npm)
    else:
        sys.exit("make_qlcv15: give --work or --source")

    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    temporary = args.out + ".tmp"
    build(font, temporary)
    os.replace(temporary, args.out)
    with open(license_file, encoding="utf-8") as licence, \
            open(args.license_out, "w", encoding="utf-8") as notice:
        notice.write(f"{FAMILY} (qlcv15.ttf) is made at build time from {os.path.basename(font)}"
                     " and is a modified version of it, under the same licence:\n\n")
        notice.write(licence.read())


if __name__ == "__main__":
    main()
