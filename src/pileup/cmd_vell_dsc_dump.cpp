// dsc-dump: one row per read, dealt out by barcode to chunk files that each fit in memory.

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "framework/Error.h"
#include "framework/option_rows.h"
#include "framework/run_files.h"
#include "framework/utils.h"
#include "pileup/dump_format.h"
#include "pileup/pileup_commands.h"
#include "pileup/pileup_writer.h"
#include "pileup/read_walk.h"
#include "pileup/site_frequencies.h"

namespace tessary {
namespace {

struct DumpOptions {
    WalkOptions walk;
    std::string out;        // prefix of the files
    bool skip_umi = false;  // no blocks, and rows only for reads with a base at a site
    int32_t chunks = 100;
    // The hash takes it as an unsigned number, so this default acts as 4294967296 - 2128831035 =
    // 2166136261.
    int32_t seed = -2128831035;  // of the hash that gives a barcode its chunk
};

DumpOptions parse_options(int32_t argc, char** argv) {
    DumpOptions options;
    WalkOptions& walk = options.walk;
    // The rows hold pointers to the fields of `options`, which keep their defaults until the
    // command line is parsed.
    const OptionTable table = {
        kSamHeading,
        kSamOption(&walk.sam),
        {"region", &walk.region, "Region to be focused on"},
        kTagGroupOption(&walk.tag_group),
        kTagUmiOption(&walk.tag_umi),
        kExclFlagOption(&walk.excl_flag),

        kVcfHeading,
        kSitesOption(&walk.vcf),
        kSmOption(&walk.sm),
        kSmListOption(&walk.sm_list),

        kOutputHeading,
        kOutOption(&options.out),
        kSamVerboseOption(&walk.sam_verbose),
        kVcfVerboseOption(&walk.vcf_verbose),
        kSkipUmiOption(&options.skip_umi),
        {"skip-empty-group", &walk.skip_empty_group,
         "Skip read that does not have group (e.g. cell barcode) information. By default it "
         "assigns barcode '.'"},
        {"skip-empty-umi", &walk.skip_empty_umi,
         "Skip read that does not have UMI (e.g. cell barcode) information. By default it assigns "
         "all reads as a single UMI. To consider them all independent reads, you need to set "
         "--tag-UMI '' (empty)"},
        {"chunks", &options.chunks, "Number of chunks to store barcodes randomly"},
        {"seed", &options.seed, "Seed for random number generator"},

        kSnpReadFilterHeading,
        kCapBqOption(&walk.cap_bq),
        kMinBqOption(&walk.min_bq),
        kMinMqOption(&walk.min_mq),
        kMinTdOption(&walk.min_td),

        kDropletFilterHeading,
        kGroupListOption(&walk.group_list),
    };
    parse_command_line(argc, argv, table);
    // Without sites the dump records no base, so the cap has nothing to lower.
    if (!walk.vcf.empty()) warn_if_cap_empties_loaded_pileup(walk.cap_bq);
    return options;
}

// Opens the files of all chunks at once, since reads come in the order of the input and the next
// one may belong to a barcode of another chunk.
std::vector<OutputFile> create_chunk_files(const DumpOptions& options) {
    const std::string directory = chunk_directory(options.out);
    // A directory that exists is used with a warning, and nothing in it is removed: after a run
    // with 100 chunks, one with 50 leaves the files of chunks 50 to 99 in place.
    if (make_folder(directory, 0775) != 0) {
        if (errno != EEXIST) error("Cannot create the directory %s", directory.c_str());
        warning(
            "Warning: The directory %s already exists. Some existing files in the directory may "
            "be replaced",
            directory.c_str());
    }
    if (options.chunks > kMostChunks)
        error("Cannot use %d (more than 99999) chunks", options.chunks);
    // At least one file is needed, because `add_droplet` takes the hash modulo their number.
    if (options.chunks < 1) error("Cannot use %d (less than 1) chunk", options.chunks);

    std::vector<OutputFile> files;
    files.reserve(options.chunks);
    for (int32_t chunk = 0; chunk < options.chunks; ++chunk)
        files.emplace_back(chunk_path(options.out, chunk), Compression::kGzip);
    return files;
}

// Must run before the first output is created, since that could destroy an input of the same name.
void refuse_overwriting_inputs(const DumpOptions& options) {
    std::vector<std::string> outputs = table_paths(options.out, {&kDumpBarcodeTable});
    if (!options.walk.vcf.empty()) outputs.push_back(kDumpVariantTable.path(options.out));
    // The number of chunks has not been checked yet. The minimum keeps an excessive one from
    // making a huge list here, and `create_chunk_files` refuses it later.
    for (int32_t chunk = 0; chunk < std::min(options.chunks, kMostChunks); ++chunk)
        outputs.push_back(chunk_path(options.out, chunk));
    refuse_outputs_over_inputs(options.walk.files(), outputs);
}

/// Writes each read to its chunk as it comes, and keeps only the barcodes and the sites.
class DumpSink : public WalkSink {
public:
    // Creates the chunk files. The sink keeps references to the inputs and the options, so both
    // must outlive it.
    DumpSink(WalkInputs& inputs, const DumpOptions& options)
        : inputs_(inputs),
          options_(options),
          chunk_files_(create_chunk_files(options)),
          frequencies_(inputs.variants) {}

    // Returns the site's place in `variants_`, which `write_variants` writes as its id, or nothing
    // for a site already known. If A>C, A>T and A>C come at one position, the first two get ids,
    // and the search for the third steps back over A>T and finds the first.
    std::optional<int32_t> add_site(sc_snp_t site) override {
        site.af = frequencies_.of_newest();
        // Sites arrive sorted, so an equal one can only be among the last.
        for (auto known = variants_.rbegin();
             known != variants_.rend() && known->rid == site.rid && known->pos == site.pos; ++known)
            if (known->ref == site.ref && known->alt == site.alt) return std::nullopt;
        // Comes after the search, so that a repeated site is not counted twice.
        frequencies_.count(site);
        variants_.push_back(site);
        return static_cast<int32_t>(variants_.size() - 1);
    }

    int32_t add_droplet(std::string_view barcode) override {
        const int32_t id = barcode_names_.add(barcode);
        // An id equal to the size of the list is that of a new barcode, whose chunk is now fixed:
        // with 100 chunks, a hash of 1234 gives chunk 34. It depends on the barcode, the seed and
        // the number of chunks alone, so the reads of one barcode share a file.
        if (id == std::ssize(barcode_chunks_))
            barcode_chunks_.push_back(static_cast<int32_t>(
                str_hash(barcode, static_cast<uint32_t>(options_.seed)) % chunk_files_.size()));
        return id;
    }

    void add_read(const WalkedRead& read) override {
        if (options_.skip_umi && read.bases.empty()) return;
        // The read belongs to the walk and is const, so the blocks are dropped from a copy.
        WalkedRead written = read;
        if (options_.skip_umi) written.blocks = {};
        // One string serves all rows, which spares a new buffer for each read.
        row_.clear();
        // A read without a contig has a negative `tid`, which must not index the header's names.
        // Its contig is left empty.
        append_chunk_row(row_, written,
                         read.tid < 0 ? "" : inputs_.reads.hdr->target_name[read.tid]);
        // `read.droplet` is an id that `add_droplet` gave out, so a barcode has to be added before
        // its reads.
        chunk_files_[barcode_chunks_[read.droplet]].write(row_);
        ++rows_;
    }

    // Counts the rows written, without the reads that `--skip-umi` left out.
    int64_t rows() const { return rows_; }
    const SiteFrequencies& frequencies() const { return frequencies_; }

    void close_chunks() {
        for (OutputFile& file : chunk_files_) file.close();
    }

    // Ids are written from 0 without gaps, which dsc-dump2plp insists on. It also learns from the
    // last column which chunk files to read.
    void write_barcodes() const {
        OutputFile file = create_table(kDumpBarcodeTable, options_.out);
        for (int32_t id = 0; id < barcode_names_.size(); ++id)
            hprintf(file, "%d\t%s\t%d\n", id, barcode_names_.c_str(id), barcode_chunks_[id]);
        file.close();
    }

    // The row number is the id that `add_site` returned, so the rows must keep the order of
    // `variants_`.
    void write_variants() const {
        OutputFile file = create_table(kDumpVariantTable, options_.out);
        for (int32_t id = 0; id < std::ssize(variants_); ++id)
            write_snp_row(file, id, bcf_hdr_id2name(inputs_.variants.header(), variants_[id].rid),
                          variants_[id]);
        file.close();
    }

private:
    WalkInputs& inputs_;
    const DumpOptions& options_;
    std::vector<OutputFile> chunk_files_;
    TextTable barcode_names_;
    std::vector<int32_t> barcode_chunks_;
    std::vector<sc_snp_t> variants_;
    SiteFrequencies frequencies_;
    std::string row_;
    int64_t rows_ = 0;
};

}  // namespace

int32_t cmdVellDscDump(int32_t argc, char** argv) {
    const DumpOptions options = parse_options(argc, argv);
    refuse_overwriting_inputs(options);
    const bool with_variants = !options.walk.vcf.empty();
    // The order of contigs is checked only in a run without `--region`.
    const WalkRules rules{
        .command = {TESSARY_HERE, "cmdVellDscDump"},
        .first_variant = WalkRules::FirstVariant::kBeforeNoMatchTest,
        .absent_contig_check = WalkRules::AbsentContigCheck::kReadsOnVcfContigs,
        .check_contig_order = options.walk.region.empty(),
        .empty_tag_group_is_missing_tag = true,
    };

    WalkInputs inputs;
    inputs.open_for_producer(options.walk, with_variants, options.out, rules.command);
    ReadWalk walk(inputs, options.walk, rules);
    // This creates the directory and the chunk files, so it follows the check of the output names
    // and the opening of the inputs it refers to.
    DumpSink dump(inputs, options);
    const ReadWalk::Counts counts = walk.run(dump);
    dump.frequencies().refuse_selection_without_calls(options.walk);

    dump.close_chunks();
    dump.write_barcodes();
    // Without sites there is no variant table, and dsc-dump2plp takes its absence to mean a dump
    // without variants.
    if (with_variants) dump.write_variants();
    walk.report_suppressed_warnings();
    // The walk's own explanation goes first. Where it has none, the walk may still have handed
    // over reads that `add_read` dropped, which the number of rows shows.
    std::string why = walk.why_nothing_was_found(counts);
    if (why.empty() && dump.rows() == 0 && options.skip_umi && !with_variants)
        why =
            "No row was written: --skip-umi keeps only the reads that have a base at a site, and "
            "without --vcf there is no site. Give the sites with --vcf, or leave out --skip-umi";
    // Passed as an argument, so that a percent sign in the text is not read as a format.
    if (!why.empty()) warning("%s", why.c_str());
    dump.frequencies().warn_if_no_alt_base(options.walk);
    notice("Analysis finished");
    return 0;
}

}  // namespace tessary
