"""Runs the Python snippet of docs/outputs.md on a real run's outputs.

The example generator writes a small study, calver_summary summarises one
record, and the page's ```python block that reads the fixed-column files (with
read_fwf) is run in that folder. What it loaded must be every value of the
files, read here independently by slicing each line into its columns.
"""

import argparse
import os
import subprocess
import tempfile

from doc_blocks import block


def fields(line, widths):
    at = 0
    out = []
    for width in widths:
        out.append(line[at:at + width].strip())
        at += width
    return out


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
    print("python snippet: loaded every value of the summary and the VRE table")


if __name__ == "__main__":
    main()
