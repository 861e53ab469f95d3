#!/usr/bin/env python3
# process_times.py - benchmark side: whole-process wall times of several commands, interleaved.
#
#   bench/process_times.py [--rounds R] [--env NAME=VALUE]... -- LABEL=COMMAND LABEL=COMMAND ...
#
# Each round runs every command once, in an order that rotates from round to round, so that a
# machine's load drifting over time falls on all of them alike. Prints each command's median,
# lowest and highest time (ms) and its median over the first command's.
import argparse
import os
import shlex
import statistics
import subprocess
import sys
import time


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--rounds", type=int, default=21)
    parser.add_argument("--warmup", type=int, default=2)
    parser.add_argument("--markdown", action="store_true")
    parser.add_argument("commands", nargs="+", help="LABEL=COMMAND (COMMAND split like a shell)")
    args = parser.parse_args()
    commands = []
    for spec in args.commands:
        label, _, command = spec.partition("=")
        if not command:
            sys.exit(f"process_times: '{spec}' is not LABEL=COMMAND")
        # Leading NAME=VALUE words are the command's environment.
        words = shlex.split(command)
        env = dict(os.environ)
        while words and "=" in words[0] and not words[0].startswith("/"):
            name, _, value = words.pop(0).partition("=")
            env[name] = value
        commands.append((label, words, env))
    times = {label: [] for label, _, _ in commands}
    devnull = subprocess.DEVNULL
    for r in range(args.warmup + args.rounds):
        shift = r % len(commands)
        for label, words, env in commands[shift:] + commands[:shift]:
            start = time.perf_counter()
            done = subprocess.run(words, env=env, stdout=devnull, stderr=devnull)
            elapsed = (time.perf_counter() - start) * 1000.0
            if done.returncode != 0:
                sys.exit(f"process_times: {label} exited with {done.returncode}: {shlex.join(words)}")
            if r >= args.warmup:
                times[label].append(elapsed)
    first = statistics.median(times[commands[0][0]])
    load = os.getloadavg()[0]
    print(f"# {args.rounds} rounds, load average {load:.1f}")
    for label, _, _ in commands:
        t = times[label]
        m = statistics.median(t)
        if args.markdown:
            print(f"| {label} | {m:.1f} | {min(t):.1f}-{max(t):.1f} | {m / first:.3f} |")
        else:
            print(f"{label:40s} median {m:8.1f} ms  range {min(t):7.1f}-{max(t):7.1f}  x{m / first:.3f}")


if __name__ == "__main__":
    main()
