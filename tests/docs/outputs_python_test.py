"""Runs the Python and R snippets of docs/outputs.md on a real run's outputs.

The example generator writes a small study, calver_summary summarises one
record, and the page's ```python block that reads the fixed-column files (with
read_fwf) is run in that folder. What it loaded must be every value of the
files, read here independently by slicing each line into its columns. The
```r block that does the same with read.fwf runs where Rscript is installed,
and what it loaded, written out as CSV, must hold the same values.
"""

import argparse
import csv
import os
import subprocess
import tempfile

from doc_blocks import block, rscript_with


def fields(line, widths):
    at = 0
    out = []
    for width in widths:
        out.append(line[at:at + width].strip())
        at += width
    return out


def check_r_snippet(doc, headings, rows, years, table_rows):
    """Runs the R block and compares what it loaded with the files' values."""
    rscript = rscript_with()
    if rscript is None:
        print("R snippet not run: Rscript is not installed")
        return
    code = block(doc, "r", "read.fwf") + (
        '\nwrite.csv(summary, "r_summary.csv", row.names = FALSE)'
        '\nwrite.csv(vre, "r_vre.csv", row.names = FALSE)\n')
    run = subprocess.run([rscript, "-e", code], capture_output=True, text=True)
    assert run.returncode == 0, "the R snippet failed:\n" + run.stderr
    with open("r_summary.csv", newline="") as f:
        loaded = list(csv.reader(f))
    assert loaded[0] == headings, (loaded[0], headings)
    assert len(loaded) - 1 == len(rows), len(loaded)
    for got, want in zip(loaded[1:], rows):
        assert [float(v) for v in got] == [float(v) for v in want], (got, want)
    with open("r_vre.csv", newline="") as f:
        loaded = list(csv.reader(f))
    assert [int(v) for v in loaded[0]] == years, (loaded[0], years)
    assert [[float(v) for v in r] for r in loaded[1:]] == table_rows
    print("R snippet: loaded every value of the summary and the VRE table")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--doc", required=True, help="docs/outputs.md")
    parser.add_argument("--program", required=True)
    parser.add_argument("--generator", required=True)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([args.generator, folder, "--list", "runs.txt", "--target-record", "2"],
                       check=True, stdout=subprocess.DEVNULL)
        subprocess.run([args.program], cwd=folder, input=b"runs.txt\n2\n", check=True,
                       stdout=subprocess.DEVNULL)
        os.chdir(folder)
        loaded = {}
        exec(compile(block(args.doc, "python", "read_fwf"), os.path.basename(args.doc), "exec"), loaded)

        with open("Vorlik_CalVer_Stats_Summary.txt") as f:
            lines = f.read().splitlines()
        headings = fields(lines[0], [6] + [8] * 18)
        rows = [fields(line, [6] + [8] * 18) for line in lines[1:]]
        summary = loaded["summary"]
        assert list(summary.columns) == headings, (list(summary.columns), headings)
        assert summary.shape == (len(rows), 19), summary.shape
        for i, row in enumerate(rows):
            assert int(summary.iloc[i, 0]) == int(row[0])
            for j in range(1, 19):
                assert float(summary.iloc[i, j]) == float(row[j]), (i, j, row[j])

        with open("TOLK_CalVer_Stats_VRE.txt") as f:
            table = f.read().splitlines()
        models = len(table[0]) // 8
        years = [int(v) for v in fields(table[0], [8] * models)]
        vre = loaded["vre"]
        assert list(vre.columns) == years, (list(vre.columns), years)
        assert vre.shape == (len(table) - 1, models), vre.shape
        for r, line in enumerate(table[1:]):
            for j, text in enumerate(fields(line, [8] * models)):
                assert float(vre.iloc[r, j]) == float(text), (r, j, text)
        check_r_snippet(args.doc, headings, rows, years,
                        [[float(v) for v in fields(line, [8] * models)] for line in table[1:]])
    print("python snippet: loaded every value of the summary and the VRE table")


if __name__ == "__main__":
    main()
