/*
 * Checks how a file name pattern and a source of chunks turn into file names. The tests go through
 * names(), which initialises the shared chunk object and then steps it until no further name
 * comes. The chunks come from an interval file if one is given, or else from a small reference
 * that is cut into units. Flags are read after that loop, so they describe the latest call.
 */
#include "hts/genomeChunk.h"

#include "support/genomic_files.h"

namespace tessary {
namespace {

struct Chunks : testing::Test {
    /// All file names of a pattern; its chunks come from `intervals` or else from the reference.
    std::vector<std::string> names(const char* pattern, const char* intervals = nullptr,
                                   const char* target = nullptr, int32_t unit = 10) {
        genomeLoci targets;
        if (target) targets.add(genomeLocus(target));
        chunk.init(pattern, fasta.c_str(),
                   intervals ? dir.write("intervals", intervals).c_str() : nullptr, unit,
                   target ? &targets : nullptr);
        // init already leaves the first name in place, so it is taken before the first step; the
        // loop alone would lose it.
        std::vector<std::string> all = {chunk.file_name};
        while (chunk.setNextFileName()) all.push_back(chunk.file_name);
        return all;
    }

    // Members are built in the order of declaration, and the reference is written into this
    // directory, so it has to come first.
    TempDir dir;
    const std::string fasta =
        write_fasta(dir, "ref.fa", ">c7\n" + std::string(25, 'A') + "\n>c1\nACGT\n");
    genomeChunk chunk;
};

// The 25 bases of c7 in units of 10 give 1-10, 11-20 and a short 21-25, and c1 comes first
// although the reference lists it second. The target c7:20-21 touches two chunks, and both keep
// their full bounds.
TEST_F(Chunks, ComeFromTheReference) {
    EXPECT_THAT(names("x.-_CHR_-.-_BEG_-.-_END_-"),
                ElementsAre("x.c1.1.4", "x.c7.1.10", "x.c7.11.20", "x.c7.21.25"));
    EXPECT_TRUE(chunk.position_bounded);
    EXPECT_THAT(names("-_END_--_CHR_--_BEG_-", nullptr, "c7:20-21"),
                ElementsAre("20c711", "25c721"));
    EXPECT_THAT(names("-_CHR_-/-_CHR_-.bcf"), ElementsAre("c1/c1.bcf", "c7/c7.bcf"));
    EXPECT_FALSE(chunk.position_bounded);
    EXPECT_THAT(names("plain.vcf"), ElementsAre("plain.vcf"));
    EXPECT_TRUE(chunk.exhausted);
}

// Contig 2 comes before 10, so the order is numeric and not that of the file. A fourth column
// brings a notice, but its line still counts.
TEST_F(Chunks, ComeFromAnIntervalFile) {
    EXPECT_THAT(stderr_of([&] {
                    EXPECT_THAT(names("chr-_CHR_-", "10 1 5\n2 1 500 name\n"),
                                ElementsAre("chr2", "chr10"));
                }),
                HasSubstr("More than three columns observed in line 2 of"));
    EXPECT_TRUE(chunk.interval_based);
    EXPECT_THAT(names("-_BEG_-.-_END_-", "1 1 5\n1 6 9\n", "1:6"), ElementsAre("6.9"));
}

TEST_F(Chunks, FaultyPatternsAndListsAreFatal) {
    // A blank line counts as a row with too few columns. The target c7:26-30 starts just after the
    // last of the 25 bases, so it selects nothing.
    const struct {
        const char *pattern, *intervals, *target, *message;
    } cases[] = {
        {"-_CHR_-.-_BEG_-", nullptr, nullptr, "because both -_BEG_- and -_END_- do not exist"},
        {"-_BEG_-.-_END_-", nullptr, nullptr, "-_CHR_- is expected but not observed in"},
        {"-_CHR_-", "1 1 5\n1 6\n", nullptr, "Less than three columns observed in line 2 of"},
        {"-_CHR_-", "1 1 5\n\n2 1 5\n", nullptr, "Less than three columns observed in line 2 of"},
        {"-_CHR_-", "", nullptr, "yields no chunk"},
        {"-_CHR_-", nullptr, "c7:26-30", "yields no chunk"}};
    for (const auto& c : cases)
        EXPECT_THAT(fatal_message([&] { names(c.pattern, c.intervals, c.target); }),
                    HasSubstr(c.message));
    EXPECT_THAT(fatal_message([&] { names("-_CHR_--_BEG_--_END_-", nullptr, nullptr, 0); }),
                HasSubstr("into chunks of 0 bases"));
}

}  // namespace
}  // namespace tessary
