/*
 * Finds the exons that a UMI's blocks overlap and tallies the UMI for them, their transcripts and
 * their genes. Each call of add takes a new UMI number, and a feature stamped with that number is
 * not counted again. Exons and transcripts are counted as they are met, while genes are collected
 * until all blocks are seen, because they compete. finish moves the rows out of the counter, so it
 * comes last and only once.
 */
#include "expression/umi_counter.h"

#include <algorithm>
#include <cassert>
#include <string_view>
#include <utility>

namespace tessary {
namespace {

/// Droplets that came out of order have left their entries unsorted, and several per column.
void merge_columns(std::vector<CountEntry>& entries) {
    // Neighbouring entries have different columns, since count starts a new one only when the
    // column changes; sorted therefore also means free of duplicates. Otherwise columns 2, 5, 2
    // with counts 3, 1, 4 become 2 with 7 and 5 with 1.
    if (std::ranges::is_sorted(entries, {}, &CountEntry::column)) return;
    std::ranges::sort(entries, {}, &CountEntry::column);
    for (const CountEntry& entry : std::exchange(entries, {})) {
        if (!entries.empty() && entries.back().column == entry.column)
            entries.back().count += entry.count;
        else
            entries.push_back(entry);
    }
}

}  // namespace

bool reaches_exon(const gtf& annotation, std::span<const StrandedBlockText> blocks) {
    bool reached = false;
    for (const StrandedBlockText& block : blocks)
        annotation.visit_overlapping(
            block.contig, block.beg1, block.end1(),
            [&](const gtfElement& hit) { reached |= counts_for(hit, block); });
    return reached;
}

UmiCounter::UmiCounter(const gtf& annotation, int32_t uniq_bin)
    : annotation_(annotation),
      bin_divisor_(uniq_bin / 2),
      tally_index_(annotation.size(), kNoTally) {
    assert(bin_divisor_ != 0);
}

void UmiCounter::add(int32_t column, std::span<const StrandedBlockText> blocks) {
    ++umi_;
    genes_.clear();
    for (const StrandedBlockText& block : blocks) {
        annotation_.visit_overlapping(block.contig, block.beg1, block.end1(),
                                      [&](const gtfElement& hit) {
                                          if (counts_for(hit, block)) count_exon(hit, column);
                                      });
    }
    count_genes(column);
}

void UmiCounter::count_exon(const gtfElement& exon, int32_t column) {
    if (reach(exon)) count(exon, column);
    if (reach(*exon.parent)) count(*exon.parent, column);
    if (reach(exon.gene())) genes_.push_back(&exon.gene());
}

void UmiCounter::count_genes(int32_t column) {
    // With a uniq_bin of 10000 the divisor is 5000: a gene at 12000-17000 falls in bin 29000 /
    // 5000 = 5. The sum is made in 64 bits, as two 32-bit positions could overflow.
    const auto bin_of = [this](const gtfGene* gene) {
        return std::pair(std::string_view(gene->seqname),
                         (int64_t{gene->locus.start} + gene->locus.end) / bin_divisor_);
    };
    // Brings the genes of a bin together, smallest id first, so the loop below counts just the
    // first of each run.
    std::ranges::sort(genes_, {}, [&](const gtfGene* gene) {
        return std::pair(bin_of(gene), std::string_view(gene->gene_id));
    });
    for (size_t i = 0; i < genes_.size(); ++i)
        if (i == 0 || bin_of(genes_[i]) != bin_of(genes_[i - 1])) count(*genes_[i], column);
}

UmiCounter::Tally& UmiCounter::tally_of(const gtfElement& feature) {
    int32_t& index = tally_index_[feature.ordinal];
    if (index == kNoTally) {
        index = static_cast<int32_t>(tallies_.size());
        // May move the tallies, so a reference from an earlier call must not be used after this.
        tallies_.push_back({.row = {&feature, {}}});
    }
    return tallies_[index];
}

bool UmiCounter::reach(const gtfElement& feature) {
    // Stamps and tests in one step. UMI numbers start at 1, so a new tally, stamped 0, has not
    // been reached.
    return std::exchange(tally_of(feature).last_umi, umi_) != umi_;
}

void UmiCounter::count(const gtfElement& feature, int32_t column) {
    Tally& tally = tally_of(feature);
    if (tally.latest.column != column) {
        if (tally.latest.count > 0) tally.row.entries.push_back(tally.latest);
        tally.latest = {column, 0};
    }
    ++tally.latest.count;
}

std::vector<CountMatrix> UmiCounter::finish() && {
    if (tallies_.empty()) return {};
    std::vector<CountMatrix> matrices = {{kExonType, {}}, {kGeneType, {}}, {kTranscriptType, {}}};
    // Goes by ordinal, not by the order in which features were reached, which puts the rows in
    // annotation order.
    for (const int32_t index : tally_index_) {
        if (index == kNoTally) continue;
        auto& [row, latest, last_umi] = tallies_[index];
        if (latest.count == 0) continue;  // a gene that always lost to another
        row.entries.push_back(latest);
        merge_columns(row.entries);
        const auto matrix = std::ranges::find(matrices, row.feature->type, &CountMatrix::type);
        matrix->rows.push_back(std::move(row));
    }
    return matrices;
}

}  // namespace tessary
