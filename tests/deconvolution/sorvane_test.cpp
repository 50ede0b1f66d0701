/*
 * Runs the sorvane command on small hand-made inputs and compares its rows, warnings and errors
 * with values worked out by hand. The fixture writes a pileup p and a donors.vcf before each test;
 * a test overwrites what it needs to differ, then sorvane() runs the command and best() reads the
 * rows of o.best. A run sees the files as last written, so the order of writes and runs within a
 * test matters. Many cases run with --plp and with --sam, and some also with kithra on the same
 * pileup. Where a message proposes a cure, several tests run that cure too.
 */
#include "framework/Error.h"
#include "framework/utils.h"
#include "support/pileup_files.h"

namespace tessary {
namespace {

using testing::EndsWith;
using testing::StartsWith;

/// At every SNP A is 0/0, B is 1/1 and C is 0/1. The qualities are capped at 20, so that a REF base
/// has the likelihoods 1, 149/297 and 1/297 under 0/0, 0/1 and 1/1.
struct Sorvane : TempDir, testing::Test {
    // The SNP with the id i lies at 1:i+1 and has a record in donors.vcf. One more SNP, with the
    // id n_snps at 1:999, is in the pileup only, so a test can put bases at a SNP without
    // genotypes by using that id. A row of droplets holds the id, the barcode, NUM.READ, NUM.UMI,
    // NUM.UMIwSNP and NUM.SNP. A row of bases holds the droplet's id, the SNP's id, the alleles (0
    // is REF, 1 is ALT) and one quality character for each allele.
    void write_inputs(int n_snps, const std::string& droplets, const std::string& bases) const {
        std::string snps, records;
        for (int id = 0; id < n_snps; ++id) {
            append(snps, id, " 1 ", id + 1, " A C 0.5\n");
            append(records, "1 ", id + 1, " . A C . . . GT 0/0 1/1 0/1\n");
        }
        write_pileup(*this, droplets, snps + strprintf("%d 1 999 A C 0.5\n", n_snps), bases);
        write_donors(*this, "A B C", records);
    }

    void SetUp() override { write_inputs(3, "0 X 3 3 3 3\n", "0 0 0 I\n0 1 0 I\n0 2 0 I\n"); }

    /// With --field GT unless the options name another field.
    RunResult sorvane(const std::string& options) const {
        // Options that name a field must not meet a second --field. The error offset is 0 because
        // the hand-worked likelihoods leave no room for wrong genotypes.
        const bool has_field = options.find("--field") != std::string::npos;
        return run_line(std::string("sorvane --vcf donors.vcf") + (has_field ? "" : " --field GT") +
                        " --geno-error-offset 0 --out o " + options);
    }

    /// The rows of the result, without the header and with blanks for tabs.
    std::string best(const std::string& options) const {
        // EXPECT and not ASSERT, since ASSERT_THAT needs a function that returns void. After a
        // failed run the code still goes on to read o.best, so the first failure reported is the
        // one to look at.
        EXPECT_THAT(sorvane(options), Succeeds());
        std::string text = read("o.best");
        std::ranges::replace(text, '\t', ' ');
        // Without a line break find gives npos, and npos + 1 wraps to 0, so the whole text is
        // returned. A result with the header alone gives an empty string.
        return text.substr(text.find('\n') + 1);
    }
};

// Three REF bases have the likelihoods A 1, C 0.126, B 3.8e-8, A+C 0.423, A+B 0.126, B+C 0.016.
const std::string kThreeRefs =
    "0 X 3 3 SNG A,A,0.00 0.00 C,C,0.00 -2.07 2.07 0.59 0.67 A 0.00 C -2.07 0.88789 "
    "A,C,0.50 -0.86 0.86\n";

TEST_F(Sorvane, ScoresASingletAsWorkedByHand) {
    // The posteriors follow from a prior of one half for singlets, shared by 3 individuals, and
    // one half for doublets, shared by 3 pairs. Singlets weigh (1 + 0.126) / 3 = 0.375 and
    // doublets (0.423 + 0.126 + 0.016) / 3 = 0.189. So SNG.POSTERIOR is 0.375 / 0.564 = 0.67 and
    // BEST.POSTERIOR is 0.333 / 0.564 = 0.59. Among singlets alone A has 1 / 1.126 = 0.88789.
    EXPECT_EQ(best("--plp p"), kThreeRefs);
    // This reads the file of the run just above. The order of these columns is the key to the rows
    // that the other tests expect.
    EXPECT_THAT(read("o.best"),
                StartsWith(tabs("INT_ID BARCODE NUM.SNPS NUM.READS DROPLET.TYPE BEST.GUESS "
                                "BEST.LLK NEXT.GUESS NEXT.LLK DIFF.LLK.BEST.NEXT BEST.POSTERIOR "
                                "SNG.POSTERIOR SNG.BEST.GUESS SNG.BEST.LLK SNG.NEXT.GUESS "
                                "SNG.NEXT.LLK SNG.ONLY.POSTERIOR DBL.BEST.GUESS DBL.BEST.LLK "
                                "DIFF.LLK.SNG.DBL\n")));
    // With no prior left for doublets, BEST.POSTERIOR rises to the 0.89 that A has among singlets
    // and SNG.POSTERIOR to 1. The difference of 2.07 stays, since it compares likelihoods without
    // the prior.
    EXPECT_THAT(best("--plp p --doublet-prior 0"), HasSubstr(" 2.07 0.89 1 A "));
    // Without singlets in the prior, the best singlet is still as likely among them as before.
    EXPECT_THAT(best("--plp p --doublet-prior 1"), HasSubstr(" 2.07 0 0 A 0.00 C -2.07 0.88789 "));
}

TEST_F(Sorvane, TheSecondIndividualOfADoubletHasTheShareAlpha) {
    // With p = 0.00333 + 0.98667 f for ALT, three REF and one ALT have the likelihood
    // (0.99333 - p)^3 p. Relative to f = 0.25 its logarithm is -0.0270 at 0.2 and -0.5232 at 0.5.
    std::string bases;
    // One of the four bases is ALT, so the ALT share at each SNP is 0.25, nearer to 0.2 than to
    // 0.5.
    for (int snp = 0; snp < 10; ++snp) append(bases, "0 ", snp, " 0100 IIII\n");
    // The counts of X are all 0 here, yet the expected row has 10 SNPs and 40 reads: the result
    // counts the loaded bases and does not copy the columns of the droplet.
    write_inputs(10, "0 X 0 0 0 0\n", bases);
    // Ten SNPs give 10 x -0.0270 = -0.27 and 10 x -0.5232 = -5.23. With the shares the other way
    // round, 0.2 of A and 0.8 of B, the ALT share would be 0.8 and the fit far worse, so A,B,0.20
    // shows that alpha belongs to the second name.
    const std::string expected = "0 X 10 40 DBL A,B,0.20 -0.27 A,B,0.50 -5.23 4.96 0.99 ";
    // C stays out because A with half of C, who is 0/1, has the ALT share 0.25 and would fit
    // better than A with 0.2 of B. At 0.50 the two orders of a pair are equal, and the row says
    // A,B as the VCF does, though --sm names B first.
    EXPECT_THAT(best("--plp p --sm B --sm A --alpha 0 --alpha 0.2 --alpha 0.5"),
                StartsWith(expected));
}

TEST_F(Sorvane, PutsZeroAtTheFrontOfTheGrid) {
    // Alpha 0 stands for the singlets, as the guess A,A,0.00 shows. The first grid lacks it and
    // the second has it last; both give the message and then the same rows as the default grid.
    for (const std::string grid : {"--alpha 0.5", "--alpha 0.5 --alpha 0"}) {
        EXPECT_THAT(sorvane("--plp p " + grid).err, HasSubstr("must begin with 0"));
        EXPECT_EQ(best("--plp p " + grid), kThreeRefs);
    }
}

TEST_F(Sorvane, WritesADotForAGuessThatDoesNotExist) {
    // A missing guess has the log-likelihood -1e300, printed with two decimals. DIFF.LLK.SNG.DBL
    // is then 0.00 less -1e300, which prints the same digits without the minus sign that substr(1)
    // cuts off.
    const std::string none = strprintf("%.2f", -1e300), lead = none.substr(1);
    // A grid of 0 alone leaves no doublet to score, so SNG.POSTERIOR is 1.
    EXPECT_THAT(best("--plp p --alpha 0"),
                EndsWith(" 2.07 0.89 1 A 0.00 C -2.07 0.88789 . " + none + " " + lead + "\n"));
}

TEST_F(Sorvane, ManyMismatchesDoNotUnderflow) {
    std::string bases;
    // Ten REF bases have the likelihood (1/297)^10 under 1/1, about 2e-25, but the expected value
    // counts 1e-10 for each SNP. Without that floor the sum would be near -11387. Either way the
    // product over 200 SNPs is far below the smallest double, about e^-745, so the sum has to be
    // kept in logarithms.
    for (int snp = 0; snp < 200; ++snp) append(bases, "0 ", snp, " 0000000000 IIIIIIIIII\n");
    write_inputs(200, "0 X 0 0 0 0\n", bases);
    EXPECT_THAT(best("--plp p --sm A --sm B"), HasSubstr(" A 0.00 B -4605.17 "));  // 200 ln 1e-10
}

// INT_ID is the rank by barcode among the droplets of the list and not the id in the pileup: A, B,
// C and D get 0 to 3, though D has the id 0 in the pileup. B and C leave a gap, as their numbers
// are taken but their rows are not written.
TEST_F(Sorvane, ListsTheDropletsThatPassInBarcodeOrder) {
    // C has no SNP, B keeps one of its two bases, and the SNP of D has no genotypes.
    write_inputs(1, "0 D 9 9 2 1\n1 C 9 9 0 0\n2 B 9 9 2 1\n3 A 9 9 2 1\n4 AA 9 9 2 1\n",
                 "0 1 01 II\n2 0 00 I-\n3 0 11 II\n4 0 00 II\n");
    // AA stays off the list. Were it loaded, it would pass --min-umi 2 and stand between A and D,
    // and D would have the number 4.
    write("list", "A\nB\nC\nD\n");
    // B has a NUM.UMI of 9, but one of its two bases has the quality 12 (- is 45, less 33) and is
    // dropped, so it fails on the count of what was loaded. The SNP of D tells nothing about the
    // donors, so each has 1/3 among singlets and 0.5 / 3 = 0.17 with doublets allowed. For A, two
    // ALT bases put B ahead of C by only 2 ln(297 / 149) = 1.38, hence AMB.
    EXPECT_THAT(best("--plp p --group-list list --min-umi 2"),
                testing::MatchesRegex(
                    "0 A 1 2 AMB B,B,[^\n]*\n"
                    "3 D 1 2 AMB A,A,0.00 0.00 B,B,0.00 0.00 0.00 0.17 0.5 A 0.00 B 0.00 0.33333 "
                    "A,B,0.50 0.00 0.00\n"));
}

TEST_F(Sorvane, RefusesASingleIndividual) {
    write("one", "C\n");
    // The read AAA covers 1:1 to 1:3, the same sites as the pileup, so each selection can be tried
    // on both inputs.
    write("in.sam", tabs("@SQ SN:1 LN:99\nr 0 1 1 60 3M * 0 0 AAA III CB:Z:X UB:Z:U\n"));
    // The messages quote the options that made the selection. In the second case --sm and
    // --sm-list name the same C, who counts once.
    const std::pair<const char*, const char*> cases[] = {
        {"--sm C",
         "Only one individual, C, is selected from donors.vcf by --sm C, but sorvane "
         "needs at least two to tell apart"},
        {"--sm C --sm-list one", "is selected from donors.vcf by --sm C and --sm-list one, but"},
        {"--sm-list one", "Name the other individuals of the pool with --sm or --sm-list"},
    };
    for (const auto& [selection, message] : cases)
        for (const char* input : {"--plp p", "--sam in.sam"})
            EXPECT_THAT(sorvane(std::string(input) + " " + selection), FailsWith(message))
                << input << ' ' << selection;
    // Two individuals are enough. Three REF bases have the likelihood 0.126 under C and 3.8e-8
    // under B, so C is the singlet once A is out.
    EXPECT_THAT(best("--plp p --sm C --sm B"), StartsWith("0 X 3 3 SNG C,C,"));

    // Now the VCF itself has one individual. Naming others with --sm cannot help, so the message
    // asks for the genotypes of the whole pool instead.
    write_donors(*this, "A", "1 1 . A C . . . GT 0/1\n");
    EXPECT_THAT(sorvane("--plp p"),
                FailsWith("donors.vcf holds only one individual, A, but sorvane needs at least two "
                          "to tell apart: every droplet would be called a singlet of A. Give the "
                          "genotypes of the whole pool"));
}

TEST_F(Sorvane, RefusesAnIndividualWithoutAnyGenotype) {
    // The contig is 1000 long so that the site 999 lies within it, while the read ends at 1:3.
    write("in.sam", tabs("@SQ SN:1 LN:1000\nr 0 1 1 60 3M * 0 0 AAA III CB:Z:X UB:Z:U\n"));
    // One site is enough for B; D has a GT, but no GP. The genotypes of C and D at 999 do not
    // count, for no droplet covers that site.
    write_donors(*this, "A B C D",
                 "1 1 . A C . . . GT:GP 0/0:1,0,0 ./.:. ./.:. 0/1:.\n"
                 "1 2 . A C . . . GT:GP 0/0:1,0,0 1/1:0,0,1 ./.:. ./.:.\n"
                 "1 3 . A C . . . GT:GP 0/1:0,1,0 ./.:. ./.:. ./.:.\n"
                 "1 999 . A C . . . GT:GP 0/0:1,0,0 1/1:0,0,1 0/1:0,1,0 0/1:0,1,0\n");
    // An individual without genotypes would be scored by the pool's mean and so attract droplets
    // of strangers, which is why the run stops. The message proposes another field only for those
    // who have genotypes in it at a covered site: under GP that is D, but not C.
    const std::pair<const char*, const char*> cases[] = {
        {"--field GT",
         "C has no genotype in donors.vcf (--field GT) at any site that the droplets cover: every "
         "value of the field is missing there"},
        // D has a GT at a covered site: that field is the cure.
        {"--field GP",
         "C, D have no genotype in donors.vcf (--field GP) at any site that the droplets cover: "
         "every value of the field is missing there, so they would take the pool's mean genotypes, "
         "and droplets of people outside the pool would be called their singlets. The GT of D "
         "holds genotypes there, so give --field GT, or leave them out of --sm/--sm-list"},
        {"--field GP --sm A --sm D",
         "called its singlets. Its GT holds genotypes there, so give --field GT, or leave it out "
         "of --sm/--sm-list, naming the individuals of the pool there"},
        {"--field GT --sm C --sm D", "C has no genotype"},
        // Where nobody has one, the VCF does not fit, and no individual is to blame.
        {"--field GP --sm C --sm D", "None of the SNPs that the droplets cover has genotypes"},
    };
    for (const auto& [options, message] : cases)
        for (const char* input : {"--plp p", "--sam in.sam"}) {
            // The site filter is off because at 1:3 only A of the four has a called GT. That is a
            // call rate of 0.25, and the default --min-callrate 0.5 would drop the site.
            const std::string line =
                strprintf("%s %s --min-mac 0 --min-callrate 0", input, options);
            EXPECT_THAT(sorvane(line), FailsWith(message)) << line;
        }
    // C has neither GT nor GP at 1:1 to 1:3, so there is no other field to propose and the advice
    // is only to leave C out.
    EXPECT_THAT(sorvane("--plp p --field GT --min-mac 0 --min-callrate 0").err,
                HasSubstr("Leave it out of --sm/--sm-list, naming the individuals of the pool"));
    // Following that advice has to work. B and D each have a GT at one covered site, which is
    // enough.
    EXPECT_THAT(best("--plp p --field GT --sm A --sm B --sm D --min-mac 0 --min-callrate 0"),
                StartsWith("0 X 3 3 "));

    // C has a GP but no GT.
    std::string records;
    // A and B are called, which makes a call rate of 2/3 and a minor allele count of 2, so the
    // default site filter keeps these records and the runs below need no options for it.
    for (int pos = 1; pos <= 3; ++pos)
        append(records, "1 ", pos, " . A C . . . GT:GP 0/0:1,0,0 1/1:0,0,1 ./.:0,1,0\n");
    write_donors(*this, "A B C", records);
    // This time the other field does hold genotypes of C at the covered sites, so the message has
    // to name GP, and the second run takes it at its word.
    for (const char* input : {"--plp p", "--sam in.sam"}) {
        EXPECT_THAT(sorvane(std::string(input) + " --field GT"),
                    FailsWith("C has no genotype in donors.vcf (--field GT) at any site that the "
                              "droplets cover: every value of the field is missing there, so it "
                              "would take the pool's mean genotypes, and droplets of people "
                              "outside the pool would be called its singlets. Its GP holds "
                              "genotypes there, so give --field GP, or leave it out of "
                              "--sm/--sm-list"))
            << input;
        EXPECT_THAT(best(std::string(input) + " --field GP"), StartsWith("0 X 3 ")) << input;
    }
    // A piped VCF has been read once and cannot be read again for the other field.
    for (const char* input : {"--plp p", "--sam in.sam"}) {
        // sorvane() always names donors.vcf, so the command is put together here. run_piped takes
        // it word by word, and an input such as --plp p has to be split in two. The expected
        // message leaves GP out, although GP holds genotypes of C.
        std::vector<std::string> line = {"sorvane", "--vcf", "/dev/stdin", "--field",
                                         "GT",      "--out", "o"};
        const std::vector<std::string> words = rows_of(input, ' ').at(0);
        line.insert(line.end(), words.begin(), words.end());
        EXPECT_THAT(run_piped("donors.vcf", line),
                    FailsWith("C has no genotype in /dev/stdin (--field GT) at any site that the "
                              "droplets cover: every value of the field is missing there, so it "
                              "would take the pool's mean genotypes, and droplets of people "
                              "outside the pool would be called its singlets. Leave it out of "
                              "--sm/--sm-list"))
            << input;
    }
}

/// Each filter's own warning, which a run gives once, with status 0 and a result without rows.
TEST_F(Sorvane, SaysWhichFilterKeptNoDroplet) {
    // Both reads have the same barcode and place but the UMIs U and V, so neither repeats the
    // other: 2 reads, 3 SNPs and 2 x 3 = 6 UMIs at SNPs.
    write("in.sam", tabs("@SQ SN:1 LN:99\n"
                         "r 0 1 1 60 3M * 0 0 AAA III CB:Z:X UB:Z:U\n"
                         "r 0 1 1 60 3M * 0 0 AAA III CB:Z:X UB:Z:V\n"));
    const std::string left =
        " (p.cel.gz), so no droplet is left. Give lower values, or leave "
        "the filters out";
    const std::string called = " (counting the droplets that cover a SNP), so o.best has no row";
    // The filters act on a pileup twice. The columns of p.cel.gz are tested first, and a message
    // from there ends in left. Then the counts of the loaded bases are tested, and a message from
    // there ends in called. Alignments come without such columns, so only the second test applies
    // to them.
    const std::pair<const char*, std::string> cases[] = {
        {"--plp p --min-total 4",
         "--min-total 4 keeps none of the 1 droplet: the highest NUM.READ of any is 3" + left},
        {"--plp p --min-umi 10 --min-snp 2",
         "--min-umi 10 keeps none of the 1 droplet: the highest NUM.UMI of any is 9" + left},
        {"--plp p --min-snp 4",
         "--min-snp 4 keeps none of the 1 droplet: the highest NUM.SNP of any is 3" + left},
        // NUM.UMI lets the droplet in, but of its UMIs only 3 are at SNPs.
        {"--plp p --min-umi 5",
         "--min-umi 5 keeps none of the 1 droplet: the highest number of UMIs at SNPs of any is "
         "3" +
             called},
        // Two reads, each with a UMI of its own at each of the three SNPs.
        {"--sam in.sam --min-total 3",
         "--min-total 3 keeps none of the 1 droplet: the highest number of reads of any is 2" +
             called + ". Give lower values, or leave the filters out"},
        {"--sam in.sam --min-umi 7",
         "--min-umi 7 keeps none of the 1 droplet: the highest number of UMIs at SNPs of any is "
         "6" +
             called},
        {"--sam in.sam --min-snp 4",
         "--min-snp 4 keeps none of the 1 droplet: the highest number of SNPs covered of any is "
         "3" +
             called},
    };
    // The NUM.UMI of 9 differs from the other counts, so a message that quotes the wrong column is
    // caught.
    write_inputs(3, "0 X 3 9 3 3\n", "0 0 0 I\n0 1 0 I\n0 2 0 I\n");
    for (const auto& [options, message] : cases) {
        const RunResult run = sorvane(options);
        ASSERT_THAT(run, Succeeds()) << options;
        EXPECT_THAT(run.err, HasSubstr("WARNING")) << options;
        // The first and the last place of the word agree only if it occurs once, so a further
        // warning from a later step fails the test.
        EXPECT_EQ(run.err.find("WARNING"), run.err.rfind("WARNING")) << options;
        EXPECT_THAT(run.err, HasSubstr(message)) << options;
        // The one row left is the header.
        EXPECT_EQ(rows_of(read("o.best")).size(), 1) << options;
    }
    // The minimums are inclusive: 3 UMIs and 3 SNPs pass a minimum of 3.
    EXPECT_THAT(sorvane("--plp p --min-umi 3 --min-snp 3").err, Not(HasSubstr("WARNING")));

    // A dot is no number, so even --min-umi 1 is not met and there is no highest value to quote.
    // The message gives the reason for the dot instead.
    write_inputs(3, "0 X 3 . 3 3\n", "0 0 0 I\n0 1 0 I\n0 2 0 I\n");
    EXPECT_THAT(sorvane("--plp p --min-umi 1").err,
                HasSubstr("--min-umi 1 keeps none of the 1 droplet of p.cel.gz: their NUM.UMI is "
                          "\".\", which means that the UMIs were not counted (the pileup was made "
                          "with --skip-umi). Leave out --min-umi, or make the pileup again without "
                          "--skip-umi"));
}

TEST_F(Sorvane, EveryDeconvolutionWarnsOfAPileupWithoutObservations) {
    // The cause is told from the columns. NUM.READ 0 in every row means that there are no reads,
    // NUM.UMIwSNP above 0 beside NUM.SNP 0 means that a droplet minimum took the bases, and reads
    // without UMIs at SNPs point to the sites. A pileup without rows is a case of its own.
    const struct {
        const char* droplets;
        const char* message;
    } cases[] = {
        {"",
         "The pileup holds no observation: p.cel.gz lists 0 droplets, so no droplet can be "
         "called. The command that made the pileup kept none, and its warnings tell why"},
        {"0 X 3 3 0 0\n1 Y 5 2 0 0\n",
         "The pileup holds no observation: none of the 2 droplets of p.cel.gz covers a SNP "
         "(NUM.SNP is 0 in every row), so no droplet can be called. Its reads cover none of its "
         "sites: the VCF and the reads may be on different builds"},
        {"0 X 0 0 0 0\n1 Y 0 0 0 0\n",
         "none of the 2 droplets of p.cel.gz covers a SNP (NUM.SNP is 0 in every row), so no "
         "droplet can be called. Its droplets have no reads (NUM.READ is 0 in every row)"},
        // What a producer's droplet minimum leaves: UMIs at SNPs, but the bases taken.
        {"0 X 30 20 12 0\n",
         "none of the 1 droplet of p.cel.gz covers a SNP (NUM.SNP is 0 in every row), so no "
         "droplet can be called. Its droplets have UMIs at SNPs (NUM.UMIwSNP is above 0) but no "
         "SNP, which is what the droplet minimum of the command that made the pileup leaves when "
         "it keeps no droplet (--min-total, --min-uniq or --min-snp of dsc-pileup or "
         "digital-pileup): its warnings tell which"},
    };
    for (const auto& c : cases) {
        // The one SNP is none of the VCF's, which is no fault where no droplet covers it.
        write_pileup(*this, c.droplets, "0 1 50 G T 0.5\n", "");
        // All three commands read the same pileup, and each has to succeed with exactly one
        // warning. An empty pileup is no error for any of them.
        for (const char* command : {"sorvane --vcf donors.vcf --field GT", "kithra --nsample 2",
                                    "kithra-old --nsample 2"}) {
            const RunResult run = run_line(std::string(command) + " --plp p --out o");
            ASSERT_THAT(run, Succeeds()) << command;
            EXPECT_THAT(run.err, HasSubstr(c.message)) << command;
            EXPECT_EQ(run.err.find("WARNING"), run.err.rfind("WARNING")) << command;
        }
    }
}

/// A droplet without SNPs can pass the filters where those with SNPs do not.
TEST_F(Sorvane, SaysWhenTheFiltersKeepOnlyDropletsThatCoverNoSnp) {
    // Only Y has four reads, and it covers no SNP. X has 3 reads and Z has 2, both at SNPs.
    write_inputs(3, "0 X 3 3 3 3\n1 Y 4 4 0 0\n2 Z 2 2 2 2\n",
                 "0 0 0 I\n0 1 0 I\n0 2 0 I\n2 0 1 I\n2 1 1 I\n");
    // The highest value is that of X, taken among the two droplets that cover a SNP. Quoting the 4
    // of Y would not help, since --min-total 4 is the very value that leaves nothing to call.
    const std::string message =
        "--min-total 4 keeps none of the 2 droplets: the highest NUM.READ of any is 3 (counting "
        "the "
        "droplets of p.cel.gz that cover a SNP), so no droplet can be called. Give lower values, "
        "or leave the filters out";
    for (const char* command : {"sorvane --vcf donors.vcf --field GT", "kithra --nsample 2"}) {
        const std::string line = std::string(command) + " --plp p --out o --min-total ";
        const RunResult run = run_line(line + "4");
        ASSERT_THAT(run, Succeeds()) << command;
        EXPECT_THAT(run.err, HasSubstr(message)) << command;
        EXPECT_EQ(run.err.find("WARNING"), run.err.rfind("WARNING")) << command;
        // At 3, the value that the message quotes, X passes and the warning has to be gone.
        EXPECT_THAT(run_line(line + "3").err, Not(HasSubstr("WARNING"))) << command;
    }
    // The one row is that of X: Y passes with 4 reads but has no SNP to be called by, and Z has
    // only 2 reads.
    EXPECT_EQ(rows_of(best("--plp p --min-total 3")).size(), 1);
}

/// The list is to blame only where a droplet outside it covers a SNP; its own warnings name it.
TEST_F(Sorvane, BlamesTheGroupListOnlyWhereItLeftTheObservationsOut) {
    const std::string snps = "0 1 1 A C 0.5\n", list_warning = "No droplet that --group-list names";
    // In the first case X, outside the list, covers a SNP, so another list could help. In the next
    // two no droplet does, and a warning about the list would mislead. In the last two the list
    // matches no barcode; the message counts the barcodes of the list, not the droplets, and its
    // wording changes between one and several.
    const struct {
        const char* droplets;
        const char* bases;
        const char* list;
        const char* message;
    } cases[] = {
        {"0 X 3 3 1 1\n1 Y 0 0 0 0\n", "0 0 0 I\n", "Y\n",
         "No droplet that --group-list names covers a SNP: none of the 1 droplet of p.cel.gz in "
         "the list has a NUM.SNP above 0, so no droplet can be called. Check that the list list "
         "names the droplets of cells"},
        // No droplet of the whole pileup covers a SNP: the list does not matter.
        {"0 X 3 3 0 0\n1 Y 0 0 0 0\n2 Z 0 0 0 0\n", "", "Y\nZ\n",
         "The pileup holds no observation: none of the 3 droplets of p.cel.gz covers a SNP "
         "(NUM.SNP "
         "is 0 in every row), so no droplet can be called. Its reads cover none of its sites"},
        {"0 X 0 0 0 0\n1 Y 0 0 0 0\n", "", "Y\n",
         "none of the 2 droplets of p.cel.gz covers a SNP (NUM.SNP is 0 in every row), so no "
         "droplet can be called. Its droplets have no reads"},
        {"0 X 3 3 1 1\n", "0 0 0 I\n", "X-1\nY-1\n",
         "No droplet of p.cel.gz has a barcode of the list list (--group-list): none of its 2 "
         "barcodes is in the BARCODE column. Check that the list writes them as the pileup does, a "
         "suffix such as -1 included"},
        {"0 X 3 3 1 1\n", "0 0 0 I\n", "X-1\n",
         "none of its 1 barcode is in the BARCODE column. Check that the list writes it as the "
         "pileup does"},
    };
    for (const auto& c : cases) {
        write_pileup(*this, c.droplets, snps, c.bases);
        // The file is named list, which is why the messages speak of the list list.
        write("list", c.list);
        for (const char* command : {"sorvane --vcf donors.vcf --field GT", "kithra --nsample 2"}) {
            const RunResult run =
                run_line(std::string(command) + " --plp p --group-list list --out o");
            ASSERT_THAT(run, Succeeds()) << command;
            EXPECT_THAT(run.err, HasSubstr(c.message)) << command << ' ' << c.droplets;
            EXPECT_EQ(run.err.find("WARNING"), run.err.rfind("WARNING")) << command;
        }
    }
    // The cure of the last: the list spelled as the pileup spells its barcodes.
    write("list", "X\n");
    EXPECT_THAT(sorvane("--plp p --group-list list").err, Not(HasSubstr("WARNING")));
}

/// A loaded pileup whose every base --min-BQ drops.
TEST_F(Sorvane, SaysThatMinBqDroppedEveryBaseOfAPileup) {
    // Of the qualities 20, 40 and 10, none reaches 41; X's bases are all that are loaded.
    write_inputs(3, "0 X 3 3 3 3\n1 Y 1 1 1 1\n", "0 0 0 5\n0 1 0 I\n0 2 0 +\n1 0 0 I\n");
    write("list", "X\n");
    const std::string message =
        "No base of p.plp.gz passed --min-BQ 41: the droplets loaded have 3 bases, none of a "
        "quality above 40, so no droplet can be called. Give --min-BQ 40 or lower";
    for (const char* command : {"sorvane --vcf donors.vcf --field GT", "kithra --nsample 2"}) {
        const std::string line = std::string(command) + " --plp p --group-list list --out o";
        // The cap is raised along with the minimum, since the usual cap of 20 lies below the
        // minimums tried here.
        const RunResult run = run_line(line + " --min-BQ 41 --cap-BQ 41");
        ASSERT_THAT(run, Succeeds()) << command;
        EXPECT_THAT(run.err, HasSubstr(message)) << command;
        EXPECT_EQ(run.err.find("WARNING"), run.err.rfind("WARNING")) << command;
        // 40 is the highest quality among the bases of X. The minimum is inclusive, so the advice
        // to give 40 lets that base in and the warning goes.
        const RunResult cured = run_line(line + " --min-BQ 40 --cap-BQ 41");
        ASSERT_THAT(cured, Succeeds()) << command;
        EXPECT_THAT(cured.err, Not(HasSubstr("WARNING"))) << command;
    }
    // Of the three bases of X only the one at 1:2 is left, hence 1 SNP and 1 read.
    EXPECT_THAT(best("--plp p --group-list list --min-BQ 40 --cap-BQ 41"), StartsWith("0 X 1 1 "));
}

TEST_F(Sorvane, DoesNotBlameTheVcfWhenNoDropletIsLeft) {
    // X covers 3 SNPs and fails --min-snp 9. No SNP is then covered by a droplet that is left, so
    // a search for covered SNPs with genotypes would come up empty as well. That must not be
    // reported as a fault of the VCF, and the run still has to write its result.
    EXPECT_THAT(sorvane("--plp p --min-snp 9").err,
                AllOf(HasSubstr("Finished writing"), Not(HasSubstr("None of the SNPs"))));
}

TEST_F(Sorvane, ReadsAlignmentsDirectly) {
    write_donors(*this, "A B C",
                 "1 1 . A C,G . . . GT 0/0 1/1 2/2\n"
                 "1 2 . A C . . . GT 0/0 1/1 0/1\n"
                 "1 3 . A C . . . GT 0/0 1/1 0/1\n"
                 "1 4 . A C . . . GT 0/0 1/1 0/1\n");
    // Each mapped read has the REF base A with the quality 40 at four positions in a row. Within
    // this test the name hides the fixture's read().
    const std::string read = " 60 4M * 0 0 AAAA IIII CB:Z:X UB:Z:U\n";
    // Two reads on contig 1 share their barcode and UMI, one lies on contig 2, where the VCF has
    // no site, and one is unmapped.
    write("in.sam", tabs("@SQ SN:1 LN:99\n@SQ SN:2 LN:99\n"
                         "r 0 1 1" +
                         read + "r 0 1 1" + read + "r 0 2 1" + read +
                         "r 4 * 0 60 * * 0 0 AAAA IIII CB:Z:X UB:Z:V\n"));

    // Without the site filter the record with three alleles is a SNP, but one without genotypes.
    const std::string unfiltered = "--sam in.sam --min-mac 0 --min-callrate 0";
    // The first 7 characters, 0 X 3 3, are replaced. The fourth SNP is counted, but without
    // genotypes it adds nothing to the likelihoods, so the rest of the row stays the same. The
    // second read repeats the UMI of the first and adds no base; otherwise the count would be 8.
    EXPECT_EQ(best(unfiltered), "0 X 4 4" + kThreeRefs.substr(7));
    // Here each of the two reads counts at each of the four sites, 2 x 4 = 8, and the row has a
    // dot for the barcode.
    EXPECT_THAT(best(unfiltered + " --tag-group  --tag-UMI  --min-total 2"), StartsWith("0 . 4 8"));
    EXPECT_EQ(best(unfiltered + " --min-total 3"), "");  // the read on contig 2 does not count

    // Let through, the unmapped read is one without a base; the one on contig 2 stays in no class.
    const RunResult run = sorvane(unfiltered + " --excl-flag 3840");
    ASSERT_THAT(run, Succeeds());
    // The 3 considered reads split into the unmapped one without a base, the one that repeats a
    // UMI and the one that counts. The read on contig 2 appears only among the 4 input reads, so
    // the classes add up to 3.
    for (const char* total :
         {"input reads : 4\n", "considered barcodes : 3\n", "noninformative reads : 1\n",
          "redundant reads : 1\n", "pass-filtered reads : 1\n"})
        EXPECT_THAT(run.err, HasSubstr(total));

    // With it another record is the first, where B is 1/1 with the probability 0.9999 only:
    // ln(0.9999 / 297 + 0.00005 x 446 / 297) + 2 ln(1 / 297) is -17.06 instead of -17.08.
    EXPECT_THAT(best("--sam in.sam --sm A --sm B"), HasSubstr(" B -17.06 "));
}

TEST_F(Sorvane, SaysWhyTheAlignmentsGaveNoBase) {
    const std::string read = " 60 4M * 0 0 AAAA IIII CB:Z:X UB:Z:U\n";
    // The cases follow the way of a read: the filter on whole reads, then the overlap with a site,
    // then the filter on bases. Each warning names the stage that left nothing and gives the
    // counts that show it.
    const struct {
        // Start of both reads, which are 4 bases long. From 1 they cover the sites 1:1 to 1:3;
        // from 50 they end at 1:53, far behind the last site.
        int pos1;
        const char* options;
        const char* warning;
    } cases[] = {
        {1, " --min-MQ 61",
         "0 of 2 reads of in.sam passed the read filters: 2 have a mapping quality below --min-MQ "
         "61, 0 a FLAG bit of --excl-flag 3844. Check that the file holds aligned reads"},
        {50, "",
         "No read covers a site of donors.vcf: 2 reads of in.sam passed the read filters, 2 of "
         "them on the VCF's contigs, and the walk reached 3 sites of the VCF, but no site lies "
         "within a read. The VCF and the reads may be on different builds of the genome"},
        {1, " --min-BQ 41 --cap-BQ 41",
         "No base at a site of donors.vcf passed the base filters: the reads of in.sam have 6 "
         "bases there, 6 with a quality below --min-BQ 41. Lower --min-BQ"},
    };
    for (const auto& c : cases) {
        const std::string at = strprintf("r 0 1 %d", c.pos1);
        std::string sam = "@SQ SN:1 LN:99\n";
        // Both reads have the same UMI, yet the warnings count them before UMIs are merged: 2
        // reads, and 2 x 3 = 6 bases at the three sites.
        append(sam, at, read, at, read);
        write("in.sam", tabs(sam));
        const RunResult run = sorvane(std::string("--sam in.sam") + c.options);
        ASSERT_THAT(run, Succeeds()) << c.options;
        EXPECT_THAT(run.err, HasSubstr(c.warning)) << c.options;
        // This counts the heads of warnings and not the bare word.
        EXPECT_EQ(run.err.find("\aWARNING ["), run.err.rfind("\aWARNING [")) << c.options;
    }
}

TEST_F(Sorvane, RefusesGenotypesThatAreNoProbabilities) {
    write("in.sam", tabs("@SQ SN:1 LN:99\nr 0 1 1 60 3M * 0 0 AAA III CB:Z:X UB:Z:U\n"));
    const std::string hint = "; --field GT or --field PL reads another field)";
    // Three zeros have no sum to divide by. A nan compares false with <, > and ==, so a check such
    // as sum <= 0 alone would let it through. Two values cannot be matched to the genotypes 0/0,
    // 0/1 and 1/1.
    const std::pair<const char*, std::string> cases[] = {
        {"0,0,0", "GP of sample B is 0,0,0, which are no probabilities" + hint},
        {"nan,1,0", "GP of sample B is nan,1,0, which are no probabilities" + hint},
        {"0.5,0.5", "GP of sample B is 0.5,0.5, fewer values than the 3 genotypes of a diploid"},
    };
    for (const auto& [values, problem] : cases) {
        // The first record is sound and in the second only B is bad, so the message has to find
        // both the place 1:2 and the sample.
        write_donors(*this, "A B C",
                     strprintf("1 1 . A C . . . GT:GP 0/0:1,0,0 1/1:0,0,1 0/1:0,1,0\n"
                               "1 2 . A C . . . GT:GP 0/0:1,0,0 1/1:%s 0/1:0,1,0\n",
                               values));
        for (const char* input : {"--plp p", "--sam in.sam"})
            EXPECT_THAT(sorvane(std::string(input) + " --field GP"),
                        FailsWith("Cannot parse posterior probability at 1:2 (donors.vcf, --field "
                                  "GP: " +
                                  problem))
                << input << ' ' << values;
    }
}

TEST_F(Sorvane, NeedsGenotypesAtACoveredSnp) {
    write("in.sam", tabs("@SQ SN:1 LN:99\nr 0 1 1 60 3M * 0 0 AAA III CB:Z:X UB:Z:U\n"));
    // In the first case nobody has a called GT. In the second everybody has one, but the run asks
    // for GP, which is missing, so the message has to name the field.
    const std::pair<const char*, const char*> unknown[] = {{"GT", "GT ./. ./. ./."},
                                                           {"GP", "GT:GP 0/0:. 1/1:. 0/1:."}};
    for (const auto& [field, columns] : unknown) {
        std::string records;
        for (int pos = 1; pos <= 3; ++pos)
            append(records, "1 ", pos, " . A C . . . ", columns, '\n');
        write_donors(*this, "A B C", records);
        // With the site filter on, the records without a called GT would be dropped for a call
        // rate of 0, and the run would end with the filter's message instead of this one.
        for (const char* input : {"--plp p", "--sam in.sam"})
            EXPECT_THAT(
                sorvane(strprintf("%s --field %s --min-mac 0 --min-callrate 0", input, field)),
                FailsWith(strprintf("None of the SNPs that the droplets cover has genotypes in "
                                    "donors.vcf (--field %s)",
                                    field)))
                << field << ' ' << input;
    }
}

/// A site filter that keeps no record names the test that dropped them; the cure reads them all.
TEST_F(Sorvane, SaysWhichSiteTestDroppedEveryRecord) {
    write("in.sam", tabs("@SQ SN:1 LN:99\nr 0 1 1 60 3M * 0 0 AAA III CB:Z:X UB:Z:U\n"));
    // The filter counts the alleles in GT even where the genotypes are read from GP, as in the
    // last case.
    const std::string dropped =
        "Cannot read any single variant from donors.vcf] (the site filter dropped all 3 of its "
        "records, counting the alleles of the 3 individuals in GT: 3 have ";
    const std::string cure =
        ". Give lower values, or --min-mac 0 --min-callrate 0 to read every record of donors.vcf)";
    const struct {
        const char* columns;  // of each record
        const char* options;
        const char* other_options;  // beside the filter's
        // In the first three cases 3 of the 6 alleles are ALT and all 3 individuals are called, so
        // the minor allele count is 3 and the call rate 1. Where both tests fail, the call rate is
        // named first, although --min-mac comes first among the options.
        std::string cause;
    } cases[] = {
        // Each site has the minor allele count 3 among A 0/0, B 1/1 and C 0/1.
        {"GT 0/0 1/1 0/1", "--min-mac 4", "", "a minor allele count below --min-mac 4"},
        {"GT 0/0 1/1 0/1", "--min-callrate 1.5", "",
         "a call rate below --min-callrate 1.5, though a call rate is at most 1"},
        // Each test that a record fails is named, since a cure must lower them all.
        {"GT 0/0 1/1 0/1", "--min-mac 4 --min-callrate 1.5", "",
         "a call rate below --min-callrate 1.5, though a call rate is at most 1; 3 have a minor "
         "allele count below --min-mac 4"},
        // Without a called allele the minor allele count is 0, below the default --min-mac 1.
        {"GT:GP ./.:1,0,0 ./.:0,0,1 ./.:0,1,0", "--field GP", " --field GP",
         "a call rate below --min-callrate 0.5 (3 of them without any called GT); 3 have a minor "
         "allele count below --min-mac 1"},
    };
    for (const auto& c : cases) {
        std::string records;
        for (int pos = 1; pos <= 3; ++pos)
            append(records, "1 ", pos, " . A C . . . ", c.columns, '\n');
        write_donors(*this, "A B C", records);
        for (const char* input : {"--plp p", "--sam in.sam"}) {
            const std::string line = strprintf("%s %s", input, c.options);
            std::string message = dropped;
            append(message, c.cause, cure);
            EXPECT_THAT(sorvane(line), FailsWith(message)) << line;
            // The cure quoted by the message, which has to bring back all 3 SNPs. The last case
            // keeps --field GP, for its GT is missing throughout.
            const std::string cured =
                strprintf("%s --min-mac 0 --min-callrate 0%s", input, c.other_options);
            EXPECT_THAT(best(cured), StartsWith("0 X 3 ")) << cured;
        }
    }
}

TEST_F(Sorvane, NamesTheFileAndTheCureOfARecordWithoutGt) {
    write("in.sam", tabs("@SQ SN:1 LN:99\nr 0 1 1 60 3M * 0 0 AAA III CB:Z:X UB:Z:U\n"));
    std::string records;
    for (int pos = 1; pos <= 3; ++pos)
        append(records, "1 ", pos, " . A C . . . GP 1,0,0 0,0,1 0,1,0\n");
    write_donors(*this, "A B C", records);
    const std::string message =
        "Cannot find the field GT from the VCF file at position 1:1 (donors.vcf: the site filter "
        "counts the individuals' alleles in GT, and this record has none. Give --min-mac 0 "
        "--min-callrate 0 to read a VCF without GT, and a --field that it has (this record has "
        "GP))";
    for (const char* input : {"--plp p", "--sam in.sam"}) {
        // Under --field GT the field must change too, which the message says whatever --field is.
        for (const char* field : {"GP", "GT"}) {
            const std::string line = strprintf("%s --field %s", input, field);
            EXPECT_THAT(sorvane(line), FailsWith(message)) << line;
        }
        // Each part is needed: without the two zeros the site filter looks for GT again, and
        // without --field GP the fixture would add --field GT.
        const std::string cured = std::string(input) + " --field GP --min-mac 0 --min-callrate 0";
        EXPECT_THAT(best(cured), StartsWith("0 X 3 ")) << cured;
    }
}

TEST_F(Sorvane, ChecksTheGenotypeOptionsBeforeReadingThePileup) {
    // The first record is no SNP of the pileup; the next ones are, but without GP.
    write_donors(*this, "A B C",
                 "1 1 . G T . . . GT:GP 0/0:1,0,0 1/1:0,0,1 0/1:0,1,0\n"
                 "1 2 . A C . . . GT 0/0 1/1 0/1\n"
                 "1 3 . A C . . . GT 0/0 1/1 0/1\n");
    // This puts a broken header in place of the bases, so a run that turned to them before
    // checking the fields of the VCF would not end with the messages expected here.
    write_gzip("p.plp.gz", "#DAMAGED\n");
    // Both messages point to 1:2. The record at 1:1 lacks R2 as well, but it is passed over
    // because its alleles are not those of the pileup. That takes the pileup's list of SNPs,
    // though not its bases.
    const std::pair<const char*, const char*> cases[] = {
        {"--geno-error-coeff 0.5", "Cannot extract R2 (1 float value) from INFO field at 1:2"},
        {"--field GP",
         "Cannot parse posterior probability at 1:2 (donors.vcf, --field GP: the record has no "
         "FORMAT field GP; --field GT or --field PL reads another field)"},
    };
    for (const auto& [options, message] : cases) {
        const RunResult result = sorvane(std::string("--plp p ") + options);
        EXPECT_THAT(result, FailsWith(message)) << options;
        EXPECT_THAT(result.err, Not(HasSubstr("Reading pileup information"))) << options;
    }
}

TEST_F(Sorvane, RefusesAVcfOutOfOrderEvenBehindTheLastRead) {
    // The read covers 1:1 to 1:4. Contig 2 is declared, but no read lies on it.
    write("in.sam", tabs("@SQ SN:1 LN:99\n@SQ SN:2 LN:99\nr 0 1 1 60 4M * 0 0 AAAA IIII CB:Z:X "
                         "UB:Z:U\n"));
    // A place alone is a record that the site filter keeps; one with genotypes of its own may be
    // dropped, as one where all are 0/0 is under --min-mac 1.
    const auto records = [](const std::vector<std::string>& places) {
        std::string text;
        for (const std::string& place : places) {
            // The second blank ends the place. In "1 3" there is none, so end is npos, substr
            // takes the whole string and the default genotypes follow. "1 3 0/0 0/0 0/0" is cut
            // into the place "1 3" and its own genotypes.
            const size_t end = place.find(' ', place.find(' ') + 1);
            append(text, place.substr(0, end), " . A C . . . GT ",
                   end == std::string::npos ? "0/0 1/1 0/1" : place.substr(end + 1), "\n");
        }
        return text;
    };
    const struct {
        const char* input;
        // A record counts for the order even if the site filter drops it, as 1:3 does ahead of
        // 1:2, and so does one behind the last read, as 1:20 does ahead of 1:10. Equal places,
        // such as 1:3 twice, are in order. With --plp, 2:5 may stand ahead of contig 1, on which
        // the pileup has all its SNPs.
        std::vector<std::string> places;
        const char* message;  // none for success
    } cases[] = {
        {"--plp p",
         {"1 3", "1 2", "1 1"},
         "donors.vcf is not sorted in the order of its header's contigs: 1:2 comes after 1:3"},
        {"--plp p", {"2 5", "1 1", "1 2", "1 3"}, nullptr},
        {"--plp p", {"1 1", "1 3 0/0 0/0 0/0", "1 2"}, "1:2 comes after 1:3"},
        {"--plp p", {"1 1 0/0 0/0 0/0", "1 2", "1 3 0/0 0/0 0/0", "1 3"}, nullptr},
        {"--sam in.sam", {"1 2", "1 3", "1 20", "1 10"}, "1:10 comes after 1:20"},
        {"--sam in.sam", {"1 2", "1 3", "2 5", "1 9"}, "1:9 comes after 2:5"},
        {"--sam in.sam", {"1 2", "1 3", "1 20", "2 5", "2 9"}, nullptr},
        // The read ends at 1:4, so 1:10 is the first site that it needs beyond it.
        {"--sam in.sam", {"1 2", "1 20 0/0 0/0 0/0", "1 10"}, "1:10 comes after 1:20"},
        {"--sam in.sam", {"1 2 0/0 0/0 0/0", "1 3", "1 3 0/0 0/0 0/0", "2 5"}, nullptr},
        {"--sam in.sam",
         {"1 2", "9 5", "2 5"},
         "to resolve this problem (donors.vcf has a record at 9:5, and its header declares no "
         "contig 9, which in.sam lacks too). Contig lines from the .fai of the reads' reference "
         "cannot mend this: declare every contig of the records of donors.vcf in contig lines, 9 "
         "included, in the order of the records, or leave the records of 9 out of donors.vcf, "
         "since no read can cover them"},
    };
    for (const auto& c : cases) {
        // The header gives the order 1, 2 and leaves out 9, which the last case needs to be
        // undeclared.
        write_donors(*this, "A B C", records(c.places), "##contig=<ID=1>\n##contig=<ID=2>\n");
        if (c.message)
            EXPECT_THAT(sorvane(c.input), FailsWith(c.message)) << c.input;
        else
            EXPECT_THAT(best(c.input), StartsWith("0 X ")) << c.input;
    }
}

TEST_F(Sorvane, FailsLoudly) {
    // The file has a header but no read, so the failures with --sam come from the options or from
    // the first record of the VCF and do not depend on the alignments.
    write("in.sam", tabs("@SQ SN:1 LN:99\n"));
    // The messages are compared as they are printed, odd wording included, so a change of wording
    // in the program has to be made here too.
    const std::pair<const char*, const char*> cases[] = {
        {"--plp p --sam in.sam", "with --plp option, neither --sam option cannot be used"},
        {"--plp p --alpha 0 --alpha 1.5", "--alpha must be from 0 to 1"},
        {"--plp p --doublet-prior -0.1", "--doublet-prior must be from 0 to 1"},
        {"--sam in.sam --tag-UMI U", "cmdVellSorvane] Cannot recognize UMI tag U"},
        {"--sam in.sam --geno-error-coeff 0.5", "R2 (1 float value) from INFO field at 1:1"},
        {"--min-total 0",
         "sam_file_name is empty (give the alignments with --sam, or a pileup with --plp)"},
        {"--plp p --sm Z",
         "Cannot find sample ID Z from the BCF file (donors.vcf has 3 samples: A, B, C)"},
        {"--plp p --field PL",
         "Cannot parse posterior probability at 1:1 (donors.vcf, --field PL: the record has no "
         "FORMAT field PL; --field GT or --field GP reads another field)"},
    };
    for (const auto& [options, message] : cases) EXPECT_THAT(sorvane(options), FailsWith(message));
    // sorvane() always passes --vcf, so the command without it is written out here.
    for (const char* input : {"--plp p", "--sam in.sam"})
        EXPECT_THAT(run_line(std::string("sorvane --out o ") + input),
                    FailsWith("bcf_file_name is empty (give the donors' genotypes with --vcf)"));

    // A result that cannot be written has to fail the run and name the file; otherwise a cut-off
    // table could pass for a complete one.
    full_disk("o.best");
    EXPECT_THAT(sorvane("--plp p"), FailsWith("o.best"));
    // This replaces donors.vcf, which the runs above need with A, B and C, so it has to stay
    // behind them. With no names given, the VCF holds a site but nobody's genotypes.
    write_donors(*this, "", "1 1 . A C . . .\n");
    EXPECT_THAT(sorvane("--plp p"), FailsWith("donors.vcf has no individual"));
}

}  // namespace
}  // namespace tessary
