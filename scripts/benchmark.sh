#!/usr/bin/env bash
# Installs what is missing, builds, and measures every command on a simulated pool. The report goes
# to standard output as Markdown. The standard pool takes a few minutes and up to 3 GB in DIR.
#
#   scripts/benchmark.sh [DIR] [name=value ...]        (DIR: build/benchmark-data)
#
# The settings are those of bench/pool_settings.h. For example:
#   cells=16000 empties=80000                          four times the standard size
#   cells=80 empties=100 umis=200 contigs=2 genes=50   a run of seconds
set -euo pipefail

dir=build/benchmark-data
if [ $# -gt 0 ] && [[ ! $1 =~ ^([a-z]+=|-) ]]; then
    dir=$(realpath -m "$1")
    shift
fi
cd "$(dirname "$0")/.."

{
    scripts/setup.sh build test
    cmake --preset default
    cmake --build --preset default --parallel "$(nproc)" --target benchmark
} >&2
build/benchmark "$dir" "$@"
