#include "droplet/genotype_matcher.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "framework/Error.h"
#include "hts/bcf_filtered_reader.h"
#include "hts/hts_utils.h"

namespace tessary {
namespace {

/// One SNP in this many, drawn at random, gets a progress notice.
constexpr int kNoticeOdds = 10000;

/// Follows a list of sites through the stretches that lie on one contig.
class Stretch {
public:
    bool is_on(int32_t rid) const { return rid == rid_; }

    /// Moves on to a site; false when it lies before an earlier one of its stretch.
    bool advance(const sc_snp_t& site) {
        if (is_on(site.rid) && site.pos < highest_pos1_) return false;
        rid_ = site.rid;
        highest_pos1_ = site.pos;
        return true;
    }

private:
    int32_t rid_ = -1;
    int32_t highest_pos1_ = 0;
};

/// The VCF leads: each record looks up the SNPs that still wait for one at its position.
class GenotypeMatcher {
public:
    GenotypeMatcher(sc_dropseq_lib_t& library, BCFFilteredReader& reader, GenotypeSource& source);

    /// Whether the VCF fits: it has probabilities for a covered SNP, or for any if none is covered.
    bool run();

private:
    struct Candidate {
        int32_t pos1;
        int32_t snp;
        bool waiting = true;
    };

    std::span<Candidate> candidates_on(const std::string& contig);
    void check_order(const sc_snp_t& record);
    void offer(const sc_snp_t& record);
    void attach(int32_t snp);
    void report_progress_before(int32_t end);

    sc_dropseq_lib_t& library_;
    BCFFilteredReader& reader_;
    GenotypeSource& source_;

    std::vector<std::vector<Candidate>> candidates_;  // by the pileup's contig, then by position
    std::vector<int32_t> last_pos1_;  // by the VCF's contig: of its last record so far, or 0
    int32_t record_rid_ = -1;
    std::span<Candidate> on_contig_;  // of the current record
    bool fits_ = false;
    int32_t n_reported_ = 0;
};

GenotypeMatcher::GenotypeMatcher(sc_dropseq_lib_t& library, BCFFilteredReader& reader,
                                 GenotypeSource& source)
    : library_(library), reader_(reader), source_(source), candidates_(library.chroms.size()) {
    Stretch rows;
    for (int32_t id = 0; id < library.nsnps(); ++id) {
        const sc_snp_t& snp = library.snps[id];
        if (rows.advance(snp)) candidates_[snp.rid].push_back({snp.pos, id});
    }
    for (std::vector<Candidate>& contig : candidates_)
        std::ranges::stable_sort(contig, {}, &Candidate::pos1);
}

bool GenotypeMatcher::run() {
    report_progress_before(1);
    // To the very end: any contig may come up again, and only the end shows a gzip file intact.
    do {
        offer(site_of(reader_.cursor()));
    } while (reader_.read());
    report_progress_before(library_.nsnps());
    return fits_;
}

std::span<GenotypeMatcher::Candidate> GenotypeMatcher::candidates_on(const std::string& contig) {
    const std::string other_spelling =
        contig.starts_with("chr") ? contig.substr(3) : "chr" + contig;
    for (const std::string& name : {contig, other_spelling})
        if (library_.chroms.contains(name)) return candidates_[library_.chrom2id(name)];
    return {};
}

/// Contigs may come in any order, but a record that falls behind an earlier one on its contig
/// would make the SNPs between them miss their genotypes.
void GenotypeMatcher::check_order(const sc_snp_t& record) {
    if (std::cmp_greater_equal(record.rid, last_pos1_.size())) last_pos1_.resize(record.rid + 1);
    int32_t& last_pos1 = last_pos1_[record.rid];
    if (record.pos < last_pos1)
        reader_.fail_unsorted({record.rid, record.pos}, {record.rid, last_pos1});
    last_pos1 = record.pos;
}

void GenotypeMatcher::offer(const sc_snp_t& record) {
    check_order(record);
    if (record.rid != record_rid_)
        on_contig_ = candidates_on(contig_label(reader_.header(), record.rid));
    record_rid_ = record.rid;

    for (auto it = std::ranges::lower_bound(on_contig_, record.pos, {}, &Candidate::pos1);
         it != on_contig_.end() && it->pos1 == record.pos && it->waiting; ++it) {
        it->waiting = false;
        const sc_snp_t& snp = library_.snps[it->snp];
        if (snp.ref == record.ref && snp.alt == record.alt) attach(it->snp);
        report_progress_before(it->snp + 2);
    }
}

void GenotypeMatcher::attach(int32_t snp) {
    // Parsed in any case, so that it does not depend on the droplets whether a VCF is accepted.
    const std::span<const double> gps =
        source_.probabilities(library_.chroms.c_str(library_.snps[snp].rid));
    if (gps.empty()) return;
    const bool is_covered = !library_.snp_umis(snp).empty();
    if (is_covered) library_.set_gps(snp, gps);
    fits_ |= is_covered || library_.snp_umis().empty();
}

/// Takes up the SNPs below `end` that have not had their chance of a notice yet.
void GenotypeMatcher::report_progress_before(int32_t end) {
    for (; n_reported_ < std::min(end, library_.nsnps()); ++n_reported_) {
        if (std::rand() % kNoticeOdds != 0) continue;
        const sc_snp_t& snp = library_.snps[n_reported_];
        const sc_snp_t record = site_of(reader_.cursor());
        notice("Reading variant info %s:%d:%c:%c at %s:%d:%c:%c", library_.chroms.c_str(snp.rid),
               snp.pos, snp.ref, snp.alt, contig_label(reader_.header(), record.rid), record.pos,
               record.ref, record.alt);
    }
}

}  // namespace

void attach_genotypes(sc_dropseq_lib_t& library, BCFFilteredReader& reader,
                      GenotypeSource& source) {
    if (!GenotypeMatcher(library, reader, source).run())
        warning(
            "None of the SNPs that the droplets cover has genotypes in %s. Check that its contig "
            "names, positions and alleles are those of the pileup",
            reader.bcf_file_name.c_str());
}

}  // namespace tessary
