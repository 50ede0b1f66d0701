/*
 * Checks that a block text, contig:start:length:strand, is split from its right end, so that a
 * contig name may itself hold colons, and that faulty texts are refused.
 */
#include "hts/pileup_format.h"

#include "support/support.h"

namespace tessary {
namespace {

TEST(BlockText, TakesItsNumbersFromTheRight) {
    const auto block = parse_stranded_block("HLA-A*01:01:01:01:100:10:-");
    ASSERT_TRUE(block);
    EXPECT_EQ(block->contig, "HLA-A*01:01:01:01");
    EXPECT_EQ(block->beg1, 100);
    // The end is inclusive: 100 + 10 - 1.
    EXPECT_EQ(block->end1(), 109);
    EXPECT_TRUE(block->reverse);

    for (const char* text : {"", ":+", "c:1:+", ":1:2:+", "c:1:2", "c:1:2:x", "c:1:-2:+",
                             "c:1x:2:+", "c:2147483647:2:+", "c:100-109"})
        EXPECT_FALSE(parse_stranded_block(text)) << text;
    EXPECT_TRUE(is_unstranded_block("c:100-109"));
    EXPECT_FALSE(is_unstranded_block("c:100:10:-"));
}

}  // namespace
}  // namespace tessary
