#!/usr/bin/env bash
# Formats the C++ sources that git tracks in place; with --check it only reports those that need it.
# A new file is formatted once it has been added with git add. A build folder of any name is left
# alone, since git tracks nothing of it.
set -euo pipefail
cd "$(dirname "$0")/.."

action=(-i)
[ "${1:-}" != --check ] || action=(--dry-run --Werror)

scripts/setup.sh lint
git rev-parse --is-inside-work-tree >/dev/null 2>&1 || {
    echo "$0 finds the sources through git: run it in a git clone, or after git init && git add -A" >&2
    exit 1
}
git ls-files -z -- '*.cpp' '*.h' | xargs -0 -r clang-format-14 "${action[@]}"
