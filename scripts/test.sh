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

# With no selection, also the sanitizers, the fuzzers and the Windows program.
# Sanitizers: the unit tests and the end-to-end groups of the bridge, the events and the open
# command under AddressSanitizer + UndefinedBehaviorSanitizer, and the unit tests (the worker
# pool, the event registry, the channel queue and the main thread's queue among them) under
# ThreadSanitizer. Fuzzers: every decoder that reads page input, in a clang 16 + libc++ build,
# each run briefly on its seed corpus. Windows: the cross-built program's executable checked,
# and the unit tests, the back end's probes and the program with a fake web view runtime run
# under Wine.
if (($# == 0)); then
  cmake --preset linux-asan
  cmake --build --preset linux-asan
  ctest --preset linux-asan -L unit
  ctest --preset linux-asan -R '^e2e\.(bridge|events|open)$'

  cmake --preset linux-tsan
  cmake --build --preset linux-tsan
  ctest --preset linux-tsan

  cmake --preset linux-fuzz
  cmake --build --preset linux-fuzz
  ctest --preset linux-fuzz

  bash scripts/windows-deps.sh
  cmake --preset windows-release
  cmake --build --preset windows-release
  ctest --preset windows-release
fi
