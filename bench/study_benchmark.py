#!/usr/bin/env python3
"""End-to-end speed, memory and reads of calver_study on whole studies.

For each size a study is generated with the example generator: 8 run files,
every record 12 models by 2400 replicates, 300 replicates in each file, the
records in the same order in every file (as the upstream program writes
them), as many records as make the size over all files together. The page
cache is warmed (the lines of the run files are counted on the way), then,
several times each and in turn, these run over the same files:

  calver_study            every record, into a fresh folder, --quiet
  calver_study --tables   the same, with the extraction and per-statistic tables
  wc -l                   the floor: every byte read once
  calver_summary          answered once per record, for 10 records spread through
                          the files; the mean time per record times the number
                          of records gives the extrapolated interactive study

Medians of the wall times are reported with the ratios (study / wc -l,
extrapolated interactive / study), the throughput of the study in GB/s (10^9
bytes), the peak resident memory and the user and system CPU time of each
program (through /usr/bin/time, the Debian package `time`; without it memory
shows as 0 and CPU time as not measured), the bytes the study's read calls
returned (rchar of /proc/PID/io, taken when the process has ended) over the
run files' size, and the time per GB at every size, which shows how the time
grows with the size.

At 1G (when 1G is among --sizes), calver_summary answers the last record of
the files, which makes it read every file whole, alternately with wc -l over
the same files, at least 5 times each.

Then, unless --no-extras:
  - cold cache: at --cold-size (default auto: 1.35 times this machine's memory,
    rounded up to a whole G, so that the files cannot stay in the page cache),
    after `echo 3 > /proc/sys/vm/drop_caches`, the study against `cat` over the
    same cold files; not measured where drop_caches is not writable or the disk
    has too little room for the files;
  - cluster tasks: at 4G (or the cold size, if smaller; the cold files are
    reused then), `calver_study --index` once, then 8 runs with disjoint
    --records ranges, as the tasks of a job array: the bytes each and all
    together read, over the run files' size;
  - records in different orders: at 1G, one of the 8 files rewritten with its
    records in reverse order; the bytes read and the time against the same
    files in order;
  - one run file of --big-file bytes (default 4.5G, over 4 GiB): the study
    against wc -l, and the cores it keeps busy (its CPU time over its wall time);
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

The Targets section at the end prints every target with the figures measured,
the baseline measured in the same run, their ratio and "met" or "NOT met"
(a target whose measurement was left out says "not measured" and why):

  warm study at 4G (else the largest size)  calver_study within 1.5x wc -l
  CPU per line, same size                   user+sys CPU time of calver_study
                                            over the run files' lines: 60 ns
  one run file (--big-file)                 calver_study within 1.5x wc -l, and
                                            at least 0.8 x the cores busy
  cold study larger than memory             calver_study within 1.15x cat
  calver_summary at 1G, last record         within 1.0x wc -l
  many records (--many-records)             peak RSS of calver_study under 64 MB

followed by the older ones: 30x faster than the extrapolated interactive
study, reads at most 1.05x the run files, and peak RSS under 64 MB at every
size (the cluster tasks and study files print theirs where measured).

--targets-only runs just what those six targets need: sizes 1G and 4G (unless
--sizes says otherwise) without the --tables runs, the interactive sample or the
read count, then the cold study, the one-file study and the many-records study;
no cluster tasks, record orders or grid study.

Sizes take a K, M or G suffix for 2^10, 2^20 or 2^30 bytes. The data (about the
largest size) and the outputs (the --tables run writes about 3 MB per record)
go under --workdir; every output folder is removed right after its run is timed,
and the whole work folder at the end.

Usage: python3 bench/study_benchmark.py [--sizes 1G,2G,4G,8G] [--repeats 3]
                                        [--build-dir DIR] [--no-build]
                                        [--workdir DIR] [--grid-records N]
                                        [--no-extras] [--cold-size SIZE|auto]
                                        [--big-file SIZE] [--many-records N]
                                        [--targets-only]
"""

import argparse
import math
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
TARGET_WC = 1.5  # calver_study within this many times wc -l (page cache warm)
TARGET_NS_PER_LINE = 60.0  # user+sys CPU time of calver_study per run-file line
TARGET_BIG_WC = 1.5  # the one-file study within this many times wc -l
TARGET_CORES_BUSY = 0.8  # the one-file study's CPU time over wall time, per core
TARGET_INTERACTIVE = 30.0  # at least this many times faster than the interactive study
TARGET_RSS_MB = 64.0
TARGET_SUMMARY_WC = 1.0  # calver_summary on the last record within this many times wc -l
GRID_MODELS = 20
TARGET_STUDY_FILES = 0.10  # the study files within this share of the study's time
TARGET_READ = 1.05  # the study's reads over the run files' size
TARGET_COLD = 1.15  # calver_study within this many times cat, page cache cold
TARGET_TASKS = 1.1  # 8 tasks' reads together over the run files' size
TASKS = 8
TASKS_SIZE = 4 << 30  # the cluster tasks' study, or the cold one if smaller
TARGET_SIZE = 4 << 30  # the size the warm targets are read at
SUMMARY_SIZE = 1 << 30  # the size calver_summary is timed at against wc -l
SUMMARY_RUNS = 5  # at least this many runs of each: they are short
COLD_OVER_RAM = 1.35  # --cold-size auto: this many times the machine's memory
DISK_MARGIN = 1 << 30  # room left over the cold study's files for its outputs

TIME = "/usr/bin/time" if os.path.exists("/usr/bin/time") else None
DROP_CACHES = "/proc/sys/vm/drop_caches"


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
    """Wall time, peak resident memory (KiB, 0 if unknown), user+system CPU seconds
    (None if unknown) and exit status of one command.

    Memory and CPU time come from /usr/bin/time: a child forked from this
    interpreter would report the interpreter's own pages as its peak."""
    wrapped = [TIME, "-f", "%M %U %S"] + argv if TIME else argv
    start = time.perf_counter()
    proc = subprocess.run(wrapped, cwd=folder, input=stdin_text.encode() if stdin_text else None,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    err = proc.stderr.decode(errors="replace")
    peak, cpu = 0, None
    fields = err.strip().splitlines()[-1].split() if TIME and err.strip() else []
    if len(fields) == 3 and fields[0].isdigit():
        peak, cpu = int(fields[0]), float(fields[1]) + float(fields[2])
    return elapsed, peak, cpu, proc.returncode, err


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
        with open(DROP_CACHES, "w") as f:
            f.write("3\n")
        return True
    except OSError:
        return False


def checked(name, result):
    elapsed, peak, cpu, status, err = result
    if status != 0:
        sys.exit(f"{name} failed ({status}): {err}")
    return elapsed, peak, cpu


def run_files(folder):
    with open(os.path.join(folder, LIST)) as f:
        return [os.path.join(folder, line.strip()) for line in f if line.strip()]


def warm_and_order(files):
    """Reads every run file once (so that the timed runs find them in the page cache)
    and returns the record numbers in the order of the first file and the number of
    lines of all the files."""
    order = []
    with open(files[0], "rb") as f:
        f.readline()  # the header
        lines = 1
        last = None
        for line in f:
            lines += 1
            key = line[:6]
            if key != last:
                order.append(int(key))
                last = key
    for name in files[1:]:
        with open(name, "rb") as f:
            while chunk := f.read(1 << 24):
                lines += chunk.count(b"\n")
    return order, lines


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
    elapsed, peak, cpu = checked("calver_study", timed(argv, data))
    with open(os.path.join(out, "study_status.csv")) as f:
        ok = sum(1 for line in f if ",ok," in line)
    if ok != records:
        sys.exit(f"calver_study completed {ok} of {records} records")
    shutil.rmtree(out, ignore_errors=True)
    return elapsed, peak, cpu


def interactive_sample(order):
    """SAMPLE record numbers spread through the files, the first and the last among them."""
    count = min(SAMPLE, len(order))
    if count == 1:
        return [order[0]]
    return [order[round(i * (len(order) - 1) / (count - 1))] for i in range(count)]


def measure(progs, data, workdir, repeats, full):
    """Medians of the study against wc -l over one size; when `full`, with the
    --tables study, the interactive sample and the study's reads."""
    files = run_files(data)
    order, lines = warm_and_order(files)
    records = len(order)
    sample = interactive_sample(order) if full else []
    out = os.path.join(workdir, "study-out")
    kinds = (("study", False), ("tables", True)) if full else (("study", False),)
    times = {"study": [], "tables": [], "wc": [], "cpu": []}
    per_record = {record: [] for record in sample}
    peaks = {"study": 0, "tables": 0 if full else None, "summary": 0 if full else None}
    for _ in range(repeats):
        for name, tables in kinds:
            elapsed, peak, cpu = study_run(progs["study"], data, out, records, tables)
            times[name].append(elapsed)
            peaks[name] = max(peaks[name], peak)
            if name == "study" and cpu is not None:
                times["cpu"].append(cpu)
        times["wc"].append(checked("wc -l", timed(["wc", "-l"] + files, data))[0])
        for record in sample:
            elapsed, peak, _ = checked(f"calver_summary (record {record})",
                                       timed([progs["summary"]], data, f"{LIST}\n{record}\n\n"))
            per_record[record].append(elapsed)
            peaks["summary"] = max(peaks["summary"], peak)
    medians = {name: statistics.median(t) if t else None for name, t in times.items()}
    medians["lines"] = lines
    medians["interactive"] = (statistics.mean(statistics.median(t) for t in per_record.values())
                              * records if sample else None)
    medians["rchar"] = study_reads(progs, data, out) if full else None
    return medians, peaks, records, len(sample)


def study_reads(progs, data, out):
    """The bytes one study run over `data` reads."""
    shutil.rmtree(out, ignore_errors=True)
    rchar = checked_count("calver_study", counted(
        [progs["study"], LIST, "-o", out, "--quiet"], data))[1]
    shutil.rmtree(out, ignore_errors=True)
    return rchar


def measure_summary(progs, data, repeats):
    """calver_summary answering the last record of the files (so reading every file
    whole) alternately with wc -l over them: the medians of each."""
    files = run_files(data)
    record = warm_and_order(files)[0][-1]
    runs = max(repeats, SUMMARY_RUNS)
    summaries, wcs = [], []
    for _ in range(runs):
        summaries.append(checked(f"calver_summary (record {record})", timed(
            [progs["summary"]], data, f"{LIST}\n{record}\n\n"))[0])
        wcs.append(checked("wc -l", timed(["wc", "-l"] + files, data))[0])
    return {"record": record, "runs": runs, "summary": statistics.median(summaries),
            "wc": statistics.median(wcs)}


def task_ranges(order, parts):
    """`parts` ranges of record numbers, each with a nearly equal share of the records."""
    numbers = sorted(order)
    count = len(numbers)
    return [f"{numbers[p * count // parts]}-{numbers[(p + 1) * count // parts - 1]}"
            for p in range(parts) if (p + 1) * count // parts > p * count // parts]


def memory_bytes():
    with open("/proc/meminfo") as f:
        for line in f:
            if line.startswith("MemTotal:"):
                return int(line.split()[1]) * 1024
    sys.exit("no MemTotal in /proc/meminfo")


def cold_bytes(text):
    """--cold-size in bytes; auto is COLD_OVER_RAM times this machine's memory,
    rounded up to a whole G, so that the study cannot stay in the page cache."""
    if text != "auto":
        return size_bytes(text)
    return math.ceil(COLD_OVER_RAM * memory_bytes() / 2**30) * 2**30


def measure_cold(progs, data, workdir, size, repeats):
    """The study against cat over a study of `size` in `data`, with the page cache
    dropped before each run: the medians, or why they were not measured. The files
    are left in `data`."""
    if not os.access(DROP_CACHES, os.W_OK):
        return {"size": size, "why": f"{DROP_CACHES} is not writable"}
    os.makedirs(workdir, exist_ok=True)
    free, need = shutil.disk_usage(workdir).free, size + DISK_MARGIN
    if free < need:
        return {"size": size, "why": f"needs {need / 1e9:.0f} GB free, {free / 1e9:.0f} GB free"}
    total = generate(progs["generator"], data, size)
    files = run_files(data)
    out = os.path.join(workdir, "study-out")
    cats, studies = [], []
    for _ in range(repeats):
        if not drop_caches():
            return {"size": total, "why": f"{DROP_CACHES} could not be written"}
        cats.append(checked("cat", timed(["cat"] + files, data))[0])
        shutil.rmtree(out, ignore_errors=True)
        drop_caches()
        studies.append(checked("calver_study (cold)",
                               timed([progs["study"], LIST, "-o", out, "--quiet"], data))[0])
    shutil.rmtree(out, ignore_errors=True)
    return {"size": total, "cat": statistics.median(cats), "study": statistics.median(studies)}


def measure_tasks(progs, data, workdir):
    """--index and TASKS runs over disjoint ranges of the study in `data`, with the
    bytes each read."""
    files = run_files(data)
    total = sum(os.path.getsize(f) for f in files)
    out = os.path.join(workdir, "study-out")
    order = warm_and_order(files)[0]
    shutil.rmtree(out, ignore_errors=True)
    index = checked_count("calver_study --index",
                          counted([progs["study"], LIST, "-o", out, "--index"], data))
    tasks = []
    for records in task_ranges(order, TASKS):
        tasks.append(checked_count(f"calver_study --records {records}", counted(
            [progs["study"], LIST, "-o", out, "--records", records, "--quiet"], data)))
    shutil.rmtree(out, ignore_errors=True)
    return total, index, tasks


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
    """One generated study: its size, records, the study's time, peak RSS and CPU
    time, its bytes read, and wc -l over the same files (page cache warm)."""
    data = os.path.join(workdir, name)
    out = os.path.join(workdir, "study-out")
    total = generate(progs["generator"], data, **generated)
    files = run_files(data)
    largest = max(os.path.getsize(f) for f in files)
    records = len(warm_and_order(files)[0])
    elapsed, peak, cpu = study_run(progs["study"], data, out, records, False)
    wc = checked("wc -l", timed(["wc", "-l"] + files, data))[0]
    shutil.rmtree(out, ignore_errors=True)
    _, rchar = checked_count("calver_study", counted(
        [progs["study"], LIST, "-o", out, "--quiet"], data))
    shutil.rmtree(out, ignore_errors=True)
    shutil.rmtree(data, ignore_errors=True)
    return {"size": total, "records": records, "time": elapsed, "peak": peak, "cpu": cpu,
            "wc": wc, "rchar": rchar, "largest_file": largest}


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


def report_extras(extras):
    if "tasks" in extras:
        total, index, tasks = extras["tasks"]
        read = sum(t[1] for t in tasks)
        print(f"\nCluster tasks, {total / 2**30:.2f}G: calver_study --index {index[0]:.2f} s, read "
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


def compare(name, value, base_name, base, target):
    """`name` against its baseline: both times, the ratio and the verdict."""
    return (f"{name} {value:.3f} s, {base_name} {base:.3f} s: {value / base:.2f}x, "
            f"{verdict(value <= target * base)}")


def left_out(args, key):
    """Why an extra measurement was not made."""
    if args.no_extras:
        return "left out by --no-extras"
    return {"big": "--big-file 0", "many": "--many-records 0"}[key]


def target_row(rows):
    """The sizes row the warm targets are read at (TARGET_SIZE, else the largest size),
    its size and what to say of it."""
    exact = [row for row in rows if row[0] == TARGET_SIZE]
    row = exact[0] if exact else max(rows, key=lambda r: r[0])
    note = "" if exact else f", the largest size run, not {TARGET_SIZE / 2**30:g}G"
    return row, f"{row[0] / 2**30:g}G", note


def cpu_target(medians, at):
    label = f"CPU per line at {at}, at most {TARGET_NS_PER_LINE:g} ns"
    if medians["cpu"] is None:
        return f"{label}: not measured (/usr/bin/time is missing)"
    ns = medians["cpu"] / medians["lines"] * 1e9
    return (f"{label}: user+sys {medians['cpu']:.2f} s over {medians['lines']} lines, "
            f"{ns:.1f} ns, {verdict(ns <= TARGET_NS_PER_LINE)}")


def big_targets(extras, args):
    """The one-file study against wc -l, and the cores it keeps busy."""
    cores = os.cpu_count()
    wanted = TARGET_CORES_BUSY * cores
    r = extras.get("big")
    size = r["size"] if r else args.big_file
    name = f"one run file of {size / 2**30:.2f}G" if size else "one run file"
    label = f"{name}, calver_study within {TARGET_BIG_WC:g}x wc -l"
    busy_label = f"{name}, at least {wanted:.2f} of {cores} cores busy"
    if r is None:
        why = left_out(args, "big")
        return [f"{label}: not measured ({why})", f"{busy_label}: not measured ({why})"]
    lines = [f"{label}: " + compare("calver_study", r["time"], "wc -l", r["wc"], TARGET_BIG_WC)]
    if r["cpu"] is None:
        return lines + [f"{busy_label}: not measured (/usr/bin/time is missing)"]
    busy = r["cpu"] / r["time"]
    return lines + [f"{busy_label}: user+sys {r['cpu']:.2f} s in {r['time']:.2f} s, "
                    f"{busy:.2f} of {cores} cores busy, {verdict(busy >= wanted)}"]


def cold_target(extras, args):
    r = extras.get("cold", {"size": args.cold_size, "why": "left out by --no-extras"})
    larger = " (larger than memory)" if r["size"] > memory_bytes() else " (NOT larger than memory)"
    label = (f"cold study of {r['size'] / 2**30:.2f}G{larger}, calver_study within "
             f"{TARGET_COLD:g}x cat")
    if "why" in r:
        return f"{label}: not measured ({r['why']})"
    return f"{label}: " + compare("calver_study", r["study"], "cat", r["cat"], TARGET_COLD)


def summary_target(summary):
    label = (f"calver_summary at {SUMMARY_SIZE / 2**30:g}G answering the last record, within "
             f"{TARGET_SUMMARY_WC:g}x wc -l")
    if summary is None:
        return f"{label}: not measured ({SUMMARY_SIZE / 2**30:g}G is not among --sizes)"
    return (f"{label}: record {summary['record']}, medians of {summary['runs']}: "
            + compare("calver_summary", summary["summary"], "wc -l", summary["wc"],
                      TARGET_SUMMARY_WC))


def many_target(extras, args):
    records = f"{args.many_records} records" if args.many_records else "many records"
    label = f"peak RSS of calver_study at {records} under {TARGET_RSS_MB:g} MB"
    r = extras.get("many")
    if r is None:
        return f"{label}: not measured ({left_out(args, 'many')})"
    if not TIME:
        return f"{label}: not measured (/usr/bin/time is missing)"
    return f"{label}: {r['peak'] / 1024:.1f} MB, {verdict(r['peak'] / 1024 < TARGET_RSS_MB)}"


def older_targets(rows, medians, at, targets_only):
    """The interactive ratio, the reads and the peak memory over the sizes."""
    study = medians["study"]
    label = f"at least {TARGET_INTERACTIVE:g}x faster than the extrapolated interactive study"
    if targets_only:
        yield f"{label}: not measured (--targets-only)"
        yield f"reads of calver_study at most {TARGET_READ:g}x the run files: not measured " \
              "(--targets-only)"
    else:
        yield (f"{label} at {at}: {medians['interactive'] / study:.1f}x, "
               f"{verdict(medians['interactive'] >= TARGET_INTERACTIVE * study)}")
        read = max(r[3]["rchar"] / r[1] for r in rows)
        yield (f"reads of calver_study at most {TARGET_READ:g}x the run files (all sizes): "
               f"{read:.3f}x, {verdict(read <= TARGET_READ)}")
    label = f"peak RSS of calver_study under {TARGET_RSS_MB:g} MB (all sizes"
    if not TIME:
        yield f"{label}): not measured (/usr/bin/time is missing)"
        return
    peak = max(max(r[4]["study"], r[4]["tables"] or 0) for r in rows) / 1024
    tables = "" if targets_only else ", with and without --tables"
    yield f"{label}{tables}): {peak:.1f} MB, {verdict(peak < TARGET_RSS_MB)}"


def report_targets(rows, extras, summary, args):
    (_, _, _, medians, _), at, note = target_row(rows)
    print(f"\nTargets (warm study at {at}{note}):")
    lines = [f"warm study at {at}, calver_study within {TARGET_WC:g}x wc -l: "
             + compare("calver_study", medians["study"], "wc -l", medians["wc"], TARGET_WC),
             cpu_target(medians, at)]
    lines += big_targets(extras, args)
    lines += [cold_target(extras, args), summary_target(summary), many_target(extras, args)]
    lines += older_targets(rows, medians, at, args.targets_only)
    for line in lines:
        print(f"  {line}")


def cell(value, fmt, width, unit=""):
    """`value` formatted and right-aligned, or a dash where it was not measured."""
    return (format(value, fmt) + unit if value is not None else "-").rjust(width)


def ratio(a, b):
    return a / b if a is not None and b is not None else None


def run_sizes(progs, sizes, data, workdir, args):
    """The table of the sizes, row by row; calver_summary against wc -l at
    SUMMARY_SIZE while its data exists."""
    print(f"Whole studies: {FILES} run files, records of {MODELS} models and {REPLICATES} "
          f"replicates ({REPLICATES // FILES} per file); medians of {args.repeats} runs, "
          f"page cache warm, {os.cpu_count()} cores")
    print(f"{'size':>7} {'records':>7} {'study':>8} {'--tables':>9} {'wc -l':>7} "
          f"{'interactive*':>12} {'÷wc':>6} {'int÷':>6} {'GB/s':>5} "
          f"{'RSS study':>9} {'--tables':>8} {'summary':>8} {'read÷size':>9}")
    rows, summary = [], None
    for size in sizes:
        total = generate(progs["generator"], data, size)
        medians, peaks, records, _ = measure(progs, data, workdir, args.repeats,
                                             not args.targets_only)
        study = medians["study"]
        rows.append((size, total, records, medians, peaks))
        print(f"{size / 2**30:6.2f}G {records:7d} {study:7.2f}s "
              f"{cell(medians['tables'], '.2f', 9, 's')} {medians['wc']:6.3f}s "
              f"{cell(medians['interactive'], '.1f', 12, 's')} {study / medians['wc']:6.1f} "
              f"{cell(ratio(medians['interactive'], study), '.1f', 6)} "
              f"{total / study / 1e9:5.2f} {peaks['study'] / 1024:7.1f}MB "
              f"{cell(ratio(peaks['tables'], 1024), '.1f', 8, 'MB')} "
              f"{cell(ratio(peaks['summary'], 1024), '.1f', 8, 'MB')} "
              f"{cell(ratio(medians['rchar'], total), '.3f', 9)}", flush=True)
        if size == SUMMARY_SIZE and summary is None:
            summary = measure_summary(progs, data, args.repeats)
        shutil.rmtree(data, ignore_errors=True)
    return rows, summary


def run_extras(progs, data, workdir, args):
    """The cold study, then (unless --targets-only) the cluster tasks over it or a
    study of TASKS_SIZE and the record orders, then the one-file and many-records
    studies."""
    extras = {"cold": measure_cold(progs, data, workdir, args.cold_size, args.repeats)}
    if not args.targets_only:
        tasks_size = min(args.cold_size, TASKS_SIZE)
        if tasks_size != args.cold_size or not os.path.exists(os.path.join(data, LIST)):
            generate(progs["generator"], data, tasks_size)
        extras["tasks"] = measure_tasks(progs, data, workdir)
    shutil.rmtree(data, ignore_errors=True)
    if not args.targets_only:
        extras["orders"] = measure_orders(progs, workdir)
    if args.big_file > 0:
        extras["big"] = measure_one_study(progs, workdir, "big-runs", size=args.big_file, files=1)
    if args.many_records > 0:
        extras["many"] = measure_one_study(progs, workdir, "many-runs", models=1,
                                           records=args.many_records)
    return extras


def report_sizes(rows, targets_only):
    if not targets_only:
        print(f"* interactive: calver_summary answered once for each of {SAMPLE} records spread "
              f"through the files, the mean time per record extrapolated to all records")
    if not TIME:
        print("  peak RSS not measured: /usr/bin/time is missing (Debian package time); shown as 0")
    print("\nTime per GB (10^9 bytes) as the size grows")
    print(f"{'size':>7} {'study':>9} {'--tables':>9} {'wc -l':>9} {'interactive*':>13}")
    for size, total, _, medians, _ in rows:
        gb = total / 1e9
        print(f"{size / 2**30:6.2f}G {medians['study'] / gb:8.3f}s "
              f"{cell(ratio(medians['tables'], gb), '.3f', 9, 's')} {medians['wc'] / gb:8.3f}s "
              f"{cell(ratio(medians['interactive'], gb), '.2f', 13, 's')}")


def report_study_files(rows, study_files, grid_records):
    # The study's own time for the grid at the rate of the largest size: its
    # time per line times the grid's lines.
    size, total, records, medians, _ = rows[-1]
    lines = records * MODELS * REPLICATES
    grid_lines = grid_records * GRID_MODELS * REPLICATES
    study_time = medians["study"] / lines * grid_lines
    print(f"\nStudy files of {grid_records} records of {GRID_MODELS} models "
          f"(--collect; the study itself would take {study_time:.0f} s for them at the "
          f"rate measured at {size / 2**30:g}G, {total / lines * grid_lines / 1e9:.0f} GB):")
    for label, (elapsed, peak, netcdf_size) in study_files.items():
        share = elapsed / study_time
        print(f"  skill through time over {label}: {elapsed:.2f} s, {100 * share:.1f} % of the "
              f"study, peak RSS {peak / 1024:.1f} MB, study.nc {netcdf_size / 1e6:.1f} MB: "
              f"under {100 * TARGET_STUDY_FILES:g} % {verdict(share < TARGET_STUDY_FILES)}")


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sizes", default=None,
                        help="total sizes of the run files, comma-separated (default 1G,2G,4G,8G; "
                             "1G,4G with --targets-only)")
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
    parser.add_argument("--cold-size", default="auto",
                        help=f"size of the cold-cache study (default auto: {COLD_OVER_RAM:g}x "
                             "this machine's memory, rounded up to a whole G)")
    parser.add_argument("--big-file", default="4.5G",
                        help="size of the one-file study (default 4.5G; 0 leaves it out)")
    parser.add_argument("--many-records", type=int, default=40000,
                        help="records of the many-records study (default 40000, about 17 GB; "
                             "0 leaves it out)")
    parser.add_argument("--targets-only", action="store_true",
                        help="run just what the targets need: no --tables runs, interactive "
                             "sample, read counts, cluster tasks, record orders or grid study")
    args = parser.parse_args()
    if args.repeats < 1:
        parser.error("--repeats wants at least 1")
    if args.sizes is None:
        args.sizes = "1G,4G" if args.targets_only else "1G,2G,4G,8G"
    args.cold_size = cold_bytes(args.cold_size)
    args.big_file = size_bytes(args.big_file)
    return args


def main():
    args = parse_args()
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
    grid_records = 0 if args.targets_only else args.grid_records
    try:
        rows, summary = run_sizes(progs, sizes, data, workdir, args)
        extras = {} if args.no_extras else run_extras(progs, data, workdir, args)
        study_files = (measure_study_files(progs, workdir, grid_records, args.repeats)
                       if grid_records > 0 else {})
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
    report_sizes(rows, args.targets_only)
    report_extras(extras)
    if study_files:
        report_study_files(rows, study_files, grid_records)
    report_targets(rows, extras, summary, args)


if __name__ == "__main__":
    main()
