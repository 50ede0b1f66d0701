/*
 * Checks the parsing and ordering of single loci, and the set that keeps them sorted, merges them,
 * answers overlap queries and moves a cursor. Sets are built from region texts by loci_of and read
 * back by coordinates_of, so most expectations are plain lists of texts. The overlap query is
 * compared with a direct scan over random loci. The set carries a cursor, `it`, which add and
 * moveTo place and which resolveOverlaps leaves without a current locus.
 */
#include "hts/genomeLoci.h"

#include <algorithm>
#include <random>

#include "framework/Error.h"
#include "support/support.h"

namespace tessary {
namespace {

genomeLoci loci_of(const std::vector<std::string>& regions) {
    genomeLoci set;
    for (const std::string& region : regions) set.add(genomeLocus(region));
    return set;
}

// Builds the texts from the coordinates and not from `region`, because a merged locus keeps the
// region text of its first part and would hide its new end.
std::vector<std::string> coordinates_of(const genomeLoci& set) {
    std::vector<std::string> texts;
    for (const genomeLocus& locus : set.loci)
        texts.push_back(region_text(locus.chrom, locus.beg1, locus.end0));
    return texts;
}

// A missing end means the last possible position, and a missing start gives 0. An end of
// 3000000000 does not fit 32 bits and is lowered to kMaxPosition. White space at the end is
// ignored for the numbers, yet `region` keeps the text exactly as given.
TEST(GenomeLocus, ParsesRegionTexts) {
    const std::string long_name(300, 'c');
    const struct {
        std::string text, chrom;
        int32_t beg1, end0;
    } cases[] = {
        {"chr1:100-200", "chr1", 100, 200},       {"chr1:100", "chr1", 100, kMaxPosition},
        {"chr1:100-", "chr1", 100, kMaxPosition}, {"chr1:100-200 ", "chr1", 100, 200},
        {"chr1:100-200\r", "chr1", 100, 200},     {"chr1:100\t\r\n", "chr1", 100, kMaxPosition},
        {"chr1:", "chr1", 0, kMaxPosition},       {"HLA-A:5-9", "HLA-A", 5, 9},
        {"1:5-3000000000", "1", 5, kMaxPosition}, {long_name + ":1-2", long_name, 1, 2}};
    for (const auto& c : cases) {
        const genomeLocus locus(c.text);
        EXPECT_EQ(std::tie(locus.chrom, locus.beg1, locus.end0, locus.region),
                  std::tie(c.chrom, c.beg1, c.end0, c.text));
    }
    // Reading each number up to its first comma would give 1-2, 50-300 and 1 to the end.
    for (const std::string text : {"chr1", "chr1:1,000-2,000", "chr1:50-300,000", "chr1:1,000",
                                   "chr1:100-200-300", "chr1:1e6", "chr1: 100", "chr1:100 -200"})
        EXPECT_THAT(fatal_message([&] { genomeLocus{text}; }),
                    HasSubstr("Cannot parse " + text +
                              " in genomeLocus::genomeLocus(): a region "
                              "is contig:start-end, with positions in digits alone"));
    // The first ':' ends the contig, so the positions are not at fault. A '\r' is not echoed.
    for (const std::string text : {"HLA-A*01:01:01", "HLA-A*01:01:01:5-9\r", "chr1:5:9"})
        EXPECT_THAT(fatal_message([&] { genomeLocus{text}; }),
                    HasSubstr(strprintf("Cannot parse %s in genomeLocus::genomeLocus(): a region "
                                        "is contig:start-end, and this one holds %d ':'. The "
                                        "first ':' ends the contig, so a contig whose name holds "
                                        "':' cannot be given as a region\n",
                                        text.substr(0, text.find('\r')).c_str(),
                                        static_cast<int>(std::ranges::count(text, ':')))));
    // The carriage return is left out of the message here too; echoed to a terminal, it would move
    // the cursor back over the text.
    EXPECT_THAT(fatal_message([&] { genomeLocus{"chr1:5x\r"}; }),
                HasSubstr("Cannot parse chr1:5x in"));
}

TEST(GenomeLoci, OrdersEveryPairAndDropsOnlyRepeats) {
    // Contigs that begin with a positive number come first, by that number, so 2L precedes 10. The
    // others, with -3 and 0 among them, follow as plain text, so chr10 precedes chr2. The contig
    // decides before the position: 01:9-9 stands before 1:5-9. Within a contig the start decides,
    // then the end.
    const std::vector<std::string> ordered = {
        "01:9-9", "1:5-9",  "1:5-10", "1:6-7",  "1_random:1-2", "2L:5-9",    "2R:5-9",
        "10:1-2", "-3:1-2", "0:1-2",  "MT:1-2", "X:1-2",        "chr10:1-2", "chr2:1-2"};
    // Comparing each pair both ways, and each locus with itself, shows that the order is strict; a
    // sorted set would lose or repeat entries without that.
    for (size_t i = 0; i < ordered.size(); ++i)
        for (size_t j = 0; j < ordered.size(); ++j)
            EXPECT_EQ(genomeLocus(ordered[i]) < genomeLocus(ordered[j]), i < j)
                << ordered[i] << " " << ordered[j];

    // Filling the set from the last locus to the first shows that the result does not depend on
    // the order of insertion.
    genomeLoci set = loci_of({ordered.rbegin(), ordered.rend()});
    set.add("2R", 5, 9);
    EXPECT_EQ(coordinates_of(set), ordered);
    // Adding a repeat stores nothing, but it still moves the cursor to the equal locus that is
    // already there.
    EXPECT_EQ(set.it->region, "2R:5-9");
    // The 14 loci lie on 12 contigs, as contig 1 occurs three times.
    EXPECT_EQ(set.chrom_names.size(), 12U);
}

// 1:1-10 and 1:10-20 share base 10 and merge, while 1:26-30 only touches the end at 25 and stays
// apart. 2:30-31 lies inside 2:26-40, so the merged end has to be the larger one, not the one seen
// last.
TEST(GenomeLoci, MergesOverlapsButNotNeighbours) {
    genomeLoci set =
        loci_of({"1:1-10", "1:10-20", "1:15-16", "1:18-25", "1:26-30", "2:26-40", "2:30-31"});
    set.resolveOverlaps();
    EXPECT_THAT(coordinates_of(set), ElementsAre("1:1-25", "1:26-30", "2:26-40"));
    EXPECT_EQ(set.loci.begin()->region, "1:1-10");
    // The longest locus is now 1:1-25 with 25 bases, so the length has to be renewed by the merge:
    // the longest one added, 2:26-40, had 15.
    EXPECT_EQ(set.max_length, 25);
    EXPECT_FALSE(set.has_current());
}

TEST(GenomeLoci, OverlapsAgreesWithAScan) {
    std::mt19937 random(1);
    const auto random_locus = [&] {
        const char* chroms[] = {"2L", "2R", "X"};
        // One locus in four may span up to 100 bases and the others up to 5, so a long locus can
        // reach a query past shorter ones that start nearer to it.
        const int32_t beg1 = random() % 200, longest = random() % 4 == 0 ? 100 : 5;
        return genomeLocus(chroms[random() % 3], beg1, beg1 + random() % longest);
    };
    for (int round = 0; round < 200; ++round) {
        std::vector<genomeLocus> added;
        genomeLoci set;
        // The set size runs from 0 to 11, so empty sets are queried as well.
        for (int i = 0; i < round % 12; ++i) set.add(added.emplace_back(random_locus()));
        // Merging must not change any answer: `expected` is worked out from the loci as they were
        // added, whether or not the set was merged.
        if (round % 5 < 2) set.resolveOverlaps();
        for (int i = 0; i < 30; ++i) {
            const genomeLocus query = random_locus();
            bool expected = false;
            for (const genomeLocus& locus : added)
                expected |= locus.chrom == query.chrom &&
                            std::max(locus.beg1, query.beg1) <= std::min(locus.end0, query.end0);
            ASSERT_EQ(set.overlaps(query.chrom.c_str(), query.beg1, query.end0), expected)
                << query.region << " in round " << round;
        }
    }
    // The locus that holds 80-90 starts at 0, while 1:5-6 starts nearer to the query but ends
    // before it. Looking at the nearest start alone would miss the overlap.
    EXPECT_TRUE(loci_of({"1:", "1:5-6"}).overlaps("1", 80, 90));
}

// A position in a gap is not found, but the cursor still moves to the locus before it: 25 leads to
// 1:10-20. Position 5 and the unknown contig X leave it on the first locus.
TEST(GenomeLoci, MovesToTheLocusOfAPosition) {
    const struct {
        const char* chrom;
        int32_t pos1;
        bool found;
        const char *current, *notice;
    } cases[] = {
        {"1", 35, true, "1:30-40", "chr=1"},    {"1", 10, true, "1:10-20", "- beg\n"},
        {"1", 5, false, "1:10-20", "- beg\n"},  {"1", 20, true, "1:10-20", "- mid\n"},
        {"1", 25, false, "1:10-20", "- mid\n"}, {"2", 9, true, "2:1-9", "- end\n"},
        {"X", 9, false, "1:10-20", "- end\n"},  {nullptr, 15, true, "1:10-20", "(NULL, 15)"}};
    const genomeLoci original = loci_of({"1:10-20", "2:1-9", "1:30-40"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pos1);
        // Each case starts from a fresh copy, as moveTo changes the cursor and the next case would
        // otherwise start where the last one ended.
        genomeLoci set = original;
        EXPECT_THAT(stderr_of([&] { EXPECT_EQ(set.moveTo(c.chrom, c.pos1), c.found); }),
                    HasSubstr(c.notice));
        EXPECT_EQ(set.it->region, c.current);
        EXPECT_EQ(set.it, set.loci.find(*set.it)) << "a copy must not point into its original";
    }
    EXPECT_FALSE(genomeLoci().moveTo("1", 1));
}

}  // namespace
}  // namespace tessary
