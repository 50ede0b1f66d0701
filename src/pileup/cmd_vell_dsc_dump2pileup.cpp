// dsc-dump2plp: turns a dump into a pileup file set, one chunk of droplets at a time.

#include <cinttypes>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "framework/Error.h"
#include "framework/params.h"
#include "framework/utils.h"
#include "pileup/dump_format.h"
#include "pileup/pileup_commands.h"
#include "pileup/pileup_writer.h"

namespace tessary {
namespace {

struct Dump2PileupOptions {
    std::string in;         // prefix of the dump
    std::string out;        // prefix of the pileup
    int32_t chunk_id = -1;  // accepted, without effect
};

Dump2PileupOptions parse_options(int32_t argc, char** argv) {
    Dump2PileupOptions options;
    const OptionTable table = {
        {"Required pptions for input/output files"},
        {"in", &options.in, "Input prefix from ostrel/tessary dsc-dump"},
        {"out", &options.out, "Output prefix compatible with ostrel/tessary dsc-pileup"},
        {"Additional options for input files"},
        {"chunk-id", &options.chunk_id,
         "Chunk ID to focus on. By default, it runs across all chunks"},
    };
    parse_command_line(argc, argv, table);
    if (options.in.empty()) error("Missing required option --in-prefix");
    return options;
}

/// The barcodes of a dump. A barcode's place in its chunk is its droplet id there.
struct DumpBarcodes {
    struct Barcode {
        std::string name;
        int32_t chunk;
        int32_t place;
    };
    // The index is the barcode's id in the dump.
    std::vector<Barcode> by_id;
    // The index is the chunk number. A chunk that received no barcode has an empty list.
    std::vector<std::vector<int32_t>> chunk_barcodes;  // the ids in each chunk
};

// Reads the table once and builds both lists together. The rows 0 AAA 2, 1 CCC 0 and 2 GGG 2 give
// the chunk lists {1}, {} and {0, 2}, so GGG has place 1 in chunk 2.
DumpBarcodes read_barcodes(const std::string& prefix) {
    using Table = DumpBarcodeTable;
    const std::string path = kDumpBarcodeTable.path(prefix);
    notice("Reading %s", path.c_str());
    tsv_reader reader(path);
    read_first_line(reader);

    DumpBarcodes barcodes;
    for (int32_t id = 0; reader.read_line() > 0; ++id) {
        if (reader.nfields != Table::kColumns)
            reader.fail("Cannot parse the line %s because it does not have 3 tokens as expected",
                        reader.line.s);
        // `by_id` is indexed by this id, so a gap, a repeat or another order of rows ends the run.
        if (reader.int_field_at(Table::kId) != id)
            reader.fail("Cannot parse the line %s because expected ID is %d but observed is %d",
                        reader.line.s, id, static_cast<int32_t>(reader.int_field_at(Table::kId)));
        const int32_t chunk = reader.count_field_at(Table::kChunk);
        // Limits the resize below, which makes a list for each number up to this one. Chunks count
        // from 0, so `kMostChunks` itself is already too high.
        if (chunk >= kMostChunks) reader.fail("A dump cannot have a chunk %d", chunk);

        if (chunk >= std::ssize(barcodes.chunk_barcodes)) barcodes.chunk_barcodes.resize(chunk + 1);
        // Taken after the resize, which may move the lists and would leave an earlier reference
        // dangling.
        std::vector<int32_t>& members = barcodes.chunk_barcodes[chunk];
        // The place is the size of the list before the id joins it, so `members.push_back` has to
        // come second.
        barcodes.by_id.push_back(
            {reader.str_field_at(Table::kBarcode), chunk, static_cast<int32_t>(members.size())});
        members.push_back(id);
    }
    return barcodes;
}

/// The dump is read chunk by chunk while the pileup is written, so its files must be others.
void refuse_overwriting_the_dump(const Dump2PileupOptions& options, const DumpBarcodes& barcodes) {
    std::vector<RunInput> inputs =
        table_inputs("in", options.in, {&kDumpBarcodeTable, &kDumpVariantTable});
    // Chunks without barcodes are included, because the main loop opens their files too.
    for (int32_t chunk = 0; chunk < std::ssize(barcodes.chunk_barcodes); ++chunk)
        inputs.push_back({"in", chunk_path(options.in, chunk)});
    refuse_outputs_over_inputs(
        inputs, table_paths(options.out, {&kSnpTable, &kDropletTable, &kBaseTable, &kUmiTable}));
}

/// Adds the dump's variants to the library and writes the SNP file; false if the dump has none.
bool copy_variants(const Dump2PileupOptions& options, sc_dropseq_lib_t& library) {
    const std::string path = kDumpVariantTable.path(options.in);
    notice("Reading %s", path.c_str());
    // No failure, since dsc-dump writes this table only when it was given sites. Returning here
    // also leaves the SNP file uncreated.
    if (!std::filesystem::exists(path)) {
        notice("No variant file found at %s. Skipping reading..", path.c_str());
        return false;
    }

    tsv_reader reader(path);
    OutputFile file = create_table(kSnpTable, options.out);
    read_first_line(reader);
    for (int32_t id = 0; reader.read_line() > 0; ++id) {
        // The rows of the chunk files name a site by this id and the library by its place in
        // `snps`, so the two must be equal.
        if (reader.int_field_at(SnpTable::kId) != id)
            reader.fail("Cannot parse the line because expected ID is %d but observed is %d", id,
                        static_cast<int32_t>(reader.int_field_at(SnpTable::kId)));
        const std::string_view chrom = reader.field_at(SnpTable::kChrom);
        // Only the first letter of REF and of ALT is kept.
        library.add_snp(library.chroms.add(chrom), reader.count_field_at(SnpTable::kPos),
                        reader.field_at(SnpTable::kRef)[0], reader.field_at(SnpTable::kAlt)[0],
                        frequency_at(reader));
        // Written from the library's entry and not from the input's text, so the file shows what
        // the library holds.
        write_snp_row(file, id, chrom, library.snps[id]);
    }
    file.close();
    return true;
}

/// The droplets of one chunk, piled up in a library that keeps its SNPs from chunk to chunk.
class Chunk {
public:
    Chunk(const DumpBarcodes& barcodes, int32_t number, sc_dropseq_lib_t& library)
        : barcodes_(barcodes), number_(number), library_(library) {
        // Must precede `add_cell`: the library still holds the droplets of the chunk before, and
        // the new ones have to be numbered from 0 again. The SNPs stay, as they are loaded once
        // for all chunks.
        library_.clear_cells();
        for (const int32_t id : barcodes.chunk_barcodes[number]) {
            const DumpBarcodes::Barcode& barcode = barcodes.by_id[id];
            const int32_t droplet = library_.add_cell(barcode.name);
            // `add` uses the place as the droplet's number in the library without asking again, so
            // a difference would credit reads to the wrong droplet.
            if (droplet != barcode.place)
                error("Unexpected barcode ID %d when expecting %d", droplet, barcode.place);
        }
    }

    /// Returns the number of rows.
    int64_t load(const std::string& path) {
        tsv_reader reader(path);
        // A chunk to which no barcode was dealt is exempt from this check.
        if (library_.nbcs() > 0) require_written(path);
        int64_t rows = 0;
        for (ChunkRow row; reader.read_line() > 0; ++rows) {
            // The row refers to sites by their number in the library, hence the number of SNPs.
            row.parse(reader, library_.nsnps());
            // The size is tested first, so that the second test stays within the list. A barcode
            // of another chunk is refused because its place would point at a different droplet
            // here.
            if (row.barcode_id >= std::ssize(barcodes_.by_id) ||
                barcodes_.by_id[row.barcode_id].chunk != number_)
                reader.fail("Cannot find %d from ibcd_map", row.barcode_id);
            add(barcodes_.by_id[row.barcode_id].place, row);
        }
        // Follows the last row and precedes the writing of the tables, which read the library.
        library_.finish();
        return rows;
    }

    /// Of the rows loaded, at the dump's sites.
    int64_t bases() const { return bases_; }
    UmiBlocks& blocks() { return blocks_; }
    const std::vector<std::string>& contigs() const { return contig_names_; }

private:
    // Files one read under its droplet. The blocks and the bases get the same encoded UMI, which
    // ties the two together.
    void add(int32_t droplet, const ChunkRow& row) {
        const UmiKey umi = library_.umi_codec.encode(row.umi);
        for (const BlockText& block : row.blocks)
            blocks_.add(droplet, umi, contig_id(block.contig), row.reverse,
                        {block.beg1, block.end1()});
        for (const SiteBase& base : row.bases)
            library_.add_read(base.site, droplet, umi, base.allele, base.quality);
        // Counts the bases that the dump lists, whether or not the library keeps them apart.
        bases_ += std::ssize(row.bases);
        // A read counts even if its row has neither blocks nor bases.
        ++library_.cell_reads[droplet];
    }

    // Returns the contig's place in `contig_names_`, numbered by first appearance. For chr1, chr2,
    // chr1 the ids are 0, 1, 0: the last call does not match the newest name and finds the old id
    // in the table.
    int32_t contig_id(std::string_view name) {
        // Rows come contig by contig, so the newest name is nearly always the one.
        if (!contig_names_.empty() && contig_names_.back() == name) return contig_ids_.size() - 1;
        const int32_t id = contig_ids_.add(name);
        // An id equal to the size is new. Adding its name now keeps the list in step with the
        // table, on which the shortcut above relies.
        if (id == std::ssize(contig_names_)) contig_names_.emplace_back(name);
        return id;
    }

    const DumpBarcodes& barcodes_;
    int32_t number_;
    sc_dropseq_lib_t& library_;
    // Initialized from `library_`, which must therefore stay declared before it.
    UmiBlocks blocks_{UmiBlocks::Strands::kApart, library_.umi_codec};
    TextTable contig_ids_;
    std::vector<std::string> contig_names_;
    int64_t bases_ = 0;
};

/// A dump without rows, or whose rows hold no base at a site, makes a pileup without reads or
/// without bases, which is no failure of this command.
void warn_of_an_empty_dump(const Dump2PileupOptions& options, const DumpBarcodes& barcodes,
                           int64_t rows, std::optional<int64_t> bases) {
    const std::string chunks = chunk_directory(options.in);
    if (rows > 0) {
        // Without variants `bases` is empty, which does not equal 0, so such a dump gets no
        // warning about bases.
        if (bases == 0)
            warning("The %" PRId64
                    " row%s of the chunk files of %s hold%s no base at a site of %s, "
                    "so %s holds no base: dsc-dump found none, and its log says why",
                    rows, plural_s(rows), chunks.c_str(), rows == 1 ? "s" : "",
                    kDumpVariantTable.path(options.in).c_str(),
                    kBaseTable.path(options.out).c_str());
        return;
    }
    const std::string droplets = kDropletTable.path(options.out);
    // `std::ssize` gives a `ptrdiff_t`, which `%td` in the message below expects.
    const auto n_droplets = std::ssize(barcodes.by_id);
    if (n_droplets == 0)
        warning(
            "%s lists no barcode, so %s holds no droplet: dsc-dump kept no read, and its log "
            "says why",
            kDumpBarcodeTable.path(options.in).c_str(), droplets.c_str());
    else
        warning(
            "The chunk files of %s hold no row, so the %td droplet%s of %s %s no read: "
            "dsc-dump wrote none, and its log says why",
            chunks.c_str(), n_droplets, plural_s(n_droplets), droplets.c_str(),
            n_droplets == 1 ? "has" : "have");
}

}  // namespace

// Reads the barcodes, loads the variants, and then loads and writes one chunk at a time, so that
// the library never holds the droplets of two chunks.
int32_t cmdVellDscDump2Pileup(int32_t argc, char** argv) {
    const Dump2PileupOptions options = parse_options(argc, argv);
    const DumpBarcodes barcodes = read_barcodes(options.in);
    // Needs the barcodes, which tell the chunk files, and must come before `copy_variants`, which
    // creates the first output.
    refuse_overwriting_the_dump(options, barcodes);
    sc_dropseq_lib_t library;
    const bool with_variants = copy_variants(options, library);

    OutputFile droplets = create_table(kDropletTable, options.out);
    std::optional<OutputFile> bases;
    if (with_variants) bases = create_table(kBaseTable, options.out);
    OutputFile umis = create_table(kUmiTable, options.out);

    // The library numbers the droplets of each chunk from 0, and this offset makes the ids of the
    // pileup continuous. Chunks of 3, 0 and 2 droplets start at 0, 3 and 3. A droplet's id
    // therefore follows the order of chunks and can differ from its id in the dump.
    int32_t first_droplet = 0;
    int64_t rows = 0;
    int64_t bases_at_sites = 0;
    for (int32_t number = 0; number < std::ssize(barcodes.chunk_barcodes); ++number) {
        notice("Processing chunk %d..", number);
        // Clears the droplets of the previous chunk, whose rows must have been written by now.
        Chunk chunk(barcodes, number, library);
        rows += chunk.load(chunk_path(options.in, number));
        bases_at_sites += chunk.bases();
        write_droplet_rows(droplets, library, &chunk.blocks(), first_droplet);
        write_umi_rows(umis, library, chunk.blocks(), chunk.contigs(), first_droplet);
        if (bases) write_base_rows(*bases, library, first_droplet);
        // Moves on only after the tables are written, as they share the offset of this chunk.
        first_droplet += library.nbcs();
    }

    if (bases) bases->close();
    droplets.close();
    umis.close();
    warn_of_an_empty_dump(options, barcodes, rows,
                          with_variants ? std::optional(bases_at_sites) : std::nullopt);
    notice("Analysis finished");
    return 0;
}

}  // namespace tessary
