#!/usr/bin/env bash
# Runs the fuzzers of the linux-fuzz build, each for SECONDS (default 10), on a copy of its seed
# corpus, and fails when any of them finds a crash, a sanitizer report, a broken invariant, a
# time-out or runs out of memory. The seed corpus is not changed: new inputs go to the copy.
#
#   fuzz/run.sh [SECONDS] [NAME...]      NAME: protocol_request posted_message command_arguments url
#                                              json_text
#
# A failing input is kept under build/linux-fuzz/fuzz/artifacts/NAME/ (see the log there);
# add it to fuzz/corpus/NAME/ once it is understood, so that it stays a regression test.
# KEYMOOR_FUZZ_BIN_DIR names the folder of the fuzz_* programs (default: the preset's).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
bin_dir="${KEYMOOR_FUZZ_BIN_DIR:-$here/../build/linux-fuzz/fuzz}"

seconds="${1:-10}"
[[ "$seconds" =~ ^[0-9]+$ ]] || { echo "usage: $0 [SECONDS] [NAME...]" >&2; exit 2; }
shift $(( $# > 0 ? 1 : 0 ))
names=("$@")
((${#names[@]})) || names=(protocol_request posted_message command_arguments url json_text)

# Longest input per fuzzer: a request with headers and a body, a message with a payload, an
# argument object or JSON text, an address. Long enough for every branch, short enough to stay
# fast.
max_len_of() {
  case "$1" in
    protocol_request|posted_message) echo 8192 ;;
    command_arguments|json_text) echo 4096 ;;
    url) echo 2048 ;;
    *) echo "unknown fuzzer: $1" >&2; return 1 ;;
  esac
}

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
# The sanitizers find no symbolizer on their own here; any installed version reads the
# binaries' debug information.
if [[ -z "${ASAN_SYMBOLIZER_PATH:-}" ]]; then
  symbolizer="$(command -v llvm-symbolizer-16 || command -v llvm-symbolizer || true)"
  [[ -n "$symbolizer" ]] && export ASAN_SYMBOLIZER_PATH="$symbolizer"
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

failed=()
for name in "${names[@]}"; do
  max_len="$(max_len_of "$name")"
  program="$bin_dir/fuzz_$name"
  [[ -x "$program" ]] || { echo "missing $program: cmake --build --preset linux-fuzz" >&2; exit 2; }
  artifacts="$bin_dir/artifacts/$name"
  mkdir -p "$work/$name" "$artifacts"
  cp -R "$here/corpus/$name/." "$work/$name/"
  dictionary=()
  [[ -f "$here/dictionaries/$name.dict" ]] && dictionary=("-dict=$here/dictionaries/$name.dict")
  log="$artifacts/last-run.log"

  echo "fuzz $name: ${seconds}s"
  status=0
  "$program" "$work/$name" "${dictionary[@]}" \
    -max_total_time="$seconds" -max_len="$max_len" -rss_limit_mb=2048 -malloc_limit_mb=1024 \
    -timeout=10 -print_final_stats=1 -artifact_prefix="$artifacts/" >"$log" 2>&1 || status=$?
  # The closing status line: executions, coverage (cov) and features (ft).
  grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1 || true
  grep -E '^stat::number_of_executed_units' "$log" || true
  if ((status != 0)); then
    echo "fuzz $name FAILED (exit $status); log: $log" >&2
    grep -E -A40 '^(==[0-9]+==ERROR|invariant broken|SUMMARY|.*runtime error)' "$log" |
      head -n 80 >&2 || true
    failed+=("$name")
  fi
done

if ((${#failed[@]})); then
  echo "fuzzing failed: ${failed[*]}" >&2
  exit 1
fi
echo "fuzzing passed: ${names[*]}"
