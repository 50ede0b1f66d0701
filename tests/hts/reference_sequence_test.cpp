/*
 * Fetches bases from small FASTA files, by 1-based inclusive positions, and checks what happens
 * outside a contig or without a usable file. The circular buffer is tested without any file, by
 * setting its head and tail by hand. The last test follows the path of the .fai index when it
 * exists, has to be built or cannot be built.
 */
#include "hts/reference_sequence.h"

#include "hts/fasta_utils.h"
#include "support/genomic_files.h"

namespace tessary {
namespace {

using testing::ExitedWithCode;

TEST(ReferenceSequence, FetchesUpperCaseBases) {
    const TempDir dir;
    ReferenceSequence reference("", 10, 256);
    reference.set_reference(write_fasta(dir, "ref.fa", ">b\nacgT\nnNca\n>a\nGG\n"));
    EXPECT_EQ(std::tuple(reference.fetch_nseq(), reference.fetch_iseq_name(1),
                         reference.fetch_seq_len("b")),
              std::tuple(2, "a", 8));
    EXPECT_EQ(reference.fetch_base("b", 8), 'A');

    std::string bases;
    EXPECT_EQ(reference.fetch_seq("b", 3, 7, bases), 0);
    EXPECT_THAT(stderr_of([&] { EXPECT_NE(reference.fetch_seq("none", 1, 2, bases), 0); }),
                HasSubstr("none not found in reference sequence file"));
    // Compared after the failed fetch too, which must leave the text as the last good one filled
    // it.
    EXPECT_EQ(bases, "GTNNC");

    // The neighbours of the valid range 1 to 8.
    for (const int32_t pos1 : {0, 9})
        EXPECT_EXIT(reference.fetch_base("b", pos1), ExitedWithCode(1), "failure to extrac base");
    EXPECT_EXIT(ReferenceSequence(dir.path("none.fa"), 1, 1), ExitedWithCode(1),
                "ReferenceSequence\\] cannot load genome index");
    // The index of the earlier ref.fa still stands beside the emptied file, so opening works and
    // only the fetch fails.
    const ReferenceSequence emptied(dir.write("ref.fa", ""), 1, 1);
    EXPECT_EXIT(emptied.fetch_seq("b", 1, 2), ExitedWithCode(1), "fatal error in extracting b:1-2");
}

TEST(ReferenceSequence, MapsPositionsIntoItsCircularBuffer) {
    ReferenceSequence reference("", 10, 256);
    EXPECT_EQ(reference.max_size(), 1023U);
    reference.head = reference.tail = 1020;
    // On an empty buffer this call also sets the first buffered position to 500, on which the
    // checks below rest.
    EXPECT_EQ(reference.g2i(500), 1020U);
    reference.tail = 6;
    EXPECT_EQ(reference.size(), 10U);
    // Position 505 is 5 behind the head, and 1020 + 5 wraps round at 1024 slots to 1. The size
    // wraps likewise: 6 - 1020 + 1024 = 10.
    EXPECT_EQ(reference.g2i(505), 1U);
    EXPECT_EXIT(reference.g2i(499), ExitedWithCode(1), "gpos1 499 < gbeg1 500");
}

TEST(FastaIndexPath, BuildsAMissingIndex) {
    const TempDir dir;
    EXPECT_EQ(samfaipath(dir.write("ref.fa", ">a\nAC\n").c_str()), dir.path("ref.fa.fai"));
    EXPECT_EQ(dir.read("ref.fa.fai"), tabs("a 2 3 2 3\n"));
    // An index that exists is enough, so the faulty FASTA is not noticed here, while bad.fa below
    // has none and fails.
    EXPECT_EQ(samfaipath(dir.write("ref.fa", "faulty").c_str()), dir.path("ref.fa.fai"));

    EXPECT_THAT(stderr_of([&] {
                    EXPECT_EQ(samfaipath(dir.path("none").c_str()), dir.path("none.fai"));
                    EXPECT_EQ(samfaipath(dir.write("bad.fa", "faulty").c_str()), std::nullopt);
                    EXPECT_EQ(samfaipath(nullptr), std::nullopt);
                }),
                AllOf(HasSubstr("[samfaipath] fail to read file " + dir.path("none") + ".\n"),
                      HasSubstr("[samfaipath] fail to build FASTA index.\n")));
}

}  // namespace
}  // namespace tessary
