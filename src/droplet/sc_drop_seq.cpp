/*
 * Keeps counts per droplet beside a store of observations, and serves the settled observations by
 * SNP or by droplet. Reads are added first, `finish` then settles them and counts the covered
 * SNPs, and pruning and lookups build on that. `cell_snps` must agree with the store's coverage,
 * because it sizes the index by droplet; an empty `cell_starts_` marks that index as out of date.
 */
#include "droplet/sc_drop_seq.h"

#include <algorithm>
#include <cinttypes>
#include <limits>

#include "framework/Error.h"
#include "hts/bcf_utils.h"

namespace tessary {

sc_snp_t site_of(bcf1_t* record) {
    // htslib counts positions from 0, so -1 becomes 0 here, and the largest 32-bit value is
    // refused because adding 1 would overflow.
    if (record->pos < -1 || record->pos >= std::numeric_limits<int32_t>::max())
        error("A variant lies at position %" PRId64 ", which is not supported", record->pos + 1);
    unpack(record, BCF_UN_STR);
    const auto first_base = [record](int allele) {
        return allele < record->n_allele && *record->d.allele[allele]
                   ? upper_base(*record->d.allele[allele])
                   : '.';
    };
    return {record->rid, static_cast<int32_t>(record->pos + 1), first_base(0), first_base(1)};
}

int32_t sc_dropseq_lib_t::add_cell(std::string_view barcode) {
    const int32_t cellid = bcs.add(barcode);
    // Ids are consecutive, so the id equals the old size just when the barcode is new.
    if (static_cast<size_t>(cellid) == cell_reads.size()) resize_cell_vectors();
    return cellid;
}

void sc_dropseq_lib_t::resize_cell_vectors() {
    cell_reads.resize(nbcs());
    cell_snp_obs.resize(nbcs());
    cell_uniq.resize(nbcs());
    cell_snps.resize(nbcs());
    cell_scores.resize(nbcs());
    cell_starts_.clear();
}

int32_t sc_dropseq_lib_t::add_snp(int32_t rid, int32_t pos, char ref, char alt, double af,
                                  std::span<const double> gps) {
    snps.push_back({rid, pos, ref, alt, af});
    if (!gps.empty()) set_gps(nsnps() - 1, gps);
    return nsnps() - 1;
}

void sc_dropseq_lib_t::set_gps(int32_t snpid, std::span<const double> gps) {
    // Each copy has its own allocation, so the `gps` pointers stay valid when `probabilities_`
    // grows.
    double* copy = probabilities_.emplace_back(std::make_unique<double[]>(gps.size())).get();
    std::ranges::copy(gps, copy);
    snps[snpid].gps = copy;
}

bool sc_dropseq_lib_t::add_read(int32_t snpid, int32_t cellid, UmiKey umi, int allele, int bq) {
    // Counts repeats too: one UMI read twice at a SNP adds 2 here but 1 to `cell_uniq`.
    ++cell_snp_obs[cellid];
    const bool is_new = observations_.add(snpid, cellid, umi, umi_word(allele, bq));
    if (is_new) ++cell_uniq[cellid];
    return is_new;
}

void sc_dropseq_lib_t::add_unique_read(int32_t snpid, int32_t cellid, std::string_view umi,
                                       int allele, int bq) {
    ++cell_snp_obs[cellid];
    ++cell_uniq[cellid];
    observations_.add_unique(snpid, cellid, umi_codec.encode(umi), umi_word(allele, bq));
}

void sc_dropseq_lib_t::finish() {
    observations_.close_all(umi_codec);
    // Starting from zero keeps a second call from counting the pairs twice.
    std::ranges::fill(cell_snps, 0);
    for (const Coverage& pair : snp_umis()) ++cell_snps[pair.cell];
    cell_starts_.clear();
}

bool sc_dropseq_lib_t::meets(int32_t cellid, const DropletMinimums& minimums) const {
    return cell_reads[cellid] >= minimums.reads && cell_uniq[cellid] >= minimums.uniq &&
           cell_snps[cellid] >= minimums.snps;
}

// The maxima are independent: droplets with 10 reads at 2 SNPs and 4 reads at 5 SNPs give 10 reads
// and 5 SNPs.
void CoveringDroplets::add(int64_t droplet_reads, int64_t droplet_uniq, int32_t droplet_snps) {
    if (droplet_snps == 0) return;
    ++count;
    reads = std::max(reads, droplet_reads);
    uniq = std::max(uniq, droplet_uniq);
    snps = std::max(snps, droplet_snps);
}

CoveringDroplets sc_dropseq_lib_t::covering_droplets() const {
    CoveringDroplets covering = pruned_covering_;
    for (int32_t cellid = 0; cellid < nbcs(); ++cellid)
        covering.add(cell_reads[cellid], cell_uniq[cellid], cell_snps[cellid]);
    return covering;
}

int32_t sc_dropseq_lib_t::prune_cells(const DropletMinimums& minimums) {
    if (int64_t{minimums.reads} + minimums.uniq + minimums.snps <= 0) return 0;
    std::vector<bool> pruned(nbcs());
    for (int32_t cellid = 0; cellid < nbcs(); ++cellid) {
        pruned[cellid] = !meets(cellid, minimums);
        if (!pruned[cellid]) continue;
        pruned_covering_.add(cell_reads[cellid], cell_uniq[cellid], cell_snps[cellid]);
        // Must follow the line above, which ignores a droplet without SNPs. The zero matches the
        // coverage dropped below and keeps `covering_droplets` from counting the droplet again.
        cell_snps[cellid] = 0;
    }
    observations_.drop_cells(pruned);
    cell_starts_.clear();
    return static_cast<int32_t>(std::count(pruned.begin(), pruned.end(), true));
}

void sc_dropseq_lib_t::clear_cells() {
    bcs = {};
    pruned_covering_ = {};
    umi_codec = {};
    observations_ = {};
    // With `bcs` emptied above, this shrinks the vectors to nothing, so new droplets start from
    // zero.
    resize_cell_vectors();
}

int32_t sc_dropseq_lib_t::load_valid_barcodes(const std::string& filename) {
    valid_barcodes.add_first_column(filename);
    valid_barcodes_file = filename;
    notice("Loaded %d valid barcodes from %s", valid_barcodes.size(), filename.c_str());
    return valid_barcodes.size();
}

std::span<const Coverage> sc_dropseq_lib_t::snp_umis(int32_t snpid) const {
    // Two binary searches, which rely on the coverage being sorted by SNP; an uncovered SNP gives
    // an empty span.
    const std::span<const Coverage> all = snp_umis();
    return {std::ranges::lower_bound(all, snpid, {}, &Coverage::snp),
            std::ranges::upper_bound(all, snpid, {}, &Coverage::snp)};
}

std::span<const Coverage> sc_dropseq_lib_t::cell_umis(int32_t cellid) const {
    // The first call after a change writes the mutable index, so it must not run alongside another
    // call.
    if (cell_starts_.empty()) index_by_cell();
    return std::span(by_cell_).subspan(cell_starts_[cellid], cell_snps[cellid]);
}

// A counting sort: `cell_snps` of 2, 0 and 3 give the starts 0, 2 and 2 and a total of 5. Pairs
// are placed in coverage order, which leaves those of a droplet sorted by SNP.
void sc_dropseq_lib_t::index_by_cell() const {
    size_t total = 0;
    for (const int32_t count : cell_snps) {
        cell_starts_.push_back(total);
        total += count;
    }
    by_cell_.resize(total);
    std::vector<size_t> next = cell_starts_;
    for (const Coverage& pair : snp_umis()) by_cell_[next[pair.cell]++] = pair;
}

}  // namespace tessary
