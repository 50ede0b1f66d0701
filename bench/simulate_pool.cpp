// Writes a synthetic pooled single-cell experiment whose true answer is known.
//
//   simulate_pool DIR [name=value ...]        (the names are those of PoolSettings)

#include <cstdio>
#include <filesystem>

#include "bench/pool_files.h"
#include "framework/Error.h"

namespace tessary {
namespace {

int run(int argc, char** argv) {
    if (argc < 2 || argv[1][0] == '-') error("usage: simulate_pool DIR [name=value ...]");
    const std::filesystem::path dir = argv[1];
    const PoolSettings settings = parse_pool_settings({argv + 2, argv + argc});
    std::filesystem::create_directories(dir);

    Random random{std::mt19937_64(settings.seed)};
    const Pool pool = draw_pool(settings, random);
    write_sites_vcf(dir / "sites.vcf.gz", pool);
    write_donors_vcf(dir / "donors.vcf.gz", pool);
    write_genes_gtf(dir / "genes.gtf", pool);
    write_cell_barcodes(dir / "barcodes.tsv", pool);
    write_truth(dir / "truth.tsv", pool);
    write_pool_bam(dir / "pool.bam", pool, random);
    std::fprintf(stderr, "%zu reads in %s\n", pool.reads.size(), (dir / "pool.bam").c_str());
    return 0;
}

}  // namespace
}  // namespace tessary

int main(int argc, char** argv) { return tessary::exit_status_of(tessary::run, argc, argv); }
