/*
 * Checks how variants are spelled as text, how they are printed to standard error, and how two of
 * them are compared. Every case uses small records built in memory.
 */
#include "hts/hts_utils.h"
#include "support/site.h"
#include "support/support.h"

namespace tessary {
namespace {

TEST(VariantText, SpellsPositionAndAlleles) {
    const struct {
        decltype(&bcf_variant2string) to_text;
        // The sorted forms order only the alternative alleles, and the reference allele G stays in
        // front.
        const char *of_several, *of_one;
    } cases[] = {
        {bcf_variant2string, "chr2:100:G/T/CA/C", "chr1:1:A"},
        {bcf_variant2string_sorted, "chr2:100:G,C,CA,T", "chr1:1:A"},
        {bcf_alleles2string, "G,T,CA,C", "A"},
        {bcf_alleles2string_sorted, "G,C,CA,T", "A"},
    };
    // Shared by all calls, so each must replace the text of the one before.
    KString text;
    for (const auto& c : cases) {
        const Site several("chr2", 100, "G", "T,CA,C"), one("chr1", 1, "A", ".");
        c.to_text(several.header(), several.record(), &text);
        EXPECT_EQ(text.view(), c.of_several);
        c.to_text(one.header(), one.record(), &text);
        EXPECT_EQ(text.view(), c.of_one);
    }
}

TEST(VariantText, PrintsToStandardError) {
    const Site site("chr1", 7, "A", "T,C");
    const auto printed = [&](decltype(bcf_print) print) {
        return stderr_of([&] { print(site.header(), site.record()); });
    };
    EXPECT_EQ(printed(bcf_print_lite_sorted), "chr1:7:A,C,T");
    EXPECT_EQ(printed(bcf_print_liten), "chr1:7:A/T/C\n");
    EXPECT_EQ(printed(bcf_print), tabs("chr1 7 . A T,C . . .\n"));
    // A record without a contig prints an empty name, whereas a number that the header lacks is
    // fatal.
    site.record()->rid = -1;
    EXPECT_EQ(printed(bcf_print_lite), ":7:A/T/C");
    site.record()->rid = 2;
    EXPECT_THAT(fatal_message([&] { bcf_print_lite(site.header(), site.record()); }),
                HasSubstr("rid '2' does not have an associated contig"));
}

TEST(VariantOrder, IsByContigAndThenPosition) {
    const Site sorted[] = {{"chr1", 5, "A", "C"}, {"chr1", 9, "A", "C"}, {"chr2", 1, "A", "C"}};
    // Addresses within the array stand for the expected order. <= lets a record be in order with
    // itself.
    for (const Site& a : sorted)
        for (const Site& b : sorted) EXPECT_EQ(bcf_is_in_order(a.record(), b.record()), &a <= &b);
}

}  // namespace
}  // namespace tessary
