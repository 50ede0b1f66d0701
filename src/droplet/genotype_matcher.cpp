#include "droplet/genotype_matcher.h"

#include <algorithm>
#include <cstdlib>

#include "framework/Error.h"
#include "hts/bcf_filtered_reader.h"
#include "hts/hts_utils.h"

namespace tessary {
namespace {

/// One SNP in this many, drawn at random, gets a progress notice.
constexpr int kNoticeOdds = 10000;

}  // namespace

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

void GenotypeMatcher::check_first_match() {
    do {
        const sc_snp_t record = site_of(reader_.cursor());
        // Only a record of two alleles gives probabilities, and so only such a one is checked.
        const auto agrees = [&](const Candidate& c) {
            const sc_snp_t& snp = library_.snps[c.snp];
            return reader_.cursor()->n_allele == 2 && same_alleles(snp, record);
        };
        const std::span<Candidate> waiting = waiting_at(record);
        // The record stays the newest, and `attach_genotypes` offers it again.
        if (const auto match = std::ranges::find_if(waiting, agrees); match != waiting.end()) {
            source_.probabilities(library_.chroms.c_str(library_.snps[match->snp].rid));
            return;
        }
        offer(record);
    } while (reader_.read());
}

void GenotypeMatcher::attach_genotypes() {
    report_progress_before(1);
    // To the very end: any contig may come up again, and only the end shows a gzip file intact.
    do {
        offer(site_of(reader_.cursor()));
    } while (!reader_.eof && reader_.read());
    report_progress_before(library_.nsnps());
    source_.require_genotypes(library_);
}

std::span<GenotypeMatcher::Candidate> GenotypeMatcher::candidates_on(const std::string& contig) {
    for (const std::string& name : {contig, other_contig_spelling(contig)})
        if (library_.chroms.contains(name)) return candidates_[library_.chrom2id(name)];
    return {};
}

/// Those of the SNPs at the record's position that no earlier record has taken. The same for the
/// same record again.
std::span<GenotypeMatcher::Candidate> GenotypeMatcher::waiting_at(const sc_snp_t& record) {
    if (record.rid != record_rid_)
        on_contig_ = candidates_on(contig_label(reader_.header(), record.rid));
    record_rid_ = record.rid;
    const auto first = std::ranges::lower_bound(on_contig_, record.pos, {}, &Candidate::pos1);
    const auto last = std::ranges::find_if(first, on_contig_.end(), [&](const Candidate& c) {
        return c.pos1 != record.pos || !c.waiting;
    });
    return {first, last};
}

void GenotypeMatcher::offer(const sc_snp_t& record) {
    for (Candidate& candidate : waiting_at(record)) {
        candidate.waiting = false;
        const sc_snp_t& snp = library_.snps[candidate.snp];
        if (same_alleles(snp, record)) attach(candidate.snp);
        report_progress_before(candidate.snp + 2);
    }
}

void GenotypeMatcher::attach(int32_t snp) {
    // Parsed in any case, so that it does not depend on the droplets whether a VCF is accepted.
    const std::span<const double> gps =
        source_.probabilities(library_.chroms.c_str(library_.snps[snp].rid));
    if (gps.empty() || library_.snp_umis(snp).empty()) return;
    source_.note_genotypes_of_covered(snp);
    library_.set_gps(snp, gps);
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

}  // namespace tessary
