#!/usr/bin/env bash
# The whole test suite: installs what the build needs, builds the linux-debug preset and runs
# every test in it (unit tests and the end-to-end tests under Xvfb), then the fuzzers and the
# Windows build. Extra arguments go to the linux-debug ctest alone (for example -L e2e, or
# -R e2e.tray).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/install-deps.sh
cmake --preset linux-debug
cmake --build --preset linux-debug
ctest --preset linux-debug "$@"

# With no selection, also the fuzzers and the Windows program. Fuzzers: every decoder that reads
# page input, in a clang 16 + libc++ build, each run briefly on its seed corpus. Windows: the
# cross-built program's executable checked, and the unit tests, the back end's probes and the
# program's start-up run under Wine.
if (($# == 0)); then
  cmake --preset linux-fuzz
  cmake --build --preset linux-fuzz
  ctest --preset linux-fuzz

  bash scripts/windows-deps.sh
  cmake --preset windows-release
  cmake --build --preset windows-release
  ctest --preset windows-release
fi
