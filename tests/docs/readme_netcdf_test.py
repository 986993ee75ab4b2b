"""Runs the README's Python and R snippets that read study.nc by percentile.

The example generator writes a small study with its grid, calver_study makes
the study in `study/` with the example's regions, and the README's blocks run
in that folder as a user would run them. What they print must be the
percentiles and the numbers study_skill_by_year.csv gives for VCE in 1700: the
area-weighted mean of the median in use and the area with skill.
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


def vce_1700(folder):
    with open(os.path.join(folder, "study", "study_skill_by_year.csv"), newline="") as f:
        for row in csv.DictReader(f):
            if (row["year"], row["statistic"], row["region"]) == ("1700", "VCE", "all"):
                return float(row["area_mean_median"]), float(row["area_share_median_above"])
    fail("study_skill_by_year.csv has no row for VCE in 1700")


def check_numbers(output, want, who):
    """The last two numbers printed are the mean and the share, to 6 decimals."""
    numbers = [float(n) for n in re.findall(r"-?\d+\.\d+(?:e-?\d+)?", output)]
    if len(numbers) < 2:
        fail(f"{who} printed no mean and share:\n{output}")
    for got, expected, what in zip(numbers[-2:], want, ("mean", "share")):
        if abs(got - expected) > 1e-6:
            fail(f"{who}: the {what} {got} is not the file's {expected}:\n{output}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--readme", required=True)
    parser.add_argument("--regions", required=True, help="examples/example_regions.txt")
    parser.add_argument("--study", required=True)
    parser.add_argument("--generator", required=True)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([args.generator, folder, "--coords", "grid.txt", "--records", "40"],
                       check=True, stdout=subprocess.DEVNULL)
        subprocess.run([args.study, "calver_runs.txt", "-o", "study", "--coords", "grid.txt",
                        "--regions", args.regions, "--skill-threshold", "0", "--quiet"],
                       cwd=folder, check=True, stdin=subprocess.DEVNULL)
        want = vce_1700(folder)

        python = subprocess.run(["/usr/bin/python3", "-c",
                                 block(args.readme, "python", "percentile")],
                                cwd=folder, capture_output=True, text=True)
        if python.returncode != 0:
            fail("the Python snippet failed:\n" + python.stderr)
        if "[ 5. 50. 95.]" not in python.stdout:
            fail("the Python snippet did not print the percentiles:\n" + python.stdout)
        check_numbers(python.stdout, want, "Python")
        print(python.stdout)

        rscript = rscript_with("ncdf4")
        if not rscript:
            print("R snippet not run: Rscript with the ncdf4 package is not installed")
            return
        r = subprocess.run([rscript, "-e", block(args.readme, "r", "percentile")], cwd=folder,
                           capture_output=True, text=True)
        if r.returncode != 0:
            fail("the R snippet failed:\n" + r.stderr)
        check_numbers(r.stdout, want, "R")
        print(r.stdout)


if __name__ == "__main__":
    main()
