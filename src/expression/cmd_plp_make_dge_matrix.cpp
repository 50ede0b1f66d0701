#include "expression/cmd_plp_make_dge_matrix.h"

#include <algorithm>
#include <cerrno>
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

namespace tessary {
namespace {

constexpr size_t kRowsPerNotice = 10000;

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
    std::vector<std::string> gene_types;  // to keep; all when empty
    bool common_gene_types = false;       // adds `kCommonGeneTypes` to them
    bool create_gene_transcript = false;
    std::string out;                // a directory that does not exist yet
    int32_t uniq_bin = 1000000000;  // see `UmiCounter`
    std::string group_list;         // accepted, but without effect
    ListedMinimums minimum;
};

MatrixOptions parse_options(int32_t argc, char** argv) {
    MatrixOptions options;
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
    parse_command_line(argc, argv, std::move(table));

    if (options.plp.empty() || options.out.empty() || options.gtf.empty())
        error("Missing required option(s) : --plp, --out, --gtf");
    if (options.uniq_bin / 2 == 0)
        error("--uniq-bin %d gives bins without a size; use 2 or more", options.uniq_bin);
    if (options.common_gene_types)
        for (const char* type : kCommonGeneTypes) options.gene_types.emplace_back(type);
    return options;
}

/// An existing directory is refused too, so that the results of two runs never mix.
void make_directory(const std::string& path, const char* failure) {
    if (make_folder(path, 0777) != 0)
        error("%s %s (%s)", failure, path.c_str(), std::strerror(errno));
}

std::string matrix_directory(const std::string& out, std::string_view type) {
    return out + '/' + std::string(type);
}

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
    notice("Opening GTF file %s...", options.gtf.c_str());
    return gtf(options.gtf.c_str(), options.gene_types, options.gtf_add_chr, options.gtf_remove_chr,
               options.create_gene_transcript);
}

void write_matrices(const std::string& out, const std::vector<CountMatrix>& matrices,
                    const std::vector<std::string>& barcodes) {
    notice("Writing sparse matices of UMI counts");
    size_t rows = 0, written = 0;
    for (const CountMatrix& matrix : matrices) rows += matrix.rows.size();
    for (const CountMatrix& matrix : matrices) {
        const std::string directory = matrix_directory(out, matrix.type);
        make_directory(directory, "Cannot create directory");
        write_count_matrix(directory, matrix, barcodes, [&] {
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
    make_directory(options.out, "FATAL ERROR -- Cannot create a directory");
    notice("Analysis Started");

    const DropletColumns droplets = read_droplets(options.plp, options.minimum);
    require_umis(options.plp, droplets);
    const gtf annotation = load_annotation(options);
    notice("Finished reading GTF file %s...", options.gtf.c_str());

    UmiCounter counter(annotation, options.uniq_bin);
    read_umis(options.plp, droplets, counter);
    const std::vector<CountMatrix> matrices = std::move(counter).finish();
    // Then no matrix is written at all, which usually means that the contigs go by other names.
    if (!droplets.barcodes.empty() && std::ranges::all_of(matrices, [](const CountMatrix& matrix) {
            return matrix.rows.empty();
        }))
        warning("No UMI reaches an exon of %s. Check that its contig names are those of the pileup",
                options.gtf.c_str());
    write_matrices(options.out, matrices, droplets.barcodes);
    notice("Analysis Finished");
    return 0;
}

}  // namespace tessary
