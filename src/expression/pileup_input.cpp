/*
 * Turns the two tables of a pileup, droplets and UMIs, into calls of UmiCounter::add.
 * read_droplets comes first: it gives each droplet that passes the minimums a matrix column, and
 * the DropletColumns it returns tell the later functions which UMIs to use. read_umis then streams
 * the UMI table one line at a time, so only the current UMI's blocks are in memory. The require
 * functions stop the run with a probable cause when there is nothing to count. Each pass over a
 * table opens its own reader, so the passes do not disturb one another.
 */
#include "expression/pileup_input.h"

#include <algorithm>
#include <cinttypes>
#include <iterator>
#include <string_view>

#include "framework/Error.h"
#include "framework/tsv_reader.h"
#include "framework/utils.h"
#include "hts/pileup_format.h"

namespace tessary {
namespace {

constexpr int64_t kUmisPerNotice = 1000000;

/// Checks the header, which has either of its forms, and tells whether it has the short one.
bool is_short_droplet_header(const tsv_reader& reader) {
    const char* path = reader.filename.c_str();
    if (kDropletTable.is_header(reader)) return false;
    if (kShortDropletTable.is_header(reader)) return true;

    // Adapts the expected header to the width of the one found. kSnps is the index of the last
    // column, so kSnps + 1 is the full width of a form; if the width fits neither, the message
    // shows the extra column as optional.
    const char* between = "(NUM.UMIwSNP-optional) ";
    if (reader.nfields == DropletTable::kSnps + 1) between = "NUM.UMIwSNP ";
    if (reader.nfields == ShortDropletTable::kSnps + 1) between = "";
    error(
        "The header line of %s is malformed or outdated. Expecting #DROPLET_ID BARCODE NUM.READ "
        "NUM.UMI %sNUM.SNP",
        path, between);
}

/// The column of the current UMI's droplet; nothing when it is to be skipped.
std::optional<int32_t> column_of_umi(const tsv_reader& reader, const DropletColumns& droplets) {
    // An unreadable ID is fatal. A listed ID gives its entry, which is itself empty for a droplet
    // that the minimums left out. An ID beyond the table is fatal only if no droplet was skipped;
    // otherwise its UMI is passed over like those of the skipped droplets.
    const std::optional<int64_t> id = parse_number<int64_t>(reader.field_at(UmiTable::kDroplet));
    if (!id) reader.fail("Cannot read %s as a droplet ID", reader.str_field_at(UmiTable::kDroplet));
    if (*id >= 0 && *id < std::ssize(droplets.column_by_id)) return droplets.column_by_id[*id];
    if (droplets.skipped() == 0) reader.fail("Cannot find barcode ID %" PRId64, *id);
    return std::nullopt;
}

// Being noreturn lets block_at end without a return value, so reader.fail must not return either.
// A block in the unstranded form gets a hint about the command that writes it.
[[noreturn]] void refuse_block(const tsv_reader& reader, int32_t field) {
    reader.fail("Cannot parse %s in genomeLocus::genomeLocus()%s", reader.str_field_at(field),
                is_unstranded_block(reader.field_at(field))
                    ? ". This is how digital-pileup writes a block, but this command needs the "
                      "output of dsc-pileup"
                    : "");
}

// The stranded form is tried first. A block that carries no strand is taken as forward.
StrandedBlockText block_at(const tsv_reader& reader, int32_t field) {
    const std::string_view text = reader.field_at(field);
    if (const auto stranded = parse_stranded_block(text)) return *stranded;
    if (const auto plain = parse_block(text)) return {*plain, /*reverse=*/false};
    refuse_block(reader, field);
}

void read_blocks(const tsv_reader& reader, std::vector<StrandedBlockText>& blocks) {
    // The blocks begin a field early after a UMI whose text is empty, and in the unstranded form.
    const bool early = reader.field_at(UmiTable::kReverseBases).find(':') != std::string_view::npos;
    // Clearing keeps the capacity, so a caller that passes the same vector for each UMI seldom
    // allocates.
    blocks.clear();
    for (int32_t field = UmiTable::kFirstBlock - (early ? 1 : 0); field < reader.nfields; ++field)
        blocks.push_back(block_at(reader, field));
}

}  // namespace

// Each row adds one entry to column_by_id, and each kept row also adds a barcode. If the second of
// four droplets fails the minimums, column_by_id is {0, nothing, 1, 2}, there are three barcodes,
// and skipped() is 4 - 3 = 1.
DropletColumns read_droplets(const std::string& prefix, const ListedMinimums& minimum) {
    const std::string path = kDropletTable.path(prefix);
    notice("Reading barcode information from %s..", path.c_str());
    tsv_reader reader(path);
    const int32_t n_columns = read_first_line(reader);
    const bool short_form = is_short_droplet_header(reader);

    DropletColumns droplets;
    while (reader.read_line() > 0) {
        // IDs must run 0, 1, 2 and so on without gaps, because an ID is used as the index into
        // column_by_id. A missing, repeated or reordered row would assign UMIs to the wrong
        // barcode.
        const int64_t id = reader.int_field_at(DropletTable::kId);
        if (id != std::ssize(droplets.column_by_id))
            error("[E:%s] Observed DROPLET_ID %" PRId64
                  " is different from expected DROPLET_ID %zu. Did you modify the digital pileup "
                  "files by yourself?",
                  "int32_t cmdPlpMakeDGEMatrix(int32_t, char**)", id, droplets.column_by_id.size());
        // The barcode would be cut short, and the counts taken from the wrong columns.
        if (reader.nfields > n_columns)
            reader.fail("The row has more fields than the header. Does its barcode hold a space?");
        // Such a run writes no UMI file, so one under the same prefix is left from another run.
        if (reader.field_at(DropletTable::kUmis) == kSkippedUmiCount)
            reader.fail(
                "NUM.UMI is \"%s\": the pileup was made with --skip-umi, so %s, if there is one, "
                "is from another run. Make the pileup again without --skip-umi%s",
                kSkippedUmiCount, kUmiTable.path(prefix).c_str(),
                minimum.umis > 0
                    ? strprintf(". \"%s\" means that the UMIs were not counted, so "
                                "there is no count for --min-uniq %d to be held against",
                                kSkippedUmiCount, minimum.umis)
                          .c_str()
                    : "");
        // The form of the header decides how the counts are read, since the short one lacks
        // NUM.UMIwSNP.
        const ListedCounts counts = listed_counts(reader, short_form);
        // Summed, and the highest values noted, before the filter: require_umis and
        // require_droplets explain an empty result and need the figures of the skipped droplets
        // too.
        droplets.reads += counts.reads;
        droplets.highest = {std::max(droplets.highest.reads, counts.reads),
                            std::max(droplets.highest.umis, counts.umis),
                            std::max(droplets.highest.umis_with_snp, counts.umis_with_snp),
                            std::max(droplets.highest.snps, counts.snps)};

        // The entry is added before the filter is asked, so a skipped droplet still takes up its
        // ID. The reference is good only until the next emplace_back, which comes with the next
        // row.
        std::optional<int32_t>& column = droplets.column_by_id.emplace_back();
        if (!minimum.admit(counts)) continue;
        // Taken before the barcode is appended, so the column is the index that the barcode is
        // about to get.
        column = static_cast<int32_t>(droplets.barcodes.size());
        droplets.barcodes.emplace_back(reader.field_at(DropletTable::kBarcode));
    }
    notice("Finished loading %zu droplets, skipping %zu.", droplets.barcodes.size(),
           droplets.skipped());
    return droplets;
}

// An unfinished file is refused first, even if no droplet is listed. An empty droplet table then
// returns quietly, as require_droplets has the message for it. A single line is enough to pass;
// without one, the number of reads listed for the droplets decides which cause is named.
void require_umis(const std::string& prefix, const DropletColumns& droplets) {
    const std::string path = kUmiTable.path(prefix);
    require_written(path);
    if (droplets.column_by_id.empty()) return;
    if (tsv_reader(path).read_line() > 0) return;
    // A dump keeps the blocks of no read with --skip-umi, and its pileup lists numbers of UMIs.
    if (droplets.reads > 0)
        error(
            "%s holds no UMI, although the droplets of %s have %" PRId64
            " read%s. dsc-dump2plp makes such a pileup of a dump made with --skip-umi, which keeps "
            "no aligned blocks. Run dsc-dump again without --skip-umi, then dsc-dump2plp",
            path.c_str(), kDropletTable.path(prefix).c_str(), droplets.reads,
            plural_s(droplets.reads));
    // Only a dump registers the barcode of a read that it then leaves out.
    const size_t listed = droplets.column_by_id.size();
    error(
        "%s holds no UMI, because the %zu droplet%s of %s %s no reads. dsc-dump2plp makes such a "
        "pileup of a dump made with --skip-umi, which keeps only the reads with a base at a site "
        "and none without --vcf, or with --skip-empty-umi over reads that lack the UMI tag. Run "
        "dsc-dump again without --skip-umi, and without --skip-empty-umi or with the --tag-UMI "
        "that the reads carry, then dsc-dump2plp",
        path.c_str(), listed, plural_s(static_cast<int64_t>(listed)),
        kDropletTable.path(prefix).c_str(), listed == 1 ? "has" : "have");
}

// Tells apart a table without rows and one whose rows all failed the minimums, since the remedies
// differ: another pileup, or lower minimums.
void require_droplets(const std::string& prefix, const DropletColumns& droplets,
                      const ListedMinimums& minimum) {
    const std::string path = kDropletTable.path(prefix);
    if (droplets.column_by_id.empty())
        error(
            "%s holds no droplet, so there is no UMI to count: the command that made the pileup "
            "kept no read. Its warnings tell which option or filter left them out; make the pileup "
            "again without it",
            path.c_str());
    if (!droplets.barcodes.empty()) return;
    // Each minimum is paired with the highest count of any droplet: --min-uniq 500 against a
    // highest NUM.UMI of 320 can admit none. The highest counts may come from different droplets,
    // so each minimum can be within reach and still no droplet meet them all.
    const std::string why =
        why_no_droplet_kept(std::ssize(droplets.column_by_id),
                            {{"--min-total", minimum.reads, droplets.highest.reads, "NUM.READ"},
                             {"--min-uniq", minimum.umis, droplets.highest.umis, "NUM.UMI"},
                             {"--min-snp", minimum.snps, droplets.highest.snps, "NUM.SNP"}});
    error("No droplet of %s is left to count. %s. Choose minimums that some droplet reaches",
          path.c_str(), why.c_str());
}

void read_umis(const std::string& prefix, const DropletColumns& droplets, UmiCounter& counter) {
    const std::string path = kUmiTable.path(prefix);
    notice("Reading UMI information from %s..", path.c_str());
    tsv_reader reader(path);
    std::vector<StrandedBlockText> blocks;
    while (reader.read_line() > 0) {
        const std::optional<int32_t> column = column_of_umi(reader, droplets);
        // Tests whether there is a column, not its value: column 0 is a kept droplet. The blocks
        // of a skipped droplet are never parsed, so a malformed one there is not fatal.
        if (!column) continue;
        if (reader.nlines % kUmisPerNotice == 0)
            notice("Processing %" PRId64 " UMIs over %d barcodes", reader.nlines, *column);
        read_blocks(reader, blocks);
        counter.add(*column, blocks);
    }
}

// Reads the UMI table again and counts a skipped droplet at its first UMI that reaches an exon. If
// nothing was skipped, the file is not opened.
int64_t skipped_droplets_at_exons(const std::string& prefix, const DropletColumns& droplets,
                                  const gtf& annotation) {
    if (droplets.skipped() == 0) return 0;
    tsv_reader reader(kUmiTable.path(prefix));
    std::vector<StrandedBlockText> blocks;
    std::vector<bool> reached(droplets.column_by_id.size(), false);
    int64_t count = 0;
    while (reader.read_line() > 0) {
        const std::optional<int64_t> id =
            parse_number<int64_t>(reader.field_at(UmiTable::kDroplet));
        // Unlike column_of_umi, this passes over an unreadable or unlisted ID without failing.
        if (!id || *id < 0 || *id >= std::ssize(reached)) continue;
        // Leaves out the kept droplets and those already counted before their blocks are parsed,
        // which spares most of the work on a long file.
        if (droplets.column_by_id[*id] || reached[*id]) continue;
        read_blocks(reader, blocks);
        if (!reaches_exon(annotation, blocks)) continue;
        reached[*id] = true;
        ++count;
    }
    return count;
}

// Takes the UMIs of all droplets, kept or not. Reading stops once `count` contigs are found and
// one of them or a later one is annotated; if the annotation has none of the contigs, the whole
// file is read.
UmiContigs umi_contigs(const std::string& prefix, size_t count, const gtf& annotation) {
    tsv_reader reader(kUmiTable.path(prefix));
    std::vector<StrandedBlockText> blocks;
    UmiContigs contigs;
    while ((contigs.first.size() < count || !contigs.annotated) && reader.read_line() > 0) {
        read_blocks(reader, blocks);
        for (const StrandedBlockText& block : blocks) {
            // The size is tested first, so the linear search ends for good once the list is full
            // and only the annotated contig is still sought.
            if (contigs.first.size() < count &&
                std::ranges::find(contigs.first, block.contig) == contigs.first.end())
                contigs.first.emplace_back(block.contig);
            if (!contigs.annotated && annotation.treesByContig.contains(block.contig))
                contigs.annotated.emplace(block.contig);
        }
    }
    return contigs;
}

}  // namespace tessary
