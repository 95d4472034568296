#!/usr/bin/env python3
"""The game in its window, driven by the built-in player, on Mesa's software renderer.

    window_bench.py BUILD_DIR [--seconds S] [--seed N] [--size WxH]

Runs `bravada --autoplay --stats` for S seconds (default 40: the menu, a run and its fight) in a
window on a virtual X server of its own (Xvfb), with llvmpipe on two threads (LP_NUM_THREADS=2) and
multisampling off, and prints one line per figure: `<figure> <value> [goal <op> <target>]`.
Frame figures are the busy part of a frame (everything but the pacer's wait) in milliseconds; the
processor figure is the CPU time of all the game's threads (the renderer's included) per frame, in
milliseconds, which a shared machine inflates far less than wall-clock times; the memory figure is
the game's peak resident set in MiB. Exit status 2 when the game fails.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

GOALS = {
    "window_busy_p90_ms": ("<=", 16.7),
    "window_peak_rss_mib": ("<=", 160.0),
}
ROW = re.compile(r"^\s+(\w+)\s+([0-9.]+)\s+([0-9.]+)\s+([0-9.]+)\s+([0-9.]+)\s*$", re.M)
# The figures kept from the stats table: (part, column) -> name.
KEPT = {("busy", 1): "window_busy_p50_ms", ("busy", 2): "window_busy_p90_ms",
        ("busy", 3): "window_busy_p99_ms", ("draw", 1): "window_draw_p50_ms",
        ("draw", 2): "window_draw_p90_ms", ("swap", 1): "window_swap_p50_ms",
        ("swap", 2): "window_swap_p90_ms", ("update", 1): "window_update_p50_ms"}


class Xvfb:
    """A private X server for one measurement; its display number chosen by the server."""

    def __init__(self, size):
        w, h = size
        r, wfd = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(wfd), "-screen", "0", f"{w + 100}x{h + 120}x24", "-nolisten", "tcp"],
            pass_fds=(wfd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(wfd)
        with os.fdopen(r) as f:
            number = f.readline().strip()
        if not number:
            self.proc.kill()
            raise RuntimeError("Xvfb did not start (is the xvfb package installed?)")
        self.display = ":" + number

    def close(self):
        self.proc.terminate()
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


def run(build, seconds=40.0, seed=1, size=(720, 1280)):
    """Runs the window once; returns {figure: value}."""
    if not shutil.which("Xvfb"):
        raise RuntimeError("Xvfb is not installed (apt-get install xvfb)")
    data = tempfile.mkdtemp(prefix="bravada-window-bench-")
    server = Xvfb(size)
    try:
        env = dict(os.environ, DISPLAY=server.display, LIBGL_ALWAYS_SOFTWARE="1", GALLIUM_DRIVER="llvmpipe",
                   LP_NUM_THREADS="2", BRAVADA_MSAA="0", SDL_AUDIODRIVER="dummy")
        cmd = [os.path.join(build, "bravada"), "--autoplay", "--stats", "--seconds", f"{seconds:g}",
               "--seed", str(seed), "--size", f"{size[0]}x{size[1]}", "--data-dir", data]
        proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        err = proc.stderr.read()
        _, status, usage = os.wait4(proc.pid, 0)
        proc.returncode = os.waitstatus_to_exitcode(status)
        if proc.returncode != 0:
            raise RuntimeError(f"{' '.join(cmd)} exited with {proc.returncode}: {err[-400:]}")
        table = err[err.find("frame times over"):] if "frame times over" in err else ""
        figures = {}
        for m in ROW.finditer(table):
            for col in range(1, 5):
                name = KEPT.get((m.group(1), col))
                if name:
                    figures[name] = float(m.group(col + 1))
        if "window_busy_p90_ms" not in figures:
            raise RuntimeError(f"{build}/bravada printed no frame stats (a build without --stats?)")
        frames = re.search(r"frame times over (\d+) frames", table)
        if frames and int(frames.group(1)) > 0:
            figures["window_cpu_ms_per_frame"] = (usage.ru_utime + usage.ru_stime) * 1000.0 / int(frames.group(1))
        figures["window_peak_rss_mib"] = usage.ru_maxrss / 1024.0  # ru_maxrss is in KiB on Linux
        return figures
    finally:
        server.close()
        shutil.rmtree(data, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("build")
    ap.add_argument("--seconds", type=float, default=40.0)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--size", default="720x1280")
    a = ap.parse_args()
    try:
        w, h = (int(x) for x in a.size.split("x"))
        figures = run(a.build, a.seconds, a.seed, (w, h))
    except (RuntimeError, ValueError) as e:
        print(f"window_bench: {e}", file=sys.stderr)
        return 2
    for name, value in figures.items():
        goal = GOALS.get(name)
        print(f"{name} {value:.2f}" + (f" goal {goal[0]} {goal[1]:g}" if goal else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
