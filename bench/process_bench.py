#!/usr/bin/env python3
"""The game as a whole process, headless, driven by the built-in player.

    process_bench.py BUILD_DIR ratio [--levels N] [--seed S]
        play seconds (the sum of the levels' seconds=) over wall seconds; goal >= 300 over 10 levels
    process_bench.py BUILD_DIR cpu [--levels N] [--seed S]
        the same over the process's CPU seconds: what the ratio is on a machine others share
    process_bench.py BUILD_DIR rss [--levels N] [--seed S]
        the process's peak resident memory in MiB; goal <= 48 over 100 levels

Prints one line: `<figure> <value> goal <op> <target>`. Exit status 2 when the game fails.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

GOALS = {
    "ratio": ("headless_play_to_wall", ">=", 300.0, 10),
    "cpu": ("headless_play_to_cpu", ">=", 300.0, 10),
    "rss": ("headless_peak_rss_mib", "<=", 48.0, 100),
}
SECONDS = re.compile(r"\bseconds=([0-9.]+)")


def run(build, levels, seed):
    """Runs the game once; returns (play seconds, wall seconds, CPU seconds, peak RSS in MiB)."""
    data = tempfile.mkdtemp(prefix="bravada-process-bench-")
    try:
        cmd = [os.path.join(build, "bravada"), "--headless", "--autoplay", "--levels", str(levels),
               "--seed", str(seed), "--data-dir", data]
        start = time.monotonic()
        proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        out = proc.stdout.read()
        _, status, usage = os.wait4(proc.pid, 0)
        wall = time.monotonic() - start
        proc.returncode = os.waitstatus_to_exitcode(status)
        if proc.returncode != 0:
            raise RuntimeError(f"{' '.join(cmd)} exited with {proc.returncode}")
        play = sum(float(m.group(1)) for m in SECONDS.finditer(out))
        if play <= 0:
            raise RuntimeError(f"{' '.join(cmd)} printed no finished level")
        cpu = usage.ru_utime + usage.ru_stime
        return play, wall, cpu, usage.ru_maxrss / 1024.0  # ru_maxrss is in KiB on Linux
    finally:
        shutil.rmtree(data, ignore_errors=True)


def measure(build, what, levels=None, seed=1):
    """One measurement: (figure, value, op, goal)."""
    name, op, goal, default_levels = GOALS[what]
    play, wall, cpu, rss = run(build, levels or default_levels, seed)
    return name, {"ratio": play / wall, "cpu": play / cpu, "rss": rss}[what], op, goal


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("build")
    ap.add_argument("what", choices=sorted(GOALS))
    ap.add_argument("--levels", type=int)
    ap.add_argument("--seed", type=int, default=1)
    a = ap.parse_args()
    try:
        name, value, op, goal = measure(a.build, a.what, a.levels, a.seed)
    except RuntimeError as e:
        print(f"process_bench: {e}", file=sys.stderr)
        return 2
    print(f"{name} {value:.1f} goal {op} {goal:g}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
