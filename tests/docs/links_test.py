"""Every relative link of the README and of docs/ leads somewhere.

The documentation is spread over pages that link to each other instead of
repeating themselves, so a moved section or a renamed heading breaks a link
silently. Each link's file must exist, and its #anchor must be one of that
file's headings as GitHub turns them into anchors.
"""

import argparse
import os
import re
import sys

LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)\)")
FENCE = re.compile(r"^\s*(```|~~~)")
HEADING = re.compile(r"^#{1,6}\s+(.*?)\s*#*\s*$")


def prose_lines(path):
    """The lines outside fenced code blocks, where headings and links live."""
    inside = False
    with open(path, encoding="utf-8") as f:
        for line in f.read().splitlines():
            if FENCE.match(line):
                inside = not inside
                continue
            if not inside:
                yield line


def slug(heading):
    text = heading.strip().lower().replace("`", "")
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(path):
    seen = {}
    found = set()
    for line in prose_lines(path):
        match = HEADING.match(line)
        if not match:
            continue
        base = slug(match.group(1))
        count = seen.get(base, 0)
        seen[base] = count + 1
        found.add(base if count == 0 else f"{base}-{count}")
    return found


def broken_links(path):
    text = "\n".join(prose_lines(path))
    folder = os.path.dirname(path)
    for target in LINK.findall(text):
        if re.match(r"^[a-z]+:", target):
            continue
        name, _, anchor = target.partition("#")
        linked = os.path.normpath(os.path.join(folder, name)) if name else path
        if not os.path.exists(linked):
            yield f"{path}: {target}: no such file"
        elif anchor and linked.endswith(".md") and anchor not in anchors(linked):
            yield f"{path}: {target}: no heading with that anchor"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True, help="the source tree")
    args = parser.parse_args()
    pages = [os.path.join(args.root, "README.md")]
    docs = os.path.join(args.root, "docs")
    pages += sorted(os.path.join(docs, name) for name in os.listdir(docs) if name.endswith(".md"))
    broken = [problem for page in pages for problem in broken_links(page)]
    for problem in broken:
        print(problem)
    if broken:
        sys.exit(f"FAIL: {len(broken)} broken links")
    print(f"links of {len(pages)} pages all resolve")


if __name__ == "__main__":
    main()
