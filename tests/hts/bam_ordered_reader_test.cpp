/*
 * Checks the order and choice of reads that BAMOrderedReader gives for a list of intervals, for
 * jumps and for files without an index. The reads have one-letter names, so remaining_names turns
 * the rest of a reader into a short string to compare. Jumps act on the reader's current place, so
 * the same reader gives different strings from one step to the next. Unreadable input ends the
 * process and is therefore tested in a child.
 */
#include "hts/bam_ordered_reader.h"

#include <cstdio>
#include <filesystem>

#include "hts/damage.h"
#include "support/genomic_files.h"

namespace tessary {
namespace {

// Each read covers 4 bases: a has 1 to 4 of c1, b 5 to 8, c 9 to 12, and d has 1 to 4 of c2. They
// are sorted by position, as an index requires.
const std::string kReads = tabs(
    "@SQ SN:c1 LN:12\n@SQ SN:c2 LN:12\n"
    "a 0 c1 1 60 4M * 0 0 ACGT *\n"
    "b 0 c1 5 60 4M * 0 0 ACGT *\n"
    "c 0 c1 9 60 4M * 0 0 ACGT *\n"
    "d 0 c2 1 60 4M * 0 0 TTTT *\n");

std::string remaining_names(BAMOrderedReader& reader) {
    const BamRecord read(bam_init1());
    std::string names;
    while (reader.read(read.get())) names += bam_get_qname(read);
    return names;
}

std::string names_in(const std::string& path, const std::string& regions = "",
                     const std::string& fasta = "") {
    std::vector<GenomeInterval> intervals;
    parse_intervals(intervals, "", regions);
    BAMOrderedReader reader(path, intervals, fasta);
    return remaining_names(reader);
}

TEST(OrderedReader, ReadsTheIntervalsAsListed) {
    const TempDir dir;
    // The CRAM header names a reference that is gone, so that only the one passed in can serve.
    const std::string bases = ">c1\nACGTACGTACGT\n>c2\nTTTTTTTTTTTT\n";
    const std::string gone = write_fasta(dir, "gone.fa", bases), fasta = dir.write("ref.fa", bases);
    const std::string paths[] = {write_reads(dir, "in.bam", kReads, Index::kWith),
                                 write_reads(dir, "in.cram", kReads, Index::kWith, gone)};
    std::filesystem::remove(gone);

    // The order of the list wins over that of the file, and a read comes once for each interval it
    // touches: c1:4-5 gives a and b, then c1:8 gives b again. A single number means that base
    // alone, or c would follow. A list of unknown contigs gives nothing, unlike no list, which
    // gives everything.
    const std::pair<const char*, const char*> cases[] = {
        {"", "abcd"},        {"c1:5-8,c2", "bd"},      {"c2,c1:4-5,c1:8", "dabb"},
        {"other,c1:9", "c"}, {"c2:9,c1:1,other", "a"}, {"other", ""},
    };
    for (const std::string& path : paths)
        for (const auto& [regions, names] : cases)
            EXPECT_EQ(names_in(path, regions, fasta), names) << path << " " << regions;
}

TEST(OrderedReader, JumpsThroughTheIndex) {
    const TempDir dir;
    BAMOrderedReader reader(write_reads(dir, "in.bam", kReads, Index::kWith), {});
    EXPECT_EQ(remaining_names(reader), "abcd");
    // The reader is at its end here, so the jump has to make it readable again. b ends at base 8
    // and c starts at base 9.
    EXPECT_TRUE(reader.jump_to_interval({"c1", 8, 9}));
    EXPECT_EQ(remaining_names(reader), "bc");

    EXPECT_TRUE(reader.jump_to_interval(GenomeInterval("c1")));
    EXPECT_FALSE(reader.jump_to_interval(GenomeInterval("other")));
    // A failed jump also drops the interval set by the successful one before it, so no reads from
    // c1 appear.
    EXPECT_EQ(remaining_names(reader), "");

    EXPECT_TRUE(reader.jump_to_interval(GenomeInterval("c1")));
    reader.close();
    reader.close();
    EXPECT_EQ(remaining_names(reader), "");
}

TEST(OrderedReader, WithoutAnIndexReadsEverything) {
    const TempDir dir;
    const std::string path = write_reads(dir, "in.bam", kReads);
    const auto read_all = [&] {
        // The interval asks for c2, yet the reads of c1 come too and no warning is printed. A
        // caller that needs only the interval has to filter the reads itself.
        BAMOrderedReader reader(path, {GenomeInterval("c2")});
        EXPECT_FALSE(reader.jump_to_interval(GenomeInterval("c1")));
        EXPECT_FALSE(reader.initialize_next_interval());
        EXPECT_EQ(remaining_names(reader), "abcd");
    };
    EXPECT_EQ(stderr_of(read_all), "");
    // Standard input is replaced in the child only, so the tests that follow keep theirs. The exit
    // code is 0 when the path "+" gives the four reads.
    EXPECT_EXIT(std::exit(!std::freopen(path.c_str(), "r", stdin) || names_in("+") != "abcd"),
                testing::ExitedWithCode(0), "");
}

TEST(OrderedReader, ExitsOnUnreadableInput) {
    const TempDir dir;
    // The indexes are built before the damage is done, so that a region can still be looked up and
    // the fault is met while reading.
    write_reads(dir, "cut.bam", kReads, Index::kWith);
    write_reads(dir, "flipped.bam", kReads, Index::kWith);
    std::string flipped = dir.read_bytes("flipped.bam");
    flipped[flipped.size() - kBgzfEndMarker - 20] ^= 0x55;

    const std::pair<std::string, const char*> cases[] = {
        {dir.path("missing"), "Cannot open "},
        {dir.write("text", "some text\n"), "Not a SAM/BAM/CRAM file: "},
        {dir.write_bgzf("header.bam", "BAM\1\x7f"), "Cannot read the header of "},
        {dir.write("line.sam", kReads + "e\tbroken\n"), "Cannot read "},
        {cut_off(dir, "cut.bam", kBgzfEndMarker), "Cannot read "},
        {dir.write("flipped.bam", flipped), "Cannot read "},
    };
    // The error must come out on both ways through a file, from start to end and through a region.
    for (const auto& [path, message] : cases)
        for (const char* regions : {"", "c1"})
            EXPECT_EXIT(names_in(path, regions), testing::ExitedWithCode(1), message + path);
}

}  // namespace
}  // namespace tessary
