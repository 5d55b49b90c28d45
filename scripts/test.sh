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
