/*
 * Checks small helpers that do not depend on one another: splitting and joining text, reading
 * numbers, explaining empty filter results, hashing, completing paths and converting Phred
 * qualities. Most cases sit at a limit, such as the largest integer, an empty text or an error
 * rate above 1.
 */
#include "framework/utils.h"

#include <cmath>
#include <filesystem>

#include "framework/PhredHelper.h"
#include "support/support.h"

namespace tessary {
namespace {

TEST(Split, DropsEmptyTokensAndHonoursTheLimit) {
    const struct {
        const char *text, *delims;
        // 0 sets no limit. Otherwise the last token takes the rest of the text unsplit, and an
        // empty token that was dropped does not count: ",a,b,c" with 2 gives "a" and "b,c".
        uint32_t limit;
        std::vector<std::string> tokens;
    } cases[] = {
        {"chr1:100-200", ":-", 0, {"chr1", "100", "200"}},
        {"a,,b,", ",", 9, {"a", "b"}},
        {",a,b,c", ",", 2, {"a", "b,c"}},
        {"a,,c", ",", 2, {"a", ",c"}},
        {",a", ",", 1, {",a"}},
        {"", ",", 0, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> tokens = {"old"};
        split(tokens, c.delims, c.text, c.limit);
        EXPECT_EQ(tokens, c.tokens) << c.text;
    }
    std::vector<std::string> tokens = {"old"};
    // With the fifth argument false, the old tokens stay. The sixth decides whether new ones are
    // added: a and b are, c and d are not.
    split(tokens, ",", "a,b", 0, false, true);
    split(tokens, ",", "c,d", 0, false, false);
    EXPECT_THAT(tokens, ElementsAre("old", "a", "b"));
}

TEST(Numbers, AreReadLooselyOrStrictly) {
    int32_t number = -1;
    EXPECT_TRUE(str2int32("12abc", number) && number == 12);
    // A failed conversion sets the number to 0; the value from the call before does not survive.
    EXPECT_TRUE(!str2int32("abc", number) && number == 0);
    uint32_t wrapped = 0;
    EXPECT_TRUE(str2uint32("-1", wrapped) && wrapped == 4294967295U);

    EXPECT_EQ(parse_number<int32_t>("-12"), -12);
    // The last text is one more than the largest int32_t, so it must be refused and not wrapped.
    for (const char* text : {"", "12abc", "2147483648"})
        EXPECT_EQ(parse_number<int32_t>(text), std::nullopt) << text;

    std::string row = "x";
    append(row, '\t', INT64_MIN, ":", UINT32_MAX);
    EXPECT_EQ(row, "x\t-9223372036854775808:4294967295");
}

TEST(WhyNoDropletKept, NamesTheFilterThatNoDropletReaches) {
    // In order: the option, the value asked for, the highest value that a droplet has, and the
    // name of that value. This filter stops every droplet, as 523 is below 1000; the next one does
    // not, as 8 reaches 5.
    const DropletFilterReach reads{"--min-total", 1000, 523, "NUM.READ"};
    const DropletFilterReach umis{"--min-umi", 5, 8, "NUM.UMI"};
    const DropletFilterReach unset{"--min-snp", 0, 0, "NUM.SNP"};
    EXPECT_EQ(
        why_no_droplet_kept(100, {unset, umis, reads}),
        "--min-total 1000 keeps none of the 100 droplets: the highest NUM.READ of any is 523");
    // Here 12 reaches 10 and 8 reaches 5, so no single filter is to blame and the message names
    // both. The filter set to 0 is left out.
    EXPECT_EQ(why_no_droplet_kept(7, {{"--min-total", 10, 12, "NUM.READ"}, umis, unset}),
              "--min-total 10, --min-umi 5 together keep none of the 7 droplets, though each alone "
              "keeps some: the highest of any are NUM.READ 12, NUM.UMI 8");
    EXPECT_EQ(why_no_droplet_kept(1, {umis, reads}),
              "--min-total 1000 keeps none of the 1 droplet: the highest NUM.READ of any is 523");
}

TEST(StringHash, TakesBytesAsSigned) {
    EXPECT_EQ(str_hash("", 7), 7U);
    EXPECT_EQ(str_hash("AB", 0), 65U * 101 + 66);
    // Each step multiplies by 101 and adds the byte. The byte E9 is 233, or -23 when signed, so
    // the seed 1 gives 101 - 23 = 78.
    EXPECT_EQ(str_hash("\xE9", 1), 101U - 23);
}

TEST(AppendCwd, ChangesOnlyRelativePaths) {
    std::string absolute = "/data/x", empty, relative = "x";
    EXPECT_FALSE(append_cwd(absolute) || append_cwd(empty));
    EXPECT_TRUE(append_cwd(relative));
    EXPECT_EQ(relative, std::filesystem::current_path().string() + "/x");
}

TEST(Phred, TablesAndConversions) {
    // Quality 1 means an error of 10^-0.1 = 0.794, which this table caps at 0.75; the raw table
    // keeps it.
    EXPECT_EQ(phredConv.phred2Err[1], 0.75);
    EXPECT_NEAR(phredConv.phred2ErrRaw[1], 0.794328, 1e-6);
    EXPECT_NEAR(phredConv.phred2Err[2], 0.630957, 1e-6);
    EXPECT_NEAR(phredConv.phred2Mat[30], 0.999, 1e-12);
    EXPECT_NEAR(phredConv.phred2LogMat3[0], std::log10(0.75), 1e-12);
    EXPECT_NEAR(phredConv.phred2LogHalfMinusErr3[0], std::log10(0.25), 1e-12);
    // -10 log10(0.011) is 19.6, which is rounded to 20. An error of 0 has no finite quality and
    // gives -1, and one above 1 gives 0 instead of a negative value.
    EXPECT_EQ(phredConv.err2Phred(0.011), 20);
    EXPECT_EQ(phredConv.err2Phred(0), -1);
    EXPECT_EQ(phredConv.err2Phred(2), 0);
    EXPECT_EQ(phredConv.mat32Phred(0.99), 20);
}

}  // namespace
}  // namespace tessary
