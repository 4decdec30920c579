#!/usr/bin/python3
"""Measured runs of the desktop program, run by hand under a display (xvfb-run -a):

    xvfb-run -a bench/app_figures.py build/release/src/app/qlplayer SONG MIDIFILE

Prints: start to the window mapped with the song's caption; start to the first captured
note with /play; CPU while idle with a song open; CPU while playing; peak memory with the
MIDI file open. The engine's capture device is the MIDI mapper, settings go to a private
directory, so nothing of the person running it is touched."""

import os
import subprocess
import sys
import tempfile
import time

TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def peak_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def start(program, args, env):
    return subprocess.Popen([program] + args, env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)


def wait_window(title, timeout=20):
    begin = time.monotonic()
    while time.monotonic() - begin < timeout:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title],
                               capture_output=True, text=True)
        if found.stdout.strip():
            return True
        time.sleep(0.002)
    return False


def first_note(capture, timeout=20):
    begin = time.monotonic()
    while time.monotonic() - begin < timeout:
        try:
            with open(capture) as f:
                for line in f:
                    parts = line.split()
                    if len(parts) == 5 and 0x90 <= int(parts[2]) <= 0x9F and int(parts[4]) > 0:
                        return True
        except FileNotFoundError:
            pass
        time.sleep(0.001)
    return False


def median(values):
    values = sorted(values)
    return values[len(values) // 2]


def main():
    program, song, midi = sys.argv[1:4]
    title = os.path.splitext(os.path.basename(song))[0] + " - QLPlayer"
    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ, XDG_CONFIG_HOME=home, XDG_RUNTIME_DIR=home,
                   QLMID_MAPPER="Capture")
        capture = os.path.join(home, "capture.txt")
        env["QLMID_CAPTURE"] = capture

        shown = []
        for _ in range(5):
            begin = time.monotonic()
            p = start(program, [song], env)
            if wait_window(title):
                shown.append(time.monotonic() - begin)
            p.terminate()
            p.wait()
        print(f"start to window with the song: median {median(shown):.3f} s of {len(shown)}")

        noted = []
        for _ in range(5):
            if os.path.exists(capture):
                os.remove(capture)
            begin = time.monotonic()
            p = start(program, [song, "/play"], env)
            if first_note(capture):
                noted.append(time.monotonic() - begin)
            p.terminate()
            p.wait()
        print(f"start to first captured note with /play: median {median(noted):.3f} s")

        p = start(program, [song], env)
        wait_window(title)
        time.sleep(1)
        before = cpu_seconds(p.pid)
        time.sleep(10)
        idle = cpu_seconds(p.pid) - before
        p.terminate()
        p.wait()
        print(f"CPU while idle with a song open: {idle / 10 * 100:.2f} % of a core over 10 s")

        p = start(program, [midi, "/play"], env)
        midi_title = os.path.splitext(os.path.basename(midi))[0] + " - QLPlayer"
        wait_window(midi_title, 60)
        first_note(capture, 60)
        time.sleep(1)
        before = cpu_seconds(p.pid)
        time.sleep(10)
        playing = cpu_seconds(p.pid) - before
        peak = peak_kib(p.pid)
        p.terminate()
        p.wait()
        print(f"CPU while playing {os.path.basename(midi)}: {playing / 10 * 100:.2f} % of a core "
              f"over 10 s")
        print(f"peak memory with {os.path.basename(midi)} open and playing: {peak / 1024:.1f} MiB")


if __name__ == "__main__":
    main()
