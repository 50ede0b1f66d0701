// A gene annotation, loaded from a GTF file and indexed by id and by position.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "expression/gtf_elements.h"
#include "expression/gtf_interval_tree.h"

namespace tessary {

/// Owns its elements; the indexes only refer to them.
class gtf {
public:
    template <class T>
    using ByName = std::map<std::string, T, std::less<>>;
    using ContigElements = std::vector<std::pair<posLocus, gtfElement*>>;
    using Tree = gtfIntervalTree<int, gtfElement*>;
    using ElementSet = std::set<gtfElement*, gtfFileOrder>;

    /// The slots of `maxLength`.
    enum Kind { kGene, kTranscript, kExon, kCds, kUtr, kStartCodon, kStopCodon, kKinds };

    /// Loads a plain or compressed file up to its first empty line; any fault in it is fatal.
    ///
    /// Only the lines of `geneTypes` are kept, or all when there are none. `addChr` puts "chr"
    /// before every contig name; otherwise `removeChr` takes it off. `createGeneTranscript` is for
    /// files without gene and transcript lines: each is made from the first line that names it.
    explicit gtf(const char* path, const std::vector<std::string>& geneTypes = {},
                 bool addChr = false, bool removeChr = false, bool createGeneTranscript = false);
    gtf(const gtf&) = delete;
    gtf& operator=(const gtf&) = delete;
    ~gtf();

    /// The steps of loading; an element that is added later is not found by position. Each returns
    /// true or is fatal: an id must be new, and a parent known and on the same contig and strand.
    bool addGene(const char* seqname, int32_t start, int32_t end, const char* strand,
                 const std::string& gene_id, const std::string& gene_name,
                 const std::string& gene_type);
    bool addTranscript(const char* seqname, int32_t start, int32_t end, const char* strand,
                       const std::string& gene_id, const std::string& transcript_id,
                       const std::string& transcript_type);
    bool addExon(const char* seqname, int32_t start, int32_t end, const char* strand,
                 const std::string& transcript_id);
    bool addUTR(const char* seqname, int32_t start, int32_t end, const char* strand,
                const std::string& transcript_id);
    bool addStartCodon(const char* seqname, int32_t start, int32_t end, const char* strand,
                       const std::string& transcript_id);
    bool addStopCodon(const char* seqname, int32_t start, int32_t end, const char* strand,
                      const std::string& transcript_id);
    bool addCDS(const char* seqname, int32_t start, int32_t end, const char* strand,
                const char* frame, const std::string& transcript_id);

    /// True when the transcript's gene lies on this contig and strand, fatal otherwise.
    bool checkTranscriptSanity(const std::string& transcript_id, const char* seqname,
                               const char* strand) const;

    /// Calls `visit` with each element, of either strand, that overlaps [beg1, end1].
    template <class Visitor>
    void visit_overlapping(std::string_view seqname, int32_t beg1, int32_t end1,
                           Visitor visit) const {
        const auto tree = treesByContig.find(seqname);
        if (tree == treesByContig.end()) return;
        tree->second.visit_overlapping(beg1, end1,
                                       [&](const Tree::interval& hit) { visit(*hit.value); });
    }

    /// Add those elements, or the ones of them on one strand, to `result`, and return 0.
    int32_t findOverlappingElements(const char* seqname, int32_t beg1, int32_t end1,
                                    ElementSet& result) const;
    int32_t findOverlappingElements(const char* seqname, int32_t beg1, int32_t end1, bool fwd,
                                    ElementSet& result) const;

    /// A cursor over `elementsByContig`. `next` tells whether there is still a current element.
    void rewind();
    bool isend() const { return curContig == elementsByContig.end(); }
    bool next();

    /// The number of elements, which is above every `ordinal`.
    size_t size() const { return genes.size() + transcripts.size() + cds.size() + parts.size(); }

    /// Whether any line of the file that was kept is an exon.
    bool has_exons() const;

    /// The first `count` contigs that genes lie on, in the order of the file.
    std::vector<std::string> first_contigs(size_t count) const;

    std::array<int64_t, kKinds> maxLength{};  // the greatest end - start + 1 of each kind
    ByName<ContigElements> elementsByContig;  // each in the order of `gtfComp`
    ByName<Tree> treesByContig;
    ByName<gtfGene*> genesById;
    ByName<gtfTranscript*> transcriptsById;
    ByName<gtfGene*> genesByTranscriptId;
    // The lines of each gene type, kept or not; counted only when some gene types alone are kept.
    ByName<int64_t> lines_by_gene_type;
    // Whether adding or removing "chr" changed the contig name of a line that was kept.
    bool contigs_renamed = false;

    ByName<ContigElements>::const_iterator curContig;
    ContigElements::const_iterator curElement;

private:
    struct PartKind;

    bool add_part(const PartKind& part, const char* seqname, posLocus locus, const char* strand,
                  const std::string& transcript_id);

    /// Numbers the newest element and lists it under its gene's contig.
    void enter(gtfElement& element, Kind kind);
    void index_by_position();

    // Why a gene id can come twice when genes are made from the lines of their parts.
    std::string gene_lines_note;
    // A deque never moves what it holds.
    std::deque<gtfGene> genes;
    std::deque<gtfTranscript> transcripts;
    std::deque<gtfCDS> cds;
    std::deque<gtfElement> parts;  // exons, UTRs and codons
};

}  // namespace tessary
