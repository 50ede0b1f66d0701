/*
 * Turns a walked read into one tab-separated row of a chunk file and back, and names the chunk
 * files. append_chunk_row writes five fixed columns, the last two being the numbers of blocks and
 * bases, and then the two lists. ChunkRow::parse needs those numbers to tell where one list ends
 * and the other begins, so writer and parser must change together.
 */
#include "pileup/dump_format.h"

#include <optional>

#include "framework/Error.h"
#include "framework/utils.h"

namespace tessary {
namespace {

// kFirstBlock is both the number of fixed columns and the index where the lists start, so a new
// fixed column belongs before it.
enum ChunkColumn { kBarcodeId, kUmi, kStrand, kBlockCount, kBaseCount, kFirstBlock };

/// An allele is written to the pileup as one digit.
constexpr int kLargestAllele = 9;

/// Reads "site:allele:quality". The quality is kept whole, so that the library holds it to its
/// range as it does for a read.
std::optional<SiteBase> parse_site_base(std::string_view text) {
    // Equal positions mean one colon or none at all, when both searches give npos. For "12:1:37"
    // they are 2 and 4, which gives site 12, allele 1 and quality 37.
    const size_t first = text.find(':'), last = text.rfind(':');
    if (first == last) return std::nullopt;
    const auto site = parse_number<int32_t>(text.substr(0, first));
    const auto allele = parse_number<int32_t>(text.substr(first + 1, last - first - 1));
    const auto quality = parse_number<int32_t>(text.substr(last + 1));
    if (!site || !allele || !quality || *allele < 0 || *allele > kLargestAllele)
        return std::nullopt;
    return SiteBase{*site, *allele, *quality};
}

}  // namespace

std::string chunk_directory(const std::string& prefix) { return prefix + ".tmp"; }

std::string chunk_path(const std::string& prefix, int32_t chunk) {
    return strprintf("%s/chunk.%05d.tsv.gz", chunk_directory(prefix).c_str(), chunk);
}

void append_chunk_row(std::string& row, const WalkedRead& read, std::string_view contig) {
    append(row, read.droplet, '\t', read.umi, '\t', read.reverse ? '-' : '+', '\t',
           read.blocks.size(), '\t', read.bases.size());
    for (const AlignedBlock& block : read.blocks)
        append_block(row, {contig, block.beg1, block.length()});
    for (const SiteBase& base : read.bases)
        append(row, '\t', base.site, ':', base.allele, ':', base.quality);
    row += '\n';
}

void ChunkRow::parse(const tsv_reader& reader, int32_t n_variants) {
    barcode_id = reader.count_field_at(kBarcodeId);
    umi = reader.field_at(kUmi);
    reverse = reader.field_at(kStrand).starts_with('-');
    const int32_t n_blocks = reader.count_field_at(kBlockCount);
    const int32_t n_bases = reader.count_field_at(kBaseCount);
    // The sum is widened to 64 bits so that two huge counts cannot overflow it. With 2 blocks and
    // 1 base the row must have 5 + 2 + 1 = 8 fields, and the loops below index the fields on the
    // strength of this check.
    if (int64_t{kFirstBlock} + n_blocks + n_bases != reader.nfields)
        reader.fail("The row does not hold the %d blocks and %d SNP entries that it announces",
                    n_blocks, n_bases);

    blocks.clear();
    for (int32_t i = kFirstBlock; i < kFirstBlock + n_blocks; ++i) {
        const std::optional<BlockText> block = parse_block(reader.field_at(i));
        if (!block) reader.fail("Cannot parse the block %s", reader.str_field_at(i));
        blocks.push_back(*block);
    }
    bases.clear();
    for (int32_t i = kFirstBlock + n_blocks; i < reader.nfields; ++i) {
        const std::optional<SiteBase> base = parse_site_base(reader.field_at(i));
        if (!base) reader.fail("Cannot parse the SNP entry %s", reader.str_field_at(i));
        if (base->site < 0 || base->site >= n_variants)
            reader.fail("SNP %d is not among the %d variants of the dump", base->site, n_variants);
        bases.push_back(*base);
    }
}

}  // namespace tessary
