"""calver_study against a disk that fails, one call at a time.

    /usr/bin/python3 tests/study/fault_matrix.py BUILD_DIR [--workers 2]

A small study (two run files, four records of one model, record 4 missing
from the second file so that it fails for its data) is run with --jobs 1,
which fixes the order of its calls, in four scenarios:

    fresh    a study made in an empty folder
    resume   a study that goes on from one made with --records 2,4
    force    --force over a complete study
    tables   --tables over a complete study made without them

(Only the last writes the tables: their many block writes would triple the
points of every scenario and try the same code again and again.)

Each scenario is run fault-free first, with the fault-injection library
(tests/faults) counting the calls that change the study folder: that gives the
folder every run must end with and the number of points N. Then, for every N
and once with ENOSPC and once with EIO, the scenario is run from the same
start with the N-th call failing, and once more without a fault. A fresh, a
force and a tables run are also made with every renameat2 that has flags
refused (EINVAL, as FUSE file systems such as bindfs answer RENAME_EXCHANGE).
A call of the netCDF writer, a child forked from the study, has the number it
has in the child, which counts on from its parent's count at the fork: the
points past the parent's last call are the writer's alone.

After a faulty run:

  - a run that ends as the fault-free one (its exit status and its closing
    line's counts) leaves the fault-free folder, with no temporary in it;
    only why the record that fails for its data failed may differ (the disk
    may fail it first);
  - a run that ends otherwise claims nothing false: every `ok` row of
    study_status.csv, every record of study_summary.csv and every record of
    study.nc has its record folder, equal to the fault-free run's (or to the
    one it had before the run, should the run have left it); every record
    folder there is whole: the fault-free run's, or the one from before;
  - no record complete before the run is lost: its folder is there, with
    every file it had;
  - the same command run again without a fault ends as the fault-free run and
    leaves its folder (so temporaries a failed run leaves must go then).

Folders are equal when every file is equal byte for byte, but study.nc, which
is compared as ncdump shows it without its history attribute (the time and
command of the run that wrote it). Every call is tried: nothing is sampled.
Before the faulty runs, the checks are tried on folders spoilt on purpose,
and must find fault with them.

Exit status: 0 when no check failed, 1 when some did (each is listed with the
scenario, the errno, N and the call that failed), 2 when the matrix itself
could not run (a program missing, a fault-free run that does not repeat).
"""

import argparse
import collections
import concurrent.futures
import csv
import hashlib
import io
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

RECORDS = 4
FAILING_RECORD = 4  # missing from the second run file
TIMEOUT = 120  # seconds; a run that takes longer is stuck
ERRNOS = ["ENOSPC", "EIO"]
LIST_FILE = "runs.txt"

# name: (what makes the start, the command's options, a description)
SCENARIOS = collections.OrderedDict([
    ("fresh", (None, [], "a fresh study")),
    ("resume", (["--records", "2,4"], [], "going on from a study of --records 2,4")),
    ("force", ([], ["--force"], "--force over a complete study")),
    ("tables", ([], ["--tables"], "--tables over a complete study made without them")),
])
RENAME_FLAG_SCENARIOS = ["fresh", "force", "tables"]

TEMPORARY = re.compile(r"\.tmp\.[^/.]+\.[0-9]+\.")
RECORD_FOLDER = re.compile(r"^record_([0-9]+)/")


class HarnessError(Exception):
    """The matrix cannot run; not a fault of the program."""


# ---------------------------------------------------------------------------
# Folders.

_ncdump_cache = {}
_ncdump_lock = threading.Lock()


def netcdf_text(data):
    """What ncdump shows of a study.nc, without the history attribute; the
    text of the failure when ncdump cannot read it."""
    key = hashlib.sha256(data).hexdigest()
    with _ncdump_lock:
        if key in _ncdump_cache:
            return _ncdump_cache[key]
    with tempfile.NamedTemporaryFile(suffix=".nc") as f:
        f.write(data)
        f.flush()
        # ncdump names the data set after the file: the same name for all.
        done = subprocess.run(["ncdump", f.name], capture_output=True)
    if done.returncode != 0:
        text = b"<ncdump cannot read it: " + done.stderr.strip() + b">"
    else:
        lines = done.stdout.split(b"\n")
        text = b"\n".join(line for line in lines[1:] if b":history = " not in line)
    with _ncdump_lock:
        _ncdump_cache[key] = text
    return text


def netcdf_records(text):
    """The record numbers a study.nc holds, from ncdump's text (None when
    ncdump could not read it)."""
    if text.startswith(b"<ncdump"):
        return None
    data = text.split(b"\ndata:\n", 1)
    if len(data) < 2:
        return set()
    found = re.search(rb"\n record = ([^;]*);", b"\n" + data[1])
    if not found:
        return set()
    return {int(v) for v in found.group(1).replace(b"\n", b" ").split(b",") if v.strip()}


def read_tree(root):
    """Everything under `root` by relative path: a folder as "path/" with no
    contents, a file with its bytes (study.nc: its ncdump text), a link with
    its target. Empty when there is no folder."""
    tree = {}
    if not os.path.lexists(root):
        return tree
    for folder, folders, files in os.walk(root):
        relative = os.path.relpath(folder, root)
        prefix = "" if relative == "." else relative + "/"
        for name in folders:
            path = os.path.join(folder, name)
            if os.path.islink(path):
                tree[prefix + name] = b"link to " + os.readlink(path).encode()
            else:
                tree[prefix + name + "/"] = b""
        for name in files:
            path = os.path.join(folder, name)
            if os.path.islink(path):
                tree[prefix + name] = b"link to " + os.readlink(path).encode()
                continue
            with open(path, "rb") as f:
                data = f.read()
            tree[prefix + name] = netcdf_text(data) if prefix + name == "study.nc" else data
    return tree


def anonymous(name):
    """A temporary's name without the host and process that made it."""
    return TEMPORARY.sub(".tmp.HOST.PID.", name)


def differences(got, want, limit=6):
    """Entries missing, extra or different, at most `limit` named."""
    lines = []
    for name in sorted(set(want) | set(got)):
        if name not in got:
            lines.append("missing " + name)
        elif name not in want:
            lines.append("extra " + anonymous(name))
        elif got[name] != want[name]:
            lines.append("different " + name)
    if len(lines) > limit:
        lines = lines[:limit] + [f"and {len(lines) - limit} more"]
    return lines


def record_folder(tree, record):
    prefix = f"record_{record}/"
    return {name: data for name, data in tree.items() if name.startswith(prefix)}


def record_folders(tree):
    return {int(m.group(1)) for m in map(RECORD_FOLDER.match, tree) if m}


def complete_records(tree):
    return {r for r in record_folders(tree)
            if f"record_{r}/Vorlik_CalVer_Stats_Summary.txt" in tree}


def csv_rows(tree, name, header=False):
    """The rows of a CSV file, after its header unless `header`; None when it
    is absent or cannot be read."""
    if name not in tree:
        return None
    try:
        rows = list(csv.reader(io.StringIO(tree[name].decode())))
    except (UnicodeDecodeError, csv.Error):
        return None
    return rows if header else rows[1:]


def without_reasons(tree, records):
    """The tree without what says why `records` failed: their files in
    .failed/ and the models and message of their study_status.csv rows."""
    tree = {name: data for name, data in tree.items()
            if name not in {f".failed/{record}" for record in records}}
    rows = csv_rows(tree, "study_status.csv", header=True)
    if rows is not None:
        text = io.StringIO()
        writer = csv.writer(text, lineterminator="\n")
        for row in rows:
            writer.writerow(row[:2] if row and row[0] in records else row)
        tree["study_status.csv"] = text.getvalue().encode()
    return tree


# ---------------------------------------------------------------------------
# Runs.

def clean_environment():
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("CALVER_FAULT_") and k != "LD_PRELOAD"}
    env["LC_ALL"] = "C"
    return env


class Run:
    def __init__(self, status, stderr, pid, folder):
        self.status = status  # exit status, -signal, or "timeout"
        self.stderr = stderr
        self.pid = pid
        lines = [line for line in stderr.splitlines() if line.strip()]
        # The closing line names the folder; counts are what matter.
        self.closing = lines[-1].replace(folder, "DIR") if lines else ""


def run_study(setup, folder, options, fault_env=None):
    argv = [setup.study, LIST_FILE, "-o", folder, "--jobs", "1", "--quiet"] + options
    env = clean_environment()
    if fault_env:
        env.update(fault_env)
        env["LD_PRELOAD"] = setup.library
        env["CALVER_FAULT_DIR"] = folder
    child = subprocess.Popen(argv, cwd=setup.data, env=env, stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                             start_new_session=True)
    try:
        _, err = child.communicate(timeout=TIMEOUT)
        status = child.returncode
    except subprocess.TimeoutExpired:
        os.killpg(child.pid, signal.SIGKILL)
        _, err = child.communicate()
        status = "timeout"
    return Run(status, err.decode(errors="replace"), child.pid, folder)


def read_counts(path):
    """(pid, calls, faulted) of every process the fault library reported: at
    its end, and at once when it made its call fail ("PID N fault")."""
    counts = []
    if os.path.exists(path):
        with open(path) as f:
            for line in f:
                pid, calls, faulted = line.split()
                counts.append((int(pid), int(calls), faulted in ("1", "fault")))
    return counts


def start_folder(scenario, folder):
    """Puts the scenario's start into `folder` (which must not exist)."""
    os.makedirs(os.path.dirname(folder), exist_ok=True)
    if scenario.start is not None:
        shutil.copytree(scenario.start, folder, symlinks=True)


class Scenario:
    """A start folder, a command and what its fault-free run leaves."""

    def __init__(self, setup, name):
        start_options, options, description = SCENARIOS[name]
        self.name = name
        self.options = options
        self.description = description
        self.start = None
        self.before = {}
        if start_options is not None:
            self.start = os.path.join(setup.work, "start", name)
            made = run_study(setup, self.start, start_options)
            if made.status not in (0, 1):
                raise HarnessError(f"{name}: the run that makes the start ended with "
                                   f"{made.status}: {made.stderr}")
            self.before = read_tree(self.start)
        self.complete_before = complete_records(self.before)

        # Fault-free, twice counting the calls (and tracing them, to name
        # call N in the report) and once without the library: the matrix
        # needs runs that repeat, and a library that changes nothing.
        results = []
        for attempt, env in enumerate([{"CALVER_FAULT_TRACE": "trace"}, {}, None]):
            folder = os.path.join(setup.work, "reference", f"{name}.{attempt}", "study")
            start_folder(self, folder)
            if env is not None:
                env = {k: folder + "." + v for k, v in env.items()}
                env["CALVER_FAULT_COUNT_FILE"] = folder + ".counts"
            run = run_study(setup, folder, options, env)
            counts = read_counts(folder + ".counts")
            results.append((run, read_tree(folder), max((c for _, c, _ in counts), default=0)))
            if attempt == 0:
                first_folder = folder
        run, tree, points = results[0]
        if run.status not in (0, 1) or points == 0:
            raise HarnessError(f"{name}: the fault-free run ended with {run.status} "
                               f"({points} points counted): {run.stderr}")
        for again, again_tree, again_points in results[1:]:
            if (again.status, again.closing, differences(again_tree, tree)) != (
                    run.status, run.closing, []) or again_points not in (points, 0):
                raise HarnessError(
                    f"{name}: fault-free runs differ: status {run.status} and {again.status}, "
                    f"{points} and {again_points} points, {differences(again_tree, tree)}")
        if results[1][2] != points:
            raise HarnessError(f"{name}: fault-free runs count {points} and {results[1][2]} calls")
        self.status = run.status
        self.closing = run.closing
        self.tree = tree
        self.failed = {row[0] for row in csv_rows(tree, "study_status.csv")
                       if row[1:2] == ["failed"]}
        self.points = points
        self.calls = describe_calls(first_folder + ".trace", run.pid, first_folder)
        self.check_the_checks()

    def check_the_checks(self):
        """The checks run on folders spoilt here on purpose must find what
        was spoilt, so that a matrix without violations means something."""
        ended = Run(self.status, self.closing + "\n", 0, "DIR")
        failed = Run(2, "calver_study: cannot write study.nc\n", 0, "DIR")
        ok = sorted(int(r) for r in record_folders(self.tree))
        first, last = ok[0], ok[-1]
        no_first = {k: v for k, v in self.tree.items() if not k.startswith(f"record_{first}/")}
        spoilt = dict(self.tree)
        spoilt[f"record_{last}/Vorlik_CalVer_Stats_Summary.txt"] = b"half"
        left = dict(self.tree)
        left[".tmp.host.1.record_9/"] = b""
        cases = [
            (failed, no_first, self.tree, {"ok row without its folder",
                                           "summary row without its folder",
                                           "study.nc names a record without its folder"}
             | ({"record lost"} if first in self.complete_before else set())),
            (failed, spoilt, self.tree, {"record folder not whole"}),
            (ended, left, self.tree, {"ended as the fault-free run, temporaries left"}),
            (ended, no_first, self.tree, {"ended as the fault-free run, folder differs"}),
            (failed, self.tree, left, {"rerun folder differs"}),
        ]
        for run, got, rerun_tree, expected in cases:
            found = {kind for kind, _ in self.check(run, got, ended, rerun_tree)}
            if not expected <= found:
                raise HarnessError(f"{self.name}: the checks miss {expected - found} in a "
                                   f"folder spoilt on purpose (found {found})")
        if self.check(ended, self.tree, ended, self.tree):
            raise HarnessError(f"{self.name}: the checks find fault with the fault-free run")

    def check(self, run, got, rerun, rerun_tree):
        """The checks of one faulty run: a list of (kind, detail)."""
        problems = []
        want = self.tree
        if run.status == "timeout":
            problems.append(("no end", f"still running after {TIMEOUT} s"))
        elif run.status < 0:
            problems.append(("crash", f"ended by signal {-run.status}"))

        def whole(record):
            """Whether the record's folder is the fault-free one or the one
            from before the run."""
            folder = record_folder(got, record)
            return folder == record_folder(want, record) or (
                record in self.complete_before and folder == record_folder(self.before, record))

        # Ending as the fault-free run (the same status and counts) claims
        # every record it completes. The records that fail for their data
        # fail in such a run too, but may fail for the disk first: why they
        # failed is left out (the run after shows it is found again).
        claims_success = run.status == 0 or (run.status == self.status and
                                             run.closing == self.closing)
        if claims_success:
            if run.status != self.status:
                problems.append(("status 0 where the fault-free run ends otherwise",
                                 f"status {run.status}, fault-free {self.status}"))
            diff = differences(without_reasons(got, self.failed),
                               without_reasons(want, self.failed), limit=1000)
            temporaries = [d for d in diff if ".tmp.HOST.PID." in d]
            others = [d for d in diff if d not in temporaries]
            if temporaries:
                problems.append(("ended as the fault-free run, temporaries left",
                                 "; ".join(temporaries[:4])))
            if others:
                problems.append(("ended as the fault-free run, folder differs",
                                 "; ".join(others[:6])))
        else:
            status_rows = csv_rows(got, "study_status.csv") or []
            want_rows = {row[0]: row for row in csv_rows(want, "study_status.csv")}
            for row in status_rows:
                if len(row) < 2 or row[1] != "ok":
                    continue
                if not row[0].isdigit() or not whole(int(row[0])) or \
                        f"record_{row[0]}/" not in got:
                    problems.append(("ok row without its folder",
                                     f"record {row[0]} is ok in study_status.csv"))
                elif want_rows.get(row[0]) != row:
                    problems.append(("ok row differs", f"record {row[0]}: {row}"))
            summary_rows = csv_rows(got, "study_summary.csv") or []
            want_summary = collections.defaultdict(list)
            for row in csv_rows(want, "study_summary.csv"):
                want_summary[row[0]].append(row)
            got_summary = collections.defaultdict(list)
            for row in summary_rows:
                got_summary[row[0] if row else ""].append(row)
            for record, rows in sorted(got_summary.items()):
                if not record.isdigit() or f"record_{record}/" not in got or \
                        not whole(int(record)):
                    problems.append(("summary row without its folder",
                                     f"record {record} is in study_summary.csv"))
                elif rows != want_summary.get(record):
                    problems.append(("summary rows differ", f"record {record}"))
            if "study.nc" in got:
                records = netcdf_records(got["study.nc"])
                if records is None:
                    problems.append(("study.nc unreadable",
                                     got["study.nc"][:200].decode(errors="replace")))
                for record in sorted(records or ()):
                    if f"record_{record}/" not in got or not whole(record):
                        problems.append(("study.nc names a record without its folder",
                                         f"record {record}"))
            for record in sorted(record_folders(got)):
                if not whole(record):
                    problems.append(("record folder not whole",
                                     f"record_{record}/: " + "; ".join(
                                         differences(record_folder(got, record),
                                                     record_folder(want, record)))))
        for record in sorted(self.complete_before):
            had = record_folder(self.before, record)
            lost = [name for name, data in had.items() if got.get(name) != data]
            if lost:
                problems.append(("record lost", f"record_{record}/: " + ", ".join(
                    ("missing " if name not in got else "changed ") + name for name in lost[:3])))

        if rerun.status != self.status or rerun.closing != self.closing:
            problems.append(("rerun ends otherwise",
                             f"status {rerun.status} '{rerun.closing}', fault-free "
                             f"{self.status} '{self.closing}'"))
        diff = differences(rerun_tree, want)
        if diff:
            problems.append(("rerun folder differs", "; ".join(diff)))
        return problems


def describe_calls(trace_file, main_pid, folder):
    """Call N of the fault-free run, by N: "call target", with the study
    folder left out of names, and the netCDF writer (a forked child) named."""
    calls = collections.defaultdict(list)
    with open(trace_file) as f:
        for line in f:
            pid, number, text = line.rstrip("\n").split(" ", 2)
            text = anonymous(text.replace(folder + "/", "").replace(folder, "DIR"))
            if int(pid) != main_pid:
                text = "child: " + text
            calls[int(number)].append(text)
    return {n: " & ".join(texts) for n, texts in calls.items()}


# ---------------------------------------------------------------------------
# The matrix.

class Setup:
    def __init__(self, build, work):
        self.study = os.path.join(build, "study", "calver_study")
        self.generator = os.path.join(build, "examples", "make_example_runs")
        self.library = os.path.join(build, "tests", "faults", "libcalver_fault_injection.so")
        for path in (self.study, self.generator, self.library):
            if not os.path.exists(path):
                raise HarnessError(f"{path} is not built")
        if shutil.which("ncdump") is None:
            raise HarnessError("ncdump not found (Debian: netcdf-bin)")
        self.work = work
        self.data = os.path.join(work, "data")
        done = subprocess.run([self.generator, self.data, "--files", "2", "--records",
                               str(RECORDS), "--models", "1", "--list", LIST_FILE],
                              capture_output=True, text=True)
        if done.returncode != 0:
            raise HarnessError("make_example_runs failed: " + done.stderr)
        # The failing record: gone from the second file, so it fails as the
        # interactive program fails on it, for its data.
        second = os.path.join(self.data, "calver_run_02.txt")
        with open(second) as f:
            lines = f.readlines()
        kept = [line for line in lines
                if not line[:6].strip().isdigit() or int(line[:6]) != FAILING_RECORD]
        if len(kept) == len(lines):
            raise HarnessError(f"record {FAILING_RECORD} not found in {second}")
        with open(second, "w") as f:
            f.writelines(kept)


def faulty_run(setup, scenario, label, fault_env, keep):
    """One run with a fault and the run after it; the problems found."""
    folder = os.path.join(setup.work, "runs", f"{scenario.name}.{label}", "study")
    start_folder(scenario, folder)
    count_file = folder + ".counts"
    env = dict(fault_env, CALVER_FAULT_COUNT_FILE=count_file)
    run = run_study(setup, folder, scenario.options, env)
    if "CALVER_FAULT_AT" in fault_env and not any(f for _, _, f in read_counts(count_file)):
        raise HarnessError(f"{scenario.name} {label}: the fault was not made "
                           f"(counts {read_counts(count_file)}; {run.stderr})")
    got = read_tree(folder)
    rerun = run_study(setup, folder, scenario.options)
    rerun_tree = read_tree(folder)
    problems = scenario.check(run, got, rerun, rerun_tree)
    if not (problems and keep):
        shutil.rmtree(os.path.dirname(folder))
    return run, problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", help="the build folder (holds study/calver_study)")
    parser.add_argument("--workers", type=int, default=2,
                        help="faulty runs side by side (default 2)")
    parser.add_argument("--scenarios", default=",".join(SCENARIOS),
                        help="which scenarios, comma-separated (default all)")
    parser.add_argument("--errnos", default=",".join(ERRNOS))
    parser.add_argument("--points", help="only these N, such as 5,17-20 (to look into a few)")
    parser.add_argument("--keep", action="store_true",
                        help="keep the work folder and the folders of failing runs")
    args = parser.parse_args()

    names = [n for n in args.scenarios.split(",") if n]
    for name in names:
        if name not in SCENARIOS:
            parser.error(f"unknown scenario {name}")
    only = None
    if args.points:
        only = set()
        for part in args.points.split(","):
            first, _, last = part.partition("-")
            only.update(range(int(first), int(last or first) + 1))

    started = time.monotonic()
    work = os.path.realpath(tempfile.mkdtemp(prefix="calver-faults.",
                                             dir=os.environ.get("TMPDIR", "/tmp")))
    violations = []
    try:
        setup = Setup(os.path.abspath(args.build), work)
        pool = concurrent.futures.ThreadPoolExecutor(max_workers=args.workers)
    except HarnessError as e:
        print(f"fault_matrix.py: cannot run the matrix: {e}", file=sys.stderr)
        shutil.rmtree(work, ignore_errors=True)
        return 2
    try:
        for name in names:
            scenario_started = time.monotonic()
            scenario = Scenario(setup, name)
            print(f"== {name}: {scenario.description}: {scenario.points} points; fault-free: "
                  f"status {scenario.status}, '{scenario.closing}'", flush=True)
            jobs = []
            for errno_name in args.errnos.split(","):
                for n in range(1, scenario.points + 1):
                    if only is None or n in only:
                        env = {"CALVER_FAULT_AT": str(n), "CALVER_FAULT_ERRNO": errno_name}
                        jobs.append((errno_name, n, pool.submit(
                            faulty_run, setup, scenario, f"{errno_name}.{n}", env, args.keep)))
            if name in RENAME_FLAG_SCENARIOS and only is None:
                env = {"CALVER_FAULT_RENAME_FLAGS": "EINVAL"}
                jobs.append(("renameat2-flags", None, pool.submit(
                    faulty_run, setup, scenario, "rename-flags", env, args.keep)))
            tally = collections.defaultdict(collections.Counter)
            for errno_name, n, job in jobs:
                run, problems = job.result()
                counts = tally[errno_name]
                counts["runs"] += 1
                as_fault_free = run.status == scenario.status and run.closing == scenario.closing
                counts["as fault-free" if as_fault_free else f"status {run.status}"] += 1
                if problems:
                    counts["violating"] += 1
                where = "" if n is None else f" N={n} [{scenario.calls.get(n, '?')}]"
                for kind, detail in problems:
                    violations.append((name, errno_name, n, kind))
                    print(f"VIOLATION {name} {errno_name}{where}: {kind}: {detail}", flush=True)
            for errno_name, counts in tally.items():
                ends = ", ".join(f"{k} {v}" for k, v in sorted(counts.items())
                                 if k not in ("runs", "violating"))
                print(f"-- {name} {errno_name}: {counts['runs']} runs ({ends}); "
                      f"{counts['violating']} with violations", flush=True)
            print(f"-- {name}: {time.monotonic() - scenario_started:.0f} s", flush=True)
    except HarnessError as e:
        print(f"fault_matrix.py: cannot run the matrix: {e}", file=sys.stderr)
        return 2
    finally:
        # Runs still queued are dropped and those under way awaited before
        # their folders go.
        pool.shutdown(wait=True, cancel_futures=True)
        if args.keep:
            print(f"fault_matrix.py: the work folder stays: {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)

    elapsed = time.monotonic() - started
    if violations:
        print(f"== digest: {len(violations)} violations")
        groups = collections.defaultdict(list)
        for name, errno_name, n, kind in violations:
            groups[(name, errno_name, kind)].append(n)
        for (name, errno_name, kind), ns in sorted(groups.items()):
            shown = ", ".join("-" if n is None else str(n) for n in sorted(
                set(ns), key=lambda n: -1 if n is None else n)[:8])
            print(f"   {name} {errno_name}: {kind}: {len(ns)} (N = {shown}"
                  f"{', ...' if len(set(ns)) > 8 else ''})")
        print(f"fault_matrix.py: FAIL: {len(violations)} violations in {elapsed:.0f} s")
        return 1
    if only is not None:
        print(f"fault_matrix.py: PASS in {elapsed:.0f} s, but only for N = {args.points}")
        return 0
    print(f"fault_matrix.py: PASS in {elapsed:.0f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
