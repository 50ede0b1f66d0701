/*
 * Runs one command from its options to a folder of sparse matrix files for each feature type. The
 * options are checked and the output folder is made first; then the droplets that pass the
 * minimums are read, the annotation is loaded, and the UMIs go through a counter that yields the
 * matrices. If no matrix has a row, the run ends with an error, and a group of helpers looks for
 * the cause. Their texts begin with a full stop because they continue the sentence of that error;
 * an empty text means that the cause does not apply.
 */
#include "expression/cmd_plp_make_dge_matrix.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "expression/count_matrix.h"
#include "expression/gtf.h"
#include "expression/pileup_input.h"
#include "expression/umi_counter.h"
#include "framework/Error.h"
#include "framework/option_rows.h"
#include "framework/run_files.h"
#include "framework/utils.h"

namespace tessary {
namespace {

// Counted over all matrices together, not anew for each.
constexpr size_t kRowsPerNotice = 10000;
/// How many contigs and gene types a message shows of a file.
constexpr size_t kContigsShown = 3, kGeneTypesShown = 5;

// Serves both to load the annotation and to explain an empty result, so that the two agree on what
// --common-gene-types stands for.
constexpr const char* kCommonGeneTypes[] = {
    "protein_coding",   "lincRNA",   "antisense",       "IG_LV_gene",      "IG_V_gene",
    "IG_LV_pseudogene", "IG_D_gene", "IG_J_gene",       "IG_J_pseudogene", "IG_C_gene",
    "IG_C_pseudogene",  "TR_V_gene", "TR_V_pseudogene", "TR_D_gene",       "TR_J_gene",
    "TR_J_pseudogene",  "TR_C_gene"};

struct MatrixOptions {
    std::string plp;  // prefix of the pileup files
    std::string gtf;
    bool gtf_remove_chr = false;
    bool gtf_add_chr = false;
    std::vector<std::string> gene_types;  // to keep; all when there are none
    bool common_gene_types = false;       // keeps `kCommonGeneTypes` too
    bool create_gene_transcript = false;
    std::string out;                // a directory that does not exist yet
    int32_t uniq_bin = 1000000000;  // see `UmiCounter`
    std::string group_list;         // accepted and listed, but without effect
    ListedMinimums minimum;
};

MatrixOptions parse_options(int32_t argc, char** argv) {
    MatrixOptions options;
    // The entries point into `options`, which must therefore outlive the parsing.
    OptionTable table = {
        {"Input options"},
        kPlpOption(&options.plp),
        {"gtf", &options.gtf, "GTF-formatted file for gene/transcript annotation"},
        {"gtf-remove-chr", &options.gtf_remove_chr, "Remove 'chr' prefix from input GTF file"},
        {"gtf-add-chr", &options.gtf_add_chr, "Add 'chr' prefix from input GTF file"},
        {"gene-type", &options.gene_types,
         "Gene types to include to produce DGE matrix (e.g. protein-coding)"},
        {"common-gene-types", &options.common_gene_types,
         "Load only common gene types, searching for specific gene types - protein_coding, "
         "lincRNA, antisense, IG_ and TR_ genes"},
        {"create-gene-transcript", &options.create_gene_transcript,
         "Create genes and transcripts if not exist in GTF"},
        kOutputHeading,
        kOutOption(&options.out),
        {"uniq-bin", &options.uniq_bin, "Bin size to uniquely count a UMI into a single gene"},
        kVerboseOption(&globalVerbosityThreshold),
        kDropletFilterHeading,
        kGroupListOption(&options.group_list),
        kMinTotalOption(&options.minimum.reads),
        kMinUniqOption(&options.minimum.umis),
        kMinSnpOption(&options.minimum.snps),
    };
    const GivenOptions given = parse_command_line(argc, argv, std::move(table));

    require_options("Missing required option(s) : --plp, --out, --gtf", given,
                    {{kPlpOption.name, options.plp.empty()},
                     {kOutOption.name, options.out.empty()},
                     {"gtf", options.gtf.empty()}});
    // Tests half of the size in integers: 1 / 2 is 0, so 1 is refused just as 0 is, while 2
    // passes.
    if (options.uniq_bin / 2 == 0)
        error("--uniq-bin %d gives bins without a size; use 2 or more", options.uniq_bin);
    warn_of_options_without_effect(
        given, {kGroupListOption.name}, "plp-make-dge-matrix",
        "The matrices have a column for each droplet that --min-total, --min-uniq and --min-snp "
        "keep, whatever the list names");
    return options;
}

/// An existing directory is refused too, so that the results of two runs never mix.
void make_directory(const std::string& path, const char* failure) {
    if (make_folder(path, 0777) != 0)
        error("%s %s (%s)", failure, path.c_str(), std::strerror(errno));
}

// The check against the inputs and the writing both take their paths from here, so that the files
// checked are the files written.
std::string matrix_directory(const std::string& out, std::string_view type) {
    return out + '/' + std::string(type);
}

// Lists the pileup tables and the annotation against the three files of each of the three feature
// types. It must run before the first folder is made, so that a clash leaves nothing behind on
// disk.
void refuse_overwriting_inputs(const MatrixOptions& options) {
    std::vector<RunInput> inputs = table_inputs("plp", options.plp, {&kDropletTable, &kUmiTable});
    inputs.push_back({"gtf", options.gtf});
    std::vector<std::string> outputs;
    for (const std::string_view type : {kExonType, kGeneType, kTranscriptType})
        std::ranges::move(count_matrix_files(matrix_directory(options.out, type)),
                          std::back_inserter(outputs));
    refuse_outputs_over_inputs(inputs, outputs);
}

gtf load_annotation(const MatrixOptions& options) {
    std::vector<std::string> gene_types = options.gene_types;
    // The common types add to those of --gene-type and do not replace them. With neither option
    // the list stays empty, which keeps all types.
    if (options.common_gene_types)
        for (const char* type : kCommonGeneTypes) gene_types.emplace_back(type);
    notice("Opening GTF file %s...", options.gtf.c_str());
    return gtf(options.gtf.c_str(), gene_types, options.gtf_add_chr, options.gtf_remove_chr,
               options.create_gene_transcript);
}

/// "a, b, c, ..." with the first `shown` names, or "none".
std::string names_shown(const std::vector<std::string>& names, size_t shown) {
    if (names.empty()) return "none";
    const std::string text = first_names(std::ssize(names), static_cast<int64_t>(shown),
                                         [&](int64_t i) { return names[i]; });
    // The dots appear only when `names` holds more than `shown`, so a caller that cuts its list
    // short must still fetch one name extra: 4 names with `shown` 3 give three names and the dots,
    // but 3 names give no hint that others exist.
    return names.size() > shown ? text + ", ..." : text;
}

/// The gene types of the annotation file, the commonest first; none unless some were chosen.
std::vector<std::string> gene_types_of(const gtf& annotation) {
    // A copy, because the sort needs a sequence and the annotation is const. The names can then be
    // moved out of it below.
    std::vector<std::pair<std::string, int64_t>> lines(annotation.lines_by_gene_type.begin(),
                                                       annotation.lines_by_gene_type.end());
    // Stable, so that types with the same number of lines keep the order of the map and the
    // message is the same from run to run.
    std::ranges::stable_sort(lines, std::greater(), &std::pair<std::string, int64_t>::second);
    std::vector<std::string> types;
    types.reserve(lines.size());
    for (auto& [type, count] : lines) types.push_back(std::move(type));
    return types;
}

/// What keeps every UMI from an exon, when it is the choice of gene types: no line of the file has
/// any of the values of --gene-type and --common-gene-types.
std::string missing_gene_types(const MatrixOptions& options, const gtf& annotation) {
    const auto& present = annotation.lines_by_gene_type;
    // Without chosen types there are no counts, and the choice cannot be the cause.
    if (present.empty()) return "";
    const auto in_file = [&](std::string_view type) { return present.contains(type); };
    // One chosen type in the file is enough to rule this cause out, even if others are missing.
    if (std::ranges::any_of(options.gene_types, in_file)) return "";
    if (options.common_gene_types && std::ranges::any_of(kCommonGeneTypes, in_file)) return "";

    // A type given twice is named once, in the place where it was first given.
    std::vector<std::string> missing;
    for (const std::string& type : options.gene_types)
        if (std::ranges::find(missing, type) == missing.end()) missing.push_back(type);
    std::string what;
    // All missing types are shown, so the limit is their own number and no dots follow.
    if (!missing.empty()) what = "--gene-type " + names_shown(missing, missing.size());
    // With both options the text reads "--gene-type x or any of --common-gene-types"; with the
    // second alone, the " or " falls away.
    if (options.common_gene_types)
        what += (what.empty() ? "" : " or ") + std::string("any of --common-gene-types");
    return strprintf(". No line of it has %s; its gene types, the commonest first, are %s",
                     what.c_str(), names_shown(gene_types_of(annotation), kGeneTypesShown).c_str());
}

/// What keeps every UMI from an exon, when it is the droplet filters: they left out only droplets
/// whose UMIs reach one.
std::string filtered_out_exons(const MatrixOptions& options, const DropletColumns& droplets,
                               const gtf& annotation) {
    const int64_t left_out = skipped_droplets_at_exons(options.plp, droplets, annotation);
    // If the droplets left out reach no exon either, lower minimums would not help, and the caller
    // goes on to the next cause.
    if (left_out == 0) return "";
    std::vector<std::string> filters, options_named;
    // Pairs each option with its value so that the message repeats the filters in force. A minimum
    // of 0 is skipped, as no count is below it.
    for (const auto& [option, minimum] : {std::pair{kMinTotalOption.name, options.minimum.reads},
                                          std::pair{kMinUniqOption.name, options.minimum.umis},
                                          std::pair{kMinSnpOption.name, options.minimum.snps}})
        if (minimum > 0) {
            filters.push_back(strprintf("--%s %d", option, minimum));
            options_named.push_back(strprintf("--%s", option));
        }
    const auto count = std::ssize(filters);
    const bool several = count > 1;
    // `options_named[0]` needs at least one filter in the list. That holds here because a droplet
    // can be left out only by a minimum above 0.
    const std::string cure = several ? "lower minimums, or leave them out"
                                     : "a lower " + options_named[0] + ", or leave it out";
    const int64_t kept = std::ssize(droplets.barcodes);
    // One filter takes singular verbs and several take plural ones. For example, --min-total 500
    // alone gives "--min-total 500 keeps 3 droplets, whose UMIs reach no exon, and leaves out 40
    // whose UMIs do".
    return strprintf(
        ". %s keep%s %" PRId64 " droplet%s, whose UMIs reach no exon, and leave%s out %" PRId64
        " whose UMIs do. Give %s",
        first_names(count, count, [&](int64_t i) { return filters[i]; }).c_str(),
        several ? "" : "s", kept, plural_s(kept), several ? "" : "s", left_out, cure.c_str());
}

std::string gtf_contigs(const gtf& annotation) {
    // Asks for one contig more than it shows, which is how `names_shown` learns that there are
    // others.
    return names_shown(annotation.first_contigs(kContigsShown + 1), kContigsShown);
}

/// Why the contig names agree with none of the UMIs' after --gtf-add-chr or --gtf-remove-chr
/// changed them, so that the file does not hold the names that the annotation has.
std::string renamed_contigs(const MatrixOptions& options, const gtf& annotation,
                            const UmiContigs& umi) {
    constexpr std::string_view kChr = "chr";
    // add-chr wins when both are given.
    const bool added = options.gtf_add_chr;
    // Tells whether a contig of the UMIs matches once the option's change is allowed for. After
    // adding, the UMIs' "1" is looked up as "chr1"; after removing, their "chr1" is looked up as
    // "1". A UMI contig without the prefix cannot match in the second case.
    const auto file_spelling = [&](const std::string& contig) {
        if (added) return annotation.treesByContig.contains(std::string(kChr) + contig);
        return contig.starts_with(kChr) &&
               annotation.treesByContig.contains(std::string_view(contig).substr(kChr.size()));
    };
    const char* option = added ? "--gtf-add-chr" : "--gtf-remove-chr";
    // One match among the contigs fetched is enough to advise leaving the option out. Otherwise
    // the names differ in more than the prefix, and only renaming is left to suggest.
    const std::string cure = std::ranges::any_of(umi.first, file_spelling)
                                 ? strprintf("Leave out %s", option)
                                 : strprintf("Rename them; %s does not make them agree", option);
    return strprintf(
        ". Check that its contig names are those of the pileup: none is in both (%s names the "
        "contigs %s; %s %s the names of %s, which it made %s). %s",
        kUmiTable.path(options.plp).c_str(), names_shown(umi.first, kContigsShown).c_str(), option,
        added ? "put chr before" : "took the leading chr off", options.gtf.c_str(),
        gtf_contigs(annotation).c_str(), cure.c_str());
}

/// Why no UMI reached an exon of the annotation, after the text that names it.
std::string why_nothing_counted(const MatrixOptions& options, const DropletColumns& droplets,
                                const gtf& annotation) {
    // The causes are tried from the most certain to the least. The filters come first because
    // left-out droplets that do reach exons prove that the annotation and the chosen types work
    // for this pileup.
    if (std::string filtered = filtered_out_exons(options, droplets, annotation); !filtered.empty())
        return filtered;
    if (std::string types = missing_gene_types(options, annotation); !types.empty()) return types;
    // Limits the later messages to the chosen types, since exons of other types may have been
    // dropped on loading.
    const char* chosen = annotation.lines_by_gene_type.empty() ? "" : " of the gene types chosen";
    // Checked before the contigs, since without exons their names do not matter.
    if (!annotation.has_exons())
        return strprintf(
            ". A UMI counts only through an exon, and it has no exon line%s. Give an annotation "
            "with exons",
            chosen);

    // As above, one contig more than is shown, so that the dots can appear.
    const UmiContigs umi = umi_contigs(options.plp, kContigsShown + 1, annotation);
    // A contig known to both sides rules out a difference in naming, which leaves position and
    // strand.
    if (umi.annotated)
        return strprintf(
            ". The contig names agree (both have %s), so the UMIs reach no exon%s on their own "
            "strand: the annotation may be of another build than the reads, or its genes on the "
            "other strand. Give the annotation of the reference that the reads were aligned to",
            umi.annotated->c_str(), chosen);
    // Comes before the general advice, which would otherwise point to options that the user has
    // already given.
    if (annotation.contigs_renamed) return renamed_contigs(options, annotation, umi);
    return strprintf(
        ". Check that its contig names are those of the pileup: none is in both (%s names the "
        "contigs %s; %s names %s). Rename them, or see --gtf-add-chr and --gtf-remove-chr when "
        "only a leading chr differs",
        kUmiTable.path(options.plp).c_str(), names_shown(umi.first, kContigsShown).c_str(),
        options.gtf.c_str(), gtf_contigs(annotation).c_str());
}

void write_matrices(const std::string& out, const std::vector<CountMatrix>& matrices,
                    const std::vector<std::string>& barcodes) {
    notice("Writing sparse matices of UMI counts");
    // The total is summed before any writing, so that the first notice can already show it.
    size_t rows = 0, written = 0;
    for (const CountMatrix& matrix : matrices) rows += matrix.rows.size();
    for (const CountMatrix& matrix : matrices) {
        const std::string directory = matrix_directory(out, matrix.type);
        // Made inside `out`, which must exist by now. A matrix without rows still gets its folder
        // and files, as long as another matrix has some.
        make_directory(directory, "Cannot create directory");
        write_count_matrix(directory, matrix, barcodes, [&] {
            // Tested before the row is counted, so the first notice says 0: 25000 rows give
            // notices at 0, 10000 and 20000, and the closing one below gives the full number.
            if (written % kRowsPerNotice == 0)
                notice("Processing %zu / %zu GTF elements...", written, rows);
            ++written;
        });
    }
    notice("Finished processing %zu / %zu GTF elements...", rows, rows);
}

}  // namespace

int32_t cmdPlpMakeDGEMatrix(int32_t argc, char** argv) {
    const MatrixOptions options = parse_options(argc, argv);
    refuse_overwriting_inputs(options);
    // Made before the reading starts, so that an unusable --out ends the run before the long work.
    make_directory(options.out, "FATAL ERROR -- Cannot create a directory");
    notice("Analysis Started");

    const DropletColumns droplets = read_droplets(options.plp, options.minimum);
    // Both checks stand before the annotation is loaded, so that a pileup with nothing to count
    // fails early and with its own message.
    require_umis(options.plp, droplets);
    require_droplets(options.plp, droplets, options.minimum);
    const gtf annotation = load_annotation(options);
    notice("Finished reading GTF file %s...", options.gtf.c_str());

    // The counter works from the annotation, and the rows of its matrices point to features, so
    // `annotation` has to live until the matrices are written.
    UmiCounter counter(annotation, options.uniq_bin);
    read_umis(options.plp, droplets, counter);
    // `finish` is called on an rvalue: the counter gives up its contents and must not be used
    // afterwards.
    const std::vector<CountMatrix> matrices = std::move(counter).finish();
    // Nothing could be counted, and folders without matrices would pass for a result.
    if (std::ranges::all_of(matrices,
                            [](const CountMatrix& matrix) { return matrix.rows.empty(); }))
        error("No UMI reaches an exon of %s%s", options.gtf.c_str(),
              why_nothing_counted(options, droplets, annotation).c_str());
    // Entries name their droplets by column number, so the barcodes must be passed in the order in
    // which `read_droplets` gave them.
    write_matrices(options.out, matrices, droplets.barcodes);
    notice("Analysis Finished");
    return 0;
}

}  // namespace tessary
