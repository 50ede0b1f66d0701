/*
 * Checks functions that look into a single alignment record: the base over a reference position,
 * the CIGAR as text, the ends of the alignment, the printed form and the sample name in the
 * header. read_with builds records by parsing a SAM line against a small header, so the tests use
 * the same binary layout as records from a file. Positions in the calls count from 0. Several
 * tests reuse their string buffers from case to case to show that old content is replaced.
 */
#include "hts/bam_utils.h"

#include "support/support.h"

namespace tessary {
namespace {

SamHeader header_of(const std::string& text) {
    // The length is that of the text before the conversion, so tabs has to replace characters one
    // for one.
    return SamHeader(sam_hdr_parse(text.size(), tabs(text).c_str()));
}

/// A read at 0-based position 100. Base i has the quality 30 + i.
BamRecord read_with(const std::string& cigar, const std::string& seq = "ACGTNacgtR") {
    // '?' is 63, which stands for quality 30 with the offset 33 of the SAM format. The text has
    // ten characters, so a sequence may have ten bases at most.
    const std::string qual = seq == "*" ? "*" : std::string("?@ABCDEFGH", seq.size());
    KString line;
    kputs(tabs("r 0 1 101 7 " + cigar + " = 201 0 " + seq + " " + qual).c_str(), &line);
    BamRecord read(bam_init1());
    EXPECT_GE(sam_parse1(&line, header_of("@SQ SN:1 LN:999\n").get(), read.get()), 0) << cigar;
    return read;
}

TEST(BaseLookup, FollowsTheCigar) {
    const struct {
        const char* cigar;
        int pos0, offset;
        // '.' stands for a position outside the alignment and N, at offset -1, for one that is
        // deleted or skipped. In 5M2D5M, position 104 has the N of the read itself at offset 4,
        // 105 and 106 are deleted, and 107 goes on with base 5. In 3M1P2I5M, the insertion takes
        // bases 3 and 4, so 103 has base 5.
        char base;
    } cases[] = {{"10M", 99, -1, '.'},      {"10M", 100, 0, 'A'},      {"10M", 109, 9, 'R'},
                 {"10M", 110, -1, '.'},     {"2H5S5M", 100, 5, 'A'},   {"5S5M", 99, -1, '.'},
                 {"5M5S", 105, -1, '.'},    {"5M2D5M", 104, 4, 'N'},   {"5M2D5M", 105, -1, 'N'},
                 {"5M2D5M", 106, -1, 'N'},  {"5M2D5M", 107, 5, 'A'},   {"5M100N5M", 204, -1, 'N'},
                 {"5M100N5M", 206, 6, 'C'}, {"3M1P2I5M", 103, 5, 'A'}, {"7=1X2=", 107, 7, 'G'}};
    KString seq, quals;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cigar + (" at " + std::to_string(c.pos0)));
        const BamRecord read = read_with(c.cigar);
        char base = 0, qual = 1;
        int32_t rpos = 0;
        bam_get_base_and_qual_and_read_and_qual(read.get(), c.pos0, base, qual, rpos, &seq, &quals);
        // The quality comes as a printable character here, '?' plus the offset, and as 0 without a
        // base. aligned_base_at gives the plain number, 30 plus the offset.
        EXPECT_EQ(std::tuple(rpos, base, qual),
                  std::tuple(c.offset, c.base, c.offset < 0 ? 0 : '?' + c.offset));

        const AlignedBase found = aligned_base_at(read.get(), c.pos0);
        EXPECT_EQ(found.offset, c.offset);
        if (c.offset < 0) continue;
        EXPECT_EQ(std::tuple(found.base, found.quality), std::tuple(c.base, 30 + c.offset));
    }
    // Still ten characters after fifteen calls, so each call has replaced the text. BAM does not
    // store the case of a base, hence the capitals.
    EXPECT_EQ(seq.view(), "ACGTNACGTR");
    EXPECT_EQ(quals.view(), "?@ABCDEFGH");
}

TEST(BaseLookup, StaysInsideIncompleteRecords) {
    const auto overlong = [] {
        BamRecord read = read_with("10M");
        // The CIGAR now claims 5000 bases while the record stores 10, so an offset taken from it
        // can point far behind the sequence.
        bam_get_cigar(read)[0] = bam_cigar_gen(5000, BAM_CMATCH);
        return read;
    };
    // An offset equal to the number of stored bases gives '.', and one beyond it gives N: with 10
    // bases, position 110 is offset 10 and 4000 is offset 3900. With bases but no CIGAR, the first
    // position has offset 0 yet no known base.
    const struct {
        BamRecord read;
        int pos0, rpos;
        char base;
    } cases[] = {{read_with("10M", "*"), 100, -1, '.'},
                 {read_with("10M", "*"), 105, -1, 'N'},
                 {read_with("*"), 100, 0, 'N'},
                 {read_with("*", "*"), 100, -1, '.'},
                 {overlong(), 110, -1, '.'},
                 {overlong(), 4000, -1, 'N'}};
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        KString seq, quals;
        char base = 0, qual = 1;
        int32_t rpos = 9;
        bam_get_base_and_qual_and_read_and_qual(c.read.get(), c.pos0, base, qual, rpos, &seq,
                                                &quals);
        EXPECT_EQ(std::tuple(rpos, base, qual), std::tuple(c.rpos, c.base, 0));
        // The stricter function finds no base in any of these cases, even where the other one
        // reports offset 0.
        EXPECT_EQ(aligned_base_at(c.read.get(), c.pos0).offset, -1);
    }
}

TEST(AlignmentRecord, GivesItsCigarAndEnds) {
    const struct {
        const char *cigar, *text, *expanded;
        // The end is one past the last covered position: 3M and 4M from 100 give 107, as
        // insertions cover no reference. In the second case, 2=, 1D, 1X and 2N cover 6 bases, so
        // the end is 106, and 3H and 2S before the start move it back to 95. Without a CIGAR, the
        // ends stay at 100.
        int unclipped_start, end, unclipped_end;
    } cases[] = {{"2I3M1I4M", "2I3M1I4M", "SSMMMIMMMM", 100, 107, 107},
                 {"3H2S2=1I1D1X2N4S", "3H2S2=1I1D1X2N4S", "HHHSS==SDXNNSSSS", 95, 106, 115},
                 {"*", "", "", 100, 100, 100}};
    KString text;
    for (const auto& c : cases) {
        const BamRecord read = read_with(c.cigar);
        bam_get_cigar_string(read.get(), &text);
        EXPECT_STREQ(text.s, c.text);
        bam_get_cigar_expanded_string(read.get(), &text);
        EXPECT_STREQ(text.s, c.expanded);
        EXPECT_EQ(std::tuple(bam_get_unclipped_start(read.get()), bam_get_clipped_end(read.get()),
                             bam_get_unclipped_end(read.get())),
                  std::tuple(c.unclipped_start, c.end, c.unclipped_end))
            << c.cigar;
    }
}

TEST(AlignmentRecord, Prints) {
    // The header and the read are temporaries that live until bam_print returns, so their raw
    // pointers hold for the call. The text is compared whole, spacing included.
    EXPECT_EQ(stderr_of([] {
                  bam_print(header_of("@SQ SN:1 LN:999\n").get(), read_with("1S2M", "ACG").get());
              }),
              "##################\nchrom-pos: 1-101\nread     : ACG\nqual     : ?@A\n"
              "cigar_str: 1S2M\ncigar    : SMM\nlen      : 3\nmapq     : 7\nmpos1    : 200\n"
              "mtid     : 0\n");
}

TEST(AlignmentHeader, NamesOneSample) {
    const auto sample = [](const char* text) {
        return bam_hdr_get_sample_name(header_of(text).get());
    };
    // Several read groups may share a sample, and the order of the tags does not matter.
    EXPECT_EQ(sample("@RG ID:a SM:x PL:ILLUMINA\n@RG SM:x ID:b\n"), "x");
    EXPECT_THAT(fatal_message([&] { sample("@RG SM:x ID:a\n@RG ID:b SM:x\n@RG ID:c SM:y\n"); }),
                HasSubstr("Multiple sample IDs are included in one BAM file - x, y"));
    // A tag with nothing after it counts as a name of its own and so contradicts x, whereas a
    // group without the tag only leads to a notice and an empty name.
    EXPECT_THAT(fatal_message([&] { sample("@RG ID:a SM:\n@RG ID:b SM:x\n"); }),
                HasSubstr("Multiple sample IDs are included in one BAM file - , x"));
    EXPECT_THAT(stderr_of([&] { EXPECT_EQ(sample("@RG ID:a\n"), ""); }),
                HasSubstr("Sample ID information cannot be found"));
    EXPECT_THAT(fatal_message([] { bam_hdr_get_sample_name(nullptr); }),
                HasSubstr("Failed to read the BAM header"));
}

}  // namespace
}  // namespace tessary
