/*
 * Builds a gene annotation in memory one element at a time, then finds elements by position and
 * walks them contig by contig. The parent must already be there, so a gene comes before its
 * transcripts and a transcript before its parts. A new element goes to the back of its deque, is
 * numbered and listed by `enter`, and then joins its parent's set. From the contig lists
 * `index_by_position` builds the trees that overlap searches read, while the cursor walks the
 * lists themselves.
 */
#include "expression/gtf.h"

#include <algorithm>

#include "framework/Error.h"

namespace tessary {
namespace {

// The tree splits by the smaller bucket size, so a node of 63 intervals stays a leaf and one of 64
// is split, unless it is already on the 16th level.
constexpr size_t kTreeDepth = 16, kMinBucket = 64, kMaxBucket = 512;

constexpr const char* kCheckSanity =
    "bool gtf::checkTranscriptSanity(std::string&, const char*, const char*)";

bool is_forward(const char* strand, const char* signature) {
    // Looks at the first character alone, so an unstranded "." is fatal, not taken for the reverse
    // strand.
    if (strand[0] != '+' && strand[0] != '-')
        error("[E:%s:%d:%s] Unknown strand info %s", TESSARY_HERE, signature, strand);
    return strand[0] == '+';
}

/// What `index` holds for a transcript that is to get a new `part`.
template <class T>
T& by_transcript_id(const gtf::ByName<T*>& index, const std::string& transcript_id,
                    const char* part, const char* signature) {
    const auto found = index.find(transcript_id);
    // `error` must not return here, since the end iterator would be dereferenced below.
    if (found == index.end())
        error("[E:%s:%d:%s] Missing transcript ID %s when inserting a new %s", TESSARY_HERE,
              signature, transcript_id.c_str(), part);
    return *found->second;
}

bool check_placement(const gtfGene& gene, const std::string& transcript_id, const char* seqname,
                     const char* strand) {
    // Names must match exactly: "1" and "chr1" count as different contigs.
    if (gene.seqname != seqname)
        error("[E:%s:%d:%s] seqname mismatches between gid %s (%s) and tid %s (%s)", TESSARY_HERE,
              kCheckSanity, gene.gene_id.c_str(), gene.seqname.c_str(), transcript_id.c_str(),
              seqname);
    const bool fwd = is_forward(strand, kCheckSanity);
    if (gene.fwd != fwd)
        error("[E:%s:%d:%s] strand mismatches between gid %s (%d) and tid %s (%d)", TESSARY_HERE,
              kCheckSanity, gene.gene_id.c_str(), gene.fwd, transcript_id.c_str(), fwd);
    return true;
}

gtf::Tree tree_of(const gtf::ContigElements& elements) {
    gtf::Tree::gtf_interval_vector intervals;
    intervals.reserve(elements.size());
    // A locus may have its start above its end, but the tree needs start <= stop: 200 to 100 is
    // stored as 100 to 200. That swap can break the order of the list, so the two zero extents
    // passed below matter: they make the tree sort the intervals itself.
    for (const auto& [locus, element] : elements)
        intervals.push_back(
            {std::min(locus.start, locus.end), std::max(locus.start, locus.end), element});
    return {std::move(intervals), kTreeDepth, kMinBucket, kMaxBucket, 0, 0};
}

}  // namespace

/// What tells apart the parts that are plain elements.
struct gtf::PartKind {
    Kind kind;
    std::string_view type;
    // Selects which of the transcript's sets gets the part, so that one `add_part` serves exons,
    // UTRs and both codons.
    gtfChildren<gtfElement> gtfTranscript::*siblings;
    const char* name_in_errors;
    const char* signature;
};

gtfCDS::gtfCDS(int32_t start, int32_t end, const char* frame_text, gtfElement* transcript)
    : gtfElement(start, end, kCdsType, transcript), frame(frame_text[0] - '0') {
    // The digit test also catches a missing frame: "." is 46 and '0' is 48, which gives -2.
    // Characters after the first are not looked at.
    if (frame < 0 || frame > 2)
        error("[E:%s:%d:%s] Unrecognized frame string %s", TESSARY_HERE,
              "gtfCDS::gtfCDS(int32_t, int32_t, const char*, gtfElement*)", frame_text);
}

gtf::~gtf() {
    notice("Deleting a GTF object");
    parts.clear();
    cds.clear();
    transcripts.clear();
    genes.clear();
    notice("Finished deleting a GTF object");
}

bool gtf::addGene(const char* seqname, int32_t start, int32_t end, const char* strand,
                  const std::string& gene_id, const std::string& gene_name,
                  const std::string& gene_type) {
    constexpr const char* kSignature =
        "bool gtf::addGene(const char*, int32_t, int32_t, const char*, std::string&, "
        "std::string&, std::string&)";
    if (genesById.contains(gene_id))
        error("[E:%s:%d:%s] Duplicated gene ID %s%s", TESSARY_HERE, kSignature, gene_id.c_str(),
              gene_lines_note.c_str());

    // The maps and sets keep plain pointers to elements, which stay valid because a deque does not
    // move its elements when it grows at the back.
    gtfGene& gene = genes.emplace_back(seqname, start, end, is_forward(strand, kSignature), gene_id,
                                       gene_name, gene_type);
    enter(gene, kGene);
    genesById.emplace(gene_id, &gene);
    return true;
}

bool gtf::addTranscript(const char* seqname, int32_t start, int32_t end, const char* strand,
                        const std::string& gene_id, const std::string& transcript_id,
                        const std::string& transcript_type) {
    constexpr const char* kSignature =
        "bool gtf::addTranscript(const char*, int32_t, int32_t, const char*, std::string&, "
        "std::string&, std::string&)";
    const auto found = genesById.find(gene_id);
    if (found == genesById.end())
        error("[E:%s:%d:%s] Missing gene ID %s when inserting transcript %s", TESSARY_HERE,
              kSignature, gene_id.c_str(), transcript_id.c_str());
    if (transcriptsById.contains(transcript_id))
        error("[E:%s:%d:%s] Duplicated transcript ID %s", TESSARY_HERE, kSignature,
              transcript_id.c_str());

    gtfGene* gene = found->second;
    gtfTranscript& transcript =
        transcripts.emplace_back(start, end, transcript_id, transcript_type, gene);
    // Must come before the insertion into the gene's set, which orders by locus and then ordinal.
    // With the ordinal still 0, two transcripts of the same locus would compare equal and the
    // second would be dropped.
    enter(transcript, kTranscript);
    gene->transcripts.insert(&transcript);
    transcriptsById.emplace(transcript_id, &transcript);
    genesByTranscriptId.emplace(transcript_id, gene);
    // Looks the gene up through `genesByTranscriptId`, so the entry made just above has to be
    // there first.
    return checkTranscriptSanity(transcript_id, seqname, strand);
}

bool gtf::addExon(const char* seqname, int32_t start, int32_t end, const char* strand,
                  const std::string& transcript_id) {
    return add_part({kExon, kExonType, &gtfTranscript::exons, "exon",
                     "bool gtf::addExon(const char*, int32_t, int32_t, const char*, std::string&)"},
                    seqname, {start, end}, strand, transcript_id);
}

bool gtf::addUTR(const char* seqname, int32_t start, int32_t end, const char* strand,
                 const std::string& transcript_id) {
    return add_part({kUtr, kUtrType, &gtfTranscript::utrs, "UTR",
                     "bool gtf::addUTR(const char*, int32_t, int32_t, const char*, std::string&)"},
                    seqname, {start, end}, strand, transcript_id);
}

bool gtf::addStartCodon(const char* seqname, int32_t start, int32_t end, const char* strand,
                        const std::string& transcript_id) {
    return add_part(
        {kStartCodon, kStartCodonType, &gtfTranscript::start_codons, "CDS",
         "bool gtf::addStartCodon(const char*, int32_t, int32_t, const char*, std::string&)"},
        seqname, {start, end}, strand, transcript_id);
}

bool gtf::addStopCodon(const char* seqname, int32_t start, int32_t end, const char* strand,
                       const std::string& transcript_id) {
    return add_part(
        {kStopCodon, kStopCodonType, &gtfTranscript::stop_codons, "CDS",
         "bool gtf::addStopCodon(const char*, int32_t, int32_t, const char*, std::string&)"},
        seqname, {start, end}, strand, transcript_id);
}

bool gtf::addCDS(const char* seqname, int32_t start, int32_t end, const char* strand,
                 const char* frame, const std::string& transcript_id) {
    gtfTranscript& transcript = by_transcript_id(
        transcriptsById, transcript_id, "CDS",
        "bool gtf::addCDS(const char*, int32_t, int32_t, const char*, const char*, std::string&)");
    // A CDS has a deque of its own because it carries a frame; the constructor checks that frame
    // before the element is listed anywhere.
    gtfCDS& element = cds.emplace_back(start, end, frame, &transcript);
    enter(element, kCds);
    transcript.cds.insert(&element);
    return check_placement(transcript.gene(), transcript_id, seqname, strand);
}

bool gtf::add_part(const PartKind& part, const char* seqname, posLocus locus, const char* strand,
                   const std::string& transcript_id) {
    gtfTranscript& transcript =
        by_transcript_id(transcriptsById, transcript_id, part.name_in_errors, part.signature);
    gtfElement& element = parts.emplace_back(locus.start, locus.end, part.type, &transcript);
    enter(element, part.kind);
    (transcript.*part.siblings).insert(&element);
    return check_placement(transcript.gene(), transcript_id, seqname, strand);
}

bool gtf::checkTranscriptSanity(const std::string& transcript_id, const char* seqname,
                                const char* strand) const {
    const gtfGene& gene = by_transcript_id(genesByTranscriptId, transcript_id, "CDS", kCheckSanity);
    return check_placement(gene, transcript_id, seqname, strand);
}

void gtf::enter(gtfElement& element, Kind kind) {
    // Counts on the element being in its deque already: the first one added sees a size of 1 and
    // gets 0. Numbers run across all kinds, so they give the order of adding.
    element.ordinal = size() - 1;
    elementsByContig[element.gene().seqname].emplace_back(element.locus, &element);
    // Widened to 64 bits before subtracting, so extreme positions cannot overflow. A locus of 101
    // to 200 has length 100; a reversed one such as 200 to 101 gives -98 and leaves the maximum
    // alone.
    const int64_t length = int64_t{element.locus.end} - element.locus.start + 1;
    maxLength[kind] = std::max(maxLength[kind], length);
}

void gtf::index_by_position() {
    notice("Building interval trees for each contig..");
    for (auto& [contig, elements] : elementsByContig) {
        notice("Processing contig %s", contig.c_str());
        elements.shrink_to_fit();  // it grew by doubling, and is kept for the cursor
        // Compares loci only. Elements were appended by rising ordinal and a stable sort keeps
        // ties in that order, so the result agrees with `gtfComp`.
        std::ranges::stable_sort(elements, std::less(), &ContigElements::value_type::first);
        treesByContig.emplace(contig, tree_of(elements));
    }
}

int32_t gtf::findOverlappingElements(const char* seqname, int32_t beg1, int32_t end1,
                                     ElementSet& result) const {
    // Adds to what `result` already holds, so several ranges can be gathered in one set without
    // duplicates. An unknown contig adds nothing.
    visit_overlapping(seqname, beg1, end1, [&](gtfElement& element) { result.insert(&element); });
    return 0;
}

int32_t gtf::findOverlappingElements(const char* seqname, int32_t beg1, int32_t end1, bool fwd,
                                     ElementSet& result) const {
    visit_overlapping(seqname, beg1, end1, [&](gtfElement& element) {
        // The strand is stored on the gene alone, so it is reached through the element's parents.
        if (element.gene().fwd == fwd) result.insert(&element);
    });
    return 0;
}

bool gtf::has_exons() const {
    return std::ranges::any_of(parts,
                               [](const gtfElement& part) { return part.type == kExonType; });
}

std::vector<std::string> gtf::first_contigs(size_t count) const {
    std::vector<std::string> contigs;
    for (const gtfGene& gene : genes) {
        // Tested before adding, so a count of 0 gives an empty list.
        if (contigs.size() == count) break;
        if (std::ranges::find(contigs, gene.seqname) == contigs.end())
            contigs.push_back(gene.seqname);
    }
    return contigs;
}

void gtf::rewind() {
    curContig = elementsByContig.begin();
    // With no elements there is no list to point into, and `curElement` must not be read while
    // `isend` holds.
    if (!isend()) curElement = curContig->second.begin();
}

bool gtf::next() {
    if (isend()) return false;
    // Steps within the contig first, then to the start of the next one. That start can be read
    // without a check because `enter` creates a contig's list only together with its first
    // element. Adding elements may reallocate the current list, after which the cursor needs a new
    // `rewind`.
    if (++curElement != curContig->second.end()) return true;
    if (++curContig == elementsByContig.end()) return false;
    curElement = curContig->second.begin();
    return true;
}

}  // namespace tessary
