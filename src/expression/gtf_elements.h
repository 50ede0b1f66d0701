// The elements of a gene annotation. A gene has transcripts, the RNA molecules that can be made
// from it, and a transcript has parts: the exons that it is spliced from, their coding (CDS) and
// untranslated (UTR) stretches, and the codons at which translation starts and stops.
#pragma once

#include <boost/container/flat_set.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

namespace tessary {

/// The values of `gtfElement::type`.
constexpr std::string_view kGeneType = "gene", kTranscriptType = "transcript", kExonType = "exon",
                           kCdsType = "CDS", kUtrType = "UTR", kStartCodonType = "start_codon",
                           kStopCodonType = "stop_codon";

/// 1-based and inclusive, as the file gives them: `start` may exceed `end`.
struct posLocus {
    int32_t start;
    int32_t end;

    bool operator<(const posLocus& other) const {
        return std::tie(start, end) < std::tie(other.start, other.end);
    }
};

struct gtfGene;

/// What all elements have, and all that an exon, a UTR or a codon has.
struct gtfElement {
    /// The text of `element_type` is borrowed.
    gtfElement(int32_t start, int32_t end, std::string_view element_type, gtfElement* owner)
        : parent(owner), type(element_type), locus{start, end} {}

    /// The gene that this element is or belongs to.
    const gtfGene& gene() const;

    gtfElement* parent;  // a part's transcript, a transcript's gene, null for a gene
    std::string_view type;
    posLocus locus;
    size_t ordinal = 0;  // how many elements precede it in the annotation
};

/// Orders the elements of one annotation as its file does.
struct gtfFileOrder {
    bool operator()(const gtfElement* a, const gtfElement* b) const {
        return a->ordinal < b->ordinal;
    }
};

/// Orders them by locus, and those of one locus as the file does.
struct gtfComp {
    bool operator()(const gtfElement* a, const gtfElement* b) const {
        return std::tie(a->locus, a->ordinal) < std::tie(b->locus, b->ordinal);
    }
};

template <class Element>
using gtfChildren = boost::container::flat_set<Element*, gtfComp>;

struct gtfCDS : gtfElement {
    /// A `frame_text` that does not begin with 0, 1 or 2 is fatal.
    gtfCDS(int32_t start, int32_t end, const char* frame_text, gtfElement* transcript);

    int32_t frame;  // bases before the first whole codon
};

struct gtfTranscript : gtfElement {
    gtfTranscript(int32_t start, int32_t end, std::string id, std::string biotype,
                  gtfElement* of_gene)
        : gtfElement(start, end, kTranscriptType, of_gene),
          transcript_id(std::move(id)),
          transcript_type(std::move(biotype)) {}

    std::string transcript_id, transcript_type;
    gtfChildren<gtfElement> exons, utrs, start_codons, stop_codons;
    gtfChildren<gtfCDS> cds;
};

struct gtfGene : gtfElement {
    gtfGene(const char* contig, int32_t start, int32_t end, bool forward, std::string id,
            std::string name, std::string biotype)
        : gtfElement(start, end, kGeneType, nullptr),
          fwd(forward),
          seqname(contig),
          gene_id(std::move(id)),
          gene_name(std::move(name)),
          gene_type(std::move(biotype)) {}

    // The strand and the contig are also those of the gene's transcripts and their parts.
    bool fwd;
    std::string seqname;
    std::string gene_id, gene_name, gene_type;
    gtfChildren<gtfTranscript> transcripts;
};

inline const gtfGene& gtfElement::gene() const {
    const gtfElement* root = this;
    while (root->parent) root = root->parent;
    return static_cast<const gtfGene&>(*root);
}

}  // namespace tessary
