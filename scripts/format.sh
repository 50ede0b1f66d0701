#!/usr/bin/env bash
# Formats the C++ sources in place; with --check it only reports those that need it.
set -euo pipefail
cd "$(dirname "$0")/.."

action=(-i)
[ "${1:-}" != --check ] || action=(--dry-run --Werror)

scripts/setup.sh lint
find . -path './build*' -prune -o \( -name '*.cpp' -o -name '*.h' \) -print0 |
    xargs -0 clang-format-14 "${action[@]}"
