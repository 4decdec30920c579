#!/usr/bin/env python3
"""Measures how readably MIDI files come out as notation: our exact and readable conversions
(through `qlplayer-cli info FILE --json --items`) beside MuseScore 3's own import
(`mscore3 -o x.mscx FILE`, run offscreen).

For each file and each conversion:
  items/onset   durational items (notes, rests, chords) per distinct onset the file plays
                (onsets counted per track and channel, the same count for every conversion)
  short rests   rests shorter than a sixteenth
  ledger3 %     notes (chord notes each) needing three or more ledger lines
  clef chg      clef changes after each staff's first clef
  staffs        staffs of the piece
and for ours, `kept %`: the file's onsets that have a notated onset within a sixteenth.

usage: compare_imports.py [--cli PATH] [--mscore PATH] FILE.mid ...
"""

import argparse
import json
import os
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

TICKS = 192  # per quarter, as the program counts
SIXTEENTH = TICKS // 4


def read_varlen(body, i):
    """A MIDI variable-length number at body[i]: (value, index after it)."""
    value = 0
    while True:
        b = body[i]
        i += 1
        value = (value << 7) | (b & 0x7F)
        if not b & 0x80:
            return value, i


def midi_onsets(path):
    """{(track, channel): set of onset ticks at 192 a quarter}; None when unreadable."""
    data = open(path, "rb").read()
    if data[:4] == b"RIFF":  # an RMID file wraps the standard file
        at = data.find(b"MThd")
        if at < 0:
            return None
        data = data[at:]
    if data[:4] != b"MThd":
        return None
    division = struct.unpack(">h", data[12:14])[0]
    if division <= 0:
        division = 96  # SMPTE time: rough, the count of onsets is what matters
    pos = 8 + struct.unpack(">I", data[4:8])[0]
    onsets = {}
    track = 0
    while pos + 8 <= len(data):
        kind, length = data[pos:pos + 4], struct.unpack(">I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + length]
        pos += 8 + length
        if kind != b"MTrk":
            continue
        i, tick, status = 0, 0, 0
        try:
            while i < len(body):
                delta, i = read_varlen(body, i)
                tick += delta
                b = body[i]
                if b == 0xFF or b in (0xF0, 0xF7):
                    # Meta events carry a type byte before their length; system-exclusive not.
                    n, i = read_varlen(body, i + (2 if b == 0xFF else 1))
                    i += n
                    continue
                if b & 0x80:
                    status = b
                    i += 1
                size = 1 if (status & 0xF0) in (0xC0, 0xD0) else 2
                args = body[i:i + size]
                i += size
                if (status & 0xF0) == 0x90 and len(args) == 2 and args[1] > 0:
                    when = tick * TICKS // division
                    onsets.setdefault((track, status & 0x0F), set()).add(when)
        except IndexError:
            pass
        track += 1
    return onsets


def ledger_lines(position):
    if position < -4:
        return (-4 - position) // 2
    if position > 4:
        return (position - 4) // 2
    return 0


def ours(cli, path, readable):
    args = [cli, "info", path, "--json", "--items"] + (["--readable"] if readable else [])
    run = subprocess.run(args, capture_output=True, text=True)
    if run.returncode != 0:
        return None
    song = json.loads(run.stdout)
    m = {"items": 0, "short": 0, "notes": 0, "ledger3": 0, "clefs": 0,
         "staffs": len(song["staffs"]), "onsets": set()}
    for staff in song["staffs"]:
        clefs = 0
        for item in staff["items"]:
            if item["type"] == 0:
                clefs += 1
            if item.get("code") is None:
                continue
            if item["grace"]:
                continue
            m["items"] += 1
            if item["type"] == 9 and item["ticks"] < SIXTEENTH:
                m["short"] += 1
            for position in item.get("positions", []):
                m["notes"] += 1
                if ledger_lines(position) >= 3:
                    m["ledger3"] += 1
            if item.get("keys") and not item["tie_in"]:
                m["onsets"].add(item["tick"])
        m["clefs"] += max(0, clefs - 1)
    return m


TPC_LETTERS = "FCGDAEB"  # tpc 13 F ... 19 B, in fifths
LETTER_STEP = {"C": 0, "D": 1, "E": 2, "F": 3, "G": 4, "A": 5, "B": 6}
# The diatonic step of each clef's centre line: B4, D3, C4, A3.
CLEF_CENTRE = {"G": 34, "F": 22, "C3": 28, "C4": 26, "G8vb": 27, "F8vb": 15}
SHORT_TYPES = {"32nd", "64th", "128th", "256th"}


def staff_position(pitch, tpc, clef):
    letter = TPC_LETTERS[(tpc - 13) % 7]
    alter = (tpc + 1) // 7 - 2
    natural = pitch - alter
    step = (natural // 12 - 1) * 7 + LETTER_STEP[letter]
    return CLEF_CENTRE.get(clef, 34) - step


def mscore(exe, path, workdir):
    out = os.path.join(workdir, "x.mscx")
    if os.path.exists(out):
        os.remove(out)
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    try:
        subprocess.run([exe, "-o", out, path], capture_output=True, env=env, timeout=300)
    except subprocess.TimeoutExpired:
        return None
    if not os.path.exists(out):
        return None
    root = ET.parse(out).getroot()
    score = root.find("Score")
    percussion = set()
    staff_number = 0
    for part in score.findall("Part"):
        for staff in part.findall("Staff"):
            staff_number += 1
            kind = staff.find("StaffType")
            if kind is not None and kind.get("group") == "percussion":
                percussion.add(staff_number)
    m = {"items": 0, "short": 0, "notes": 0, "ledger3": 0, "clefs": 0, "staffs": 0}
    for number, staff in enumerate(score.findall("Staff"), start=1):
        m["staffs"] += 1
        clef = "G"
        started = False
        for element in staff.iter():
            if element.tag == "Clef":
                kind = element.findtext("concertClefType") or "G"
                if started:
                    m["clefs"] += 1
                clef = kind
            elif element.tag in ("Chord", "Rest"):
                if element.tag == "Chord" and (element.find("acciaccatura") is not None or
                                               element.find("appoggiatura") is not None or
                                               element.find("grace4") is not None or
                                               element.find("grace16") is not None or
                                               element.find("grace32") is not None):
                    continue
                started = True
                m["items"] += 1
                kind = element.findtext("durationType")
                if element.tag == "Rest" and kind in SHORT_TYPES:
                    m["short"] += 1
                if element.tag == "Chord":
                    for note in element.findall("Note"):
                        m["notes"] += 1
                        if number in percussion:
                            continue
                        position = staff_position(int(note.findtext("pitch")),
                                                  int(note.findtext("tpc")), clef)
                        if ledger_lines(position) >= 3:
                            m["ledger3"] += 1
    return m


def kept_share(onsets_by_part, notated):
    played = set().union(*onsets_by_part.values()) if onsets_by_part else set()
    if not played:
        return 100.0
    ordered = sorted(notated)
    import bisect
    kept = 0
    for tick in played:
        at = bisect.bisect_left(ordered, tick - SIXTEENTH + 1)
        if at < len(ordered) and ordered[at] < tick + SIXTEENTH:
            kept += 1
    return 100.0 * kept / len(played)


def row(name, m, onset_count):
    if m is None:
        return f"| {name} | - | - | - | - | - |"
    per = m["items"] / onset_count if onset_count else 0
    share = 100.0 * m["ledger3"] / m["notes"] if m["notes"] else 0
    return (f"| {name} | {per:.2f} | {m['short']} | {share:.1f} | {m['clefs']} | "
            f"{m['staffs']} |")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", default="build/release/src/qlplayer-cli")
    parser.add_argument("--mscore", default="mscore3")
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()
    print("| file | conversion | items/onset | short rests | ledger3 % | clef chg | staffs |"
          " kept % |")
    print("|---|---|---|---|---|---|---|---|")
    wins = 0
    counted = 0
    with tempfile.TemporaryDirectory() as workdir:
        for path in args.files:
            onsets = midi_onsets(path)
            if not onsets:
                continue
            onset_count = sum(len(s) for s in onsets.values())
            exact = ours(args.cli, path, False)
            readable = ours(args.cli, path, True)
            theirs = mscore(args.mscore, path, workdir)
            name = os.path.basename(path)
            for label, m in (("exact", exact), ("readable", readable), ("MuseScore 3", theirs)):
                line = row(label, m, onset_count)
                kept = f" {kept_share(onsets, m['onsets']):.1f} |" if m and "onsets" in m else " |"
                print(f"| {name} " + line + kept)
            if readable and theirs:
                counted += 1
                keys = ("items", "short", "clefs", "staffs")
                ok = all(readable[k] <= theirs[k] for k in keys)
                ours_share = readable["ledger3"] / max(1, readable["notes"])
                their_share = theirs["ledger3"] / max(1, theirs["notes"])
                ok = ok and ours_share <= their_share + 1e-9
                wins += ok
    print(f"\nreadable at or below MuseScore 3 on every measure: {wins} of {counted} files")


if __name__ == "__main__":
    sys.exit(main())
