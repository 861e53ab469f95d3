#!/usr/bin/env python3
# applet_process_bench.py - benchmark side: what the applet's own process costs, as whole runs.
#
#   bench/applet_process_bench.py [--velkar PROGRAM] [--rounds R] [--depth 16|32] [--markdown]
#                                 [--apps A,B] [--sizes WxH,WxH] [--no-one-frame]
#
# Frames a second of each applet at each screen size of velkar_bench, through the applet's
# process against --in-process: each is the frames between two headless runs of the same
# settings (N1 and N2 frames) over the time between them, so that start-up falls out; then the
# one-frame run's whole-process time, both ways. Runs are interleaved, their order rotating
# from round to round; medians. Beside the wall time, the processor time of the whole tree
# (velkar, the launcher and the applet's process, each reaped by its parent) per frame, which a
# machine busy with other work changes far less. Benchmarks measure: nothing here judges.
import argparse
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time

APPS = {"velkar_01": "tap select; ", "velkar_02": "", "velkar_03": ""}
SIZES = ["176x220", "240x320", "480x800"]
# Frames per run: enough that the difference is a second or so at each size.
FRAMES = {"176x220": (200, 8000), "240x320": (200, 6000), "480x800": (100, 2000)}


def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def timed(command):
    """The wall time and the processor time of the command's whole process tree, in seconds."""
    cpu = children_cpu()
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    return time.perf_counter() - start, children_cpu() - cpu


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
    parser.add_argument("--apps", default=",".join(APPS), help="which applets (default all)")
    parser.add_argument("--sizes", default=",".join(SIZES), help="which screens (default all)")
    parser.add_argument("--no-one-frame", action="store_true", help="skip the one-frame runs")
    args = parser.parse_args()
    out = tempfile.mkdtemp()
    rows = []
    for app in args.apps.split(","):
        for size in args.sizes.split(","):
            n1, n2 = FRAMES[size]
            commands = {}
            for mode in ("child", "in-process"):
                for n in (n1, n2):
                    commands[(mode, n)] = run_args(args.velkar, app, size, args.depth, n, out,
                                                   mode == "in-process")
            times = {k: [] for k in commands}
            cpus = {k: [] for k in commands}
            keys = list(commands)
            for r in range(args.rounds + 1):
                order = keys[r % len(keys):] + keys[:r % len(keys)]
                for k in order:
                    t, c = timed(commands[k])
                    if r:  # the first round warms up
                        times[k].append(t)
                        cpus[k].append(c)
            fps, cpu_us = {}, {}
            for mode in ("child", "in-process"):
                dt = statistics.median(times[(mode, n2)]) - statistics.median(times[(mode, n1)])
                fps[mode] = (n2 - n1) / dt if dt > 0 else float("nan")
                dc = statistics.median(cpus[(mode, n2)]) - statistics.median(cpus[(mode, n1)])
                cpu_us[mode] = dc / (n2 - n1) * 1e6
            rows.append((app, size, fps["child"], fps["in-process"], cpu_us["child"],
                         cpu_us["in-process"]))
            print(f"{app} {size}: child {fps['child']:.0f} fps, in-process "
                  f"{fps['in-process']:.0f} fps, ratio {fps['child'] / fps['in-process']:.3f}; "
                  f"CPU {cpu_us['child']:.0f} / {cpu_us['in-process']:.0f} us a frame",
                  file=sys.stderr)
    # The one-frame run, whole process, 20 rounds.
    one = {m: [] for m in ("child", "in-process")}
    for r in range(0 if args.no_one_frame else 21):
        for mode in (("child", "in-process") if r % 2 else ("in-process", "child")):
            t, _ = timed(run_args(args.velkar, "velkar_01", "176x220", args.depth, 1, out,
                                  mode == "in-process"))
            if r:
                one[mode].append(t)
    child_ms = statistics.median(one["child"]) * 1000 if one["child"] else float("nan")
    inproc_ms = statistics.median(one["in-process"]) * 1000 if one["in-process"] else float("nan")
    if args.markdown:
        print("| app | screen | depth | through its process fps | --in-process fps | ratio | "
              "CPU us a frame, through its process / --in-process | CPU ratio |")
        print("|---|---|---|---|---|---|---|---|")
        for app, size, c, i, cc, ci in rows:
            print(f"| {app} | {size} | {args.depth} | {c:.0f} | {i:.0f} | **{c / i:.3f}** | "
                  f"{cc:.0f} / {ci:.0f} | {cc / ci:.3f} |")
    if args.markdown and one["child"]:
        print()
        print(f"One-frame headless run (velkar_01, 176x220), whole process, median of 20: "
              f"through its process {child_ms:.1f} ms, --in-process {inproc_ms:.1f} ms "
              f"(difference {child_ms - inproc_ms:+.1f} ms).")
    if not args.markdown:
        for app, size, c, i, cc, ci in rows:
            print(app, size, f"{c:.0f}", f"{i:.0f}", f"{c / i:.3f}", f"{cc:.0f}", f"{ci:.0f}")
        if one["child"]:
            print("one-frame", f"{child_ms:.1f}", f"{inproc_ms:.1f}")


if __name__ == "__main__":
    main()
