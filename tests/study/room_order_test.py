#!/usr/bin/env python3
"""The study's rooms include only rooms below them.

    room_order_test.py STUDY_SOURCE_DIR

Order, from the bottom: study/ itself (what every room shares), read/,
folder/, outputs/, run/, then main.cpp. A file that includes a header of a
room above its own is named, with the header, and the test fails.
"""
import pathlib
import re
import sys

ORDER = ["study", "read", "folder", "outputs", "run", "main"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"study/([^"]+)"', re.MULTILINE)


def room_of(relative: str) -> str:
    if relative == "main.cpp":
        return "main"
    parts = relative.split("/")
    return "study" if len(parts) == 1 else parts[0]


def main() -> int:
    source = pathlib.Path(sys.argv[1])
    files = sorted(p for p in source.rglob("*") if p.suffix in (".cpp", ".hpp"))
    wrong = []
    for path in files:
        own = room_of(path.relative_to(source).as_posix())
        if own not in ORDER:
            wrong.append(f"{path}: not in a room ({', '.join(ORDER[1:-1])})")
            continue
        for included in INCLUDE.findall(path.read_text(encoding="utf-8")):
            theirs = room_of(included)
            if theirs not in ORDER or ORDER.index(theirs) > ORDER.index(own):
                wrong.append(f"{path}: includes study/{included}, of a room above {own}/")
    for line in wrong:
        print(line)
    print(f"room_order_test.py: {len(files)} files, {len(wrong)} includes out of order")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
