"""study.nc and study_skill_by_year.csv read as their users read them.

Run files are written here line by line (records with 3 and 2 models, one
with years 0 and -50, one that fails with too few replicate groups), the study
is run with and without coordinates, and what Python's netCDF4 and xarray load
from study.nc is checked value by value against study_summary.csv, which the
other tests hold to the interactive program. The model in use and the counts
of skill per year are worked out here from the CSV alone. The header that
users rely on is pinned against `ncdump -h`.
"""

import argparse
import csv
import difflib
import os
import re
import subprocess
import sys
import tempfile

import netCDF4
import numpy as np
import xarray as xr

STATISTICS = ["CRSQ", "CVRE", "VRSQ", "VRRQ", "VRE", "VCE"]
WIDTHS = [7, 8, 7, 7, 8, 8]  # columns 127-171
QUANTILES = {"p05": 0, "median": 1, "p95": 2}  # index along the quantile dimension
GROUPS = 2400

# record: the first years of its models; the groups it has (2399: fails).
RECORDS = {
    10: ([1600, 1700, 1800], GROUPS),
    20: ([1700, 1800], GROUPS),
    30: ([1600, 1700, 1800], GROUPS - 1),
    40: ([-50, 0, 1750], GROUPS),
}


def value(record, group, model, statistic):
    """Thousandths, spread over -0.6 .. 1.4, so that medians and 5th
    percentiles fall on both sides of 0."""
    return ((record * 7919 + group * 104729 + model * 1299709 + statistic * 15485863) % 2001) - 600


def line(record, model, year, group):
    fields = ""
    for s, width in enumerate(WIDTHS):
        v = value(record, group, model, s)
        fields += f"{v / 1000:.3f}".rjust(width)
    return f"{record:6d}" + " " * 22 + f"{model:3d}{year:6d}" + " " * 89 + fields + "\n"


def write_inputs(folder):
    # Two run files, each with half of every record's groups.
    halves = [(0, GROUPS // 2), (GROUPS // 2, GROUPS)]
    names = []
    for k, (first, end) in enumerate(halves):
        name = f"run{k + 1}.txt"
        with open(os.path.join(folder, name), "w") as f:
            f.write("   GPT header of a run statistics file\n")
            for record, (years, groups) in RECORDS.items():
                for g in range(first, min(end, groups)):
                    for m, year in enumerate(years, start=1):
                        f.write(line(record, m, year, g))
        names.append(name)
    with open(os.path.join(folder, "runs.txt"), "w") as f:
        f.write("\n".join(names) + "\n")
    # Coordinates in the form "record lon lat", longitudes from 0 to 360, and
    # a record the study does not hold (an ocean point).
    with open(os.path.join(folder, "grid.txt"), "w") as f:
        f.write("record,lon,lat\n10,250.5,35.25\n20,-110,35.75\n30,251.5,36.25\n"
                "40,0.5,-10\n99,120,0\n")


def run(study, args, folder, status):
    done = subprocess.run([study] + args, cwd=folder, capture_output=True, text=True,
                          stdin=subprocess.DEVNULL)
    if done.returncode != status:
        sys.exit(f"calver_study {args}: status {done.returncode}, wanted {status}\n{done.stderr}")
    return done


def load_csv(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def check(condition, message):
    if not condition:
        sys.exit("FAIL: " + message)


def models_by_record(rows):
    """record -> model -> {"first_year", STAT -> {median, p05, p95}} from study_summary.csv."""
    records = {}
    for row in rows:
        model = records.setdefault(int(row["record"]), {}).setdefault(int(row["model"]), {})
        model["first_year"] = int(row["first_year"])
        model[row["statistic"]] = {k: row[k] for k in QUANTILES}
        if "lon" in row:
            model["place"] = (row["lon"], row["lat"])
    return records


def in_use(models, year):
    """The model with the latest first year not after `year`, or None."""
    best = None
    for m in sorted(models):
        fy = models[m]["first_year"]
        if fy <= year and (best is None or fy >= models[best]["first_year"]):
            best = m
    return best


def check_study(folder, with_coordinates, years):
    summary = load_csv(os.path.join(folder, "study_summary.csv"))
    status = load_csv(os.path.join(folder, "study_status.csv"))
    records = models_by_record(summary)
    ok = sorted(int(r["record"]) for r in status if r["status"] == "ok")
    failed = [int(r["record"]) for r in status if r["status"] == "failed"]
    check(ok == [10, 20, 40] and failed == [30], f"status rows: ok {ok}, failed {failed}")
    check(sorted(records) == ok, "study_summary.csv holds the ok records")
    check(("lon" in summary[0]) == with_coordinates, "lon,lat columns only with coordinates")
    if with_coordinates:
        check(list(summary[0])[:3] == ["record", "lon", "lat"], "lon,lat after record")

    path = os.path.join(folder, "study.nc")
    nc = netCDF4.Dataset(path)
    check(nc.data_model == "NETCDF4", "a netCDF-4 file")
    check(list(nc["record"][:]) == ok, "failed records are not in study.nc")
    most = max(len(models) for models in records.values())
    check(nc.dimensions["model"].size == most, "model: the largest model count")
    check(list(nc["model"][:]) == list(range(1, most + 1)), "model coordinate")
    check(list(nc["quantile"][:]) == [0.05, 0.5, 0.95], "quantile coordinate")
    check(nc.Conventions == "CF-1.8" and nc.replicates == 2400, "global attributes")
    check(nc.source.startswith("calver_study "), "source names the program")
    check(re.match(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ: ", nc.history), "history starts with a time")

    for s in STATISTICS:
        var = nc[s.lower()]
        check(var.dimensions == ("record", "model", "quantile"), f"{s} dimensions")
        check(var.units == "1" and var.long_name, f"{s} units and long_name")
        check(var.filters()["zlib"] and var.chunking() != "contiguous", f"{s} compressed, chunked")
        check(getattr(var, "coordinates", None) == ("lon lat" if with_coordinates else None),
              f"{s} coordinates attribute")
        data = var[:]
        for i, record in enumerate(ok):
            for m in range(1, most + 1):
                if m not in records[record]:
                    check(data.mask[i, m - 1].all(), f"{s} record {record} model {m} is fill")
                    continue
                for name, q in QUANTILES.items():
                    text = records[record][m][s][name]
                    got = data[i, m - 1, q]
                    check(not np.ma.is_masked(got), f"{s} record {record} model {m} {name} masked")
                    # The float nearest the printed decimal, bit for bit.
                    check(np.float32(got) == np.float32(text),
                          f"{s} record {record} model {m} {name}: {got} against {text}")
    first_year = nc["first_year"][:]
    for i, record in enumerate(ok):
        for m in range(1, most + 1):
            if m in records[record]:
                check(first_year[i, m - 1] == records[record][m]["first_year"], "first_year")
            else:
                check(np.ma.is_masked(first_year[i, m - 1]), "first_year fill")

    if with_coordinates:
        for axis, unit, standard in (("lon", "degrees_east", "longitude"),
                                     ("lat", "degrees_north", "latitude")):
            var = nc[axis]
            check(var.units == unit and var.standard_name == standard, f"{axis} attributes")
        for i, record in enumerate(ok):
            lon, lat = records[record][1]["place"]
            check(nc["lon"][i] == float(lon) and nc["lat"][i] == float(lat), f"place of {record}")
        # 250.5 east is 109.5 west.
        check(nc["lon"][0] == -109.5 and nc["lat"][0] == 35.25, "0-360 longitude stored west")
    else:
        check("lon" not in nc.variables and "lat" not in nc.variables, "no lon/lat")

    # Skill through time, from the CSV alone.
    first, last = years
    check(list(nc["year"][:]) == list(range(first, last + 1)), f"years {first}..{last}")
    model_in_use = nc["model_in_use"][:]
    in_use_values = {s: nc[s.lower() + "_in_use"][:] for s in STATISTICS}
    expected_rows = []
    for y, year in enumerate(range(first, last + 1)):
        counts = {s: [0, 0] for s in STATISTICS}
        with_model = 0
        for i, record in enumerate(ok):
            m = in_use(records[record], year)
            if m is None:
                check(np.ma.is_masked(model_in_use[y, i]), f"no model in {year} for {record}")
                check(in_use_values["VCE"][y, i].mask.all(), f"VCE in use fill in {year}")
                continue
            check(model_in_use[y, i] == m, f"model in use in {year} for {record}")
            with_model += 1
            for s in STATISTICS:
                got = in_use_values[s][y, i]
                for name, q in QUANTILES.items():
                    check(np.float32(got[q]) == np.float32(records[record][m][s][name]),
                          f"{s} in use in {year} for {record}")
                counts[s][0] += float(records[record][m][s]["median"]) > 0
                counts[s][1] += float(records[record][m][s]["p05"]) > 0
        for s in STATISTICS:
            expected_rows.append([str(year), s, str(with_model), str(counts[s][0]),
                                  str(counts[s][1])])
    with open(os.path.join(folder, "study_skill_by_year.csv"), newline="") as f:
        rows = list(csv.reader(f))
    check(rows[0] == ["year", "statistic", "records", "median_above_0", "p05_above_0"],
          "skill header")
    check(rows[1:] == expected_rows, "study_skill_by_year.csv rows")
    nc.close()

    # xarray: the map of one model's VCE median, as docs/outputs.md shows it.
    ds = xr.open_dataset(path)
    vce = ds.vce.sel(quantile=0.5).isel(model=0)
    check(vce.dims == ("record",) and vce.sizes["record"] == len(ok), "xarray map")
    check(float(vce.sel(record=40)) == float(np.float32(records[40][1]["VCE"]["median"])),
          "xarray value")
    if with_coordinates:
        check("lon" in ds.coords and "lat" in ds.coords, "xarray sees lon/lat as coordinates")
    ds.close()


def pinned_header(path, expected_path):
    dump = subprocess.run(["ncdump", "-h", path], capture_output=True, text=True, check=True).stdout
    dump = re.sub(r':history = ".*" ;', ':history = "TIME: COMMAND" ;', dump)
    dump = re.sub(r':source = "calver_study [^"]*" ;', ':source = "calver_study VERSION" ;', dump)
    with open(expected_path) as f:
        want = f.read()
    if dump != want:
        sys.exit("FAIL: ncdump -h differs from " + expected_path + "\n" + "".join(
            difflib.unified_diff(want.splitlines(True), dump.splitlines(True), "want", "got")))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--study", required=True)
    parser.add_argument("--header", required=True, help="the expected `ncdump -h` text")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        write_inputs(folder)
        run(args.study, ["runs.txt", "-o", "mapped", "--coords", "grid.txt", "--quiet"], folder, 1)
        check_study(os.path.join(folder, "mapped"), True, (-50, 1800))
        pinned_header(os.path.join(folder, "mapped", "study.nc"), args.header)

        # Without coordinates, years given: kept for --collect.
        run(args.study, ["runs.txt", "-o", "plain", "--years", "1690:1810", "--quiet"], folder, 1)
        check_study(os.path.join(folder, "plain"), False, (1690, 1810))
        run(args.study, ["--collect", "plain"], folder, 1)
        check_study(os.path.join(folder, "plain"), False, (1690, 1810))
        # Coordinates given to a study already made.
        run(args.study, ["--collect", "plain", "--coords", "grid.txt"], folder, 1)
        check_study(os.path.join(folder, "plain"), True, (1690, 1810))
    print("study.nc and study_skill_by_year.csv agree with study_summary.csv")


if __name__ == "__main__":
    main()
