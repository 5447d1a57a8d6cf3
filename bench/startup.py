#!/usr/bin/python3
"""Cold start to the first frame of the ostrel window, and its resident memory at that moment,
beside a bare Qt Quick window measured in the same run (the floor).

Both programs print their resident memory at their first frame and end there, so the wall time of
the whole process is the time to the first frame. They run in turn (A B A B ...) so that drift of a
shared machine hits both alike; medians and the median of pairwise ratios are reported.

    DISPLAY=:99 bench/startup.py [--build build] [--runs 15]
"""
import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time


def run(cmd, env):
    start = time.perf_counter()
    out = subprocess.run(cmd, env=env, capture_output=True, text=True, timeout=60)
    wall = time.perf_counter() - start
    match = re.search(r"first_frame rss_kib=(\d+)", out.stdout)
    if out.returncode != 0 or not match:
        sys.exit(f"{cmd[0]} failed: exit {out.returncode}\n{out.stdout}\n{out.stderr}")
    return wall, int(match.group(1)) / 1024


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--runs", type=int, default=15)
    args = parser.parse_args()
    if not os.environ.get("DISPLAY") and not os.environ.get("WAYLAND_DISPLAY"):
        sys.exit("needs a display (e.g. Xvfb :99 & DISPLAY=:99)")
    env = dict(os.environ)
    # A fresh configuration folder: the first start of a new user.
    env["XDG_CONFIG_HOME"] = tempfile.mkdtemp(prefix="ostrel-bench-")
    ostrel = [os.path.join(args.build, "bench", "bench_startup_ostrel")]
    floor = [os.path.join(args.build, "bench", "bench_startup_floor")]
    run(ostrel, env), run(floor, env)  # warm the page cache for both
    rows = []
    for _ in range(args.runs):
        rows.append((run(ostrel, env), run(floor, env)))
    a_wall = [a[0] for a, _ in rows]
    b_wall = [b[0] for _, b in rows]
    a_rss = [a[1] for a, _ in rows]
    b_rss = [b[1] for _, b in rows]
    ratios = [a[0] / b[0] for a, b in rows]
    print(f"runs: {args.runs}")
    print(f"ostrel first frame: {statistics.median(a_wall) * 1000:.0f} ms, RSS {statistics.median(a_rss):.1f} MiB")
    print(f"floor  first frame: {statistics.median(b_wall) * 1000:.0f} ms, RSS {statistics.median(b_rss):.1f} MiB")
    print(f"ratio time {statistics.median(ratios):.2f}, ratio RSS {statistics.median(a_rss) / statistics.median(b_rss):.2f}")


if __name__ == "__main__":
    main()
