/*
 * Runs plp-make-dge-matrix on small annotations and pileups written to a temporary directory, and
 * checks the matrices, warnings and error messages that come out. The fixture writes a default
 * annotation and droplet table; its run helper writes the UMI table anew, clears the old output,
 * calls the command and verifies the form of what a successful run wrote. Tests then compare exact
 * files or the short text form of the gene matrix, so gene_counts belongs after a run that
 * succeeded. The last test leaves the command aside and calls write_count_matrix directly.
 */
#include <filesystem>
#include <set>
#include <string_view>
#include <utility>

#include "expression/count_matrix.h"
#include "expression/gtf_text.h"

namespace tessary {
namespace {

using Arguments = std::vector<std::string>;

// B and A overlap at 550-600, and so does M on the other strand. The positions of H and I add up
// to more than 32 bits hold.
constexpr const char* kGenes = R"(c gene 100 600 + .|gene_id 'B'; gene_name 'Bee'; gene_type 'own';
c transcript 100 600 + .|gene_id 'B'; transcript_id 'B1'; gene_type 'own';
c exon 100 200 + .|transcript_id 'B1'; gene_type 'own';
c exon 500 600 + .|transcript_id 'B1'; gene_type 'own';
c CDS 300 400 + 0|transcript_id 'B1'; gene_type 'own';
c transcript 150 200 + .|gene_id 'B'; transcript_id 'B2'; gene_type 'own';
c exon 150 200 + .|transcript_id 'B2'; gene_type 'own';
c gene 550 900 + .|gene_id 'A'; gene_biotype 'lincRNA';
c transcript 550 900 + .|gene_id 'A'; transcript_id 'A1'; gene_biotype 'lincRNA';
c exon 550 900 + .|transcript_id 'A1'; gene_biotype 'lincRNA';
c gene 500 600 - .|gene_id 'M'; gene_type 'other';
c transcript 500 600 - .|gene_id 'M'; transcript_id 'M1'; gene_type 'other';
c exon 500 600 - .|transcript_id 'M1'; gene_type 'other';
h:1 gene 100 200 + .|gene_id 'H'; gene_type 'other';
h:1 transcript 100 200 + .|gene_id 'H'; transcript_id 'H1'; gene_type 'other';
h:1 exon 100 200 + .|transcript_id 'H1'; gene_type 'other';
h:1 gene 2147483000 2147483647 + .|gene_id 'I'; gene_type 'other';
h:1 transcript 2147483000 2147483647 + .|gene_id 'I'; transcript_id 'I1'; gene_type 'other';
h:1 exon 2147483000 2147483647 + .|transcript_id 'I1'; gene_type 'other';
)";

// The droplets have their single 1 in different columns of NUM.READ, NUM.UMI and NUM.SNP, so a
// minimum of 9 on one column drops exactly one of them: TT by reads, AA by UMIs, GG by SNPs. The
// reads add up to 1 + 9 + 9 = 19, a number that an error message in RefusesFaultyInput repeats.
constexpr const char* kDroplets = R"(#DROPLET_ID BARCODE NUM.READ NUM.UMI NUM.UMIwSNP NUM.SNP
0 TT 1 9 0 9
1 AA 9 1 0 9
2 GG 9 9 9 1
)";

// The two fixed lines ahead of the size line. expect_consistent strips them and finds the size
// line at index 0, whereas gene_counts splits the whole file and so starts its entries at index 3.
constexpr const char* kBanner = "%%MatrixMarket matrix coordinate integer general\n%\n";

// Holds the input files and the output directory that the helpers share through dir. GoogleTest
// builds a new fixture for each test, so a file that one test replaces does not reach the next.
class DgeMatrix : public testing::Test {
protected:
    // run does not write these two files again, so a test that replaces p.cel.gz changes it for
    // the rest of its own runs.
    DgeMatrix() {
        dir.write_gzip("genes.gtf.gz", gtf_text(kGenes));
        dir.write_gzip("p.cel.gz", tabs(kDroplets));
    }

    /// Runs the command and, when it succeeds, checks every matrix that it wrote.
    RunResult run(const std::string& umis, Arguments options = {},
                  const std::string& gtf = "genes.gtf.gz") const {
        // Old output goes first, so that what a test finds in out, or its absence after a failure,
        // is the work of this run.
        std::filesystem::remove_all(dir.path("out"));
        dir.write_gzip("p.umi.gz", tabs(umis));
        // The subcommand has to lead the command line, so the fixed arguments go in ahead of the
        // test's own options.
        options.insert(options.begin(),
                       {"plp-make-dge-matrix", "--plp", "p", "--gtf", gtf, "--out", "out"});
        const RunResult result = dir.run(options);
        // directory_iterator throws on a missing directory, and the failing runs are expected to
        // leave no out, so the matrices are looked at only after a success.
        if (result.status == 0)
            for (const auto& matrix : std::filesystem::directory_iterator(dir.path("out")))
                expect_consistent("out/" + matrix.path().filename().string());
        return result;
    }

    /// What the readers of the format rely on: the size line agrees with the names of the rows and
    /// columns and with the entries, which are in range, above 0, and sorted by row and then column
    /// without repeats. The columns are the same droplets in every matrix.
    void expect_consistent(const std::string& matrix) const {
        // An ASSERT below leaves only this function, and run goes on to the next matrix. The trace
        // puts the matrix's name into the failures, which would otherwise look alike for the three
        // kinds.
        SCOPED_TRACE(matrix);
        EXPECT_THAT(matrix, testing::AnyOf("out/exon", "out/gene", "out/transcript"));
        const auto features = rows_of(dir.read(matrix + "/genes.tsv"));
        std::set<std::string> ids;
        for (const auto& feature : features) {
            EXPECT_EQ(feature.size(), 2U) << feature.at(0);
            // The insertion reports false for an id that is already in the set, which is how a
            // repeated row name shows up.
            EXPECT_TRUE(ids.insert(feature.at(0)).second) << feature.at(0);
        }
        const std::string barcodes = dir.read(matrix + "/barcodes.tsv");
        EXPECT_EQ(barcodes, dir.read("out/gene/barcodes.tsv"));

        const std::string text = dir.read(matrix + "/matrix.mtx");
        ASSERT_TRUE(text.starts_with(kBanner));
        const auto lines = rows_of(text.substr(std::string_view(kBanner).size()), ' ');
        ASSERT_FALSE(lines.empty());
        // The size line gives rows, columns and entries. It is itself one of the lines, hence the
        // 1 taken off.
        EXPECT_THAT(lines[0], ElementsAre(std::to_string(features.size()),
                                          std::to_string(rows_of(barcodes).size()),
                                          std::to_string(lines.size() - 1)));
        // Indices start at 1, so {0, 0} lies below the first valid entry. Pairs compare by row and
        // then by column, and the strict comparison rejects a repeated position as well as a wrong
        // order.
        std::pair<size_t, size_t> previous{0, 0};
        for (size_t i = 1; i < lines.size(); ++i) {
            ASSERT_EQ(lines[i].size(), 3U);
            const std::pair<size_t, size_t> at{std::stoul(lines[i][0]), std::stoul(lines[i][1])};
            EXPECT_GT(at, previous);
            EXPECT_TRUE(at.first >= 1 && at.first <= features.size()) << at.first;
            EXPECT_TRUE(at.second >= 1 && at.second <= rows_of(barcodes).size()) << at.second;
            EXPECT_GE(std::stol(lines[i][2]), 1);
            previous = at;
        }
    }

    /// The gene matrix as "gene barcode count; ...".
    std::string gene_counts() const {
        // A directory without matrices gives "none" instead of a failed read. A missing directory
        // makes is_empty throw.
        if (std::filesystem::is_empty(dir.path("out"))) return "none";
        const auto genes = rows_of(dir.read("out/gene/genes.tsv"));
        const auto barcodes = rows_of(dir.read("out/gene/barcodes.tsv"));
        const auto lines = rows_of(dir.read("out/gene/matrix.mtx"), ' ');
        std::string counts;
        // Entries follow the banner, the % line and the size line. Their indices start at 1 and
        // the rows of the name files at 0, so the entry "2 3 1" takes the names at 1 and 2.
        for (size_t i = 3; i < lines.size(); ++i)
            counts += (i > 3 ? "; " : "") + genes.at(std::stoi(lines[i][0]) - 1)[0] + ' ' +
                      barcodes.at(std::stoi(lines[i][1]) - 1)[0] + ' ' + lines[i][2];
        return counts;
    }

    TempDir dir;
};

// Checks the three matrices byte for byte. The rows of droplets 0 and 2 are interleaved in the
// input, yet entries must come out sorted, and the columns keep the order of the droplet file,
// with one for AA although it has no UMI.
TEST_F(DgeMatrix, WritesAMatrixForEachKindOfFeatureWhateverTheOrderOfTheUmis) {
    // The three blocks of GG's UMI v cover 190-198, 199 and 500-508. They touch both exons of B1
    // and the exon of B2, but add just 1 to gene B, 1 to each of the two transcripts and 1 to each
    // of the three exons. UMI w has no block and adds nothing.
    ASSERT_THAT(run(R"(2 u 9 0 c:800:9:+
0 u 9 0 c:100:9:+
2 v 19 0 c:190:9:+ c:199:1:+ c:500:9:+
0 v 9 0 c:120:9:+
0 w 0 0
)"),
                Succeeds());
    const struct {
        std::string type, features, entries;
    } matrices[] = {
        {"gene", "B Bee\nA A\n", "2 3 3\n1 1 2\n1 3 1\n2 3 1\n"},
        {"transcript", "B1 Bee:B1\nB2 Bee:B2\nA1 A:A1\n", "3 3 4\n1 1 2\n1 3 1\n2 3 1\n3 3 1\n"},
        {"exon",
         "B1:c:100-200 Bee:B1:c:100-200\nB1:c:500-600 Bee:B1:c:500-600\n"
         "B2:c:150-200 Bee:B2:c:150-200\nA1:c:550-900 A:A1:c:550-900\n",
         "4 3 5\n1 1 2\n1 3 1\n2 3 1\n3 3 1\n4 3 1\n"}};
    for (const auto& m : matrices) {
        EXPECT_EQ(dir.read("out/" + m.type + "/barcodes.tsv"), "TT\nAA\nGG\n");
        EXPECT_EQ(dir.read("out/" + m.type + "/genes.tsv"), tabs(m.features));
        EXPECT_EQ(dir.read("out/" + m.type + "/matrix.mtx"), kBanner + m.entries);
    }
}

// Each case counts UMIs of droplet 0 alone, so TT is the only barcode in the expected text. A
// block is contig:start:length, with an optional strand at the end.
TEST_F(DgeMatrix, DecidesWhichGenesGetAUmi) {
    const struct {
        std::string blocks;
        Arguments options;
        std::string counts;
    } cases[] = {{"c:91:10:+", {}, "B TT 1"},
                 {"c:560:9:-", {}, "M TT 1"},
                 {"c:500:9", {}, "B TT 1"},
                 {"c:560:9:+", {}, "A TT 1"},
                 {"c:100:9:+ h:1:100:9:+ c:500:9:-", {}, "B TT 1; H TT 1"},
                 // Start and end add up to 700 for B and to 1450 for A.
                 {"c:560:9:+", {"--uniq-bin", "2901"}, "B TT 1; A TT 1"},
                 {"c:560:9:+", {"--uniq-bin", "2902"}, "A TT 1"},
                 {"h:1:100:9:+ h:1:2147483647:1:+", {}, "H TT 1; I TT 1"},
                 {"c:560:9:+", {"--gene-type", "own"}, "B TT 1"},
                 {"c:560:9:+", {"--gene-type", "own", "--gene-type", "protein-coding"}, "B TT 1"},
                 {"c:560:9:+ h:1:100:9:+",
                  {"--gene-type", "other", "--common-gene-types"},
                  "A TT 1; H TT 1"},
                 {"chrc:100:9:+", {"--gtf-add-chr"}, "B TT 1"}};
    // Half of 2901, rounded down, is 1450, which the sum for A reaches and that for B does not,
    // and both genes count. Half of 2902 is 1451, which neither sum reaches, and only A counts.
    for (const auto& c : cases) {
        ASSERT_THAT(run("0 u 9 9 " + c.blocks + "\n", c.options), Succeeds());
        EXPECT_EQ(gene_counts(), c.counts) << c.blocks;
    }

    // The two spaces in a row leave the UMI's field empty, and the row still has to count as one
    // UMI.
    ASSERT_THAT(run("0  9 0 c:100:9:+\n"), Succeeds()) << "a UMI whose text is empty";
    EXPECT_EQ(gene_counts(), "B TT 1");

    // The contig's name is longer than a buffer of any usual size.
    const std::string contig(70000, 'c');
    // The file has an exon line only, so --create-gene-transcript is needed to supply the gene and
    // transcript. The name matches the pileup's once chr is taken off, and the block at 9 touches
    // the exon's last base.
    dir.write("bare.gtf",
              gtf_text("chr" + contig + " exon 1 9 + .|gene_id 'G'; transcript_id 'T';"));
    ASSERT_THAT(run("0 u 1 0 " + contig + ":9:1:+\n",
                    {"--create-gene-transcript", "--gtf-remove-chr"}, "bare.gtf"),
                Succeeds());
    EXPECT_EQ(gene_counts(), "G TT 1");
}

// A run that would count nothing has to fail with the likeliest cause: contig names that differ,
// gene types that match no line, droplet filters, a lack of exons or, when none of these explains
// it, the build or strand.
TEST_F(DgeMatrix, RefusesToCountNothingAndSaysWhy) {
    constexpr const char* kNoExon = "No UMI reaches an exon of genes.gtf.gz";
    constexpr const char* kAgree =
        ". The contig names agree (both have c), so the UMIs reach no exon on their own strand: "
        "the annotation may be of another build than the reads, or its genes on the other strand. "
        "Give the annotation of the reference that the reads were aligned to\n";
    constexpr const char* kDiffer =
        ". Check that its contig names are those of the pileup: none is in both (p.umi.gz names "
        "the contigs a, b, chrc, ...; genes.gtf.gz names c, h:1). Rename them, or see "
        "--gtf-add-chr and --gtf-remove-chr when only a leading chr differs\n";
    // Four contigs, one more than the message lists, so the last turns into "...". chrc differs
    // from the annotation's c only by its prefix.
    constexpr const char* kOtherNames = "0 u 9 9 a:1:1:+ b:1:1:+ chrc:100:9:+ d:1:1:+\n";
    // The file has 9 lines of the type other, 7 of own and 3 of lincRNA.
    constexpr const char* kTypes = "; its gene types, the commonest first, are other, own, lincRNA";
    // The message is what follows kNoExon, and some cases give only its beginning, up to the part
    // that sets them apart.
    const struct {
        std::string umis;
        Arguments options;
        std::string message;
    } cases[] = {
        {"0 u 9 9 c:90:10:+ c:201:299:+\n1 u 9 9 c:100:9:- elsewhere:100:9:+\n", {}, kAgree},
        {kOtherNames, {}, kDiffer},
        // A contig that both have, after more than a message shows.
        {std::string(kOtherNames) + "1 u 9 9 e:1:1:+ h:1:300:9:+\n",
         {},
         ". The contig names agree (both have h:1)"},
        {"0 u 9 9 c:120:9:+\n",
         {"--gene-type", "protein-coding"},
         std::string(". No line of it has --gene-type protein-coding") + kTypes},
        {"0 u 9 9 c:560:9:-\n",
         {"--gene-type", "x", "--gene-type", "y", "--gene-type", "x"},
         std::string(". No line of it has --gene-type x, y") + kTypes},
        // One value is in the file, so the cause lies elsewhere.
        {"0 u 9 9 c:560:9:-\n",
         {"--gene-type", "x", "--gene-type", "own", "--gene-type", "y"},
         ". The contig names agree (both have c), so the UMIs reach no exon of the gene types "
         "chosen on their own strand"},
        // Only own is kept, whose genes lie on c alone.
        {kOtherNames,
         {"--gene-type", "own", "--gene-type", "protein_coding"},
         ". Check that its contig names are those of the pileup: none is in both (p.umi.gz names "
         "the contigs a, b, chrc, ...; genes.gtf.gz names c). Rename them"},
        {"0 u 9 9 c:560:9:-\n",
         {"--gene-type", "x", "--common-gene-types"},
         ". The contig names agree"},
        // Only AA, which --min-uniq leaves out, has a UMI at an exon.
        {"0 u 9 9 c:950:9:+\n1 u 9 9 c:100:9:+\n2 u 9 9 c:950:9:+\n",
         {"--min-uniq", "2"},
         ". --min-uniq 2 keeps 2 droplets, whose UMIs reach no exon, and leaves out 1 whose UMIs "
         "do. Give a lower --min-uniq, or leave it out\n"},
        {"0 u 9 9 c:100:9:+\n1 u 9 9 c:950:9:+\n2 u 9 9 c:950:9:+ c:120:9:+\n",
         {"--min-total", "2", "--min-snp", "2"},
         ". --min-total 2, --min-snp 2 keep 1 droplet, whose UMIs reach no exon, and leave out 2 "
         "whose UMIs do. Give lower minimums, or leave them out\n"},
        // The droplet left out would count nothing either.
        {"0 u 9 9 c:950:9:+\n1 u 9 9 c:90:10:+\n", {"--min-uniq", "2"}, kAgree},
        {"0 u 9 9 chrd:100:9:+ x:1:1:+\n",
         {"--gtf-add-chr"},
         ". Check that its contig names are those of the pileup: none is in both (p.umi.gz names "
         "the contigs chrd, x; --gtf-add-chr put chr before the names of genes.gtf.gz, which it "
         "made chrc, chrh:1). Rename them; --gtf-add-chr does not make them agree\n"},
        {"0 u 9 9 x:1:1:+ c:100:9:+\n",
         {"--gtf-add-chr"},
         ". Check that its contig names are those of the pileup: none is in both (p.umi.gz names "
         "the contigs x, c; --gtf-add-chr put chr before the names of "
         "genes.gtf.gz, which it made chrc, chrh:1). Leave out --gtf-add-chr\n"},
        // No name of the file begins with chr.
        {kOtherNames, {"--gtf-remove-chr"}, kDiffer},
    };
    for (const auto& c : cases) {
        // With --min-uniq 2 only AA is left out, as its NUM.UMI is 1. With --min-total 2 and
        // --min-snp 2 TT fails the first and GG the second, so AA alone is kept. The filter is
        // blamed only if a droplet it left out reaches an exon; otherwise a lower minimum would
        // not help and the message is the one about strand and build.
        EXPECT_THAT(run(c.umis, c.options), FailsWith(kNoExon + c.message)) << c.umis;
        // The output directory must be gone after the failure, not left empty.
        EXPECT_FALSE(dir.exists("out")) << c.umis;
    }

    // Six gene types, one of them on two lines.
    std::string types;
    // b is on two lines and so comes first, the types with one line follow as a, c, d, e, and f,
    // the sixth, is cut to "...".
    for (const char* type : {"a", "b", "c", "d", "e", "f", "b"})
        types += "c exon 1 9 + .|gene_id 'G'; gene_type '" + std::string(type) + "';\n";
    dir.write("types.gtf", gtf_text(types));
    // The wording depends on which of the two options were given, alone or together. The block
    // covers 1-9, the whole exon, so only the choice of gene types keeps it from counting.
    for (const auto& [options, what] :
         {std::pair<Arguments, const char*>{{"--common-gene-types"}, "any of --common-gene-types"},
          {{"--common-gene-types", "--gene-type", "x"},
           "--gene-type x or any of --common-gene-types"}})
        EXPECT_THAT(run("0 u 9 9 c:1:9:+\n", options, "types.gtf"),
                    FailsWith(std::string("types.gtf. No line of it has ") + what +
                              "; its gene types, the commonest first, are b, a, c, d, e, ...\n"));

    // The names lose their chr, which those of the pileup keep.
    dir.write("chr.gtf", gtf_text("chrc exon 100 200 + .|gene_id 'G'; transcript_id 'T';\n"
                                  "chrd exon 100 200 + .|gene_id 'H'; transcript_id 'U';\n"));
    // Here the option itself causes the mismatch: chrc becomes c in the annotation while the
    // pileup still has chrc. The advice is therefore to leave it out, and the run after this one
    // does so and succeeds.
    EXPECT_THAT(
        run("0 u 9 9 chrc:100:9:+\n", {"--gtf-remove-chr", "--create-gene-transcript"}, "chr.gtf"),
        FailsWith("No UMI reaches an exon of chr.gtf. Check that its contig names are "
                  "those of the pileup: none is in both (p.umi.gz names the contigs chrc; "
                  "--gtf-remove-chr took the leading chr off the names of chr.gtf, which "
                  "it made c, d). Leave out --gtf-remove-chr\n"));
    ASSERT_THAT(run("0 u 9 9 chrc:100:9:+\n", {"--create-gene-transcript"}, "chr.gtf"), Succeeds());

    // Genes and their parts, but no exon.
    dir.write("bare.gtf", gtf_text(R"(c gene 1 900 + .|gene_id 'G'; gene_type 'own';
c transcript 1 900 + .|gene_id 'G'; transcript_id 'T'; gene_type 'own';
c CDS 100 200 + 0|transcript_id 'T'; gene_type 'own';
c UTR 1 99 + .|transcript_id 'T'; gene_type 'own';
)"));
    // The message mentions the chosen gene types only when --gene-type was given, even though own
    // matches the lines here.
    for (const auto& [options, kept] : {std::pair<Arguments, const char*>{{}, ""},
                                        {{"--gene-type", "own"}, " of the gene types chosen"}})
        EXPECT_THAT(run("0 u 9 9 c:100:9:+\n", options, "bare.gtf"),
                    FailsWith(std::string("No UMI reaches an exon of bare.gtf. A UMI counts only "
                                          "through an exon, and it has no exon line") +
                              kept + ". Give an annotation with exons\n"));
}

TEST_F(DgeMatrix, FiltersDropletsInBothFormsOfTheirFile) {
    // Droplet 7 is unknown, which is let pass once any droplet has been skipped.
    const std::string umis =
        "0 u 1 0 c:100:1:+\n1 u 1 0 c:100:1:+\n2 u 1 0 c:100:1:+\n7 u 1 0 c:100:1:+\n";
    // A minimum is inclusive: droplets with exactly 9 stay, and the one with 1 goes.
    const std::pair<const char*, const char*> cases[] = {{"--min-total", "B AA 1; B GG 1"},
                                                         {"--min-uniq", "B TT 1; B GG 1"},
                                                         {"--min-snp", "B TT 1; B AA 1"}};
    for (const char* droplets :
         {kDroplets,
          "#DROPLET_ID BARCODE NUM.READ NUM.UMI NUM.SNP\n0 TT 1 9 9\n1 AA 9 1 9\n2 GG 9 9 1\n"}) {
        dir.write_gzip("p.cel.gz", tabs(droplets));
        for (const auto& [option, counts] : cases) {
            const RunResult result = run(umis, {option, "9"});
            ASSERT_THAT(result, Succeeds());
            EXPECT_THAT(result.err, HasSubstr("Finished loading 2 droplets, skipping 1.\n"));
            EXPECT_EQ(gene_counts(), counts) << option;
        }
    }
    // Without a filter no droplet has been skipped, so the same unknown ID is now an error.
    EXPECT_THAT(run(umis), FailsWith("Cannot find barcode ID 7"));
}

// The list names GG only, but TT has to keep its count, since the command warns about the option
// instead of applying it.
TEST_F(DgeMatrix, WarnsThatItKeepsDropletsOutsideTheGroupList) {
    const std::string umis = "0 u 1 0 c:100:1:+\n2 u 1 0 c:100:1:+\n";
    dir.write("list", "GG\n");
    const RunResult listed = run(umis, {"--group-list", "list"});
    ASSERT_THAT(listed, Succeeds());
    // The first and the last occurrence must be at the same place, which means that there is
    // exactly one warning.
    const size_t at = listed.err.find("\aWARNING [");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(at, listed.err.rfind("\aWARNING ["));
    EXPECT_THAT(listed.err.substr(at),
                HasSubstr("] - --group-list has no effect in plp-make-dge-matrix, which lists it "
                          "but does not apply it. The matrices have a column for each droplet "
                          "that --min-total, --min-uniq and --min-snp keep, whatever the list "
                          "names\n"));
    EXPECT_EQ(gene_counts(), "B TT 1; B GG 1");

    // The same input without the option gives the same counts and no warning, so the warning is
    // tied to --group-list.
    const RunResult plain = run(umis);
    ASSERT_THAT(plain, Succeeds());
    EXPECT_THAT(plain.err, Not(HasSubstr("WARNING")));
    EXPECT_EQ(gene_counts(), "B TT 1; B GG 1");
}

// The message has to name the minimum at fault. With --min-uniq 10 and --min-total 1 only the
// first is named, because the second keeps all 3 droplets. In the last case each minimum of 9
// keeps two droplets alone, but together they drop TT, AA and GG in turn.
TEST_F(DgeMatrix, RefusesFiltersThatKeepNoDroplet) {
    constexpr const char* kNone = "No droplet of p.cel.gz is left to count. ";
    constexpr const char* kCure = ". Choose minimums that some droplet reaches\n";
    // Each droplet has 9 of two counts and 1 of the third.
    const std::pair<Arguments, const char*> cases[] = {
        {{"--min-total", "10"},
         "--min-total 10 keeps none of the 3 droplets: the highest NUM.READ of any is 9"},
        {{"--min-uniq", "10", "--min-total", "1"},
         "--min-uniq 10 keeps none of the 3 droplets: the highest NUM.UMI of any is 9"},
        {{"--min-snp", "10"},
         "--min-snp 10 keeps none of the 3 droplets: the highest NUM.SNP of any is 9"},
        {{"--min-total", "9", "--min-uniq", "9", "--min-snp", "9"},
         "--min-total 9, --min-uniq 9, --min-snp 9 together keep none of the 3 droplets, though "
         "each alone keeps some: the highest of any are NUM.READ 9, NUM.UMI 9, NUM.SNP 9"}};
    for (const auto& [options, why] : cases) {
        EXPECT_THAT(run("0 u 1 0 c:100:1:+\n", options),
                    FailsWith(kNone + std::string(why) + kCure));
        EXPECT_FALSE(dir.exists("out")) << why;
    }

    // A pileup made with --skip-umi counted no UMI for --min-uniq.
    dir.write_gzip(
        "p.cel.gz",
        tabs("#DROPLET_ID BARCODE NUM.READ NUM.UMI NUM.UMIwSNP NUM.SNP\n0 TT 1 . 0 9\n"));
    EXPECT_THAT(
        run("", {"--min-uniq", "2"}),
        FailsWith("Make the pileup again without --skip-umi. \".\" means that the UMIs were not "
                  "counted, so there is no count for --min-uniq 2 to be held against (p.cel.gz, "
                  "line 2)"));
}

// Takes the pileup from dsc-dump and dsc-dump2plp rather than from handwritten tables, so it also
// ties the advice in the messages to what those commands really produce.
TEST_F(DgeMatrix, RefusesAPileupOfDropletsWithoutReads) {
    // The reads carry no UMI tag.
    dir.write("in.sam", tabs("@SQ SN:c LN:9999\n"
                             "r 0 c 100 60 5M * 0 0 ACGTA ????? CB:Z:AA\n"
                             "r 0 c 150 60 5M * 0 0 ACGTA ????? CB:Z:BB\n"));
    // An ASSERT inside the lambda leaves the lambda only, so after a failure here the test still
    // goes on to count. Later calls reuse the names under d.
    const auto pile_up = [&](const Arguments& options) {
        Arguments dump = {"dsc-dump", "--sam", "in.sam", "--out", "d", "--chunks", "1"};
        dump.insert(dump.end(), options.begin(), options.end());
        ASSERT_THAT(dir.run(dump), Succeeds());
        ASSERT_THAT(dir.run({"dsc-dump2plp", "--in", "d", "--out", "d"}), Succeeds());
    };
    // run would write p.umi.gz and read the pileup p, so this calls the command itself and has to
    // clear out first.
    const auto count = [&] {
        std::filesystem::remove_all(dir.path("out"));
        return dir.run(
            {"plp-make-dge-matrix", "--plp", "d", "--gtf", "genes.gtf.gz", "--out", "out"});
    };
    // Either option alone leaves both droplets in the table with no reads, and the message covers
    // both causes, as the pileup does not tell which one applied.
    for (const char* option : {"--skip-empty-umi", "--skip-umi"}) {
        pile_up({option});
        EXPECT_THAT(count(),
                    FailsWith("d.umi.gz holds no UMI, because the 2 droplets of d.cel.gz have no "
                              "reads. dsc-dump2plp makes such a pileup of a dump made with "
                              "--skip-umi, which keeps only the reads with a base at a site and "
                              "none without --vcf, or with --skip-empty-umi over reads that lack "
                              "the UMI tag. Run dsc-dump again without --skip-umi, and without "
                              "--skip-empty-umi or with the --tag-UMI that the reads carry, then "
                              "dsc-dump2plp\n"))
            << option;
        EXPECT_FALSE(dir.exists("out")) << option;
    }
    // Without these options, reads that lack the UMI tag do count, one UMI for each barcode.
    pile_up({});
    ASSERT_THAT(count(), Succeeds());
    EXPECT_EQ(gene_counts(), "B AA 1; B BB 1");

    // CC is the barcode of no read, so the table has no droplet at all. That calls for another
    // message than droplets without reads.
    dir.write("none.txt", "CC\n");
    pile_up({"--group-list", "none.txt"});
    EXPECT_THAT(count(),
                FailsWith("d.cel.gz holds no droplet, so there is no UMI to count: the command "
                          "that made the pileup kept no read. Its warnings tell which option "
                          "or filter left them out; make the pileup again without it\n"));
    EXPECT_FALSE(dir.exists("out"));
}

// Faults in the UMI table come first, then unreadable or empty files, then faults in the droplet
// table.
TEST_F(DgeMatrix, RefusesFaultyInput) {
    const std::pair<const char*, const char*> umi_files[] = {
        {"0 u 9 0 c:100:+\n",
         "Cannot parse c:100:+ in genomeLocus::genomeLocus() (p.umi.gz, line 1)"},
        {"0 u 9 0 c\n", "Cannot parse c in"},
        {"0 u 9 c:100-108\n", "needs the output of dsc-pileup"},
        {"0 u\n", "Cannot access field"},
        {"-1 u 0 0\n", "Cannot find barcode ID -1"},
        {"#DROPLET_ID SNP_ID ALLELES BASEQS\n", "Cannot read #DROPLET_ID as a droplet ID"},
        // What dsc-dump2plp makes of a dump that kept no blocks.
        {"",
         "p.umi.gz holds no UMI, although the droplets of p.cel.gz have 19 reads. dsc-dump2plp "
         "makes such a pileup of a dump made with --skip-umi, which keeps no aligned blocks. "
         "Run dsc-dump again without --skip-umi, then dsc-dump2plp"}};
    // The messages are partial. An empty table is reported with the 19 reads of kDroplets, because
    // droplets with reads but without UMIs point to a different cause than droplets without reads.
    for (const auto& [umis, message] : umi_files) {
        EXPECT_THAT(run(umis), FailsWith(message));
        // The run made the directory before it met the fault.
        EXPECT_FALSE(dir.exists("out")) << umis;
    }
    EXPECT_THAT(run("0 u 9 0 c:100:9:+\n", {}, "absent.gtf"),
                FailsWith("Cannot open file absent.gtf for reading"));
    // This file has no bytes at all, unlike the compressed empty text that run("") writes, and
    // gets its own message. run would overwrite it, so the command is called directly.
    dir.write("p.umi.gz", "");
    EXPECT_THAT(
        dir.run({"plp-make-dge-matrix", "--plp", "p", "--gtf", "genes.gtf.gz", "--out", "m"}),
        FailsWith("p.umi.gz is empty"));

    const std::pair<std::string, const char*> droplet_files[] = {
        {"", "Cannot read the first line of p.cel.gz"},
        {"a b c d e\n", "NUM.READ NUM.UMI NUM.SNP"},
        {"a b c d e f\n", "NUM.UMI NUM.UMIwSNP NUM.SNP"},
        {"a\n", "NUM.UMI (NUM.UMIwSNP-optional) NUM.SNP"},
        {kDroplets + std::string("4 CC 1 1 1 1\n"), "4 is different from expected DROPLET_ID 3."},
        {kDroplets + std::string("3 lane 2 1 1 1 1\n"), "Does its barcode hold a space?"},
        {kDroplets + std::string("3 CC 1 1 1\n"), "Cannot access field"},
        {kDroplets + std::string("3 CC 1 . 1 1\n"),
         "NUM.UMI is \".\": the pileup was made with --skip-umi, so p.umi.gz, if there is one, is "
         "from another run. Make the pileup again without --skip-umi (p.cel.gz, line 5)"},
        {"#DROPLET_ID BARCODE NUM.READ NUM.UMI NUM.SNP\n0 TT 1 . 9\n", "made with --skip-umi"},
        {"#DROPLET_ID BARCODE NUM.READ NUM.UMI NUM.SNP\n0 TT 1 1 0\n",
         "p.umi.gz holds no UMI, although the droplets of p.cel.gz have 1 read. dsc-dump2plp"},
        {"#DROPLET_ID BARCODE NUM.READ NUM.UMI NUM.SNP\n0 TT 0 0 0\n",
         "p.umi.gz holds no UMI, because the 1 droplet of p.cel.gz has no reads. dsc-dump2plp"}};
    // The UMI table is empty in each of these runs, so a message about the droplet table shows
    // that its faults are reported before the lack of UMIs.
    for (const auto& [droplets, message] : droplet_files) {
        dir.write_gzip("p.cel.gz", tabs(droplets));
        EXPECT_THAT(run(""), FailsWith(message));
    }
}

// Mistakes in the options must be found before out is made. The message lists the required options
// and then tells those not given from those given but empty.
TEST_F(DgeMatrix, ChecksItsOptionsBeforeItMakesItsDirectory) {
    EXPECT_THAT(run("", {}, ""), FailsWith("Missing required option(s) : --plp, --out, --gtf. "
                                           "Given but empty or 0: --gtf\n"));
    EXPECT_THAT(dir.run({"plp-make-dge-matrix", "--gtf", "genes.gtf.gz"}),
                FailsWith("Missing required option(s) : --plp, --out, --gtf. Not given: --plp, "
                          "--out\n"));
    // 1 is refused like 0 and -1, so the smallest size that could be accepted is 2.
    for (const std::string size : {"-1", "0", "1"}) {
        EXPECT_THAT(run("", {"--uniq-bin", size}), FailsWith("--uniq-bin " + size + " gives"));
        EXPECT_FALSE(dir.exists("out"));
    }
    // The directory "." exists already, which is an error. The test makes no file named x, so this
    // message also shows that the directory is made before the inputs are opened.
    EXPECT_THAT(dir.run({"plp-make-dge-matrix", "--plp", "x", "--gtf", "x", "--out", "."}),
                FailsWith("FATAL ERROR -- Cannot create a directory ."));
}

// Makes the three files of a matrix fail one at a time, first when opened and then when written.
TEST(CountMatrix, NamesTheFileThatCannotBeWritten) {
    const gtfGene gene("c", 1, 9, true, "G", "name", "type");
    // One row with a single entry, a count of 1 in column 0. The matrix holds the gene's address,
    // so gene has to outlive it.
    const CountMatrix matrix{kGeneType, {{&gene, {{0, 1}}}}};
    for (const char* name : {"barcodes.tsv", "genes.tsv", "matrix.mtx"}) {
        const TempDir dir;
        const auto write = [&] { write_count_matrix(dir.path("."), matrix, {"AA"}, [] {}); };
        const std::string path = dir.path("./") + name;
        // A directory of the same name stops the file from being opened for writing, even for a
        // user whom permissions would not stop.
        std::filesystem::create_directory(path);
        EXPECT_THAT(fatal_message(write), HasSubstr("Cannot open file " + path + " for writing"));
        // This fault comes from storing the bytes and not from opening the file, so the message
        // must name the path in that case too.
        dir.full_disk(name);
        EXPECT_THAT(fatal_message(write), HasSubstr(path + ": No space left"));
    }
}

}  // namespace
}  // namespace tessary
