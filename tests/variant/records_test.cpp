/*
 * Checks the plain records that describe a variant, its alleles and its repeat tracts: how they
 * are named, cleared, compared and printed. The tests start from one sample variant, built anew on
 * each call, so that a change made in one place cannot reach another.
 */
#include "framework/hts_handles.h"
#include "support/support.h"
#include "variant/variant.h"

namespace tessary {
namespace {

// The exact and fuzzy tracts differ in sequence and position, so a function that reads the wrong
// one gives a visibly different string.
Variant repeat_variant() {
    Variant var;
    var.type = kTypeIndel | kTypeVntr;
    var.chrom = "chr1";
    var.alleles = {Allele(kTypeSnp | kTypeIndel, 1, 2, -3, 1, 0, 1)};
    var.vntr_data.rid = 4;
    var.vntr_data.motif = "AC";
    var.vntr_data.ru = "CA";
    var.vntr_data.exact = {"CACA", -5, 8, 2, 4.5, 0.75, 6, 7, {}};
    var.vntr_data.fuzzy = {"CACT", 9, 12, 3, 5, 0.5, 1, 2, {}};
    return var;
}

TEST(Allele, ReducesNumberedSymbols) {
    EXPECT_EQ(Allele(kTypeSv, "<CN12>").sv_type, "<CNV>");
    EXPECT_EQ(Allele(kTypeSv, "<VN7>").sv_type, "<VNTR>");
    // Only digits between the prefix and one final ">" are reduced. These have no digit, a letter
    // among them, no closing bracket or one too many, and stay as they are.
    for (const char* kept : {"<CN>", "<CNX>", "<CN1X>", "<CN12", "<CN1>>", "<DEL>", ""})
        EXPECT_EQ(Allele::reduce_sv_type(kept), kept);
}

TEST(Variant, NamesItsTypeAndTracts) {
    EXPECT_EQ(Variant::vtype2string(0), "REF");
    // A type is a sum of bits, named from the lowest up: 40 is 8 + 32, CLUMPED and SV, and 63 sets
    // all six.
    EXPECT_EQ(Variant::vtype2string(40), "CLUMPED/SV");
    EXPECT_EQ(Variant::vtype2string(63), "SNP/MNP/INDEL/CLUMPED/VNTR/SV");

    KString key;
    Variant().get_vntr_string(&key);
    EXPECT_EQ(key.view(), ":0::<VNTR>");
    // The key still holds the previous result, so this also shows that the call replaces the text
    // and does not append to it.
    repeat_variant().get_vntr_string(&key);
    EXPECT_EQ(key.view(), "chr1:-5:CACA:<VNTR>");
    repeat_variant().get_fuzzy_vntr_string(&key);
    EXPECT_EQ(key.view(), "chr1:9:CACT:<VNTR>");
    std::string allele = "stale";
    repeat_variant().vntr_data.get_vntr_allele_string(allele);
    EXPECT_EQ(allele, "CACA:<VNTR>");
}

TEST(Variant, ClearingKeepsSomeFields) {
    Variant var = repeat_variant();
    var.alleles[0].clear();
    EXPECT_EQ(var.alleles[0].dlen, 0);
    // Clearing resets dlen but leaves is_del, so code that reuses an allele has to set that flag
    // again.
    EXPECT_EQ(var.alleles[0].is_del, 1);

    var.clear();
    VNTR blank;
    blank.rid = -1;
    // equals looks only at rid, the exact tract's position and the motif. The fields that clear()
    // leaves alone, such as the fuzzy tract, therefore need the separate checks below.
    EXPECT_TRUE(var.vntr_data.equals(blank));
    EXPECT_EQ(var.vntr_data.exact.repeat_tract, "");
    EXPECT_EQ(var.vntr_data.exact.longest_allele_length, 4.5);
    EXPECT_EQ(var.vntr_data.fuzzy.repeat_tract, "CACT");
    EXPECT_EQ(var.chrom, "chr1");
}

TEST(Vntr, EqualityIsByPlaceAndMotif) {
    const std::pair<void (*)(VNTR&), bool> changes[] = {
        {[](VNTR& v) { ++v.rid; }, false},
        {[](VNTR& v) { ++v.exact.beg1; }, false},
        {[](VNTR& v) { ++v.exact.end1; }, false},
        {[](VNTR& v) { v.motif = "AG"; }, false},
        {[](VNTR& v) { v.ru = "AC", v.fuzzy = {}; }, true},
    };
    for (const auto& [change, still_equal] : changes) {
        // Each change is made to a fresh copy. The last one alters ru and the fuzzy tract
        // together, and the two must still count as equal.
        VNTR changed = repeat_variant().vntr_data;
        change(changed);
        EXPECT_EQ(changed.equals(repeat_variant().vntr_data), still_equal);
    }
}

TEST(Variant, PrintsItsParts) {
    const Variant var = repeat_variant();
    EXPECT_EQ(stderr_of([&] { var.print(); }),
              "type : INDEL/VNTR\nmotif: AC\nrlen : 2\n"
              "\tallele: 0\n\t  type: SNP/INDEL\n\t  diff: 1\n\t  alen: 2\n\t  dlen: -3\n");
    // An allele printed alone shows its type as a number, 5 = 1 + 4, where the listing of the
    // whole variant spells out SNP/INDEL.
    EXPECT_EQ(stderr_of([&] { var.alleles[0].print(); }),
              "\ttype: 5\n\tdiff: 1\n\talen: 2\n\tdlen: -3\n\tsv_type: \n");
    EXPECT_THAT(stderr_of([&] { var.vntr_data.print(); }),
                HasSubstr("x\nVNTR Summary\n"
                          "rid          : 4\nmotif        : AC\nru           : CA\n"
                          "\nExact\n"
                          "repeat_tract                    : CACA\n"
                          "position                        : [-5,8]\n"
                          "reference repeat unit length    : 2\n"
                          "longest allele length           : 4.5\n"
                          "motif_concordance               : 0.75\n"
                          "repeat units                    : 2\n"
                          "exact repeat units              : 6\n"
                          "total no. of repeat units       : 7\n"
                          "\nFuzzy\n"
                          "repeat_tract                    : CACT\n"));
}

}  // namespace
}  // namespace tessary
