"""Runs the Python and R snippets of docs/outputs.md that open study.nc.

The example generator writes the example data with its grid, calver_study
makes the study in `study/` as the example command does, and the page's
Python block that opens study.nc runs in that folder; what it prints must hold
the values of study_summary.csv, and the figure it saves must be a PNG. The R
block runs the same way where Rscript and the ncdf4 package are installed.
"""

import argparse
import csv
import os
import re
import subprocess
import sys
import tempfile

from doc_blocks import block, rscript_with


def fail(message):
    sys.exit("FAIL: " + message)


def model_1_vce_medians(folder):
    with open(os.path.join(folder, "study", "study_summary.csv"), newline="") as f:
        return {row["record"]: row["median"] for row in csv.DictReader(f)
                if row["model"] == "1" and row["statistic"] == "VCE"}


def check_printed(output, medians, row, who):
    """Every record's value printed, read as a number (printers pad decimals)."""
    printed = {m.group(1): m.group(2) for m in re.finditer(row, output, re.M)}
    for record, median in medians.items():
        if record not in printed or float(printed[record]) != float(median):
            fail(f"{who}: record {record}'s VCE median {median} not printed:\n{output}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--doc", required=True, help="docs/outputs.md")
    parser.add_argument("--study", required=True)
    parser.add_argument("--generator", required=True)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([args.generator, folder, "--coords", "grid.txt"], check=True,
                       stdout=subprocess.DEVNULL)
        subprocess.run([args.study, "calver_runs.txt", "-o", "study", "--coords", "grid.txt",
                        "--quiet"], cwd=folder, check=True, stdin=subprocess.DEVNULL)
        medians = model_1_vce_medians(folder)

        python = subprocess.run(["/usr/bin/python3", "-c", block(args.doc, "python",
                                                                 "open_dataset")],
                                cwd=folder, capture_output=True, text=True)
        if python.returncode != 0:
            fail("the Python snippet failed:\n" + python.stderr)
        # to_dataframe prints a row per record: record, lon, lat and the value.
        check_printed(python.stdout, medians, r"^(\d+)\s+\S+\s+\S+\s+(\S+)\s*$", "Python")
        with open(os.path.join(folder, "vce_model_1.png"), "rb") as f:
            if f.read(8) != b"\x89PNG\r\n\x1a\n":
                fail("vce_model_1.png is not a PNG")
        print(python.stdout)

        rscript = rscript_with("ncdf4")
        if not rscript:
            print("R snippet not run: Rscript with the ncdf4 package is not installed")
            return
        r = subprocess.run([rscript, "-e", block(args.doc, "r", "nc_open")], cwd=folder,
                           capture_output=True, text=True)
        if r.returncode != 0:
            fail("the R snippet failed:\n" + r.stderr)
        # print(map) shows a row number, then record, lon, lat and the value.
        check_printed(r.stdout, medians, r"^\d+\s+(\d+)\s+\S+\s+\S+\s+(\S+)\s*$", "R")
        print(r.stdout)


if __name__ == "__main__":
    main()
