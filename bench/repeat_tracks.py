#!/usr/bin/env python3
"""Writes a long MIDI file for the conversion benchmarks: every track of a given file repeated
end to end until the whole reaches a size, so that the music stays real and only its length grows.

usage: repeat_tracks.py IN.mid OUT.mid [MEBIBYTES]   (64 by default)
"""
import struct
import sys

END_OF_TRACK = b"\xff\x2f\x00"
# Stands in for each end of track but the last one, so the copy after it keeps its time.
EMPTY_TEXT = b"\xff\x01\x00"


def chunks(data):
    at = 0
    while at + 8 <= len(data):
        kind, size = data[at:at + 4], struct.unpack(">I", data[at + 4:at + 8])[0]
        yield kind, data[at + 8:at + 8 + size]
        at += 8 + size


def body_without_end(track):
    """The track's events with its closing end of track cut to its delta time."""
    if not track.endswith(END_OF_TRACK):
        raise SystemExit("a track does not close with an end of track")
    return track[:-len(END_OF_TRACK)]


def main():
    if len(sys.argv) not in (3, 4):
        raise SystemExit(__doc__)
    source, target = sys.argv[1], sys.argv[2]
    wanted = int(float(sys.argv[3]) * 1024 * 1024) if len(sys.argv) == 4 else 64 * 1024 * 1024
    data = open(source, "rb").read()
    parts = list(chunks(data))
    if not parts or parts[0][0] != b"MThd":
        raise SystemExit("not a MIDI file")
    header = parts[0][1]
    tracks = [body_without_end(body) for kind, body in parts[1:] if kind == b"MTrk"]
    once = sum(len(t) + len(EMPTY_TEXT) for t in tracks)
    copies = max(1, wanted // once)
    out = bytearray(b"MThd" + struct.pack(">I", len(header)) + header)
    for track in tracks:
        body = (track + EMPTY_TEXT) * (copies - 1) + track + END_OF_TRACK
        out += b"MTrk" + struct.pack(">I", len(body)) + body
    open(target, "wb").write(out)
    print(f"{target}: {len(tracks)} tracks, {copies} copies, {len(out)} bytes")


if __name__ == "__main__":
    main()
