// The variant side of a walk: reads the VCF in step with the reads, and holds the sites that the
// current read or a later one can reach.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pileup/walk_settings.h"
#include "pileup/walk_sink.h"

namespace tessary {

class SiteWindow {
public:
    static constexpr int32_t kNoContig = -1;

    struct Site {
        int32_t rid;
        int32_t pos1;
        int32_t id;
        char ref;
        char alt;
    };

    /// Matches the contigs of the two headers and reads the first variant. Contigs in different
    /// orders, no contig in common and a VCF without records are fatal.
    SiteWindow(BCFFilteredReader& variants, const std::string& reads_name, sam_hdr_t* read_header,
               const WalkRules& rules, WalkSink& sink);

    /// Moves on to a read that spans `span` on contig `tid`, or on `kNoContig`, and tells whether
    /// the VCF has that contig. Reads must come in order; variants out of order are fatal.
    bool advance(int32_t tid, AlignedBlock span);

    /// The sites within a block of that read, when the VCF has its contig.
    std::span<const Site> sites_in(AlignedBlock block) const;

    /// Reads the records beyond those that the reads needed, for their places alone: one out of
    /// order shows that the walk has passed over sites. Fatal then.
    void check_rest_of_vcf();

    /// Whether a site read so far lies on contig `tid` of the reads. On a contig that reads lie
    /// on, the window reads up to the first site beyond them, so it tells whether there is any.
    bool has_read_site_on(int32_t tid) const {
        const int32_t rid = tid_to_vcf_rid_[tid];
        return rid != kNoContig && rid < std::ssize(contigs_with_sites_) &&
               contigs_with_sites_[rid];
    }

    int32_t first_open_site() const {
        return first_ < sites_.size() ? sites_[first_].id : next_id_;
    }

private:
    void read_first_variant();
    void match_declared_contigs();
    void match_discovered_contigs();
    void require_matched_contig();
    void match_contigs_of_records();
    void check_absent_contig(int32_t tid);
    bool comes_to_matched_contig();
    void look_into_stream(int32_t tid);
    [[noreturn]] void fail_contig_order(int32_t earlier_tid, int32_t later_tid) const;

    void read_variant();
    void take_variant();
    void drop_before(int32_t rid, int32_t pos1);
    bool may_hold_undeclared(int32_t tid) const;

    BCFFilteredReader& variants_;
    std::string reads_name_;
    sam_hdr_t* read_header_;
    WalkRules rules_;
    WalkSink& sink_;

    std::vector<int32_t> tid_to_vcf_rid_;
    std::vector<int32_t> vcf_rid_to_tid_;
    int32_t matched_contigs_ = 0;
    int32_t last_matched_rid_ = kNoContig;  // the largest matched id
    int32_t last_matched_tid_ = kNoContig;

    std::vector<Site> sites_;  // by contig and position; the window starts at `first_`
    size_t first_ = 0;
    Site newest_{kNoContig, 0, 0, 0, 0};
    int32_t read_rid_ = kNoContig;
    int32_t next_id_ = 0;
    std::vector<bool> contigs_with_sites_;  // by VCF contig
    std::vector<bool> passed_over_;         // by read contig: reads left out before the VCF's end
    std::vector<bool> looked_into_;         // by read contig: a piped VCF was looked into for it
    bool first_variant_read_ = false;
};

}  // namespace tessary
