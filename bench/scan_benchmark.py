#!/usr/bin/env python3
"""End-to-end speed and memory of calver_summary on large run statistics files.

For each size a set of run files is generated with the record asked for at the
very end of every file, the page cache is warmed, and then, several times each
and in turn, three commands run over the same files:

  calver_summary  the whole run, answers piped in
  wc -l           the floor: every byte read once
  awk '$1 == K'   what a user would otherwise write to pull the record out

Medians of the wall times are reported with the ratios to wc and to awk, and the
peak resident memory of calver_summary. A second scenario puts the largest
record the program accepts (100 models, 2500 replicate groups) near the start of
the files, so that the table and summary phases dominate.

With --baseline PROGRAM a second build of calver_summary (an older commit,
say) is timed in the same rotation over the same files, so that a change can
be compared with what it replaces in one run on one machine state.

Usage: python3 bench/scan_benchmark.py [--sizes 0.25G,1G,4G] [--repeats 5]
                                       [--baseline PROGRAM] [--no-largest]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build", "default")
PROGRAM = os.path.join(BUILD, "app", "calver_summary")
GENERATOR = os.path.join(BUILD, "examples", "make_example_runs")
LIST = "calver_runs.txt"
RECORD = 7


def build():
    if not os.path.exists(os.path.join(BUILD, "CMakeCache.txt")):
        subprocess.run(["cmake", "--preset", "default"], cwd=ROOT, check=True)
    subprocess.run(["cmake", "--build", "--preset", "default", "--target", "calver_summary",
                    "make_example_runs"], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)


def run_files(folder):
    with open(os.path.join(folder, LIST)) as f:
        return [os.path.join(folder, line.strip()) for line in f if line.strip()]


TIME = "/usr/bin/time" if os.path.exists("/usr/bin/time") else None


def timed(argv, folder, stdin_text=None, stdout=subprocess.DEVNULL):
    """Wall time and peak resident memory (KiB, 0 if unknown) of one command.

    The memory comes from /usr/bin/time: a child forked from this interpreter
    would report the interpreter's own pages as its peak."""
    wrapped = [TIME, "-f", "%M"] + argv if TIME else argv
    start = time.perf_counter()
    proc = subprocess.run(wrapped, cwd=folder, input=stdin_text.encode() if stdin_text else None,
                          stdout=stdout, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    err = proc.stderr.decode()
    if proc.returncode != 0:
        sys.exit(f"{argv[0]} failed ({proc.returncode}): {err}")
    peak = int(err.strip().splitlines()[-1]) if TIME else 0
    return elapsed, peak


def warm(files):
    for name in files:
        with open(name, "rb") as f:
            while f.read(1 << 24):
                pass


def measure(folder, repeats, baseline=None):
    files = run_files(folder)
    warm(files)
    answers = f"{LIST}\n{RECORD}\n\n"
    commands = {
        "calver_summary": lambda: timed([PROGRAM], folder, answers),
        "wc -l": lambda: timed(["wc", "-l"] + files, folder),
        "awk": lambda: timed(["awk", f"$1 == {RECORD}"] + files, folder),
    }
    if baseline:
        commands["baseline"] = lambda: timed([baseline], folder, answers)
    times = {name: [] for name in commands}
    peak = 0
    for _ in range(repeats):
        for name, command in commands.items():
            elapsed, rss = command()
            times[name].append(elapsed)
            if name == "calver_summary":
                peak = max(peak, rss)
    return {name: statistics.median(t) for name, t in times.items()}, peak


def generate(folder, args):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    subprocess.run([GENERATOR, folder, "--target-record", str(RECORD)] + args, check=True)
    return sum(os.path.getsize(f) for f in run_files(folder))


def size_bytes(text):
    scale = {"K": 1 << 10, "M": 1 << 20, "G": 1 << 30}
    return int(float(text[:-1]) * scale[text[-1].upper()]) if text[-1].isalpha() else int(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sizes", default="0.25G,1G,4G")
    parser.add_argument("--repeats", type=int, default=5)
    parser.add_argument("--files", type=int, default=8)
    parser.add_argument("--workdir", default=os.path.join(ROOT, "build", "bench-data"))
    parser.add_argument("--baseline", help="another calver_summary to time beside this one")
    parser.add_argument("--no-largest", action="store_true", help="skip the largest-record run")
    args = parser.parse_args()
    baseline = os.path.abspath(args.baseline) if args.baseline else None
    build()
    folder = os.path.join(args.workdir, "set")

    print(f"Scan-heavy: record {RECORD} (12 models, 2400 replicates) at the end of "
          f"{args.files} files; medians of {args.repeats} runs, page cache warm")
    print(f"{'size':>9} {'calver_summary':>15} {'wc -l':>8} {'awk':>8} "
          f"{'/wc':>6} {'awk/':>6} {'GB/s':>6} {'peak RSS':>10}"
          + (f" {'baseline':>9} {'/wc':>6}" if baseline else ""))
    for text in args.sizes.split(","):
        total = generate(folder, ["--files", str(args.files), "--total-size",
                                  str(size_bytes(text)), "--record-position", "end"])
        medians, peak = measure(folder, args.repeats, baseline)
        ours, wc, awk = medians["calver_summary"], medians["wc -l"], medians["awk"]
        line = (f"{total / 2**30:8.2f}G {ours:14.3f}s {wc:7.3f}s {awk:7.3f}s "
                f"{ours / wc:6.2f} {awk / ours:6.1f} {total / ours / 1e9:6.2f} "
                f"{peak / 1024:8.1f}MB")
        if baseline:
            line += f" {medians['baseline']:8.3f}s {medians['baseline'] / wc:6.2f}"
        print(line, flush=True)
    shutil.rmtree(folder, ignore_errors=True)
    if args.no_largest:
        shutil.rmtree(args.workdir, ignore_errors=True)
        return

    total = generate(folder, ["--files", str(args.files), "--records", "3", "--models", "100",
                              "--replicates", "2500", "--record-position", "start"])
    warm(run_files(folder))
    runs = [timed([PROGRAM], folder, f"{LIST}\n{RECORD}\n\n") for _ in range(args.repeats)]
    print(f"\nLargest record: 100 models, 2500 replicate groups, near the start of "
          f"{args.files} files ({total / 2**20:.0f} MB in all)")
    print(f"  calver_summary {statistics.median(r[0] for r in runs):.3f}s, "
          f"peak RSS {max(r[1] for r in runs) / 1024:.1f}MB")
    shutil.rmtree(args.workdir, ignore_errors=True)


if __name__ == "__main__":
    main()
