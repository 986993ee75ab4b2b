"""The example generator's grid (make_example_runs --coords).

The records stand on a 2.5-degree grid over the North Atlantic and Europe; the
other records' nests and skill change from place to place, smoothly; the
target record is the one the interactive example summarises, line for line
the same as without the grid.
"""

import argparse
import collections
import os
import subprocess
import sys
import statistics
import tempfile


def fail(message):
    sys.exit("FAIL: " + message)


def run_lines(folder):
    """Per record, its lines of every run file, in file order."""
    lines = collections.defaultdict(list)
    for name in sorted(os.listdir(folder)):
        if not name.startswith("calver_run_"):
            continue
        with open(os.path.join(folder, name)) as f:
            next(f)  # the header
            for line in f:
                lines[int(line[0:6])].append(line)
    return lines


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--generator", required=True)
    args = parser.parse_args()
    options = ["--records", "300", "--replicates", "40", "--files", "2", "--target-record", "2"]
    with tempfile.TemporaryDirectory() as folder:
        grid, plain = os.path.join(folder, "grid"), os.path.join(folder, "plain")
        subprocess.run([args.generator, grid, "--coords", "grid.txt"] + options, check=True)
        subprocess.run([args.generator, plain] + options, check=True)

        with open(os.path.join(grid, "grid.txt")) as f:
            rows = [line.split() for line in f.read().splitlines()[1:]]
        places = {int(r): (float(lon), float(lat)) for r, lon, lat in rows}
        if sorted(places) != list(range(1, 301)):
            fail("the grid file does not place records 1 to 300")
        lons = sorted({lon for lon, _ in places.values()})
        lats = sorted({lat for _, lat in places.values()})
        if lons != [-25.0 + 2.5 * k for k in range(25)] or lats != [37.5 + 2.5 * k for k in range(12)]:
            fail(f"not a 2.5-degree grid from 25W to 35E and 37.5N to 65N: {lons} {lats}")

        lines, plain_lines = run_lines(grid), run_lines(plain)
        if lines[2] != plain_lines[2]:
            fail("the target record's lines differ from those without --coords")

        # The first year of model 1 and the median VCE of model 1, per record.
        first, vce = {}, {}
        for record, record_lines in lines.items():
            ones = [l for l in record_lines if int(l[28:31]) == 1]
            first[record] = {int(l[31:37]) for l in ones}
            vce[record] = statistics.median(float(l[163:171]) for l in ones)
        if any(len(years) != 1 for years in first.values()):
            fail("a record's model 1 begins in more than one year")
        if len({min(years) for years in first.values()}) < 20:
            fail("the nests vary too little from place to place")
        spread = max(vce.values()) - min(vce.values())
        # The target keeps its own skill, wherever it stands.
        by_place = {places[r]: v for r, v in vce.items() if r != 2}
        steps = [abs(by_place[(lon, lat)] - by_place[(lon + 2.5, lat)])
                 for lon, lat in by_place if (lon + 2.5, lat) in by_place]
        if spread < 0.4 or max(steps) > spread / 4:
            fail(f"the skill is not a smooth field: spread {spread:.3f}, "
                 f"largest step between neighbours {max(steps):.3f}")
        print(f"VCE of model 1 spreads {spread:.3f} over the grid, neighbours within "
              f"{max(steps):.3f}; {len({min(y) for y in first.values()})} first years of model 1")


if __name__ == "__main__":
    main()
