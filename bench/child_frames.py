#!/usr/bin/env python3
# child_frames.py - benchmark side: frames a second of the velkar program itself (the applet in
# its own process, on the render threads velkar chose for it) against the naive direct program
# on one thread, each app at each size, rounds interleaved.
#
#   bench/child_frames.py [--build DIR] [--rounds R] [--frames N] [--size WxH]... [APP...]
#
# N is about a second of frames by default (3000 at 176x220, 2000 at 240x320, 1000 above).
#
# velkar's rate through the child is a difference of two whole runs, so that its start-up does
# not count: N + 20 frames and 20 frames (`velkar run APP --headless --keys "frames F"`, the
# triangle's menu item chosen first; virtual time, the ticks back to back), frames/s = N / (t(N + 20) - t(20)). The naive direct program
# (`velkar_bench --naive-direct`, LP_NUM_THREADS=0) times its own N frames after 10. Each round
# runs the three in an order that rotates; medians over the rounds, with the range of the ratio
# over them. The load (procs_running and the load average) is printed at the start and the end.
import argparse
import os
import statistics
import subprocess
import sys
import time


def procs_running():
    with open("/proc/stat") as stat:
        for line in stat:
            if line.startswith("procs_running"):
                return int(line.split()[1])
    return -1


def load_line():
    return f"procs_running {procs_running()}, load average {os.getloadavg()[0]:.1f}"


def timed(words, env=None):
    start = time.perf_counter()
    done = subprocess.run(words, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if done.returncode != 0:
        sys.exit(f"child_frames: exit {done.returncode}: {' '.join(words)}")
    return time.perf_counter() - start


def naive_fps(bench, app, size, frames):
    env = dict(os.environ, LP_NUM_THREADS="0")
    out = subprocess.run([bench, "--naive-direct", "--frames", str(frames), "--warmup", "10",
                          "--size", size, app], env=env, capture_output=True, text=True)
    if out.returncode != 0 or not out.stdout.startswith("fps "):
        sys.exit(f"child_frames: the naive program failed for {app} {size}: {out.stderr.strip()}")
    return float(out.stdout.split()[1])


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", default="build")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--frames", type=int, help="frames a block (default: by screen size)")
    parser.add_argument("--size", action="append")
    parser.add_argument("apps", nargs="*", default=["velkar_01", "velkar_02", "velkar_03"])
    args = parser.parse_args()
    sizes = args.size or ["176x220", "240x320", "480x800"]
    velkar = os.path.join(args.build, "host", "velkar")
    bench = os.path.join(args.build, "bench", "velkar_bench")
    out = "/tmp/velkar-child-frames-%d" % os.getpid()
    print(f"# {args.rounds} rounds; at the start: {load_line()}")
    print("| app | screen | velkar fps (through its applet process) | naive direct fps, one thread "
          "| **velkar ÷ naive** (range) |")
    print("|---|---|---|---|---|")
    for size in sizes:
        # About a second of frames a block at each size, so that the difference stands out of
        # the runs' own spread.
        frames = args.frames or {"176x220": 3000, "240x320": 2000}.get(size, 1000)
        for app in args.apps:
            def run(frames):
                # The triangle draws once its menu item is chosen.
                keys = ("tap select; " if app == "velkar_01" else "") + f"frames {frames}"
                return timed([velkar, "run", app, "--headless", "--no-config", "--screen", size,
                              "--keys", keys, "--log", "/dev/null", "--out", out])
            ours, theirs, ratios = [], [], []
            for r in range(args.rounds):
                steps = ["short", "long", "naive"]
                steps = steps[r % 3:] + steps[:r % 3]
                t = {}
                for step in steps:
                    if step == "short":
                        t[step] = run(20)
                    elif step == "long":
                        t[step] = run(20 + frames)
                    else:
                        t[step] = naive_fps(bench, app, size, frames)
                spent = t["long"] - t["short"]
                fps = frames / spent if spent > 0 else float("inf")
                ours.append(fps)
                theirs.append(t["naive"])
                ratios.append(fps / t["naive"])
            print(f"| {app} | {size} | {statistics.median(ours):.0f} | "
                  f"{statistics.median(theirs):.0f} | **{statistics.median(ratios):.2f}** "
                  f"({min(ratios):.2f}-{max(ratios):.2f}) |", flush=True)
    print(f"# at the end: {load_line()}")


if __name__ == "__main__":
    main()
