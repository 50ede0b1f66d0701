/*
 * Turns a file name pattern into the names of files that hold one chunk each. `init` cuts the
 * pattern into fixed texts and placeholders, then fills `chunk_loci` from an interval list or from
 * the contigs of a reference. The iterator inside `chunk_loci` marks the current chunk; stepping
 * and jumping move it and then rebuild `file_name` from it. `init` has to run first, because
 * `setFileName` reads the first text piece, which does not exist before.
 */
#include "hts/genomeChunk.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "framework/Error.h"
#include "framework/tsv_reader.h"
#include "framework/utils.h"
#include "hts/reference_sequence.h"

namespace tessary {

void genomeChunk::init(const char* pattern, const char* ref, const char* interval,
                       int32_t chunk_unit, const genomeLoci* targets) {
    *this = genomeChunk();
    split_pattern(pattern);
    chrom_placeholder = has(Placeholder::kChrom);
    const bool has_positions = has(Placeholder::kBeg);
    if (has_positions != has(Placeholder::kEnd))
        error("[%s:%d %s] Cannot parse %s because both %s and %s do not exist\n", TESSARY_HERE,
              "init", pattern, kBegPlaceholder, kEndPlaceholder);

    // An interval list wins over `ref` when both are given, and `unit` then keeps its default.
    if (interval) {
        add_intervals(interval, targets);
    } else if (chrom_placeholder) {
        if (!ref || !*ref)
            error("The file name pattern %s needs a reference or an interval file", pattern);
        if (has_positions) unit = chunk_unit;
        // The loop in `add_contigs` advances by `unit`, so a unit of 0 would never end. Without
        // position placeholders `unit` is still `kMaxPosition`, which leaves a contig in one
        // piece.
        if (unit < 1) error("Cannot cut %s into chunks of %d bases", ref, unit);
        add_contigs(ref, targets);
    } else if (has_positions) {
        error("[E:%s:%d %s] %s is expected but not observed in %s", TESSARY_HERE, "init",
              kChromPlaceholder, pattern);
    }
    // With a placeholder, `setFileName` dereferences the current chunk, so an empty set has to
    // stop here. A plain name has no placeholder and never touches it.
    if (!v_types.empty() && chunk_loci.empty())
        error("The file name pattern %s yields no chunk", pattern);
    setFirstFileName();
}

void genomeChunk::split_pattern(const std::string& pattern) {
    constexpr std::pair<std::string_view, Placeholder> kPlaceholders[] = {
        {kChromPlaceholder, Placeholder::kChrom},
        {kBegPlaceholder, Placeholder::kBeg},
        {kEndPlaceholder, Placeholder::kEnd}};

    // One piece is opened here and one more after each placeholder, which keeps `name_pieces` one
    // longer than `v_types`. "calls.-_CHR_-.bcf" gives the pieces "calls." and ".bcf" around one
    // kChrom; a placeholder at either end leaves an empty piece there.
    name_pieces.emplace_back();
    for (std::string_view rest = pattern; !rest.empty();) {
        const auto* found = std::ranges::find_if(
            kPlaceholders, [rest](const auto& entry) { return rest.starts_with(entry.first); });
        if (found == std::end(kPlaceholders)) {
            name_pieces.back() += rest.front();
            rest.remove_prefix(1);
        } else {
            v_types.push_back(found->second);
            name_pieces.emplace_back();
            rest.remove_prefix(found->first.size());
        }
    }
}

bool genomeChunk::has(Placeholder type) const { return std::ranges::count(v_types, type) > 0; }

void genomeChunk::add_intervals(const char* interval, const genomeLoci* targets) {
    tsv_reader file;
    file.stops_at_empty_line = false;
    if (!file.open(interval))
        error("[E:%s:%d %s] Cannot open file %s for reading", TESSARY_HERE, "init", interval);
    // An empty line does not end this list: it is a line with too few columns.
    for (int32_t line = 1; file.read_line() > 0 || file.last_read >= 0; ++line) {
        if (file.nfields < 3)
            error("[E:%s:%d %s] Less than three columns observed in line %d of %s", TESSARY_HERE,
                  "init", line, interval);
        if (file.nfields > 3)
            warning("[E:%s:%d %s] More than three columns observed in line %d of %s", TESSARY_HERE,
                    "init", line, interval);
        add_chunk(file.str_field_at(0), clamp_position(file.int_field_at(1)),
                  clamp_position(file.int_field_at(2)), targets);
    }
    interval_based = true;
}

void genomeChunk::add_contigs(const char* ref, const genomeLoci* targets) {
    constexpr uint32_t kBufferBits = 10, kWindowSize = 256;
    const ReferenceSequence reference(ref, kBufferBits, kWindowSize);
    for (int32_t i = 0; i < reference.fetch_nseq(); ++i) {
        const std::string chrom = reference.fetch_iseq_name(i);
        const int64_t length = reference.fetch_seq_len(chrom);
        position_bounded |= unit <= length;
        // With a unit of 1000, a contig of 2500 bases gives 1-1000, 1001-2000 and 2001-2500. The
        // counter has 64 bits because `beg0 + unit` can exceed 32.
        for (int64_t beg0 = 0; beg0 < length; beg0 += unit)
            add_chunk(chrom, beg0 + 1, std::min(beg0 + unit, length), targets);
    }
}

void genomeChunk::add_chunk(const std::string& chrom, int32_t beg1, int32_t end0,
                            const genomeLoci* targets) {
    // A chunk that overlaps a target is kept whole, not trimmed to it, since its bounds go into
    // the file name.
    if (!targets || targets->overlaps(chrom.c_str(), beg1, end0)) chunk_loci.add(chrom, beg1, end0);
}

void genomeChunk::setFileName() {
    file_name = name_pieces.front();
    for (size_t i = 0; i < v_types.size(); ++i) {
        const genomeLocus& chunk = *chunk_loci.it;
        if (v_types[i] == Placeholder::kChrom)
            append(file_name, chunk.chrom);
        else
            append(file_name, v_types[i] == Placeholder::kBeg ? chunk.beg1 : chunk.end0);
        append(file_name, name_pieces[i + 1]);
    }
}

void genomeChunk::setFirstFileName() {
    chunk_loci.rewind();
    exhausted = false;
    setFileName();
}

bool genomeChunk::setNextFileName() {
    // After the last chunk `file_name` keeps the last name while `current()` turns null; further
    // calls go on returning false.
    exhausted = !chunk_loci.advance();
    if (!exhausted) setFileName();
    return !exhausted;
}

genomeChunk::Jump genomeChunk::jumpTo(const char* chrom, int32_t pos1) {
    if (chunk_loci.empty()) return {true, false};
    // `moveTo` moves the iterator even when it finds nothing, so the old place is saved both to
    // undo a miss and to tell whether a hit changed the chunk.
    const auto before = chunk_loci.it;
    if (!chunk_loci.moveTo(chrom, pos1)) {
        chunk_loci.it = before;  // the chunk that `file_name` still names
        return {false, false};
    }
    exhausted = false;
    setFileName();
    return {true, chunk_loci.it != before};
}

}  // namespace tessary
