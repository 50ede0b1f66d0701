/*
 * Checks variants against a contig of thirteen bases, first step by step and then over many
 * spellings of the same changes. The order of the steps matters: right_trim_or_left_extend moves a
 * variant to the left and may add bases there, and left_trim then removes the leading bases that
 * the alleles share. Errors that end the process are run as death tests, in a child process.
 */
#include <map>

#include "support/genomic_files.h"
#include "support/site.h"
#include "variant/variant_manip.h"

namespace tessary {
namespace {

using Alleles = std::vector<std::string>;
using testing::ExitedWithCode;

// The sequence of ref.fa in one case and on one line. The two must change together, since the
// haplotypes below are cut from this string.
const std::string kContig = "AAGTCACACATTG";

class Normalization : public testing::Test {
protected:
    // Stands before manip, whose initializer writes ref.fa into it; members are built in this
    // order.
    TempDir dir;
    VariantManip manip{write_fasta(dir, "ref.fa", ">chr1\nAAGtcaC\nACATTG\n")};
    uint32_t extended = 0, trimmed = 0;
};

TEST_F(Normalization, ChecksRefAgainstTheReference) {
    const auto check = [](const VariantManip& checker, const Site& site) {
        return checker.is_ref_consistent(site.header(), site.record());
    };
    EXPECT_TRUE(check(manip, {"chr1", 2, "aGTC", "A"}));
    // The message counts from 0: TGG at position 12 covers 11 to 13, but the contig ends after TG.
    // A partial overlap is thus a mismatch that returns false, while a place with no base at all,
    // such as position 14, ends the process.
    EXPECT_THAT(stderr_of([&] {
                    EXPECT_FALSE(check(manip, {"chr1", 12, "TGG", "T"}));
                }),
                HasSubstr("Variant is not consistent: chr1:11-13 - TGG(REF) vs TG(FASTA)\n"));

    const std::string failure = "is_ref_consistent\\] failure to extract base from fasta file: ";
    EXPECT_EXIT(check(manip, {"chr2", 1, "AA", "T"}), ExitedWithCode(1), failure + "chr2:0-1\n");
    EXPECT_EXIT(check(manip, {"chr1", 14, "G", "T"}), ExitedWithCode(1), failure + "chr1:13-13");
    EXPECT_EXIT(check(VariantManip(""), {"chr1", 1, "A", "T"}), ExitedWithCode(1), failure);
    EXPECT_EXIT(VariantManip("no.fa"), ExitedWithCode(1), "Cannot load genome index: no.fa\n");
}

TEST_F(Normalization, IsRecognisedFromTheEndsOfTheAlleles) {
    // A record counts as normalized when its alleles do not all end alike, and do not all begin
    // alike unless one of them is a single base. AT,AG fails because all three alleles start with
    // A and have a second base; AT,A passes; GC,C fails on the shared last C. Case is ignored.
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"AC", ".", true},    {"A", "G", true},       {"AC", "ac", true},    {"CA", "C", true},
        {"AC", "GT", true},   {"AC", "c", false},     {"AC", "aT", false},   {"AC", "AC,ac", true},
        {"AC", "AT,A", true}, {"AC", "AT,AG", false}, {"AC", "GC,C", false}, {"AC", "GC,AT", true},
    };
    for (const auto& [ref, alts, normalized] : cases)
        EXPECT_EQ(VariantManip::is_normalized(Site("chr1", 5, ref, alts).record()), normalized)
            << ref << ">" << alts;
}

TEST_F(Normalization, TrimsTheLeft) {
    const std::tuple<Alleles, Alleles, uint32_t> cases[] = {
        {{"GAT", "GT"}, {"AT", "T"}, 1},
        {{"GGA", "GGC", "GG"}, {"GA", "GC", "G"}, 1},
        {{"GA", "GC", "TA"}, {"GA", "GC", "TA"}, 0},
        {{"GA", ""}, {"GA", ""}, 0},
        {{}, {}, 0},
    };
    for (auto [alleles, expected, count] : cases) {
        // Both counters start above zero to show that the function adds to them. Trimming stops
        // while each allele still has a base: GGA, GGC and GG lose one G, not two.
        uint32_t pos1 = 10;
        trimmed = 5;
        VariantManip::left_trim(alleles, pos1, trimmed);
        EXPECT_EQ(std::tie(alleles, pos1, trimmed), std::tuple(expected, 10 + count, 5 + count));
    }
}

// ACA>A at position 8 shows the loop: dropping the shared A leaves AC and nothing, so the base
// before, C, is put in front of both, giving CAC>C. Three more rounds end at TCA>T, position 4,
// with four bases trimmed and four added.
TEST_F(Normalization, TrimsTheRightAndExtendsTheLeft) {
    const struct {
        Alleles alleles;
        uint32_t pos1;
        Alleles expected;
        uint32_t extended, trimmed;
    } cases[] = {
        {{"CAT", "CT"}, 9, {"CA", "C"}, 0, 1}, {{"C", ""}, 5, {"TC", "T"}, 1, 0},
        {{"ACA", "A"}, 8, {"TCA", "T"}, 4, 4}, {{"ACA", "A", "ACC"}, 8, {"ACA", "A", "ACC"}, 0, 0},
        {{"A", "AA"}, 2, {"A", "AA"}, 1, 1},  // nothing precedes position 1
        {{"CA", "CA"}, 5, {"CA", "CA"}, 0, 0}, {{"CA"}, 5, {"CA"}, 0, 0},
    };
    for (auto c : cases) {
        uint32_t pos1 = c.pos1;
        extended = trimmed = 0;
        manip.right_trim_or_left_extend(c.alleles, pos1, "chr1", extended, trimmed);
        EXPECT_EQ(std::tie(c.alleles, pos1, extended, trimmed),
                  std::tuple(c.expected, c.pos1 - c.extended, c.extended, c.trimmed));
    }
    Alleles alleles = {"AA", ""};
    uint32_t pos1 = 1;
    EXPECT_EXIT(manip.right_trim_or_left_extend(alleles, pos1, "chr1", extended, trimmed),
                ExitedWithCode(1), "failure to extract base from fasta file: chr1:-1\n");
}

// Every way to write one change must end as the same record, which still spells that change.
TEST_F(Normalization, GivesEachHaplotypeOneForm) {
    // Applies the change to the contig, after checking that REF still matches the bases at its
    // position.
    const auto haplotype = [](uint32_t pos1, const Alleles& alleles) {
        EXPECT_EQ(kContig.substr(pos1 - 1, alleles[0].size()), alleles[0]);
        return std::string(kContig).replace(pos1 - 1, alleles[0].size(), alleles[1]);
    };
    std::map<std::string, std::pair<uint32_t, Alleles>> forms;
    for (uint32_t start1 = 1; start1 <= kContig.size(); ++start1) {
        for (size_t length = 1; length <= 5; ++length) {
            for (const char* alt : {"A", "C", "T", "AA", "CA", "AC", "TG", "ACA", "CAC", "TCACA"}) {
                Alleles alleles = {kContig.substr(start1 - 1, length), alt};
                if (alleles[0] == alt) continue;
                uint32_t pos1 = start1;
                const std::string spelled = haplotype(pos1, alleles);
                manip.right_trim_or_left_extend(alleles, pos1, "chr1", extended, trimmed);
                VariantManip::left_trim(alleles, pos1, trimmed);

                ASSERT_EQ(haplotype(pos1, alleles), spelled);
                // The first spelling of a haplotype sets the form that later ones must reach.
                // CAC>C at 5 and ACA>A at 8 both delete one CA, and both end as TCA>T at 4.
                const auto& first_form = forms.try_emplace(spelled, pos1, alleles).first->second;
                ASSERT_EQ(std::pair(pos1, alleles), first_form) << spelled;
            }
        }
    }
}

}  // namespace
}  // namespace tessary
