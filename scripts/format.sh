#!/usr/bin/env bash
# Formats the C++ sources that git tracks in place; with --check it only reports those that need it.
# A new file is formatted once it has been added with git add. A build folder of any name is left
# alone, since git tracks nothing of it.
set -euo pipefail
cd "$(dirname "$0")/.."

action=(-i)
[ "${1:-}" != --check ] || action=(--dry-run --Werror)

scripts/setup.sh lint
git ls-files -z -- '*.cpp' '*.h' | xargs -0 -r clang-format-14 "${action[@]}"
