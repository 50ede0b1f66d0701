/*
 * Writes a droplet library and its UMI blocks as gzipped tables. create_table opens a file and
 * writes its header, the row writers append to it, and closing it is left to the caller. A
 * droplet's id is its index in the library plus `first_droplet`, so the writers must be given the
 * same value for one library, or its rows would not agree on the droplet.
 */
#include "pileup/pileup_writer.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <vector>

#include "framework/utils.h"
#include "hts/genomeLoci.h"

namespace tessary {
namespace {

using Entry = UmiBlocks::Entry;

constexpr int kFrequencyDecimals = 5;

/// Forward blocks first, then contigs in the order of loci; positions are in order already.
void sort_for_writing(std::vector<Entry>& blocks, std::span<const std::string> contigs) {
    // Needs at least one block, and blocks ordered by lane: only then do equal lanes at both ends
    // mean a single lane throughout, with nothing to reorder.
    if (blocks.front().lane == blocks.back().lane) return;
    // Blocks of one lane compare as equal, so it is the stable sort that keeps them in order of
    // position.
    std::ranges::stable_sort(blocks, [&](const Entry& a, const Entry& b) {
        if (a.reverse() != b.reverse()) return b.reverse();
        return a.lane != b.lane && contig_precedes(contigs[a.contig()], contigs[b.contig()]);
    });
}

void append_blocks(std::string& row, std::span<const Entry> blocks, UmiBlocks::Strands strands,
                   std::span<const std::string> contigs) {
    const bool stranded = strands == UmiBlocks::Strands::kApart;
    // Forward blocks of 60 and 40 bases and a reverse one of 30 give the columns 100 and 30.
    // Without strands only the first sum is written.
    int64_t forward_bases = 0, reverse_bases = 0;
    for (const Entry& block : blocks)
        (block.reverse() ? reverse_bases : forward_bases) += block.length();
    append(row, '\t', forward_bases);
    if (stranded) append(row, '\t', reverse_bases);

    for (const Entry& block : blocks) {
        const BlockText text{contigs[block.contig()], block.beg1, block.length()};
        if (stranded)
            append_stranded_block(row, {text, block.reverse()});
        else
            append_unstranded_block(row, text);
    }
}

}  // namespace

OutputFile create_table(const PileupTable& table, const std::string& prefix,
                        const std::string& create_failure) {
    OutputFile file(table.path(prefix), Compression::kGzip, create_failure);
    file.write(table.header);
    return file;
}

void write_droplet_rows(OutputFile& file, const sc_dropseq_lib_t& library, UmiBlocks* blocks,
                        int32_t first_droplet) {
    std::string row;
    for (int32_t cell = 0; cell < library.nbcs(); ++cell) {
        row.clear();
        append(row, first_droplet + cell, '\t', library.bcs[cell], '\t', library.cell_reads[cell],
               '\t', blocks ? std::to_string(blocks->count_umis(cell)) : kSkippedUmiCount, '\t',
               library.cell_uniq[cell], '\t', library.cell_snps[cell], '\n');
        file.write(row);
    }
}

void write_snp_row(OutputFile& file, int32_t id, std::string_view chrom, const sc_snp_t& snp) {
    // In fixed notation the largest double takes a sign, 309 digits, a point and 5 decimals, 316
    // characters in all, and the buffer has 308 + 5 + 4 = 317. A frequency of 0.25 becomes
    // 0.25000.
    char digits[std::numeric_limits<double>::max_exponent10 + kFrequencyDecimals + 4];
    const char* end = std::to_chars(digits, digits + sizeof digits, snp.af,
                                    std::chars_format::fixed, kFrequencyDecimals)
                          .ptr;
    std::string row;
    append(row, id, '\t', chrom, '\t', snp.pos, '\t', snp.ref, '\t', snp.alt, '\t',
           std::string_view(digits, end - digits), '\n');
    file.write(row);
}

void write_base_rows(OutputFile& file, const sc_dropseq_lib_t& library, int32_t first_droplet) {
    std::string row;
    for (const Coverage& pair : library.snp_umis()) {
        row.clear();
        append(row, first_droplet + pair.cell, '\t', pair.snp, '\t');
        // This loop and the next go through the same UMIs in the same order, so the nth allele
        // character and the nth quality character belong to one UMI.
        for (const umi_word word : library.umis(pair))
            row += static_cast<char>(kAlleleZero + word.allele());
        row += '\t';
        for (const umi_word word : library.umis(pair))
            row += static_cast<char>(kQualityZero + word.quality());
        row += '\n';
        file.write(row);
    }
}

void write_umi_rows(OutputFile& file, const sc_dropseq_lib_t& library, UmiBlocks& blocks,
                    std::span<const std::string> contigs, int32_t first_droplet) {
    std::string row;
    std::vector<Entry> umi_blocks;
    for (int32_t cell = 0; cell < library.nbcs(); ++cell) {
        const std::span<const Entry> entries = blocks.merged(cell);
        // The inner loop moves `entry` on, so there is no step here. The entries of a UMI must
        // stand side by side, or it would get several rows.
        for (auto entry = entries.begin(); entry != entries.end();) {
            const UmiKey umi = entry->umi;
            umi_blocks.clear();
            for (; entry != entries.end() && entry->umi == umi; ++entry)
                if (entry->has_block()) umi_blocks.push_back(*entry);
            // A UMI without any block gets no row, and sort_for_writing calls front(), which needs
            // a non-empty vector.
            if (umi_blocks.empty()) continue;
            sort_for_writing(umi_blocks, contigs);

            row.clear();
            append(row, first_droplet + cell, '\t');
            library.umi_codec.append_text(row, umi);
            append_blocks(row, umi_blocks, blocks.strands(), contigs);
            row += '\n';
            file.write(row);
        }
    }
}

}  // namespace tessary
