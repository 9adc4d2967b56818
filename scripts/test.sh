#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds, and runs every test. The last lines are CTest's
# summary; the exit code is non-zero when any test fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
ctest --test-dir build --output-on-failure --parallel "$(nproc)"
