#!/usr/bin/env bash
# Runs clang-tidy over the program and the benchmark, or over the given files and folders: over the
# C++ sources among them that git tracks, so that a build folder of any name is left alone.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh build test lint
git rev-parse --is-inside-work-tree >/dev/null 2>&1 || {
    echo "$0 finds the sources through git: run it in a git clone, or after git init && git add -A" >&2
    exit 1
}
[ -f build/compile_commands.json ] || cmake --preset default
[ $# -gt 0 ] || set -- . ':(exclude)tests'
git ls-files -z --error-unmatch -- "$@" | { grep -z '\.cpp$' || true; } |
    xargs -0 -r -n 1 -P "$(nproc)" clang-tidy-14 -p build --quiet \
        --extra-arg=-Wno-unknown-warning-option 2>&1 |
    { grep -v ' warnings\? generated\.$' || true; }
