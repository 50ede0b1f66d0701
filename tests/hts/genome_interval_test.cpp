/*
 * Checks the parsing, printing and overlap of single intervals, and the joining of a list file
 * with a list on the command line. parsed() runs the latter and turns the resulting vector into
 * one text, so order and repeats show up in the comparison. Bad input is expected to end the
 * process or to raise a fatal message.
 */
#include "hts/genome_interval.h"

#include "framework/hts_handles.h"
#include "support/support.h"

namespace tessary {
namespace {

using testing::ExitedWithCode;

std::string parsed(const std::string& list_file, const std::string& list) {
    // The vector starts with an entry that must not survive, which shows that parsing replaces the
    // contents instead of appending.
    std::vector<GenomeInterval> intervals = {GenomeInterval("stale")};
    parse_intervals(intervals, list_file, list);
    std::string texts;
    for (const GenomeInterval& interval : intervals) texts += interval.to_string() + " ";
    return texts;
}

// Without positions an interval runs from 1 to 536870911, which is 2^29 - 1, and prints as the
// bare contig. A single position stands for one base.
TEST(GenomeInterval, ParsesAndPrintsRegionTexts) {
    const struct {
        const char* text;
        int32_t start1, end1;
        const char* printed;
    } cases[] = {
        {"chr1", 1, 536870911, "chr1"},
        {"chr1:100", 100, 100, "chr1:100-100"},
        {"chr1:100-200", 100, 200, "chr1:100-200"},
        {"chr1::1x-200:", 1, 200, "chr1:1-200"},
        {"chr1:2-536870911", 2, 536870911, "chr1:2-536870911"},
    };
    KString text;
    for (const auto& c : cases) {
        GenomeInterval interval(c.text);
        EXPECT_EQ(std::pair(interval.start1, interval.end1), std::pair(c.start1, c.end1)) << c.text;
        // The same buffer serves each case, so printing has to replace the text of the case
        // before.
        interval.to_string(&text);
        EXPECT_EQ(text.view(), c.printed);
        interval.chromosomify();
        EXPECT_EQ(interval.to_string(), "chr1");
    }
    // 4294967396 is 2^32 + 100: cut to 32 bits it would pass as a valid end of 100.
    for (const std::string bad : {"", "c:1-2-3", "c:abc", "c:1-x", "c:1-4294967396"})
        EXPECT_EXIT(GenomeInterval{bad}, ExitedWithCode(1),
                    " set\\] Invalid genomic interval: " + bad + "\n");
}

TEST(GenomeInterval, OverlapIncludesBothEnds) {
    const GenomeInterval interval("chr1", 100, 200);
    EXPECT_TRUE(interval.overlaps_with("chr1", 200, 300));
    EXPECT_TRUE(interval.overlaps_with("chr1", 1, 100));
    EXPECT_FALSE(interval.overlaps_with("chr1", 201, 300));
    EXPECT_FALSE(interval.overlaps_with("chr1", 1, 99));
    EXPECT_FALSE(interval.overlaps_with("chr2", 100, 200));
}

TEST(ParseIntervals, TakesTheFileAndThenTheListAsTheyStand) {
    const TempDir dir;
    // Empty items of the comma list are skipped, and b:5-9 is kept twice, once from each source.
    EXPECT_EQ(parsed(dir.write_gzip("list", "b:5-9\na b\n"), "c,,b:5-9"), "b:5-9 a b c b:5-9 ");
    // A list file that does not exist adds nothing and is no error, while a blank line within a
    // file ends the process.
    EXPECT_EQ(parsed(dir.path("missing"), "chr1:1-10,chr2"), "chr1:1-10 chr2 ");
    EXPECT_EQ(parsed(dir.write("empty", ""), "a"), "a ");
    EXPECT_EXIT(parsed(dir.write("gap", "a\n\nb\n"), ""), ExitedWithCode(1), "Invalid genomic");

    // The first case cuts the gzip file written at the top of this test to 24 bytes, so that write
    // has to come first. The message has to name the damaged file.
    for (const std::string& damaged :
         {dir.write("cut", dir.read_bytes("list").substr(0, 24)), dir.write_bgzf("bam", "BAM\1")})
        EXPECT_THAT(fatal_message([&] { parsed(damaged, ""); }), HasSubstr(damaged));
}

}  // namespace
}  // namespace tessary
