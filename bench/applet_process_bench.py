#!/usr/bin/env python3
# applet_process_bench.py - benchmark side: what the applet's own process costs, as whole runs.
#
#   bench/applet_process_bench.py [--velkar PROGRAM] [--rounds R] [--depth 16|32] [--markdown]
#
# Frames a second of each applet at each screen size of velkar_bench, through the applet's
# process against --in-process: each is the frames between two headless runs of the same
# settings (N1 and N2 frames) over the time between them, so that start-up falls out; then the
# one-frame run's whole-process time, both ways. Runs are interleaved, their order rotating
# from round to round; medians. Benchmarks measure: nothing here judges.
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

APPS = {"velkar_01": "tap select; ", "velkar_02": "", "velkar_03": ""}
SIZES = ["176x220", "240x320", "480x800"]
# Frames per run: enough that the difference is a second or so at each size.
FRAMES = {"176x220": (200, 8000), "240x320": (200, 6000), "480x800": (100, 2000)}


def timed(command):
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    return time.perf_counter() - start


def run_args(velkar, app, size, depth, frames, out, in_process):
    keys = APPS[app] + f"frames {frames}"
    args = [velkar, "run", app, "--headless", "--screen", size, "--depth", str(depth),
            "--out", out, "--keys", keys]
    return args + (["--in-process"] if in_process else [])


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--velkar", default=os.path.join(here, "..", "build", "host", "velkar"))
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--depth", type=int, default=16)
    parser.add_argument("--markdown", action="store_true")
    args = parser.parse_args()
    out = tempfile.mkdtemp()
    rows = []
    for app in APPS:
        for size in SIZES:
            n1, n2 = FRAMES[size]
            commands = {}
            for mode in ("child", "in-process"):
                for n in (n1, n2):
                    commands[(mode, n)] = run_args(args.velkar, app, size, args.depth, n, out,
                                                   mode == "in-process")
            times = {k: [] for k in commands}
            keys = list(commands)
            for r in range(args.rounds + 1):
                order = keys[r % len(keys):] + keys[:r % len(keys)]
                for k in order:
                    t = timed(commands[k])
                    if r:  # the first round warms up
                        times[k].append(t)
            fps = {}
            for mode in ("child", "in-process"):
                dt = statistics.median(times[(mode, n2)]) - statistics.median(times[(mode, n1)])
                fps[mode] = (n2 - n1) / dt if dt > 0 else float("nan")
            rows.append((app, size, fps["child"], fps["in-process"]))
            print(f"{app} {size}: child {fps['child']:.0f} fps, in-process "
                  f"{fps['in-process']:.0f} fps, ratio {fps['child'] / fps['in-process']:.3f}",
                  file=sys.stderr)
    # The one-frame run, whole process, 20 rounds.
    one = {m: [] for m in ("child", "in-process")}
    for r in range(21):
        for mode in (("child", "in-process") if r % 2 else ("in-process", "child")):
            t = timed(run_args(args.velkar, "velkar_01", "176x220", args.depth, 1, out,
                               mode == "in-process"))
            if r:
                one[mode].append(t)
    child_ms = statistics.median(one["child"]) * 1000
    inproc_ms = statistics.median(one["in-process"]) * 1000
    if args.markdown:
        print(f"| app | screen | depth | through its process fps | --in-process fps | ratio |")
        print("|---|---|---|---|---|---|")
        for app, size, c, i in rows:
            print(f"| {app} | {size} | {args.depth} | {c:.0f} | {i:.0f} | **{c / i:.3f}** |")
        print()
        print(f"One-frame headless run (velkar_01, 176x220), whole process, median of 20: "
              f"through its process {child_ms:.1f} ms, --in-process {inproc_ms:.1f} ms "
              f"(difference {child_ms - inproc_ms:+.1f} ms).")
    else:
        for app, size, c, i in rows:
            print(app, size, f"{c:.0f}", f"{i:.0f}", f"{c / i:.3f}")
        print("one-frame", f"{child_ms:.1f}", f"{inproc_ms:.1f}")


if __name__ == "__main__":
    main()
