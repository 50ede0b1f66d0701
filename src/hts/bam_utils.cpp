/*
 * Answers questions about single alignment records: which base lies on a reference position, how
 * sequence, qualities and CIGAR read as text, and where the alignment begins and ends. The lookups
 * by position share one walk along the CIGAR, `place`, and differ in how they report positions
 * without a base. The text functions overwrite the caller's buffer, and `bam_print` uses them to
 * write a record to standard error. Two further functions take names from the header: that of a
 * contig and that of the one sample.
 */
#include "hts/bam_utils.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <optional>
#include <span>
#include <string_view>

#include "framework/Error.h"
#include "framework/utils.h"

namespace tessary {
namespace {

constexpr int kPhredOffset = 33;

std::span<const uint32_t> cigar_of(const bam1_t* read) {
    return {bam_get_cigar(read), read->core.n_cigar};
}

bool is_clip(uint32_t operation) {
    return bam_cigar_op(operation) == BAM_CSOFT_CLIP || bam_cigar_op(operation) == BAM_CHARD_CLIP;
}

// Bases are stored as 4-bit codes, two to a byte, hence the macro and the table instead of plain
// indexing.
char letter_at(const bam1_t* read, int32_t offset) {
    return seq_nt16_str[bam_seqi(bam_get_seq(read), offset)];
}

/// Where the CIGAR puts a reference position.
struct Placement {
    enum { kAligned, kInGap, kOutside } kind;
    int64_t offset;  // the read bases that the walk has passed
};

// Walks the CIGAR with `ahead`, the reference bases still to go, and `offset`, the read bases
// passed. For a read at 100 with 5S10M2D20M, position 112 starts with 12 ahead; 10M leaves 2 and
// 2D leaves 0, so the first base of 20M is meant, at offset 5 + 10 = 15. Position 111 falls into
// the deletion, also with offset 15.
Placement place(const bam1_t* read, int64_t pos0) {
    int64_t ahead = pos0 - read->core.pos;
    int64_t offset = 0;
    for (const uint32_t operation : cigar_of(read)) {
        const int64_t length = bam_cigar_oplen(operation);
        const int consumes = bam_cigar_type(bam_cigar_op(operation));
        if (consumes & kConsumesReference) {
            // A position before the read starts negative and only falls further, so it ends as
            // `kOutside`, as does one past the last operation.
            if (ahead >= 0 && ahead < length)
                return consumes & kConsumesRead ? Placement{Placement::kAligned, offset + ahead}
                                                : Placement{Placement::kInGap, offset};
            ahead -= length;
        }
        if (consumes & kConsumesRead) offset += length;
    }
    return {Placement::kOutside, offset};
}

/// Makes `text` a terminated text of this length and returns it, to be filled.
char* resized(kstring_t* text, size_t length) {
    // One byte more than the length, for the NUL.
    if (ks_resize(text, length + 1) < 0) throw std::bad_alloc();
    text->l = length;
    text->s[length] = '\0';
    return text->s;
}

}  // namespace

AlignedBase aligned_base_at(const bam1_t* read, int64_t pos0) {
    const Placement placement = place(read, pos0);
    // The second test covers records whose sequence is not stored: their CIGAR can place a
    // position although there is no base to return.
    if (placement.kind != Placement::kAligned || placement.offset >= read->core.l_qseq)
        return {-1, 'N', 0};
    const auto offset = static_cast<int32_t>(placement.offset);
    return {offset, letter_at(read, offset), bam_get_qual(read)[offset]};
}

// Unlike `aligned_base_at`, tells a gap ('N') from a position outside the alignment ('.'); `rpos`
// is -1 for both. The quality comes back as its printable character, not as the number.
void bam_get_base_and_qual_and_read_and_qual(const bam1_t* read, uint32_t pos0, char& base,
                                             char& qual, int32_t& rpos, kstring_t* seq,
                                             kstring_t* qualstr) {
    const int32_t length = read->core.l_qseq;
    base = 'N';
    qual = 0;
    // Without a CIGAR nothing can be placed, so a read that has bases reports `rpos` 0 with base
    // 'N'.
    rpos = read->core.n_cigar == 0 && length > 0 ? 0 : -1;
    const Placement placement = place(read, pos0);
    // These returns leave `seq` and `qualstr` as the caller passed them; the strings are filled
    // only below.
    if (rpos == 0 || placement.kind == Placement::kInGap || placement.offset > length) return;

    bam_get_seq_string(read, seq);
    bam_get_qual_string(read, qualstr);
    // Where the offset equals the length there is no character to take, so the position is treated
    // as lying outside.
    if (placement.kind == Placement::kOutside || placement.offset == length) {
        base = '.';
        return;
    }
    rpos = static_cast<int32_t>(placement.offset);
    base = seq->s[rpos];
    qual = qualstr->s[rpos];
}

void bam_get_seq_string(const bam1_t* read, kstring_t* text) {
    char* letters = resized(text, read->core.l_qseq);
    for (int32_t i = 0; i < read->core.l_qseq; ++i) letters[i] = letter_at(read, i);
}

// Writes each quality as the character with that value plus 33, as in SAM text: 30 becomes '?'.
void bam_get_qual_string(const bam1_t* read, kstring_t* text) {
    char* letters = resized(text, read->core.l_qseq);
    for (int32_t i = 0; i < read->core.l_qseq; ++i)
        letters[i] = static_cast<char>(bam_get_qual(read)[i] + kPhredOffset);
}

void bam_get_cigar_string(const bam1_t* read, kstring_t* text) {
    std::string cigar;
    for (const uint32_t operation : cigar_of(read))
        append(cigar, bam_cigar_oplen(operation), bam_cigar_opchr(operation));
    assign(text, cigar);
}

// Writes one letter per base of each operation, with insertions before the first M as S: 2I3M1I
// becomes "SSMMMI". Only M ends that treatment; '=' and 'X' do not.
void bam_get_cigar_expanded_string(const bam1_t* read, kstring_t* text) {
    std::string letters;
    bool seen_match = false;
    for (const uint32_t operation : cigar_of(read)) {
        const char letter = bam_cigar_opchr(operation);
        seen_match |= letter == 'M';
        letters.append(bam_cigar_oplen(operation), letter == 'I' && !seen_match ? 'S' : letter);
    }
    assign(text, letters);
}

int32_t bam_get_end_pos1(const bam1_t* read) {
    // The 0-based start plus the reference length is the 1-based last position: a 10M read at 100
    // covers 100 to 109, which is 110 counted from 1.
    return read->core.pos + bam_cigar2rlen(read->core.n_cigar, bam_get_cigar(read));
}

// The 0-based start that the read would have if its leading clips were aligned: 5H3S10M at 100
// gives 92. It is negative when the clips reach past the start of the contig.
int32_t bam_get_unclipped_start(const bam1_t* read) {
    int64_t start0 = read->core.pos;
    for (const uint32_t operation : cigar_of(read)) {
        // Clips after the first other operation belong to the far end of the read.
        if (!is_clip(operation)) break;
        start0 -= bam_cigar_oplen(operation);
    }
    return start0;
}

int32_t bam_get_unclipped_end(const bam1_t* read) {
    int64_t end = bam_get_end_pos1(read);
    for (const uint32_t operation : cigar_of(read))
        if (is_clip(operation)) end += bam_cigar_oplen(operation);
    return end;
}

const char* contig_label(const sam_hdr_t* header, int32_t tid) {
    const char* name = sam_hdr_tid2name(header, tid);
    // An unmapped record has `tid` -1 and so no name; "*" is what SAM writes for it.
    return name ? name : "*";
}

// Goes through the read groups in the header text and requires that they name the same sample; a
// second, different name is fatal. Without any name it warns and returns an empty text.
std::string bam_hdr_get_sample_name(sam_hdr_t* header) {
    constexpr const char* kName = "bam_hdr_get_sample_name";
    constexpr std::string_view kGroup = "@RG", kIdKey = "\tID:", kSampleKey = "\tSM:";
    constexpr size_t kNone = std::string_view::npos;
    if (!header)
        error("[E:%s:%d %s] [E:%s:%d %s] Failed to read the BAM header", TESSARY_HERE, kName,
              TESSARY_HERE, kName);

    const char* whole = sam_hdr_str(header);
    const std::string_view text = whole ? whole : "";
    // The keys begin with a tab themselves, so the search for the end of the value starts one
    // character later.
    const auto value_end = [&](size_t key) { return text.find_first_of("\t\n", key + 1); };
    std::optional<std::string> sample;  // an empty name is a name too
    for (size_t at = text.find(kGroup); at != kNone;) {
        // Both keys are sought from the group's start, so they may come in either order.
        const size_t id_key = text.find(kIdKey, at), sample_key = text.find(kSampleKey, at);
        if (id_key == kNone || sample_key == kNone) break;
        const size_t start = sample_key + kSampleKey.size();
        // For a value that runs to the end of the text, `value_end` is `npos`; the length is then
        // too large and `substr` cuts it to what is there.
        const std::string name(text.substr(start, value_end(sample_key) - start));
        if (!sample) sample = name;
        if (name != *sample)
            error(
                "[E:%s:%d %s] [E:%s:%d %s] Multiple sample IDs are included in one BAM file - "
                "%s, %s",
                TESSARY_HERE, kName, TESSARY_HERE, kName, sample->c_str(), name.c_str());
        // Goes on after the later of the two values, so the same group is not found again.
        at = text.find(kGroup, value_end(std::max(id_key, sample_key)));
    }
    if (!sample) warning("[W:%s:%d %s] Sample ID information cannot be found", TESSARY_HERE, kName);
    return sample.value_or("");
}

void bam_print(const sam_hdr_t* header, const bam1_t* read) {
    // Each text gets a buffer of its own, released before the next one is made.
    const auto print_text = [read](const char* label, auto convert) {
        KString text;
        convert(read, &text);
        std::fprintf(stderr, "%-9s: %s\n", label, text.s);
    };
    const bam1_core_t& core = read->core;
    std::fprintf(stderr, "##################\nchrom-pos: %s-%" PRId64 "\n",
                 contig_label(header, core.tid), core.pos + 1);
    print_text("read", bam_get_seq_string);
    print_text("qual", bam_get_qual_string);
    print_text("cigar_str", bam_get_cigar_string);
    print_text("cigar", bam_get_cigar_expanded_string);
    std::fprintf(stderr, "len      : %d\nmapq     : %d\nmpos1    : %" PRId64 "\nmtid     : %d\n",
                 core.l_qseq, core.qual, core.mpos, core.mtid);
}

}  // namespace tessary
