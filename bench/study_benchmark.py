#!/usr/bin/env python3
"""End-to-end speed, memory and reads of calver_study on whole studies.

For each size a study is generated with the example generator: 8 run files,
every record 12 models by 2400 replicates, 300 replicates in each file, the
records in the same order in every file (as the upstream program writes
them), as many records as make the size over all files together. The page
cache is warmed, then, several times each and in turn, these run over the same
files:

  calver_study            every record, into a fresh folder, --quiet
  calver_study --tables   the same, with the extraction and per-statistic tables
  wc -l                   the floor: every byte read once
  calver_summary          answered once per record, for 10 records spread through
                          the files; the mean time per record times the number
                          of records gives the extrapolated interactive study

Medians of the wall times are reported with the ratios (study / wc -l,
extrapolated interactive / study), the throughput of the study in GB/s (10^9
bytes), the peak resident memory of each program (through /usr/bin/time, the
Debian package `time`; 0 when it is missing), the bytes the study's read calls
returned (rchar of /proc/PID/io, taken when the process has ended) over the
run files' size, and the time per GB at every size, which shows how the time
grows with the size.

Then, unless --no-extras:
  - cold cache: at --cold-size (default 4G), after `echo 3 >
    /proc/sys/vm/drop_caches` (skipped where that is not permitted), the study
    against `cat` over the same cold files;
  - cluster tasks: at the same size, `calver_study --index` once, then 8 runs
    with disjoint --records ranges, as the tasks of a job array: the bytes each
    and all together read, over the run files' size;
  - records in different orders: at 1G, one of the 8 files rewritten with its
    records in reverse order; the bytes read and the time against the same
    files in order;
  - one run file of --big-file bytes (default 4.5G, over 4 GiB): the study
    against wc -l;
  - many small records: --many-records records (default 40000) of 1 model and
    2400 replicates in 8 files (about 17 GB): time, peak memory and bytes read.

Last the study files of a large grid: a study folder of --grid-records records
(default 40,000) of 20 models each is made from the summaries of a real run,
their values varied record by record, and `calver_study --collect` rewrites
its study files (the CSV files, study_skill_by_year.csv and, where built,
study.nc), with the skill through time over the models' own years and over
1000 years. Its time is set against the time the study itself would take for
those records at the rate measured at the largest size (the same lines per
record and bytes per line): target under 10 %.

Sizes take a K, M or G suffix for 2^10, 2^20 or 2^30 bytes. The data (about the
largest size) and the outputs (the --tables run writes about 3 MB per record)
go under --workdir; every output folder is removed right after its run is timed,
and the whole work folder at the end.

Usage: python3 bench/study_benchmark.py [--sizes 1G,2G,4G,8G] [--repeats 3]
                                        [--build-dir DIR] [--no-build]
                                        [--workdir DIR] [--grid-records N]
                                        [--no-extras] [--cold-size SIZE]
                                        [--big-file SIZE] [--many-records N]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_BUILD = os.path.join(ROOT, "build", "default")
LIST = "calver_runs.txt"
FILES = 8
MODELS = 12
REPLICATES = 2400  # over all files: 300 in each of the 8
SAMPLE = 10  # records answered interactively per size
TARGET_WC = 2.0  # calver_study within this many times wc -l (page cache warm)
TARGET_INTERACTIVE = 30.0  # at least this many times faster than the interactive study
TARGET_RSS_MB = 64.0
GRID_MODELS = 20
TARGET_STUDY_FILES = 0.10  # the study files within this share of the study's time
TARGET_READ = 1.05  # the study's reads over the run files' size
TARGET_COLD = 1.3  # calver_study within this many times cat, page cache cold
TARGET_TASKS = 1.1  # 8 tasks' reads together over the run files' size
TASKS = 8

TIME = "/usr/bin/time" if os.path.exists("/usr/bin/time") else None


def programs(build_dir):
    return {
        "study": os.path.join(build_dir, "study", "calver_study"),
        "summary": os.path.join(build_dir, "app", "calver_summary"),
        "generator": os.path.join(build_dir, "examples", "make_example_runs"),
    }


def build(build_dir):
    if not os.path.exists(os.path.join(build_dir, "CMakeCache.txt")):
        if os.path.abspath(build_dir) != DEFAULT_BUILD:
            sys.exit(f"{build_dir} is not a configured build folder")
        subprocess.run(["cmake", "--preset", "default"], cwd=ROOT, check=True)
    subprocess.run(["cmake", "--build", build_dir, "--target", "calver_summary", "calver_study",
                    "make_example_runs"], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)


def timed(argv, folder, stdin_text=None):
    """Wall time, peak resident memory (KiB, 0 if unknown) and exit status of one command.

    The memory comes from /usr/bin/time: a child forked from this interpreter
    would report the interpreter's own pages as its peak."""
    wrapped = [TIME, "-f", "%M"] + argv if TIME else argv
    start = time.perf_counter()
    proc = subprocess.run(wrapped, cwd=folder, input=stdin_text.encode() if stdin_text else None,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    err = proc.stderr.decode(errors="replace")
    peak = 0
    if TIME:
        lines = err.strip().splitlines()
        peak = int(lines[-1]) if lines and lines[-1].isdigit() else 0
    return elapsed, peak, proc.returncode, err


def counted(argv, folder):
    """Wall time, bytes read (rchar) and exit status of one command. The process is
    left unreaped until its /proc/PID/io has been read, so that every read it made,
    by every thread, is counted."""
    start = time.perf_counter()
    proc = subprocess.Popen(argv, cwd=folder, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE)
    os.waitid(os.P_PID, proc.pid, os.WEXITED | os.WNOWAIT)
    elapsed = time.perf_counter() - start
    with open(f"/proc/{proc.pid}/io") as f:
        io = dict(line.split(": ") for line in f.read().splitlines())
    err = proc.stderr.read().decode(errors="replace")
    proc.wait()
    return elapsed, int(io["rchar"]), proc.returncode, err


def checked_count(name, result):
    elapsed, rchar, status, err = result
    if status not in (0, 1):
        sys.exit(f"{name} failed ({status}): {err}")
    return elapsed, rchar


def drop_caches():
    """Empties the page cache; False where that is not permitted."""
    try:
        os.sync()
        with open("/proc/sys/vm/drop_caches", "w") as f:
            f.write("3\n")
        return True
    except OSError:
        return False


def checked(name, result):
    elapsed, peak, status, err = result
    if status != 0:
        sys.exit(f"{name} failed ({status}): {err}")
    return elapsed, peak


def run_files(folder):
    with open(os.path.join(folder, LIST)) as f:
        return [os.path.join(folder, line.strip()) for line in f if line.strip()]


def warm_and_order(files):
    """Reads every run file once (so that the timed runs find them in the page cache)
    and returns the record numbers in the order of the first file."""
    order = []
    with open(files[0], "rb") as f:
        f.readline()  # the header
        last = None
        for line in f:
            key = line[:6]
            if key != last:
                order.append(int(key))
                last = key
    for name in files[1:]:
        with open(name, "rb") as f:
            while f.read(1 << 24):
                pass
    return order


def generate(generator, folder, size=None, files=FILES, models=MODELS, records=None):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    amount = ["--records", str(records)] if records else ["--total-size", str(size)]
    subprocess.run([generator, folder, "--files", str(files), "--models", str(models),
                    "--replicates", str(REPLICATES)] + amount, check=True,
                   stdout=subprocess.DEVNULL)
    return sum(os.path.getsize(f) for f in run_files(folder))


def size_bytes(text):
    scale = {"K": 1 << 10, "M": 1 << 20, "G": 1 << 30}
    return int(float(text[:-1]) * scale[text[-1].upper()]) if text[-1].isalpha() else int(text)


def study_run(study, data, out, records, tables):
    """One timed calver_study run into a fresh folder, checked, then removed."""
    shutil.rmtree(out, ignore_errors=True)
    argv = [study, LIST, "-o", out, "--quiet"] + (["--tables"] if tables else [])
    elapsed, peak = checked("calver_study", timed(argv, data))
    with open(os.path.join(out, "study_status.csv")) as f:
        ok = sum(1 for line in f if ",ok," in line)
    if ok != records:
        sys.exit(f"calver_study completed {ok} of {records} records")
    shutil.rmtree(out, ignore_errors=True)
    return elapsed, peak


def interactive_sample(order):
    """SAMPLE record numbers spread through the files, the first and the last among them."""
    count = min(SAMPLE, len(order))
    if count == 1:
        return [order[0]]
    return [order[round(i * (len(order) - 1) / (count - 1))] for i in range(count)]


def measure(progs, data, workdir, repeats):
    files = run_files(data)
    order = warm_and_order(files)
    records = len(order)
    sample = interactive_sample(order)
    out = os.path.join(workdir, "study-out")
    times = {"study": [], "tables": [], "wc": []}
    per_record = {record: [] for record in sample}
    peaks = {"study": 0, "tables": 0, "summary": 0}
    for _ in range(repeats):
        for name, tables in (("study", False), ("tables", True)):
            elapsed, peak = study_run(progs["study"], data, out, records, tables)
            times[name].append(elapsed)
            peaks[name] = max(peaks[name], peak)
        times["wc"].append(checked("wc -l", timed(["wc", "-l"] + files, data))[0])
        for record in sample:
            elapsed, peak = checked(f"calver_summary (record {record})",
                                    timed([progs["summary"]], data, f"{LIST}\n{record}\n\n"))
            per_record[record].append(elapsed)
            peaks["summary"] = max(peaks["summary"], peak)
    medians = {name: statistics.median(t) for name, t in times.items()}
    per_record_mean = statistics.mean(statistics.median(t) for t in per_record.values())
    medians["interactive"] = per_record_mean * records
    shutil.rmtree(out, ignore_errors=True)
    medians["rchar"] = checked_count("calver_study", counted(
        [progs["study"], LIST, "-o", out, "--quiet"], data))[1]
    shutil.rmtree(out, ignore_errors=True)
    return medians, peaks, records, len(sample)


def task_ranges(order, parts):
    """`parts` ranges of record numbers, each with a nearly equal share of the records."""
    numbers = sorted(order)
    count = len(numbers)
    return [f"{numbers[p * count // parts]}-{numbers[(p + 1) * count // parts - 1]}"
            for p in range(parts) if (p + 1) * count // parts > p * count // parts]


def measure_cold_and_tasks(progs, data, workdir, repeats):
    """The study against cat with the page cache dropped before each run (None where
    that is not permitted); then --index and TASKS runs over disjoint ranges, with
    the bytes each read."""
    files = run_files(data)
    total = sum(os.path.getsize(f) for f in files)
    out = os.path.join(workdir, "study-out")
    cold = None
    if drop_caches():
        cats, studies = [], []
        for _ in range(repeats):
            drop_caches()
            cats.append(checked("cat", timed(["cat"] + files, data))[0])
            shutil.rmtree(out, ignore_errors=True)
            drop_caches()
            studies.append(checked("calver_study (cold)",
                                   timed([progs["study"], LIST, "-o", out, "--quiet"], data))[0])
        cold = (statistics.median(cats), statistics.median(studies))
    order = warm_and_order(files)
    shutil.rmtree(out, ignore_errors=True)
    index = checked_count("calver_study --index",
                          counted([progs["study"], LIST, "-o", out, "--index"], data))
    tasks = []
    for records in task_ranges(order, TASKS):
        tasks.append(checked_count(f"calver_study --records {records}", counted(
            [progs["study"], LIST, "-o", out, "--records", records, "--quiet"], data)))
    shutil.rmtree(out, ignore_errors=True)
    return total, cold, index, tasks


def reverse_records(path):
    """Rewrites a run file with its records' blocks in reverse order."""
    with open(path, "rb") as f:
        header = f.readline()
        blocks, last = [], None
        for line in f:
            if line[:6] != last:
                blocks.append([])
                last = line[:6]
            blocks[-1].append(line)
    with open(path, "wb") as f:
        f.write(header)
        for block in reversed(blocks):
            f.writelines(block)


def measure_orders(progs, workdir):
    """Bytes read and time of the study over 1G in order, then with one file's
    records reversed."""
    data = os.path.join(workdir, "order-runs")
    out = os.path.join(workdir, "study-out")
    total = generate(progs["generator"], data, 1 << 30)
    files = run_files(data)
    results = []
    for reverse in (False, True):
        if reverse:
            reverse_records(files[FILES // 2])
        warm_and_order(files)
        shutil.rmtree(out, ignore_errors=True)
        results.append(checked_count("calver_study", counted(
            [progs["study"], LIST, "-o", out, "--quiet"], data)))
    shutil.rmtree(out, ignore_errors=True)
    shutil.rmtree(data, ignore_errors=True)
    return total, results


def measure_one_study(progs, workdir, name, **generated):
    """One generated study: its size, records, the study's time and peak RSS, its
    bytes read, and wc -l over the same files (page cache warm)."""
    data = os.path.join(workdir, name)
    out = os.path.join(workdir, "study-out")
    total = generate(progs["generator"], data, **generated)
    files = run_files(data)
    largest = max(os.path.getsize(f) for f in files)
    records = len(warm_and_order(files))
    elapsed, peak = study_run(progs["study"], data, out, records, False)
    wc = checked("wc -l", timed(["wc", "-l"] + files, data))[0]
    shutil.rmtree(out, ignore_errors=True)
    _, rchar = checked_count("calver_study", counted(
        [progs["study"], LIST, "-o", out, "--quiet"], data))
    shutil.rmtree(out, ignore_errors=True)
    shutil.rmtree(data, ignore_errors=True)
    return {"size": total, "records": records, "time": elapsed, "peak": peak, "wc": wc,
            "rchar": rchar, "largest_file": largest}


def grid_study(progs, workdir, records):
    """A study folder of `records` records of GRID_MODELS models: a real run of two
    records, then record_3 .. record_N as copies of record_1's summary whose values
    are shifted by the record number, so that no two records compress alike."""
    data = os.path.join(workdir, "grid-runs")
    folder = os.path.join(workdir, "grid-study")
    shutil.rmtree(data, ignore_errors=True)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(data)
    subprocess.run([progs["generator"], data, "--files", "1", "--records", "2", "--models",
                    str(GRID_MODELS)], check=True, stdout=subprocess.DEVNULL)
    subprocess.run([progs["study"], LIST, "-o", folder, "--quiet"], cwd=data, check=True)
    summary_name = "Vorlik_CalVer_Stats_Summary.txt"
    with open(os.path.join(folder, "record_1", summary_name)) as f:
        header, *lines = f.read().splitlines()
    for record in range(3, records + 1):
        shift = (record * 7919) % 400 - 200
        out = [header]
        for line in lines:
            fields = [line[6 + 8 * k:14 + 8 * k] for k in range(18)]
            values = "".join(f"{float(v) + shift / 1000:8.3f}" for v in fields)
            out.append(line[:6] + values)
        os.mkdir(os.path.join(folder, f"record_{record}"))
        with open(os.path.join(folder, f"record_{record}", summary_name), "w") as f:
            f.write("\n".join(out) + "\n")
    shutil.rmtree(data, ignore_errors=True)
    return folder


def measure_study_files(progs, workdir, records, repeats):
    """Median wall time and peak RSS of --collect over the grid study, for the
    models' own years and for 1000 years."""
    folder = grid_study(progs, workdir, records)
    results = {}
    try:
        for label, extra in (("models' years", []), ("1000 years", ["--years", "1000:1999"])):
            runs = [checked("calver_study --collect",
                            timed([progs["study"], "--collect", folder] + extra, workdir))
                    for _ in range(repeats)]
            netcdf = os.path.join(folder, "study.nc")
            size = os.path.getsize(netcdf) if os.path.exists(netcdf) else 0
            results[label] = (statistics.median(r[0] for r in runs), max(r[1] for r in runs), size)
            if os.path.exists(os.path.join(folder, "years.txt")):
                os.remove(os.path.join(folder, "years.txt"))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return results


def report_extras(extras, repeats):
    if "cold_tasks" in extras:
        total, cold, index, tasks = extras["cold_tasks"]
        gb = total / 2**30
        if cold:
            cat, study = cold
            print(f"\nCold page cache, {gb:.2f}G (medians of {repeats}): cat {cat:.2f} s, "
                  f"calver_study {study:.2f} s: {study / cat:.2f}x cat, within "
                  f"{TARGET_COLD:g}x {verdict(study <= TARGET_COLD * cat)}")
        else:
            print("\nCold page cache: not measured (/proc/sys/vm/drop_caches is not writable)")
        read = sum(t[1] for t in tasks)
        print(f"Cluster tasks, {gb:.2f}G: calver_study --index {index[0]:.2f} s, read "
              f"{index[1] / total:.3f}x the run files; then {len(tasks)} tasks over disjoint "
              f"ranges, {sum(t[0] for t in tasks):.2f} s in all, read {read / total:.3f}x the run "
              f"files together (each {min(t[1] for t in tasks) / total:.3f}x to "
              f"{max(t[1] for t in tasks) / total:.3f}x): within {TARGET_TASKS:g}x "
              f"{verdict(read <= TARGET_TASKS * total)}")
    if "orders" in extras:
        total, (in_order, reversed_one) = extras["orders"]
        print(f"Records in different orders, {total / 2**30:.2f}G: in order {in_order[0]:.2f} s, "
              f"read {in_order[1] / total:.3f}x; one file of {FILES} reversed {reversed_one[0]:.2f} s, "
              f"read {reversed_one[1] / total:.3f}x")
    for key, label in (("big", "One run file of"), ("many", "Many records:")):
        if key not in extras:
            continue
        r = extras[key]
        print(f"{label} {r['size'] / 2**30:.2f}G ({r['records']} records, largest file "
              f"{r['largest_file'] / 2**30:.2f} GiB): calver_study {r['time']:.2f} s, wc -l "
              f"{r['wc']:.2f} s ({r['time'] / r['wc']:.1f}x), peak RSS {r['peak'] / 1024:.1f} MB, "
              f"read {r['rchar'] / r['size']:.3f}x")


def verdict(met):
    return "met" if met else "NOT met"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sizes", default="1G,2G,4G,8G",
                        help="total sizes of the run files, comma-separated (default 1G,2G,4G,8G)")
    parser.add_argument("--repeats", type=int, default=3, help="runs of each command (default 3)")
    parser.add_argument("--build-dir", default=DEFAULT_BUILD,
                        help="the build folder of the programs (default build/default)")
    parser.add_argument("--no-build", action="store_true",
                        help="time the programs as they are in the build folder")
    parser.add_argument("--workdir", default=os.path.join(ROOT, "build", "study-bench-data"),
                        help="scratch folder, removed at the end (default build/study-bench-data)")
    parser.add_argument("--grid-records", type=int, default=40000,
                        help="records of the grid whose study files are timed (default 40000; "
                             "0 leaves them out)")
    parser.add_argument("--no-extras", action="store_true",
                        help="leave out the cold cache, cluster tasks, record orders, big file "
                             "and many records")
    parser.add_argument("--cold-size", default="4G",
                        help="size of the cold-cache and cluster-task study (default 4G)")
    parser.add_argument("--big-file", default="4.5G",
                        help="size of the one-file study (default 4.5G; 0 leaves it out)")
    parser.add_argument("--many-records", type=int, default=40000,
                        help="records of the many-records study (default 40000, about 17 GB; "
                             "0 leaves it out)")
    args = parser.parse_args()
    if args.repeats < 1:
        parser.error("--repeats wants at least 1")
    sizes = [size_bytes(text) for text in args.sizes.split(",")]
    build_dir = os.path.abspath(args.build_dir)
    if not args.no_build:
        build(build_dir)
    progs = programs(build_dir)
    for path in progs.values():
        if not os.path.exists(path):
            sys.exit(f"{path} is missing (calver_study needs CLI11, Debian: libcli11-dev)")
    workdir = os.path.abspath(args.workdir)
    data = os.path.join(workdir, "runs")

    print(f"Whole studies: {FILES} run files, records of {MODELS} models and {REPLICATES} "
          f"replicates ({REPLICATES // FILES} per file); medians of {args.repeats} runs, "
          f"page cache warm, {os.cpu_count()} cores")
    print(f"{'size':>7} {'records':>7} {'study':>8} {'--tables':>9} {'wc -l':>7} "
          f"{'interactive*':>12} {'÷wc':>6} {'int÷':>6} {'GB/s':>5} "
          f"{'RSS study':>9} {'--tables':>8} {'summary':>8} {'read÷size':>9}")
    rows = []
    try:
        for size in sizes:
            total = generate(progs["generator"], data, size)
            medians, peaks, records, sampled = measure(progs, data, workdir, args.repeats)
            study = medians["study"]
            rows.append((size, total, records, medians, peaks))
            print(f"{size / 2**30:6.2f}G {records:7d} {study:7.2f}s {medians['tables']:8.2f}s "
                  f"{medians['wc']:6.3f}s {medians['interactive']:11.1f}s "
                  f"{study / medians['wc']:6.1f} {medians['interactive'] / study:6.1f} "
                  f"{total / study / 1e9:5.2f} {peaks['study'] / 1024:7.1f}MB "
                  f"{peaks['tables'] / 1024:6.1f}MB {peaks['summary'] / 1024:6.1f}MB "
                  f"{medians['rchar'] / total:9.3f}", flush=True)
            shutil.rmtree(data, ignore_errors=True)
        extras = {}
        if not args.no_extras:
            generate(progs["generator"], data, size_bytes(args.cold_size))
            extras["cold_tasks"] = measure_cold_and_tasks(progs, data, workdir, args.repeats)
            shutil.rmtree(data, ignore_errors=True)
            extras["orders"] = measure_orders(progs, workdir)
            if size_bytes(args.big_file) > 0:
                extras["big"] = measure_one_study(progs, workdir, "big-runs",
                                                  size=size_bytes(args.big_file), files=1)
            if args.many_records > 0:
                extras["many"] = measure_one_study(progs, workdir, "many-runs", models=1,
                                                   records=args.many_records)
        study_files = (measure_study_files(progs, workdir, args.grid_records, args.repeats)
                       if args.grid_records > 0 else {})
    finally:
        shutil.rmtree(workdir, ignore_errors=True)

    print(f"* interactive: calver_summary answered once for each of {SAMPLE} records spread "
          f"through the files, the mean time per record extrapolated to all records")
    if not TIME:
        print("  peak RSS not measured: /usr/bin/time is missing (Debian package time); shown as 0")

    print("\nTime per GB (10^9 bytes) as the size grows")
    print(f"{'size':>7} {'study':>9} {'--tables':>9} {'wc -l':>9} {'interactive*':>13}")
    for size, total, _, medians, _ in rows:
        gb = total / 1e9
        print(f"{size / 2**30:6.2f}G {medians['study'] / gb:8.3f}s {medians['tables'] / gb:8.3f}s "
              f"{medians['wc'] / gb:8.3f}s {medians['interactive'] / gb:12.2f}s")

    if extras:
        report_extras(extras, args.repeats)

    size, _, _, medians, _ = rows[-1]
    at = f"at {size / 2**30:g}G" + ("" if size == 4 << 30 else " (the largest size run, not 4G)")
    study = medians["study"]
    peak = max(max(r[4]["study"], r[4]["tables"]) for r in rows) / 1024
    print(f"\nTargets, {at}:")
    print(f"  calver_study within {TARGET_WC:g}x wc -l: {study / medians['wc']:.1f}x, "
          f"{verdict(study <= TARGET_WC * medians['wc'])}")
    print(f"  at least {TARGET_INTERACTIVE:g}x faster than the extrapolated interactive study: "
          f"{medians['interactive'] / study:.1f}x, "
          f"{verdict(medians['interactive'] >= TARGET_INTERACTIVE * study)}")
    read = max(r[3]["rchar"] / r[1] for r in rows)
    print(f"  reads of calver_study at most {TARGET_READ:g}x the run files (all sizes): "
          f"{read:.3f}x, {verdict(read <= TARGET_READ)}")
    if TIME:
        print(f"  peak RSS of calver_study under {TARGET_RSS_MB:g} MB (all sizes, with and without "
              f"--tables): {peak:.1f} MB, {verdict(peak < TARGET_RSS_MB)}")
    else:
        print(f"  peak RSS of calver_study under {TARGET_RSS_MB:g} MB: not measured "
              f"(/usr/bin/time is missing)")

    if study_files:
        # The study's own time for the grid at the rate of the largest size: its
        # time per line times the grid's lines.
        size, total, records, medians, _ = rows[-1]
        lines = records * MODELS * REPLICATES
        grid_lines = args.grid_records * GRID_MODELS * REPLICATES
        study_time = medians["study"] / lines * grid_lines
        print(f"\nStudy files of {args.grid_records} records of {GRID_MODELS} models "
              f"(--collect; the study itself would take {study_time:.0f} s for them at the "
              f"rate measured at {size / 2**30:g}G, {total / lines * grid_lines / 1e9:.0f} GB):")
        for label, (elapsed, peak, netcdf_size) in study_files.items():
            share = elapsed / study_time
            print(f"  skill through time over {label}: {elapsed:.2f} s, {100 * share:.1f} % of the "
                  f"study, peak RSS {peak / 1024:.1f} MB, study.nc {netcdf_size / 1e6:.1f} MB: "
                  f"under {100 * TARGET_STUDY_FILES:g} % {verdict(share < TARGET_STUDY_FILES)}")


if __name__ == "__main__":
    main()
