#!/usr/bin/env bash
# The whole test suite: installs what the build needs, builds the linux-debug preset and runs
# every test in it (unit tests and the end-to-end tests under Xvfb). Extra arguments go to ctest
# (for example -L e2e, or -R e2e.tray).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/install-deps.sh
cmake --preset linux-debug
cmake --build --preset linux-debug
ctest --preset linux-debug "$@"

# The fuzzers of every decoder that reads page input: a clang 16 + libc++ build, each fuzzer run
# briefly on its seed corpus. Skipped when ctest was given a selection.
if (($# == 0)); then
  cmake --preset linux-fuzz
  cmake --build --preset linux-fuzz
  ctest --preset linux-fuzz
fi
