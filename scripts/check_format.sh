#!/usr/bin/env bash
# Checks every tracked C++ file against the repository's .clang-format and lists
# the files that differ. Fix them with: clang-format -i <file>...
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

if ! command -v clang-format >/dev/null; then
  echo "check_format.sh: clang-format not found (Debian package clang-format)" >&2
  exit 2
fi

mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.hpp')
if ((${#files[@]} == 0)); then
  echo "check_format.sh: no C++ files found under git" >&2
  exit 2
fi

# One clang-format process for all files; each place that differs is reported as
# "file:line:column: error: ...", and the file names are taken from those lines.
status=0
report="$(clang-format --dry-run --Werror -- "${files[@]}" 2>&1)" || status=$?
if ((status == 0)); then
  echo "check_format.sh: all ${#files[@]} C++ files formatted"
  exit 0
fi
mapfile -t differ < <(grep -oE '^[^:]+:[0-9]+:[0-9]+: error:' <<<"$report" | cut -d: -f1 | sort -u)
if ((${#differ[@]} == 0)); then
  # clang-format failed for another reason (an unreadable style file, say).
  echo "$report" >&2
  echo "check_format.sh: clang-format failed with exit status $status" >&2
  exit "$status"
fi
echo "check_format.sh: ${#differ[@]} of ${#files[@]} C++ files differ from the repository style:" >&2
printf '  %s\n' "${differ[@]}" >&2
echo "fix with: clang-format -i ${differ[*]}" >&2
exit 1
