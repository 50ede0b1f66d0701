/*
 * Builds a droplet library straight from alignments and a VCF, with genotype probabilities
 * attached to its SNPs. The entry function loads the group list, opens the reads and lets a
 * LibrarySink subclass fill the library; the sink's overrides add the genotypes as the variants
 * arrive. The genotype requirement is checked last, once the library is filled.
 */
#include "deconvolution/alignment_input.h"

#include "hts/hts_utils.h"
#include "pileup/library_sink.h"

namespace tessary {
namespace {

/// The `err` of `parse_posteriors` for the first record; the others get none.
constexpr double kFirstRecordError = 1e-4;

/// The frequency of ALT among the selected individuals, with one more allele shared out evenly.
double smoothed_af(const BCFFilteredReader& variants) {
    // With counts of 7 and 3 and an allele number of 10 this gives (0.5 + 3) / 11, about 0.318.
    // The extra share keeps the result above 0 when no ALT was seen. A record without an ALT
    // allele gets 0.
    const std::vector<double>& counts = variants.allele_counts;
    if (counts.size() < 2) return 0;
    return (1.0 / static_cast<double>(counts.size()) + counts[1]) / (variants.allele_number + 1);
}

class GenotypeSink : public LibrarySink {
public:
    GenotypeSink(WalkInputs& inputs, sc_dropseq_lib_t& library, const GenotypeModel& model,
                 const CommandIdentity& command)
        : LibrarySink(inputs, library), genotypes_(inputs.variants, model, command.signature()) {
        judges_droplet_filters_ = false;  // the scoring skips the droplets that miss them
    }

    void inspect_first_variant() override { genotypes_.check_field(); }

    std::optional<int32_t> add_site(sc_snp_t site) override {
        // The library must be tested for emptiness before add_snp below, which would make the
        // first record look like a later one.
        const std::span<const double> gps =
            genotypes_.probabilities(contig_label(inputs_.variants.header(), site.rid),
                                     library_.snps.empty() ? kFirstRecordError : 0);
        const int32_t snp = library_.add_snp(site.rid, site.pos, site.ref, site.alt,
                                             smoothed_af(inputs_.variants), gps);
        // Needs the index that add_snp has just returned, so it cannot come earlier.
        genotypes_.note_genotypes_of(snp);
        return snp;
    }

    void require_genotypes() const { genotypes_.require_genotypes(library_); }

private:
    GenotypeSource genotypes_;
};

}  // namespace

sc_dropseq_lib_t pile_up_with_genotypes(WalkInputs& inputs, const WalkOptions& options,
                                        const GenotypeModel& model, const DropletMinimums& minimums,
                                        const CommandIdentity& command) {
    inputs.load_group_list(options);
    inputs.open_reads(options);
    const WalkRules rules{.command = command,
                          .first_variant = WalkRules::FirstVariant::kBeforeContigs,
                          .absent_contig_check = WalkRules::AbsentContigCheck::kNone,
                          .drop_reads_off_vcf_contigs = true,
                          .random_umi_prefix = "."};
    sc_dropseq_lib_t library;
    // The sink fills `library` through a reference, so the library is declared first and outlives
    // it.
    GenotypeSink sink(inputs, library, model, command);
    sink.fill(options, rules, minimums);
    sink.require_genotypes();
    return library;
}

}  // namespace tessary
