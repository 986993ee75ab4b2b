#!/usr/bin/env bash
# Builds the fuzz targets with the "fuzz" CMake preset and runs each one for a
# while on a copy of its seed corpus (the corpus in the repository is never
# changed). Exits non-zero if any target reports a finding; its reproducer is
# kept under build/fuzz/artifacts/<target>/ and shown in hex.
#
# Usage: fuzz/run_fuzzers.sh [seconds-per-target]   (default: 12)
#
# Each target is one process on one core, so as many run side by side as the
# machine has cores (FUZZ_JOBS sets another number); every target still gets
# its full time. The report is given target by target, in the order below,
# once all have ended.
set -euo pipefail

seconds="${1:-12}"
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 [seconds-per-target]" >&2
  exit 2
fi

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/fuzz"
cd "$root"
cmake --preset fuzz
cmake --build --preset fuzz

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# target, longest input, seconds one input may take (fuzz_run starts a process
# that may read a repeated run file of about a megabyte).
targets=(
  "fuzz_layout_read 1024 10"
  "fuzz_integer_field 64 10"
  "fuzz_real_field 64 10"
  "fuzz_free_integer 256 10"
  "fuzz_record_line 2048 10"
  "fuzz_run 4096 30"
)

jobs="${FUZZ_JOBS:-$(nproc)}"
if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
  echo "run_fuzzers.sh: FUZZ_JOBS must be a positive number, not '$jobs'" >&2
  exit 2
fi

# One target: its output goes to its log and its exit status to a file of its
# own, for the report below.
fuzz_target() {
  local target="$1" max_len="$2" timeout="$3" status=0
  local corpus="$work/$target" artifacts="$build/artifacts/$target"
  cp -r "$root/fuzz/corpus/$target" "$corpus"
  rm -rf "$artifacts"
  mkdir -p "$artifacts"
  "$build/fuzz/$target" -max_total_time="$seconds" -max_len="$max_len" -timeout="$timeout" \
    -artifact_prefix="$artifacts/" -print_final_stats=1 "$corpus" >"$work/$target.log" 2>&1 ||
    status=$?
  echo "$status" >"$work/$target.status"
}

echo "=== running ${#targets[@]} targets, ${seconds}s each, $jobs at a time"
running=0
for entry in "${targets[@]}"; do
  read -r target max_len timeout <<<"$entry"
  if ((running >= jobs)); then
    wait -n
    running=$((running - 1))
  fi
  fuzz_target "$target" "$max_len" "$timeout" &
  running=$((running + 1))
done
wait

failed=()
for entry in "${targets[@]}"; do
  read -r target max_len timeout <<<"$entry"
  artifacts="$build/artifacts/$target"
  echo "=== $target: ${seconds}s, max_len $max_len"
  if [[ "$(cat "$work/$target.status" 2>/dev/null)" == 0 ]]; then
    grep -E '^stat::number_of_executed_units' "$work/$target.log" || true
  else
    tail -n 60 "$work/$target.log"
    for reproducer in "$artifacts"/*; do
      [[ -f "$reproducer" ]] || continue
      echo "--- reproducer $reproducer (hex):"
      od -An -tx1 -v "$reproducer" | head -n 40
    done
    failed+=("$target")
  fi
done

if ((${#failed[@]} > 0)); then
  echo "fuzz targets with findings: ${failed[*]}" >&2
  exit 1
fi
echo "all fuzz targets ran without findings"
