#include "support/genomic_files.h"
#include "variant/variant_manip.h"

namespace tessary {
namespace {

using Sequences = std::vector<std::string>;

//                           1234567890123456789012345678
const std::string kContig = "TNGGACGTAATCACACACACAGGTCTAG";

class Probes : public testing::Test {
protected:
    /// The probes with a bar after the left flank.
    Sequences probes_of(int pos1, const Sequences& alleles, uint32_t probe_len,
                        const char* chrom = "chr1") const {
        Sequences probes = {"stale"};
        int preamble_len = -1;
        manip.generate_probes(chrom, pos1, 0, alleles, probes, probe_len, preamble_len);
        for (std::string& probe : probes) probe.insert(preamble_len, "|");
        return probes;
    }

    TempDir dir;
    VariantManip manip{write_fasta(dir, "ref.fa", ">chr1\nTnGGACgtaaTCACACACACAGGTCTAG\n")};
};

TEST_F(Probes, GrowUntilTheyCanBeRecognised) {
    const struct {
        int pos1;
        Sequences alleles;
        uint32_t probe_len;
        Sequences probes;
    } cases[] = {
        // One length: on each side four kinds of bases and at least the length asked for.
        {20, {"CA", "gg"}, 1, {"GTAATCACACACA|CAGGTCTA", "GTAATCACACACA|ggGGTCTA"}},
        {9, {"A", "C"}, 6, {"GGACGT|AATCACACACACAG", "GGACGT|CATCACACACACAG"}},
        {28, {"G", "C"}, 5, {"GTCTA|G", "GTCTA|C"}},
        // Several lengths: the left flank ends with four kinds, the length asked for or an N.
        {9, {"AA", "A"}, 6, {"ACGT|AATCACACA", "ACGT|ATCACACAC"}},
        {9, {"A", "AG"}, 2, {"GT|AATCA", "GT|AGATC"}},
        {5, {"AC", "A"}, 4, {"NGG|ACGTAAT", "NGG|AGTAATC"}},
        // Inside a repeat they differ only at its end; equal alleles never do.
        {11, {"TCA", "T"}, 1, {"A|TCACACACAC", "A|TCACACACAG"}},
        {11, {"TCA", "T", "T"}, 1, {"A|TCACACACAC", "A|TCACACACAG", "A|TCACACACAG"}},
        {27, {"AG", "A"}, 2, {"CT|AG", "CT|A"}},
        {9, {}, 2, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(probes_of(c.pos1, c.alleles, c.probe_len), c.probes);
}

TEST_F(Probes, AreStretchesOfTheHaplotypes) {
    for (size_t pos0 = 0; pos0 < kContig.size(); ++pos0) {
        const std::string ref = kContig.substr(pos0, 2);
        for (const char* alt : {"T", "TT", "TCAC"}) {
            const Sequences alleles = {ref, alt};
            const Sequences probes = probes_of(static_cast<int>(pos0) + 1, alleles, 3);
            for (size_t i = 0; i < alleles.size(); ++i)
                EXPECT_THAT(std::string(kContig).replace(pos0, ref.size(), "|" + alleles[i]),
                            HasSubstr(probes[i]));
            EXPECT_NE(probes[0], probes[1]);
        }
    }
}

TEST_F(Probes, NeedTheirVariantOnTheReference) {
    EXPECT_EXIT(probes_of(5, {"A", "C"}, 3, "chr2"), testing::ExitedWithCode(1), "chr2:4\n");
    EXPECT_EXIT(probes_of(29, {"A", "AC"}, 3), testing::ExitedWithCode(1), "chr1:28\n");
}

}  // namespace
}  // namespace tessary
