#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
#
#   scripts/test.sh [PRESET]        (default or sanitize)
set -euo pipefail
cd "$(dirname "$0")/.."

preset=${1:-default}
scripts/setup.sh build test
cmake --preset "$preset"
cmake --build --preset "$preset" --parallel "$(nproc)"
ctest --preset "$preset" --parallel "$(nproc)"
