#!/usr/bin/python3
"""Compares the notes MuseScore 3 plays from an exported MusicXML file with the notes the
player's own event buffer holds (qlplayer-cli events): pitch, onset and channel of every
note-on, in quarter notes. Usage: musicxml_roundtrip.py CLI SONG [--readable]
Prints one line: SONG, whether MuseScore reported a schema problem, and the note counts and
differences. Exit 0 when the notes agree and MuseScore was content."""
import collections, os, subprocess, sys, tempfile
import mido

def ours(cli, song, extra):
    out = subprocess.run([cli, 'events', song] + extra, capture_output=True, text=True, check=True).stdout
    notes = collections.Counter()
    for line in out.splitlines():
        if line.startswith('#'):
            continue
        t, kind, port, b4, b5, b6 = map(int, line.split())
        if kind == 0 and (b4 & 0xF0) == 0x90 and b6 > 0:
            notes[(t / 192.0, b4 & 15, b5)] += 1
    return notes

def musescore(cli, song, extra, work):
    xml = os.path.join(work, 'song.musicxml')
    mid = os.path.join(work, 'song.mid')
    subprocess.run([cli, 'export-musicxml', song, xml] + extra, check=True)
    env = dict(os.environ, QT_QPA_PLATFORM='offscreen')
    run = subprocess.run(['unshare', '-m', 'sh', '-c',
                          'mount -t tmpfs none /tmp && exec mscore3 -o "$1" "$2"', 'sh', mid, xml],
                         capture_output=True, text=True, env=env, timeout=300)
    invalid = 'not a valid MusicXML file' in run.stderr + run.stdout
    notes = collections.Counter()
    f = mido.MidiFile(mid)
    for track in f.tracks:
        t = 0
        for msg in track:
            t += msg.time
            if msg.type == 'note_on' and msg.velocity > 0:
                notes[(round(t / f.ticks_per_beat * 192) / 192.0, msg.channel, msg.note)] += 1
    return run.returncode, invalid, notes

def main():
    cli, song = sys.argv[1], sys.argv[2]
    extra = sys.argv[3:]
    with tempfile.TemporaryDirectory(dir=os.environ.get('QL_WORK', None)) as work:
        a = ours(cli, song, [])
        rc, invalid, b = musescore(cli, song, extra, work)
    # MuseScore gives every part channels of its own: compare pitch and onset, and count the
    # channels apart.
    pa = collections.Counter({(k[0], k[2]): 0 for k in a})
    for k, n in a.items(): pa[(k[0], k[2])] += n
    pb = collections.Counter()
    for k, n in b.items(): pb[(k[0], k[2])] += n
    missing = pa - pb
    extra_notes = pb - pa
    ok = rc == 0 and not invalid and not missing and not extra_notes
    print(f'{os.path.basename(song)} {" ".join(extra)}: exit {rc}, schema {"INVALID" if invalid else "ok"}, '
          f'ours {sum(pa.values())}, musescore {sum(pb.values())}, missing {sum(missing.values())}, '
          f'extra {sum(extra_notes.values())}')
    if not ok and os.environ.get('QL_VERBOSE'):
        print(' missing', sorted(missing.items())[:10])
        print(' extra', sorted(extra_notes.items())[:10])
    return 0 if ok else 1

sys.exit(main())
