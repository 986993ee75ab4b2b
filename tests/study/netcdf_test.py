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
QUANTILES = {"p05": 0, "median": 1, "p95": 2}  # index along the percentile dimension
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


SKILL_COLUMNS = ["year", "statistic", "region", "records", "median_above", "p05_above",
                 "threshold", "weighting", "area_share_median_above", "area_share_p05_above",
                 "area_mean_median"]


def inside(box, lon, lat):
    """A regions file's box, worked out here: eastward from lon_min to lon_max,
    longitudes modulo 360."""
    _, lon_min, lon_max, lat_min, lat_max = box
    if not lat_min <= lat <= lat_max:
        return False
    width = lon_max - lon_min
    return width >= 360 or (lon - lon_min) % 360 <= width % 360


def expected_skill(nc, settings, with_coordinates):
    """{(year, statistic, region): (records, median_above, p05_above, share_median,
    share_p05, mean)} from study.nc's values in use and area_weight alone."""
    threshold = settings.get("threshold", 0.0)
    years = [int(y) for y in nc["year"][:]]
    n = nc.dimensions["record"].size
    if with_coordinates:
        lons, lats = nc["lon"][:], nc["lat"][:]
        weights = np.asarray(nc["area_weight"][:], dtype=np.float64)
    else:
        lons, lats, weights = [0.0] * n, [0.0] * n, np.zeros(n)
    members = {"all": list(range(n))}
    if with_coordinates and any(lat >= 0 for lat in lats) and any(lat < 0 for lat in lats):
        members["north"] = [i for i in range(n) if lats[i] >= 0]
        members["south"] = [i for i in range(n) if lats[i] < 0]
    for box in settings.get("boxes", []):
        members[box[0]] = [i for i in range(n) if inside(box, float(lons[i]), float(lats[i]))]
    in_use_mask = np.ma.getmaskarray(nc["model_in_use"][:])
    expected = {}
    for s in STATISTICS:
        values = nc[s.lower() + "_in_use"][:]
        # The values as the summary prints them: three decimals.
        medians = np.round(np.ma.filled(values[:, :, 1].astype(np.float64), np.nan), 3)
        p05s = np.round(np.ma.filled(values[:, :, 0].astype(np.float64), np.nan), 3)
        for y, year in enumerate(years):
            for name, idx in members.items():
                used = [i for i in idx if not in_use_mask[y, i]]
                above_m = [i for i in used if medians[y, i] > threshold]
                above_p = [i for i in used if p05s[y, i] > threshold]
                domain = sum(weights[i] for i in idx)
                with_median = [i for i in used if not np.isnan(medians[y, i])]
                share_m = share_p = mean = float("nan")
                if with_coordinates and domain > 0:
                    share_m = sum(weights[i] for i in above_m) / domain
                    share_p = sum(weights[i] for i in above_p) / domain
                wm = sum(weights[i] for i in with_median)
                if with_coordinates and wm > 0:
                    mean = sum(weights[i] * medians[y, i] for i in with_median) / wm
                expected[(year, s, name)] = (len(used), len(above_m), len(above_p), share_m,
                                             share_p, mean)
    return list(members), expected


def close(text, want):
    if np.isnan(want):
        return text == ""
    return text != "" and abs(float(text) - want) <= 1e-6


def check_skill(folder, nc, settings, counts_by_year, with_coordinates):
    regions, expected = expected_skill(nc, settings, with_coordinates)
    with open(os.path.join(folder, "study_skill_by_year.csv"), newline="") as f:
        reader = csv.DictReader(f)
        check(reader.fieldnames == SKILL_COLUMNS, f"skill header {reader.fieldnames}")
        rows = list(reader)
    keys = [(int(r["year"]), r["statistic"], r["region"]) for r in rows]
    years = [int(y) for y in nc["year"][:]]
    check(keys == [(y, s, r) for y in years for s in STATISTICS for r in regions],
          "skill rows by year, statistic, then region " + str(regions))
    threshold_text = settings.get("threshold_text", "0")
    weighting = settings.get("weighting", "") if with_coordinates else ""
    for row, key in zip(rows, keys):
        records, median_above, p05_above, share_m, share_p, mean = expected[key]
        check([int(row["records"]), int(row["median_above"]), int(row["p05_above"])] ==
              [records, median_above, p05_above], f"counts of {key}: {row}")
        check(row["threshold"] == threshold_text and row["weighting"] == weighting,
              f"threshold and weighting of {key}: {row}")
        check(close(row["area_share_median_above"], share_m) and
              close(row["area_share_p05_above"], share_p) and
              close(row["area_mean_median"], mean), f"area columns of {key}: {row} against "
              f"{share_m} {share_p} {mean}")
        # With threshold 0, region all: the counts from study_summary.csv alone.
        if key[2] == "all" and threshold_text == "0":
            with_model, counts = counts_by_year[key[0]]
            check([records, median_above, p05_above] == [with_model] + counts[key[1]],
                  f"counts of {key} against study_summary.csv")

    check(list(nc["region"][:]) == regions, "region coordinate")
    check(float(nc.skill_threshold) == settings.get("threshold", 0.0), "skill_threshold")
    if with_coordinates:
        check(nc["area_weight"].method == weighting, "area_weight method")
        check(nc["area_weight"].units == ("km2" if weighting == "cell_area" else "1"),
              "area_weight units")
    for s in STATISTICS:
        name = s.lower()
        for suffix, k in (("_median_above", 1), ("_p05_above", 2)):
            var = nc[name + suffix]
            check(var.dimensions == ("region", "year"), f"{name}{suffix} dimensions")
            check(threshold_text in var.long_name, f"{name}{suffix} long_name has the threshold")
            got = var[:]
            for r, region in enumerate(regions):
                for y, year in enumerate(years):
                    check(got[r, y] == expected[(year, s, region)][k], f"{name}{suffix}")
        if not with_coordinates:
            check(name + "_area_mean_median" not in nc.variables, "no area without places")
            continue
        for suffix, k in (("_area_share_median_above", 3), ("_area_share_p05_above", 4),
                          ("_area_mean_median", 5)):
            got = np.ma.filled(nc[name + suffix][:], np.nan)
            for r, region in enumerate(regions):
                for y, year in enumerate(years):
                    want = expected[(year, s, region)][k]
                    check(np.isnan(want) == np.isnan(got[r, y]) and
                          (np.isnan(want) or abs(got[r, y] - want) <= 1e-12 * max(1, abs(want))),
                          f"{name}{suffix} of {region} in {year}: {got[r, y]} against {want}")


def check_study(folder, with_coordinates, years, settings=None):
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
    check(list(nc["percentile"][:]) == [5, 50, 95] and nc["percentile"].units == "%",
          "percentile coordinate")
    check(nc.Conventions == "CF-1.8" and nc.replicates == 2400, "global attributes")
    check(nc.source.startswith("calver_study "), "source names the program")
    check(re.match(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ: ", nc.history), "history starts with a time")

    for s in STATISTICS:
        var = nc[s.lower()]
        check(var.dimensions == ("record", "model", "percentile"), f"{s} dimensions")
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
        if settings is None:
            # 250.5 east in a file that also has -110 is 109.5 west.
            check(nc["lon"][0] == -109.5 and nc["lat"][0] == 35.25, "mixed longitude stored west")
    else:
        check("lon" not in nc.variables and "lat" not in nc.variables, "no lon/lat")

    # Skill through time, from the CSV alone.
    first, last = years
    check(list(nc["year"][:]) == list(range(first, last + 1)), f"years {first}..{last}")
    model_in_use = nc["model_in_use"][:]
    in_use_values = {s: nc[s.lower() + "_in_use"][:] for s in STATISTICS}
    counts_by_year = {}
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
        counts_by_year[year] = (with_model, counts)
    check_skill(folder, nc, settings or {}, counts_by_year, with_coordinates)
    nc.close()

    # xarray: the map of one model's VCE median, as docs/outputs.md shows it.
    ds = xr.open_dataset(path)
    vce = ds.vce.sel(percentile=50).isel(model=0)
    check(list(ds["percentile"].values) == [5, 50, 95], "xarray percentile coordinate")
    medians = ds.sel(percentile=50)
    check("percentile" not in medians.vce.dims and "percentile" not in medians.vce_in_use.dims,
          "the whole dataset at percentile 50")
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


def read(path):
    with open(path) as f:
        return f.read()


def check_kept_across_collect(folder, study, name):
    """A later run and --collect with nothing beside the folder rewrite the
    same skill files: the regions and threshold are kept with the study."""
    path = os.path.join(folder, name)
    before = read(os.path.join(path, "study_skill_by_year.csv"))
    run(study, ["runs.txt", "-o", name, "--quiet"], folder, 1)
    check(read(os.path.join(path, "study_skill_by_year.csv")) == before,
          f"{name}: a later run keeps the regions and threshold")
    run(study, ["--collect", name], folder, 1)
    check(read(os.path.join(path, "study_skill_by_year.csv")) == before,
          f"{name}: --collect keeps the regions and threshold")


def check_refusals(study, folder):
    with open(os.path.join(folder, "bad_regions.txt"), "w") as f:
        f.write("# boxes\nwest -110 -109 30\n")
    done = run(study, ["runs.txt", "-o", "refused", "--coords", "grid.txt", "--regions",
                       "bad_regions.txt", "--quiet"], folder, 2)
    check("bad_regions.txt, line 2: expected 5 fields" in done.stderr, done.stderr)
    check(not os.path.exists(os.path.join(folder, "refused")), "nothing made before refusing")
    done = run(study, ["runs.txt", "-o", "refused", "--regions", "regions.txt", "--quiet"],
               folder, 2)
    check("--regions needs --coords FILE" in done.stderr, done.stderr)
    done = run(study, ["runs.txt", "-o", "refused", "--skill-threshold", "x"], folder, 2)
    check("--skill-threshold wants a number" in done.stderr, done.stderr)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--study", required=True)
    parser.add_argument("--header", required=True, help="the expected `ncdump -h` text")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        write_inputs(folder)
        scattered = {"weighting": "cos_lat"}
        run(args.study, ["runs.txt", "-o", "mapped", "--coords", "grid.txt", "--quiet"], folder, 1)
        check_study(os.path.join(folder, "mapped"), True, (-50, 1800), scattered)
        pinned_header(os.path.join(folder, "mapped", "study.nc"), args.header)

        # Without coordinates, years given: kept for --collect.
        run(args.study, ["runs.txt", "-o", "plain", "--years", "1690:1810", "--quiet"], folder, 1)
        check_study(os.path.join(folder, "plain"), False, (1690, 1810))
        run(args.study, ["--collect", "plain"], folder, 1)
        check_study(os.path.join(folder, "plain"), False, (1690, 1810))
        # Coordinates given to a study already made.
        run(args.study, ["--collect", "plain", "--coords", "grid.txt"], folder, 1)
        check_study(os.path.join(folder, "plain"), True, (1690, 1810), scattered)

        # Scattered places, regions across the antimeridian and across 0, a
        # threshold; kept for --collect.
        boxes = [("america", -115, -100, 30, 40), ("wide_pacific", 150, -109.8, -90, 90),
                 ("greenwich", 350, 10, -20, 0)]
        with open(os.path.join(folder, "regions.txt"), "w") as f:
            f.write("# name lon_min lon_max lat_min lat_max\n\n")
            f.write("".join(" ".join(str(v) for v in box) + "\n" for box in boxes))
        run(args.study, ["runs.txt", "-o", "regional", "--coords", "grid.txt", "--regions",
                         "regions.txt", "--skill-threshold", "0.1", "--quiet"], folder, 1)
        regional = {"weighting": "cos_lat", "boxes": boxes, "threshold": 0.1,
                    "threshold_text": "0.1"}
        check_study(os.path.join(folder, "regional"), True, (-50, 1800), regional)
        check_kept_across_collect(folder, args.study, "regional")

        # A regular grid given from 0 to 360: cells, and the longitudes kept so.
        with open(os.path.join(folder, "grid360.txt"), "w") as f:
            f.write("10 250.5 35.5\n20 251.5 35.5\n30 250.5 36.5\n40 251.5 36.5\n"
                    "99 252.5 36.5\n")
        with open(os.path.join(folder, "boxes360.txt"), "w") as f:
            f.write("west -110 -109 30 40\nacross 179 -108.9 0 90\n")
        run(args.study, ["runs.txt", "-o", "gridded", "--coords", "grid360.txt", "--regions",
                         "boxes360.txt", "--quiet"], folder, 1)
        gridded = {"weighting": "cell_area",
                   "boxes": [("west", -110, -109, 30, 40), ("across", 179, -108.9, 0, 90)]}
        check_study(os.path.join(folder, "gridded"), True, (-50, 1800), gridded)
        nc = netCDF4.Dataset(os.path.join(folder, "gridded", "study.nc"))
        check(list(nc["lon"][:]) == [250.5, 251.5, 251.5], "0-360 longitudes kept in study.nc")
        check(10000 < nc["area_weight"][0] < 10150, "a 1 degree cell at 35.5 N, in km2")
        nc.close()
        check(read(os.path.join(folder, "gridded", "coordinates.csv")).splitlines()[1] ==
              "10,250.5,35.5", "0-360 longitudes kept in coordinates.csv")
        check(",250.5,35.5," in read(os.path.join(folder, "gridded", "study_summary.csv")),
              "0-360 longitudes kept in study_summary.csv")
        check_kept_across_collect(folder, args.study, "gridded")

        check_refusals(args.study, folder)
    print("study.nc and study_skill_by_year.csv agree with study_summary.csv")


if __name__ == "__main__":
    main()
