// sorvane: assigns each droplet to one of the individuals of a VCF, or to two of them.

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "deconvolution/alignment_input.h"
#include "deconvolution/call_file.h"
#include "deconvolution/common_options.h"
#include "deconvolution/deconvolution_commands.h"
#include "deconvolution/donor_scorer.h"
#include "framework/Error.h"
#include "framework/utils.h"

namespace tessary {
namespace {

// Counts the droplets passed over as well as those written.
constexpr int32_t kDropletsPerNotice = 100;
constexpr const char* kSignature = "int32_t cmdVellSorvane(int32_t, char**)";

struct SorvaneOptions {
    WalkOptions walk;  // the VCF, the alignments and the filters on reads
    std::string plp;   // prefix of a pileup file set, in place of the alignments
    DropletMinimums minimums;

    GenotypeModel genotypes;
    int32_t min_mac = 1;  // what a record needs among the selected individuals
    double min_callrate = 0.5;

    std::string out;             // prefix of the result
    std::vector<double> alphas;  // the shares that a second cell may have
    double doublet_prior = 0.5;
};

// The rows point into `options`, so the struct must stay in place until the command line is
// parsed.
OptionTable option_table(SorvaneOptions& options) {
    WalkOptions& walk = options.walk;
    GenotypeModel& genotypes = options.genotypes;
    return {
        kSamHeading,
        kSamOption(&walk.sam),
        kTagGroupOption(&walk.tag_group),
        kTagUmiOption(&walk.tag_umi),

        {"Options for input Pileup format"},
        {"plp", &options.plp, "Input pileup format"},

        kVcfHeading,
        {"vcf", &walk.vcf,
         "Input VCF/BCF file, containing the individual genotypes (GT), posterior probability "
         "(GP), or genotype likelihood (PL)"},
        {"field", &genotypes.field,
         "FORMAT field to extract the genotype, likelihood, or posterior from"},
        {"geno-error-offset", &genotypes.offset,
         "Offset of genotype error rate. [error] = [offset] + [1-offset]*[coeff]*[1-r2]"},
        {"geno-error-coeff", &genotypes.coeff,
         "Slope of genotype error rate. [error] = [offset] + [1-offset]*[coeff]*[1-r2]"},
        {"r2-info", &genotypes.r2info,
         "INFO field name representing R2 value. Used for representing imputation quality"},
        {"min-mac", &options.min_mac, "Minimum minor allele frequency"},
        {"min-callrate", &options.min_callrate, "Minimum call rate"},
        kSmOption(&walk.sm),
        kSmListOption(&walk.sm_list),

        kOutputHeading,
        kOutOption(&options.out),
        {"alpha", &options.alphas,
         "Grid of alpha to search for (default is 0.1, 0.2, 0.3, 0.4, 0.5)"},
        kDoubletPriorOption(&options.doublet_prior),
        kSamVerboseOption(&walk.sam_verbose),
        kVcfVerboseOption(&walk.vcf_verbose),

        kReadFilterHeading,
        kCapBqOption(&walk.cap_bq),
        kMinBqOption(&walk.min_bq),
        kMinMqOption(&walk.min_mq),
        kMinTdOption(&walk.min_td),
        kExclFlagOption(&walk.excl_flag),

        kDropletFilterHeading,
        kGroupListOption(&walk.group_list),
        kMinTotalOption(&options.minimums.reads),
        kMinUmiOption(&options.minimums.uniq),
        kMinSnpOption(&options.minimums.snps),
    };
}

/// The grid to use for the shares given. It begins with 0, the share in a singlet.
std::vector<double> alpha_grid(std::vector<double> alphas) {
    // Without --alpha, two cells are tried just at equal shares, next to the singlet.
    if (alphas.empty()) return {0, 0.5};
    // Runs before the comparisons with 0 below, so a value that is not a number ends the run here.
    for (const double alpha : alphas) require_probability("alpha", alpha);
    if (alphas[0] == 0) return alphas;

    warning("The --alpha grid must begin with 0, which stands for singlets. Putting 0 first");
    // A 0 further back is moved, not doubled: 0.2, 0, 0.5 becomes 0, 0.2, 0.5. Without any 0, 0.1,
    // 0.3 becomes 0, 0.1, 0.3.
    const auto zero = std::ranges::find(alphas, 0.0);
    if (zero != alphas.end()) alphas.erase(zero);
    alphas.insert(alphas.begin(), 0);
    return alphas;
}

SorvaneOptions parse_options(int32_t argc, char** argv) {
    SorvaneOptions options;
    // Set before parsing, so that --cap-BQ can still replace it. Alignments and pileups thus share
    // one default.
    options.walk.cap_bq = PileupFilters().cap_bq;
    parse_command_line(argc, argv, option_table(options));
    options.alphas = alpha_grid(options.alphas);
    require_probability(kDoubletPriorOption.name, options.doublet_prior);

    std::vector<RunInput> inputs = options.walk.files();
    // The pileup's files count as inputs just when --plp is given; options.walk.files() supplies
    // the others.
    if (!options.plp.empty())
        std::ranges::move(sc_dropseq_lib_t::plp_files(options.plp), std::back_inserter(inputs));
    // The .best file is the one output of this command, and the check precedes any reading.
    refuse_outputs_over_inputs(inputs, {options.out + ".best"});
    return options;
}

/// The droplets, with the genotypes of these individuals at their SNPs.
struct Pool {
    std::vector<std::string> individuals;
    sc_dropseq_lib_t library;
};

/// How the individuals were chosen from the VCF, for a message: "--sm A" or "--sm-list FILE".
std::string selection_of(const WalkOptions& walk) {
    // Joins both ways of choosing: two names and a list give "--sm A --sm B and --sm-list FILE".
    // Empty if neither was used, which the caller takes to mean that the VCF itself holds one
    // individual.
    std::string options;
    for (const std::string& name : walk.sm)
        append(options, options.empty() ? "" : " ", "--sm ", name);
    if (!walk.sm_list.empty())
        append(options, options.empty() ? "" : " and ", "--sm-list ", walk.sm_list);
    return options;
}

/// One individual cannot be told from another: every droplet would be its singlet.
void require_two_individuals(const BCFFilteredReader& variants, const WalkOptions& walk) {
    // An empty selection also passes here; load_pool refuses it before this call.
    if (variants.sample_names.size() != 1) return;
    const std::string& name = variants.sample_names[0];
    const std::string selection = selection_of(walk);
    // `error` ends the run, so the second message is reached just when options narrowed the
    // choice. The two cases need different advice: another VCF, or more names.
    if (selection.empty())
        error(
            "%s holds only one individual, %s, but sorvane needs at least two to tell apart: "
            "every droplet would be called a singlet of %s. Give the genotypes of the whole pool",
            walk.vcf.c_str(), name.c_str(), name.c_str());
    error(
        "Only one individual, %s, is selected from %s by %s, but sorvane needs at least two to "
        "tell apart: every droplet would be called a singlet of %s. Name the other individuals of "
        "the pool with --sm or --sm-list",
        name.c_str(), walk.vcf.c_str(), selection.c_str(), name.c_str());
}

// Checks the options in the order in which they can be known: the VCF path first, the individuals
// once the VCF is open, and the source of the reads before the costly loading. The droplets then
// come either from the alignments or from a pileup, both with genotypes from the same reader.
Pool load_pool(const SorvaneOptions& options) {
    const WalkOptions& walk = options.walk;
    if (walk.vcf.empty())
        error("[%s:%d %s] bcf_file_name is empty (give the donors' genotypes with --vcf)",
              TESSARY_HERE, kSignature);
    WalkInputs inputs;
    BCFFilteredReader& variants = inputs.variants;
    // The limits are set on the reader before it is opened, so that they hold from the first
    // record on.
    variants.vfilter.min_mac = options.min_mac;
    variants.vfilter.min_call_rate = options.min_callrate;
    // The names of the selected individuals are known from here on, and the checks below depend on
    // them.
    inputs.open_variants(walk);
    if (!options.plp.empty() && !walk.sam.empty())
        error("with --plp option, neither --sam option cannot be used");
    if (variants.sample_names.empty())
        error("%s has no individual to compare the droplets with", walk.vcf.c_str());
    require_two_individuals(variants, walk);
    if (options.plp.empty() && walk.sam.empty())
        error(
            "[%s:%d %s] sam_file_name is empty (give the alignments with --sam, or a pileup with "
            "--plp)",
            TESSARY_HERE, kSignature);

    // Copies the names, because the reader that holds them ends with this function.
    Pool pool{variants.sample_names, {}};
    if (options.plp.empty()) {
        pool.library = pile_up_with_genotypes(inputs, walk, options.genotypes, options.minimums,
                                              {TESSARY_HERE, "cmdVellSorvane"});
    } else {
        // The values go by position and must follow the order of the members of PileupFilters. The
        // walk's min_mq, min_td and excl_flag are not passed on, so they have no effect on a
        // pileup.
        pool.library =
            filtering_library({walk.min_bq, walk.cap_bq, walk.group_list, options.minimums});
        // The reader goes along so that the genotypes are matched to the pileup's SNPs while
        // loading.
        pool.library.load_from_plp(options.plp, &variants, options.genotypes);
    }
    return pool;
}

/// Droplets that cover no SNP are the walk's to explain, or the pileup's.
void warn_of_no_row(const sc_dropseq_lib_t& library, const SorvaneOptions& options) {
    // A true result means that the cause has been told already, and a second warning would blame
    // the minimums wrongly.
    if (!options.plp.empty() && warn_of_empty_pileup(library, options.plp)) return;
    if (library.covering_droplets().count == 0) return;
    warning(
        "%s (counting the droplets that cover a SNP), so %s.best has no row. Give lower values, or "
        "leave the filters out",
        why_no_covering_droplet_kept(library, options.minimums).c_str(), options.out.c_str());
}

// Goes through all barcodes in text order and writes a row for those that pass the minimums and
// cover a SNP. Passing over the others is no error, but a file without rows leads to a warning
// that looks for the cause.
void write_best_guesses(const Pool& pool, const SorvaneOptions& options) {
    notice("Starting to identify best matching individual IDs");
    CallFile file = CallFile::of_individuals(options.out + ".best", pool.individuals);
    // One scorer serves all droplets. It is built for this number of individuals and this grid,
    // whose first entry must be 0.
    DonorScorer scorer(static_cast<int32_t>(pool.individuals.size()), options.alphas,
                       options.doublet_prior);
    const sc_dropseq_lib_t& library = pool.library;
    int32_t position = 0;
    int32_t n_rows = 0;
    for (const int32_t cell : library.bcs.ids_in_text_order()) {
        if (position % kDropletsPerNotice == 0) notice("Demultiplexing %d droplets..", position);
        // The second test matters when the SNP minimum is 0: a droplet without SNPs would pass the
        // minimums, yet has nothing to compare with the genotypes.
        if (library.meets(cell, options.minimums) && library.cell_snps[cell] > 0) {
            file.write(position, library, cell, scorer.call(library, cell));
            ++n_rows;
        }
        // Advances for skipped droplets too, so the number given to the file is the place among
        // all barcodes. If the second of three is skipped, the rows get 0 and 2.
        ++position;
    }
    file.close();
    notice("Finished writing output files");
    if (n_rows == 0) warn_of_no_row(library, options);
}

}  // namespace

int32_t cmdVellSorvane(int32_t argc, char** argv) {
    const SorvaneOptions options = parse_options(argc, argv);
    // The pool is a temporary that lives until the call returns, so the references to it inside
    // stay valid.
    write_best_guesses(load_pool(options), options);
    return 0;
}

}  // namespace tessary
