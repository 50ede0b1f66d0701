/*
 * Calls a genotype for each cluster at each covered SNP and writes the calls as a block-compressed
 * VCF. For one SNP at a time, the pileups of the member droplets are merged by cluster, and each
 * merged pileup becomes one sample column. Its likelihoods are weighted with the SNP's priors to
 * give the posteriors, from which the call and its quality follow, while PL comes from the
 * likelihoods alone. The header, the merged pileups and the columns all go by cluster number, so
 * column CLUST3 is entry 3.
 */
#include "deconvolution/cluster_vcf.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <vector>

#include "framework/Error.h"
#include "framework/utils.h"
#include "hts/output_file.h"

namespace tessary {
namespace {

// These must declare the fields that the rows use, GT:GQ:DP:AD:PL:GP and AF, with matching value
// counts: two for AD, and three for PL and GP.
constexpr std::string_view kFieldDefinitions =
    "##INFO=<ID=AF,Number=A,Type=Float,Description=\"Allele Frequency\">\n"
    "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
    "##FORMAT=<ID=GQ,Number=1,Type=Integer,Description=\"Phred-scale Genotype Quality\">\n"
    "##FORMAT=<ID=DP,Number=1,Type=Integer,Description=\"Read Depth\">\n"
    "##FORMAT=<ID=AD,Number=R,Type=Integer,Description=\"Allelic Read Depth\">\n"
    "##FORMAT=<ID=PL,Number=G,Type=Integer,Description=\"Phred-scale genotype likelihood\">\n"
    "##FORMAT=<ID=GP,Number=G,Type=Float,Description=\"Posterior probability using pooled allele "
    "frequencies\">\n";

constexpr std::string_view kGenotypeTexts[kGenotypes] = {"0/0", "0/1", "1/1"};
constexpr int kHighestQuality = 255;

/// Added to a probability so that its logarithm exists.
constexpr double kNearlyZero = 1e-100;

void write_header(OutputFile& file, const TextTable& contigs, int32_t n_clusters) {
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    // Local time, so the date in the header depends on the time zone of the machine.
    localtime_r(&now, &today);
    hprintf(file, "##fileformat=VCFv4.2\n##fileDate=%04d%02d%02d\n##source=ostrel-kithra\n",
            today.tm_year + 1900, today.tm_mon + 1, today.tm_mday);
    for (int32_t rid = 0; rid < contigs.size(); ++rid)
        hprintf(file, "##contig=<ID=%s>\n", contigs.c_str(rid));
    file.write(kFieldDefinitions);
    file.write("#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT");
    for (int32_t cluster = 0; cluster < n_clusters; ++cluster) hprintf(file, "\tCLUST%d", cluster);
    file.write("\n");
}

/// Rounded down.
int phred_of(double probability) { return static_cast<int>(-10 * std::log10(probability)); }

/// Among equals the one with more ALT alleles.
int most_probable(const ByGenotype& gps) {
    const int rival = gps[0] > gps[1] ? 0 : 1;
    return gps[rival] > gps[2] ? rival : 2;
}

/// As "%.3g", several times faster.
void append_probability(std::string& row, char separator, double probability) {
    // Room enough for three digits with an exponent: 1.23e-100 takes nine characters.
    char text[16];
    const char* end =
        std::to_chars(text, text + sizeof text, probability, std::chars_format::general, 3).ptr;
    // to_chars writes no terminating zero, so the text must be bounded by `end`.
    append(row, separator, std::string_view(text, end));
}

// With priors 0.81, 0.18, 0.01 and likelihoods 0.001, 0.5, 0.001, the scaled likelihoods are
// 0.002, 1, 0.002 and the posteriors about 0.009, 0.991, 0.0001. The call is 0/1 with GQ 20, and
// PL is 26,0,26.
void append_sample(std::string& row, const snp_droplet_pileup& cluster, const ByGenotype& priors) {
    const ByGenotype gls = cluster.singlet_gls();
    const double highest = std::ranges::max(gls);
    ByGenotype gps;
    // Dividing by the highest likelihood keeps tiny values from vanishing in the product. The
    // small addend leaves a genotype with a prior of 0 a posterior above 0.
    for (int g = 0; g < kGenotypes; ++g) gps[g] = priors[g] * gls[g] / highest + kNearlyZero;
    const double total = gps[0] + gps[1] + gps[2];
    for (double& gp : gps) gp /= total;

    const int called = most_probable(gps);
    // A posterior that rounds to 1 leaves just the addend, 1e-100, whose Phred value of about 1000
    // is cut to 255.
    const int quality = std::min(phred_of(1 - gps[called] + kNearlyZero), kHighestQuality);
    append(row, '\t', kGenotypeTexts[called], ':', quality, ':', cluster.nreads, ':', cluster.nref,
           ',', cluster.nalt);
    for (int g = 0; g < kGenotypes; ++g)
        append(row, g == 0 ? ':' : ',', phred_of(gls[g] / highest));
    for (int g = 0; g < kGenotypes; ++g) append_probability(row, g == 0 ? ':' : ',', gps[g]);
}

}  // namespace

void write_cluster_vcf(const std::string& path, const DropletPileups& droplets,
                       const Assignment& members, int32_t n_clusters) {
    const sc_dropseq_lib_t& library = droplets.library();
    OutputFile file(path, Compression::kBgzf);
    write_header(file, library.chroms, n_clusters);

    // Allocated once and handed to the merge for each SNP, with one entry per sample column.
    std::vector<snp_droplet_pileup> clusters(n_clusters);
    std::string row;
    for (const CoveredSnp& covered : droplets.covered_snps()) {
        const sc_snp_t& snp = library.snps[covered.snp];
        row.clear();
        catprintf(row, "%s\t%d\t.\t%c\t%c\t.\tPASS\tAF=%.5lf\tGT:GQ:DP:AD:PL:GP",
                  library.chroms.c_str(snp.rid), snp.pos, snp.ref, snp.alt, snp.af);
        covered.merge_clusters(members, clusters);
        for (const snp_droplet_pileup& cluster : clusters)
            append_sample(row, cluster, covered.priors);
        file.write(row += '\n');
    }
    file.close();
}

}  // namespace tessary
