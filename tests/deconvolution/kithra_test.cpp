// The expected numbers come from evaluating the model's formulas term by term, apart from the
// program.

#include <cstdlib>
#include <filesystem>

#include "framework/Error.h"
#include "framework/utils.h"
#include "support/genomic_files.h"
#include "support/pileup_files.h"

namespace tessary {
namespace {

using testing::EndsWith;
using testing::StartsWith;

/// Two cells each of the individuals A and B, who differ at three SNPs, a doublet and a droplet
/// without SNPs. A1 alone covers a fourth SNP, and nobody the fifth.
struct Kithra : TempDir, testing::Test {
    void SetUp() override {
        // The tables hold the droplets, the SNPs with their allele frequencies, and the reads as
        // droplet, SNP, alleles and qualities. Allele 0 is REF, 1 is ALT and 2 is neither: the 02
        // of A1 gives depth 2 but AD 1,0 in the VCF below. The NREADs that the tests expect count
        // these reads, as in 4 + 4 + 4 + 2 = 14 for A1, and not the zeros listed behind the
        // barcodes.
        write_pileup(*this,
                     "0 A1 0 0 0 0\n1 B1 0 0 0 0\n2 A2 0 0 0 0\n3 B2 0 0 0 0\n4 AB 0 0 0 0\n"
                     "5 NONE 0 0 0 0\n",
                     "0 1 10 A C 0.5\n1 1 20 A C 0.5\n2 2 5 G T 0.2\n3 2 9 G T 0\n4 3 1 A C 0.5\n",
                     "0 0 0000 IIII\n0 1 1111 IIII\n0 2 0000 IIII\n0 3 02 II\n"
                     "1 0 1111 IIII\n1 1 0000 IIII\n1 2 1111 IIII\n"
                     "2 0 00000 IIIII\n2 1 11111 IIIII\n2 2 00000 IIIII\n"
                     "3 0 111 III\n3 1 000 III\n3 2 111 III\n"
                     "4 0 0011 IIII\n4 1 0011 IIII\n4 2 0011 IIII\n");
    }

    // With fixed names each run overwrites the output of the one before, so a test has to read its
    // files first.
    RunResult cluster(const std::string& command) const {
        return run_line(command + " --plp p --out o --aux-files");
    }

    std::string initial_clusters(const std::string& command) const {
        EXPECT_THAT(cluster(command), Succeeds());
        std::string clusters;
        // The header row is included, which is why the expected texts begin with CLUST0.
        for (const auto& row : rows_of(read("o.clust0.samples.gz"))) append(clusters, row[2], ' ');
        return clusters;
    }
};

TEST_F(Kithra, ClustersCallsAndWritesGenotypes) {
    // There is one cluster more than there are individuals, so cluster 2 stays empty and shows
    // what the allele frequencies give alone.
    const RunResult result =
        cluster("kithra --nsample 3 --frac-init-clust 0.5 --geno-error 0 --doublet-prior 0.2");
    ASSERT_THAT(result, Succeeds());
    EXPECT_THAT(result.err,
                AllOf(HasSubstr("4 singlets, 1 doublets, 1 ambiguous, and 6 changed"),
                      HasSubstr("4 singlets, 1 doublets, 1 ambiguous, and 0 changed"),
                      HasSubstr("Finishing iterations early"), Not(HasSubstr("iter = 3"))));
    // BF.SINGLET is SNG.LLK - DBL.LLK, and the last column divides it by NSNPs before rounding:
    // 1.234 / 4 = 0.3085 for A1. Without SNPs that is 0 / 0, hence the nan.
    EXPECT_EQ(read("o.lmix"),
              tabs("INT_ID BARCODE NSNPs NREADs DBL.LLK SNG.LLK BF.SINGLET BF.SINGLET.PER.SNP\n"
                   "0 A1 4 14 -7.51 -6.27 1.23 0.3085\n"
                   "1 B1 3 12 -9.26 -7.16 2.10 0.7000\n"
                   "2 A2 3 15 -6.05 -4.44 1.61 0.5352\n"
                   "3 B2 3 9 -8.74 -7.29 1.45 0.4833\n"
                   "4 AB 3 12 -6.74 -7.51 -0.77 -0.2575\n"
                   "5 NONE 0 0 0.00 0.00 0.00 nan\n"));
    // The four best scores above are placed, from B1 with 2.10 down to A1 with 1.23. NONE with 0
    // and AB with -0.77 stay at -1.
    EXPECT_EQ(read("o.clust0.samples.gz"),
              tabs("INT_ID BARCODE CLUST0\n0 A1 1\n1 B1 0\n2 A2 1\n3 B2 0\n4 AB -1\n5 NONE -1\n"));
    // In the empty cluster 2, B2 and AB score -7.29 and -7.51, the same as their SNG.LLK in
    // o.lmix. AB is a doublet because -5.03 leads -7.51 by 2.48. NONE is left with the priors: 1 -
    // 0.2 = 0.8, and a third for each of three clusters.
    EXPECT_THAT(read("o.clust1.samples.gz"),
                EndsWith(tabs("3 B2 3 9 SNG 0,0 -2.52 2,0 -5.28 2.76 -0.02454 0.98 "
                              "0 -2.52 2 -7.29 0.99154 2,0 -5.28 2.76\n"
                              "4 AB 3 12 DBL 1,0 -5.03 2,2 -7.51 2.48 -0.49831 0.2 "
                              "2 -7.51 0 -16.10 0.99981 1,0 -5.03 -2.48\n"
                              "5 NONE 0 0 AMB 0,0 0.00 1,1 0.00 0.00 -1.32176 0.8 "
                              "0 0.00 1 0.00 0.33333 1,0 0.00 0.00\n")));

    const std::string vcf = read("o.clust1.vcf.gz");
    EXPECT_THAT(vcf, testing::ContainsRegex("^##fileformat=VCFv4.2\n"
                                            "##fileDate=2[0-9]{3}(0[1-9]|1[0-2])[0-3][0-9]\n"
                                            "##source=ostrel-kithra\n"
                                            "##contig=<ID=1>\n##contig=<ID=2>\n##contig=<ID=3>\n"));
    EXPECT_THAT(vcf, HasSubstr(tabs("FORMAT CLUST0 CLUST1 CLUST2\n1 10 ")));
    // At 2:5 the empty cluster keeps the prior from the frequency 0.2: 0.8 * 0.8 = 0.64, 2 * 0.8 *
    // 0.2 = 0.32 and 0.2 * 0.2 = 0.04. GQ follows from the share of the other genotypes: -10 *
    // log10(0.36) is 4.4, written as 4. With a frequency of 0 those shares are held at 1e-100 and
    // GQ at 255.
    EXPECT_THAT(vcf, EndsWith(tabs("2 5 . G T . PASS AF=0.20000 GT:GQ:DP:AD:PL:GP "
                                   "1/1:12:7:0,7:58,20,0:1.94e-05,0.0598,0.94 "
                                   "0/0:30:9:9,0:0,26,59:0.999,0.000998,7.23e-08 "
                                   "0/0:4:0:0,0:0,0,0:0.64,0.32,0.04\n"
                                   "2 9 . G T . PASS AF=0.00000 GT:GQ:DP:AD:PL:GP "
                                   "0/0:255:0:0,0:0,0,0:1,1e-100,1e-100 "
                                   "0/0:255:2:1,0:0,2,25:1,1e-100,1e-100 "
                                   "0/0:255:0:0,0:0,0,0:1,1e-100,1e-100\n")));
    EXPECT_NO_FATAL_FAILURE(write_variants(*this, "parsed.bcf", vcf));
}

TEST_F(Kithra, BlendsClusterGenotypesWithThePopulationByDefault) {
    // Without --frac-init-clust all six droplets are placed at the start, even AB and NONE.
    // --geno-error is left at its default too, where the test above sets 0.
    EXPECT_EQ(initial_clusters("kithra --nsample 2"), "CLUST0 1 0 1 0 0 0 ");
    EXPECT_THAT(read("o.clust1.samples.gz"),
                HasSubstr(tabs("0 A1 4 14 SNG 1,1 -3.52 1,0 -6.75 3.24 -0.07666 0.93 ")));
}

TEST_F(Kithra, TheSeedDecidesTheShuffle) {
    for (const int seed : {1, 2, 4}) {
        // Only the droplet that ends up with the best score, which was B1's, is placed.
        std::vector<std::string> clusters = {"-1 ", "0 ", "-1 ", "-1 ", "-1 ", "-1 "};
        std::string expected = "CLUST0 ";
        // Replays the shuffle with the same generator, so the expected text holds whatever numbers
        // the platform's `rand` gives. One number has to be drawn for each k, in this order, or
        // the two sequences drift apart.
        std::srand(seed);
        for (int k = 0; k < 6; ++k) {
            std::swap(clusters[k], clusters[k + std::rand() % (6 - k)]);
            expected += clusters[k];
        }
        EXPECT_EQ(initial_clusters("kithra --nsample 2 --frac-init-clust 0 "
                                   "--randomize-singlet-score --seed " +
                                   std::to_string(seed)),
                  expected);
    }
}

TEST_F(Kithra, RunsWithOneClusterAndWithoutDroplets) {
    ASSERT_THAT(cluster("kithra --nsample 1"), Succeeds());
    // With one cluster there is neither a doublet nor a second singlet, so their places hold -1
    // and -1e300. Dropping the minus sign with `substr(1)` gives the lead over such a guess.
    const std::string none = strprintf("%.2f", -1e300);
    EXPECT_THAT(read("o.clust1.samples.gz"),
                EndsWith(tabs("5 NONE 0 0 SNG 0,0 0.00 -1,-1 " + none + " " + none.substr(1) +
                              " 0.00000 1 0 0.00 -1 " + none + " 1.00000 -1,-1 " + none + " " +
                              none.substr(1) + "\n")));

    // Each droplet is listed with 0 reads, so the filter drops them all and leaves a header row.
    // Not run through `cluster`, which would add --aux-files and with it the VCF of the initial
    // clusters.
    ASSERT_THAT(run_line("kithra --nsample 2 --min-total 1 --plp p --out none"), Succeeds());
    EXPECT_EQ(rows_of(read("none.clust1.samples.gz")).size(), 1);
    EXPECT_FALSE(exists("none.clust0.vcf.gz"));
}

TEST_F(Kithra, SaysWhichFilterKeptNoDroplet) {
    // Every droplet of the fixture lists 0 reads, UMIs and SNPs.
    const std::pair<const char*, const char*> cases[] = {
        {"--min-total 1",
         "--min-total 1 keeps none of the 6 droplets: the highest NUM.READ of any "
         "is 0 (p.cel.gz), so no droplet is left"},
        {"--min-umi 2",
         "--min-umi 2 keeps none of the 6 droplets: the highest NUM.UMI of any is 0"},
        {"--min-snp 3",
         "--min-snp 3 keeps none of the 6 droplets: the highest NUM.SNP of any is 0"},
    };
    for (const auto& [filter, message] : cases) {
        const RunResult run = cluster(std::string("kithra --nsample 2 ") + filter);
        ASSERT_THAT(run, Succeeds()) << filter;
        EXPECT_THAT(run.err, HasSubstr(message)) << filter;
        // The first and the last occurrence are the same when there is a single warning.
        EXPECT_EQ(run.err.find("WARNING"), run.err.rfind("WARNING")) << filter;
    }
}

TEST_F(Kithra, StartsFromGivenClusters) {
    // A later cluster replaces an earlier one, so A2 ends in 1, but the -1 after B1's 0 does not
    // take it back. GONE matches no droplet. That leaves B2, AB and NONE as the 3 without a
    // cluster.
    write("init", "A1 1\nA2 0\nA2 1\nB1 0\nB1 -1\nB2 -1\nGONE 0\n");
    const std::string given = " --nsample 2 --init-cluster init";
    EXPECT_THAT(cluster("kithra" + given).err, HasSubstr("3 of 6 droplets do not have initial"));
    for (const char* command :
         {"kithra", "kithra-old --iter-init 0", "kithra-old --keep-init-missing --geno-error 0.1"})
        EXPECT_EQ(initial_clusters(command + given), "CLUST0 1 0 1 -1 -1 -1 ") << command;

    // These files come from the last command of the loop. With clusters given, no pairs are
    // listed, only the header. The 4 ALT reads in cluster 0 are B1's alone, as B2 was not placed.
    EXPECT_EQ(rows_of(read("o.ldist.gz")).size(), 1);
    EXPECT_THAT(read("o.clust0.vcf.gz"), HasSubstr("\t1/1:9:4:0,4:57,12,0:1.63e-06,0.111,0.889\t"));
    EXPECT_THAT(read("o.clust1.samples.gz"),
                HasSubstr(tabs("4 AB 3 12 DBL 1,0 -5.29 0,0 -12.94 7.65 -0.00030 0.0003 ")));
}

TEST_F(Kithra, TheOldCommandComparesPairsAndAppliesNoFilters) {
    const RunResult result =
        cluster("kithra-old --nsample 2 --frac-init-clust 0.4 --min-uniq 99 --cap-BQ 5 --min-BQ 5");
    ASSERT_THAT(result, Succeeds());
    EXPECT_THAT(result.err, AllOf(HasSubstr("Iteration 9, # changed"), HasSubstr("iter = 10")));
    // The filters leave no trace: A1 keeps its 14 reads and the likelihoods of the first test.
    // LOG.BF has the sign opposite to BF.SINGLET: -7.51 + 6.27 = -1.24.
    EXPECT_THAT(read("o.lmix"),
                StartsWith(tabs("INT_ID BARCODE NSNPs NREADs DBL.LLK SNG.LLK LOG.BF BFpSNP\n"
                                "0 A1 4 14 -7.51 -6.27 -1.24 -0.3097\n")));
    // The pairs are those of the three best-scoring droplets. LDIFF is LLK2 - LLK0, as in -24.40 +
    // 11.60 = -12.80, and DIFF.SNP is a third of it for 3 SNPs. It is above 0 just for B2 with B1,
    // two cells of one individual.
    EXPECT_EQ(read("o.ldist.gz"), tabs("ID1 ID2 NSNP READ1 READ2 READMIN LLK0 LLK2 LDIFF DIFF.SNP\n"
                                       "2 1 3 15 12 12 -11.60 -24.40 -12.80 -4.2680\n"
                                       "3 1 3 9 12 9 -14.45 -10.14 4.30 1.4342\n"
                                       "3 2 3 9 15 9 -11.72 -22.95 -11.22 -3.7415\n"));

    // READ1 is that of the larger id, also where it was placed first.
    const RunResult plain = cluster("kithra-old --nsample 2");
    ASSERT_THAT(plain, Succeeds());
    EXPECT_THAT(plain.err, Not(HasSubstr("WARNING")));
    // A1 has 14 reads but counts 12 here, since A2 does not cover the fourth SNP. NONE shares no
    // SNP with B1 and gets 0.0000, not the nan of o.lmix.
    EXPECT_THAT(read("o.ldist.gz"),
                AllOf(HasSubstr(tabs("\n0 2 3 15 12 12 ")),
                      HasSubstr(tabs("\n5 1 0 0 0 0 0.00 0.00 0.00 0.0000\n"))));
}

TEST_F(Kithra, TheOldCommandWarnsOfTheFiltersThatItIgnores) {
    write("list", "A1\n");
    constexpr const char* kCure =
        ". To filter the pileup, run kithra, which applies its --cap-BQ, --min-BQ, --group-list, "
        "--min-total, --min-umi and --min-snp\n";
    // Giving a filter is enough for the warning, even with the value 0. The names come in a fixed
    // order, not that of the command line, and the wording changes from one name to several.
    const std::pair<const char*, const char*> cases[] = {
        {"--min-snp 0",
         "--min-snp has no effect in kithra-old, which lists it but does not apply it"},
        {"--min-uniq 99 --cap-BQ 50 --group-list list",
         "--cap-BQ, --group-list and --min-uniq have no effect in kithra-old, which lists them but "
         "does not apply them"},
        {"--min-total 9 --min-BQ 5 --min-snp 1 --cap-BQ 40",
         "--cap-BQ, --min-BQ, --min-total and --min-snp have no effect in kithra-old"},
    };
    for (const auto& [filters, names] : cases) {
        const RunResult run = cluster(std::string("kithra-old --nsample 2 ") + filters);
        ASSERT_THAT(run, Succeeds()) << filters;
        const size_t at = run.err.find("\aWARNING [");
        ASSERT_NE(at, std::string::npos) << filters;
        EXPECT_EQ(at, run.err.rfind("\aWARNING [")) << filters;
        const std::string line = run.err.substr(at, run.err.find('\n', at) + 1 - at);
        EXPECT_THAT(line, AllOf(HasSubstr("] - " + std::string(names)), EndsWith(kCure)))
            << filters;
    }
    // kithra applies them all.
    EXPECT_THAT(cluster("kithra --nsample 2 --cap-BQ 50 --group-list list").err,
                Not(HasSubstr("no effect")));
}

TEST_F(Kithra, RejectsBadOptionsAndInitialClusters) {
    write("wide", "A1 0 0\n");
    write("high", "GONE 2\n");
    // `cluster` adds --plp and --out, so --nsample is the one that can be lacking. 0 counts as
    // empty, while -1 gets as far as the range check. The cluster in `high` is refused although no
    // droplet is called GONE.
    const std::pair<const char*, const char*> cases[] = {
        {"", "Missing required option(s) : --plp, --out, --nsample. Not given: --nsample\n"},
        {" --nsample 0",
         "Missing required option(s) : --plp, --out, --nsample. Given but empty "
         "or 0: --nsample\n"},
        {" --nsample -1", "--nsample must be at least 1"},
        {" --nsample 2 --doublet-prior 1.1", "--doublet-prior must be from 0 to 1"},
        {" --nsample 2 --geno-error 1.1", "--geno-error must be at most 1"},
        {" --nsample 2 --init-cluster wide", "file wide has to have 2 columnes"},
        {" --nsample 2 --init-cluster high", "The cluster ID must be between 0 to 1,"},
    };
    for (const auto& [options, message] : cases)
        EXPECT_THAT(cluster(std::string("kithra") + options), FailsWith(message));
    EXPECT_THAT(run_line("kithra-old --out o"),
                FailsWith("Missing required option(s) : --plp, --out, --nsample. Not given: --plp, "
                          "--nsample\n"));

    for (const char* cluster_text : {"S1", "1x", "1.9", "-"}) {
        write("init", strprintf("A1 +1\nB1 -1\nA2 %s\n", cluster_text));
        for (const char* command : {"kithra", "kithra-old"})
            EXPECT_THAT(cluster(std::string(command) + " --nsample 2 --init-cluster init"),
                        FailsWith(strprintf("The cluster of barcode A2 is %s, not a whole number "
                                            "(init, line 3)",
                                            cluster_text)))
                << command << ' ' << cluster_text;
    }
}

TEST_F(Kithra, AFullDiskIsFatalForEveryOutput) {
    // Nothing here undoes `full_disk` for the names already tried, so the order of the list
    // matters: a full file that is written before the one under test would end the run first.
    for (const std::string name : {"o.clust1.samples.gz", "o.clust1.vcf.gz", "o.clust0.vcf.gz",
                                   "o.clust0.samples.gz", "o.ldist.gz", "o.lmix"}) {
        // The run before may have left this file, as the directory lasts for the whole loop. A
        // missing file is no error.
        std::filesystem::remove(path(name));
        full_disk(name);
        EXPECT_THAT(cluster("kithra-old --nsample 2"), FailsWith(name));
    }
}

}  // namespace
}  // namespace tessary
