#!/usr/bin/env bash
# Installs what is missing, builds, and takes a small simulated pool through the whole analysis.
# The results go to build/example, replacing those of an earlier run.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh build
# The example runs no test, so it must not fail where build/ was once configured with the tests
# (a preset, say) and GoogleTest is missing: then it builds without them.
tests=()
echo '#include <gtest/gtest.h>' | "${CXX:-c++}" -E -x c++ - >/dev/null 2>&1 || tests=(-DTESSARY_TESTS=OFF)
cmake -S . -B build --log-level=WARNING "${tests[@]}"
cmake --build build --parallel "$(nproc)" --target tessary simulate_pool score_calls

source_dir=$PWD
PATH=$PWD/build:$PATH
rm -rf build/example
mkdir build/example
cd build/example

# step WHAT COMMAND...: shows the command and runs it. Its messages are shown only if it fails.
step() {
    printf '\n# %s\n$ %s\n' "$1" "${*:2}"
    "${@:2}" 2>>messages.log || { tail -n 20 messages.log >&2 && exit 1; }
}

step "Simulate 400 droplets with cells of 4 donors, and 1000 empty ones" \
    simulate_pool . donors=4 cells=400 empties=1000 umis=500 contigs=2 genes=300 spacing=200
step "Pile up the reads of the droplets with cells at the variant sites" \
    tessary dsc-pileup --sam pool.bam --vcf sites.vcf.gz --group-list barcodes.tsv --out pileup
step "Tell whose cell each droplet holds, from the donors' genotypes" \
    tessary sorvane --plp pileup --vcf donors.vcf.gz --field GP --out known
step "The same without genotypes" \
    tessary kithra --plp pileup --nsample 4 --out unknown
step "Count gene expression" \
    tessary plp-make-dge-matrix --plp pileup --gtf genes.gtf --out counts

cat <<END

The results are in $PWD:
  known.best                  the calls with genotypes
  unknown.clust1.samples.gz   the calls without genotypes
  unknown.clust1.vcf.gz       the genotypes of the clusters
  counts/                     gene, transcript and exon count matrices
  truth.tsv                   what the droplets really hold
  messages.log                what the commands printed

With genotypes (sorvane), against the truth:
END
score_calls truth.tsv known.best
printf '\nWithout genotypes (kithra), against the truth:\n'
score_calls truth.tsv unknown.clust1.samples.gz

cat <<END

tessary is on the PATH only inside this script: the program is $source_dir/build/tessary.
To run the commands above as they stand, install it as README.md says under "Installing".
END
