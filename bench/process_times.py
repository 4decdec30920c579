#!/usr/bin/env python3
"""Wall time of whole processes, run interleaved so that they share the machine's moods.

usage: process_times.py [--rounds N] -- 'COMMAND ...' 'COMMAND ...' ...

Each command is a shell-free word list (split on spaces); its standard output and error go to
/dev/null. Prints, for each command, the median and mean wall time of its runs in ms.
"""
import os
import statistics
import sys
import time


def run(words):
    devnull = os.open(os.devnull, os.O_WRONLY)
    start = time.perf_counter_ns()
    pid = os.posix_spawnp(words[0], words, os.environ,
                          file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 1),
                                        (os.POSIX_SPAWN_DUP2, devnull, 2)])
    _, status = os.waitpid(pid, 0)
    elapsed = time.perf_counter_ns() - start
    os.close(devnull)
    if os.waitstatus_to_exitcode(status) not in (0,):
        sys.exit(f"{' '.join(words)}: exit {os.waitstatus_to_exitcode(status)}")
    return elapsed / 1e6


def main():
    args = sys.argv[1:]
    rounds = 200
    if args[:1] == ["--rounds"]:
        rounds = int(args[1])
        args = args[2:]
    if args[:1] == ["--"]:
        args = args[1:]
    commands = [a.split() for a in args]
    times = [[] for _ in commands]
    for _ in range(rounds):
        for i, words in enumerate(commands):
            times[i].append(run(words))
    for words, t in zip(commands, times):
        print(f"{statistics.median(t):8.2f} ms median {statistics.mean(t):8.2f} ms mean  "
              f"{' '.join(words)}")


main()
