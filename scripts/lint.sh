#!/usr/bin/env bash
# Runs clang-tidy over the program and the benchmark, or over the given files and folders.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh build test lint
[ -f build/compile_commands.json ] || cmake --preset default
find "${@:-.}" \( -path './build*' -o -path ./tests \) -prune -o -name '*.cpp' -print0 |
    xargs -0 -n 1 -P "$(nproc)" clang-tidy-14 -p build --quiet \
        --extra-arg=-Wno-unknown-warning-option 2>&1 |
    { grep -v ' warnings\? generated\.$' || true; }
