/*
 * Checks how alternates are classified, using one-record sites built in memory. Tables pair each
 * spelling with the expected types and counts, and a last mixed record checks the totals. A
 * Variant is reused from row to row, so that anything left over from the row before shows as a
 * mismatch.
 */
#include "support/site.h"
#include "support/support.h"
#include "variant/variant_manip.h"

namespace tessary {
namespace {

int classify(const char* ref, const char* alts, Variant& var) {
    const Site site("chr2", 10, ref, alts);
    return VariantManip::classify_variant(site.header(), site.record(), var);
}

// Shared ends are cut off before bases are compared: AGTC>AACC leaves GT>AC, two bases and two
// transitions. Alleles of unequal length are paired from the left: AC>GAT pairs A with G and C
// with A, one transition and one transversion.
TEST(Classification, ComparesTheTrimmedAlleles) {
    const struct {
        const char *ref, *alt, *allele_type, *variant_type;
        std::array<int, 4> dlen_compared_ts_tv;
    } cases[] = {
        {"A", "G", "SNP", "SNP", {0, 1, 1, 0}},
        {"a", "g", "SNP", "SNP", {0, 1, 0, 1}},
        {"AC", "AT", "SNP", "SNP/MNP", {0, 1, 1, 0}},
        {"AGTC", "AACC", "MNP", "MNP", {0, 2, 2, 0}},
        {"ACG", "TCA", "CLUMPED", "MNP/CLUMPED", {0, 3, 1, 1}},
        {"AT", "A", "INDEL", "INDEL", {-1, 1, 0, 0}},
        {"A", "CTA", "INDEL", "INDEL", {2, 1, 0, 0}},
        {"GCACAT", "GCAT", "INDEL", "INDEL", {-2, 1, 0, 0}},
        {"G", "CT", "SNP/INDEL", "SNP/INDEL", {1, 1, 0, 1}},
        {"AT", "G", "SNP/INDEL", "SNP/INDEL", {-1, 1, 1, 0}},
        {"AC", "GAT", "MNP/INDEL", "MNP/INDEL", {1, 2, 1, 1}},
        {"AC", "TCG", "INDEL/CLUMPED", "INDEL/CLUMPED", {1, 2, 0, 1}},
    };
    Variant var;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.ref) + ">" + c.alt);
        EXPECT_EQ(Variant::vtype2string(classify(c.ref, c.alt, var)), c.variant_type);
        ASSERT_EQ(var.alleles.size(), 1U);
        const Allele& a = var.alleles[0];
        EXPECT_EQ(Variant::vtype2string(a.type), c.allele_type);
        EXPECT_EQ((std::array{a.dlen, a.cmp_len, a.ts_count, a.tv_count}), c.dlen_compared_ts_tv);
        EXPECT_EQ(a.diff, var.ts_total + var.tv_total);
        // alen counts the alternate as written, not as trimmed: 2 for AC>AT, though only one base
        // is compared.
        EXPECT_EQ(a.alen, std::ssize(std::string(c.alt)));
    }
}

TEST(Classification, RecognisesAllelesThatAreNotSpelledInBases) {
    const std::pair<const char*, const char*> cases[] = {
        {"<VNTR>", "VNTR: VNTR"},
        {"<STR>,<ST2>", "VNTR/SV: VNTR SV<ST2>"},
        {"<VN3>,<VN>,<VNTR", "SV: SV<VNTR> SV<VN> SV<VNTR"},
        {"AT,<DEL>", "SNP/SV: SNP SV<DEL>"},
        {"A[chr1:5[,]chr1:5]A", "SV: SV<BND> SV<BND>"},
        {".", "REF:"},
        {"AC,.A", "REF:"},
        {"AT,.A", "SNP/MNP: SNP"},
    };
    Variant var;
    for (const auto& [alts, expected] : cases) {
        // An alternate need not yield an allele: "AC,.A" against REF AC leaves the list empty,
        // hence "REF:" with nothing after it.
        std::string found = Variant::vtype2string(classify("AC", alts, var)) + ":";
        for (const Allele& a : var.alleles)
            found += " " + Variant::vtype2string(a.type) + a.sv_type;
        EXPECT_EQ(found, expected);
    }
}

TEST(Classification, SumsUpTheRecord) {
    Variant var;
    EXPECT_EQ(classify("AC", "GC,T,AT,ACC,<DEL>", var), kTypeSnp | kTypeIndel | kTypeSv);
    // chr2 is the second contig that Site declares, hence rid 1; REF AC at position 10 covers 10
    // to 11.
    EXPECT_EQ(std::tie(var.chrom, var.rid, var.beg1, var.end1), std::tuple("chr2", 1, 10, 11));
    // The transitions are A>G in GC and C>T in AT. The alternate T, paired with the A of REF, adds
    // the transversion.
    EXPECT_EQ(std::tie(var.ts_total, var.tv_total), std::tuple(2, 1));
    EXPECT_EQ(std::tie(var.is_ins, var.is_del), std::tuple(1, 0));
}

}  // namespace
}  // namespace tessary
