#include "bench/scaling_cases.h"

#include <algorithm>
#include <functional>
#include <string>

#include "framework/Error.h"
#include "framework/utils.h"
#include "hts/output_file.h"

namespace tessary {
namespace {

constexpr int32_t kSitePos1 = 1000;

/// A read of ten bases. All of them carry the same UMI.
struct ShortRead {
    int32_t pos1;
    int32_t droplet;
};

void write_reads(const Workspace& workspace, int32_t count,
                 const std::function<ShortRead(int32_t)>& read_at) {
    OutputFile sam(workspace.path("reads.sam.gz"), Compression::kBgzf);
    sam.write("@HD\tVN:1.6\tSO:coordinate\n@SQ\tSN:chr1\tLN:100000000\n");
    std::string row;
    for (int32_t i = 0; i < count; ++i) {
        const ShortRead read = read_at(i);
        row.clear();
        append(row, "read\t0\tchr1\t", read.pos1, "\t255\t10M\t*\t0\t0\tACGTACGTAC\tFFFFFFFFFF",
               "\tCB:Z:droplet", read.droplet, "\tUB:Z:ACGTACGTACGT\n");
        sam.write(row);
    }
    sam.close();
}

/// Runs dsc-pileup on one site and the reads `read_at(0)` to `read_at(count - 1)`.
std::optional<Cost> pile_up(const Workspace& workspace, const std::string& options, int32_t count,
                            const std::function<ShortRead(int32_t)>& read_at) {
    OutputFile vcf(workspace.path("site.vcf"), Compression::kNone);
    hprintf(vcf,
            "##fileformat=VCFv4.2\n"
            "##contig=<ID=chr1>\n"
            "##INFO=<ID=AF,Number=A,Type=Float,Description=\"ALT frequency\">\n"
            "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\n"
            "chr1\t%d\t.\tA\tC\t.\tPASS\tAF=0.5\n",
            kSitePos1);
    vcf.close();
    write_reads(workspace, count, read_at);
    return workspace.run("pileup", "dsc-pileup --sam reads.sam.gz --vcf site.vcf" + options);
}

std::optional<Cost> crowded_site(const Workspace& workspace, int32_t droplets) {
    // The droplets get their ids before the site and reach it in the opposite order, which is the
    // worst one for a sorted list.
    return pile_up(workspace, "", 2 * droplets, [&](int32_t i) {
        return i < droplets ? ShortRead{1, i} : ShortRead{kSitePos1, 2 * droplets - 1 - i};
    });
}

std::optional<Cost> crowded_droplet(const Workspace& workspace, int32_t umis) {
    // Without the tags all reads fall into one droplet, and each gets a random UMI.
    return pile_up(workspace, " --tag-group '' --tag-UMI ''", umis, [](int32_t) {
        return ShortRead{kSitePos1, 0};
    });
}

std::optional<Cost> scattered_umi(const Workspace& workspace, int32_t blocks) {
    return pile_up(workspace, "", blocks, [](int32_t i) { return ShortRead{1 + 20 * i, 0}; });
}

/// The reads cover the first sites of the first contig, so that nearly the whole VCF lies beyond
/// the last read and is read only to check its order.
std::optional<Cost> sites_beyond_reads(const Workspace& workspace, int32_t sites) {
    constexpr int32_t kContigs = 5, kSpacing = 20, kReads = 1000;
    OutputFile vcf(workspace.path("sites.vcf.gz"), Compression::kBgzf);
    vcf.write("##fileformat=VCFv4.2\n");
    for (int32_t contig = 1; contig <= kContigs; ++contig)
        hprintf(vcf, "##contig=<ID=chr%d>\n", contig);
    vcf.write(
        "##INFO=<ID=AF,Number=A,Type=Float,Description=\"ALT frequency\">\n"
        "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\n");
    const int32_t per_contig = (sites + kContigs - 1) / kContigs;
    std::string row;
    for (int32_t i = 0; i < sites; ++i) {
        row.clear();
        append(row, "chr", 1 + i / per_contig, '\t', 1 + kSpacing * (i % per_contig),
               "\t.\tA\tC\t.\tPASS\tAF=0.5\n");
        vcf.write(row);
    }
    vcf.close();
    write_reads(workspace, kReads, [](int32_t i) { return ShortRead{1 + i, i % 10}; });
    return workspace.run("pileup", "dsc-pileup --sam reads.sam.gz --vcf sites.vcf.gz");
}

/// The pool holds a single cell, so that loading the annotation is nearly all of the work.
std::optional<Cost> large_annotation(const Workspace& workspace, int32_t lines) {
    constexpr int32_t kContigs = 24, kMeanLinesPerGene = 13;
    const int32_t genes = std::max(1, lines / kMeanLinesPerGene / kContigs);
    workspace.simulate_pool({"cells=1", "empties=0", "spacing=50000",
                             strprintf("contigs=%d", kContigs), strprintf("genes=%d", genes)});
    if (!workspace.run("pileup", "dsc-pileup --sam pool.bam --vcf sites.vcf.gz"))
        return std::nullopt;
    return workspace.run("matrix", "plp-make-dge-matrix --plp out/pileup --gtf genes.gtf");
}

}  // namespace

std::vector<ScalingCase> scaling_cases() {
    return {
        {"site", "dsc-pileup, droplets at one site", 1'000'000, crowded_site},
        {"droplet", "dsc-pileup, UMIs in one droplet", 2'000'000, crowded_droplet},
        {"umi", "dsc-pileup, blocks of one UMI", 2'000'000, scattered_umi},
        {"annotation", "plp-make-dge-matrix, lines of annotation", 3'000'000, large_annotation},
        {"beyond", "dsc-pileup, sites beyond the last read", 5'000'000, sites_beyond_reads},
    };
}

}  // namespace tessary
