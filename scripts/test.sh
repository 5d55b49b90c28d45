#!/usr/bin/env bash
# The whole test suite: installs what the build needs, builds the linux-debug preset and runs
# every test in it (unit tests and the end-to-end tests under Xvfb), then the fuzzers and the
# Windows build. Extra arguments go to the linux-debug ctest alone (for example -L e2e, or
# -R e2e.tray). Each stage's time is printed at the end, also when a stage fails.
#
# Compiles go through ccache when it is installed (scripts/install-deps.sh installs it), into
# the user's cache folder, so that a run after a small change rebuilds only what changed.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
# Paths in the cache's keys are taken relative to the checkout, so that two clones in other
# folders share what they compiled.
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
export CCACHE_DIR=${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/ccache}

stage_names=()
stage_seconds=()
# stage <name> <command...>: runs the command and notes how long it took.
stage() {
  local name=$1 start=$SECONDS
  shift
  "$@"
  stage_names+=("$name")
  stage_seconds+=($((SECONDS - start)))
}
report() {
  local status=$? i total=0
  ((${#stage_names[@]})) || return "$status"
  echo
  echo "stage times:"
  for i in "${!stage_names[@]}"; do
    printf '  %-26s %4d:%02d\n' "${stage_names[i]}" $((stage_seconds[i] / 60)) $((stage_seconds[i] % 60))
    total=$((total + stage_seconds[i]))
  done
  printf '  %-26s %4d:%02d\n' total $((total / 60)) $((total % 60))
  ((status == 0)) || echo "  (ended by a failure in the stage after the last one listed)"
  return "$status"
}
trap report EXIT

build() {  # <preset>
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1"
}

stage "dependencies" bash scripts/install-deps.sh
stage "linux-debug build" build linux-debug
stage "linux-debug tests" ctest --preset linux-debug "$@"

# With no selection, also the sanitizers, the fuzzers and the Windows program.
# Sanitizers: the unit tests and the end-to-end groups of the bridge, the events and the open
# command under AddressSanitizer + UndefinedBehaviorSanitizer, and the unit tests (the worker
# pool, the event registry, the channel queue and the main thread's queue among them) under
# ThreadSanitizer. Fuzzers: every decoder that reads page input, in a clang 16 + libc++ build,
# each run briefly on its seed corpus. Windows: the cross-built program's executable checked,
# and the unit tests, the back end's probes and the program with a fake web view runtime run
# under Wine.
if (($# == 0)); then
  stage "linux-asan build" build linux-asan
  # Unit tests share nothing and run two at a time; the end-to-end groups, which drive a
  # display and time what they see, one after another.
  stage "linux-asan tests" ctest --preset linux-asan -L unit -j2
  stage "linux-asan e2e groups" ctest --preset linux-asan -R '^e2e\.(bridge|events|open)$'

  stage "linux-tsan build" build linux-tsan
  stage "linux-tsan tests" ctest --preset linux-tsan -j2

  stage "linux-fuzz build" build linux-fuzz
  stage "linux-fuzz runs" ctest --preset linux-fuzz

  stage "windows dependencies" bash scripts/windows-deps.sh
  stage "windows-release build" build windows-release
  stage "windows-release tests" ctest --preset windows-release
fi
