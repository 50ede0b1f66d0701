/*
 * Writes the tables and cluster VCFs of a clustering run, each under the output prefix plus its
 * own suffix. Droplet ids are indices into the library, so the fits, assignments and calls passed
 * in must be in library order. The initial and the final clusters both go through
 * write_cluster_vcf, with the same number of clusters.
 */
#include "deconvolution/cluster_files.h"

#include <algorithm>
#include <cinttypes>
#include <limits>
#include <utility>

#include "deconvolution/call_file.h"
#include "deconvolution/cluster_vcf.h"
#include "hts/output_file.h"

namespace tessary {

void write_lmix(const std::string& out, const sc_dropseq_lib_t& library,
                const std::vector<PopulationFit>& fits, Edition edition) {
    const bool is_old = edition == Edition::kOld;
    OutputFile file(out + kLmixSuffix, Compression::kNone);
    hprintf(file, "INT_ID\tBARCODE\tNSNPs\tNREADs\tDBL.LLK\tSNG.LLK\t%s\n",
            is_old ? "LOG.BF\tBFpSNP" : "BF.SINGLET\tBF.SINGLET.PER.SNP");
    for (int32_t cell = 0; cell < library.nbcs(); ++cell) {
        const auto [singlet, doublet] = fits[cell];
        // The editions take opposite signs. A singlet at -100 and a doublet at -110 give 10 in the
        // new one and -10 in the old; with 5 SNPs that is 2 or -2 per SNP.
        const double lead = is_old ? doublet - singlet : singlet - doublet;
        const int32_t n_snps = library.cell_snps[cell];
        // The NaN of 0 / 0 would print with a sign on some processors.
        const double per_snp =
            n_snps > 0 ? lead / n_snps : std::numeric_limits<double>::quiet_NaN();
        hprintf(file, "%d\t%s\t%d\t%" PRId64 "\t%.2lf\t%.2lf\t%.2lf\t%.4lf\n", cell,
                library.bcs.c_str(cell), n_snps, library.cell_uniq[cell], doublet, singlet, lead,
                per_snp);
    }
    file.close();
}

// Writes each pair once, by comparing a droplet with those before it in `order`. The order 4, 2, 7
// gives the rows 2-4, 7-4 and 7-2, so n droplets make n(n-1)/2 rows.
void write_ldist(const std::string& out, DropletPairs& pairs, std::span<const int32_t> order) {
    OutputFile file(out + kLdistSuffix, Compression::kBgzf);
    file.write("ID1\tID2\tNSNP\tREAD1\tREAD2\tREADMIN\tLLK0\tLLK2\tLDIFF\tDIFF.SNP\n");
    for (size_t rank = 0; rank < order.size(); ++rank) {
        const int32_t cell = order[rank];
        // The comparison spans all ids, because a droplet earlier in `order` can have a larger id
        // than this one.
        const std::span<const DistanceSum> row = pairs.compare(cell, pairs.size());
        for (const int32_t earlier : order.first(rank)) {
            dropD d = row[earlier].total();
            if (cell < earlier) std::swap(d.nreads1, d.nreads2);  // READ1 is of the larger id
            // The small term in the last quotient keeps it defined for a pair that shares no SNPs,
            // and hardly changes the others.
            hprintf(file, "%d\t%d\t%d\t%d\t%d\t%d\t%.2lf\t%.2lf\t%.2lf\t%.4lf\n", cell, earlier,
                    d.shared_snps, d.nreads1, d.nreads2, std::min(d.nreads1, d.nreads2), d.llk_diff,
                    d.llk_same, d.lead_of_same(), d.lead_of_same() / (d.shared_snps + 1e-6));
        }
    }
    file.close();
}

void write_initial_clusters(const ClusterOptions& options, const DropletPileups& droplets,
                            const Assignment& initial) {
    OutputFile file(options.out + kInitialCallsSuffix, Compression::kBgzf);
    file.write("INT_ID\tBARCODE\tCLUST0\n");
    for (int32_t cell = 0; cell < droplets.size(); ++cell)
        hprintf(file, "%d\t%s\t%d\n", cell, droplets.library().bcs.c_str(cell), initial[cell]);
    file.close();
    write_cluster_vcf(options.out + kInitialVcfSuffix, droplets, initial, options.model.n_clusters);
}

void write_results(const ClusterOptions& options, const DropletPileups& droplets,
                   const Clustering& clustering) {
    // The VCF is built from the singlet assignment, whereas the table below takes the full calls,
    // doublets included.
    write_cluster_vcf(options.out + kVcfSuffix, droplets, clustering.singlets,
                      options.model.n_clusters);
    CallFile file = CallFile::of_clusters(options.out + kCallsSuffix);
    for (int32_t cell = 0; cell < droplets.size(); ++cell)
        file.write(cell, droplets.library(), cell, clustering.calls[cell]);
    file.close();
}

}  // namespace tessary
