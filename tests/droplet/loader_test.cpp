/*
 * Tests loading a pileup from its three tables of droplets, SNPs and bases, optionally with donor
 * genotypes from a VCF. The first half covers the filters, the numbering of bases and the messages
 * for malformed tables. The second half goes through `load_with_donors`, which writes a small
 * pileup for the given sites and loads it with the donors.vcf that the test has put in the same
 * directory beforehand. It covers how SNPs find their records, how genotypes are mixed with the
 * pool's, and which records are refused.
 */
#include <cstdlib>

#include "droplet/sc_drop_seq.h"
#include "framework/Error.h"
#include "framework/utils.h"
#include "hts/bcf_filtered_reader.h"
#include "support/pileup_files.h"

namespace tessary {
namespace {

using testing::DoubleNear;
using testing::Pointwise;

/// A droplet's UMIs as "snp:allele/quality,...".
std::string umis_of(const sc_dropseq_lib_t& library, int32_t cell) {
    std::string text;
    // Pairs and UMIs are written in the order the library gives them, so comparing this text also
    // checks that order.
    for (const Coverage& pair : library.cell_umis(cell)) {
        append(text, pair.snp, ':');
        for (const umi_word umi : library.umis(pair))
            append(text, umi.allele(), '/', umi.quality(), ',');
    }
    return text;
}

TEST(Loader, FiltersDropletsAndBases) {
    const TempDir dir;
    // A and B pass; the other four each miss one condition: not in the list, 4 reads, "." for the
    // UMIs, 0 SNPs. The rows for droplet 1 name SNP 1 before SNP 0, so the loader has to sort
    // them.
    const std::string prefix = write_pileup(
        dir,
        "0 UNLISTED 9 9 1 1\n1 A 50 9 3 2\n2 READS 4 9 0 9\n3 UMIS 9 . 0 9\n4 SNPS 9 9 0 0\n"
        "5 B 5 1 2 1\n",
        "0 X 7 AT CG 0.25\n1 2 5 G T 1\n", "1 1 01 I+\n0 0 0 I\n5 1 10 *5\n1 0 2 5\n");
    sc_dropseq_lib_t library;
    for (const char* barcode : {"A", "B", "READS", "UMIS", "SNPS"})
        library.valid_barcodes.add(barcode);
    library.minRead = 5;
    library.minUMI = library.minSNP = 1;
    library.minBQ = 10;
    library.capBQ = 30;

    const std::string messages = stderr_of([&] { EXPECT_EQ(library.load_from_plp(prefix), 4); });
    EXPECT_THAT(messages, HasSubstr("Finished loading 2 droplets, skipping 4"));
    // Indexed by the droplet's number in the file, with -1 for skipped droplets, whose bases are
    // dropped as well.
    EXPECT_THAT(library.plp_cell_ids, ElementsAre(-1, 0, -1, -1, -1, 1));
    // Qualities are the character code minus 33: `I` is 40 and is capped to 30, `+` is 10 and just
    // passes, and `*` is 9, which costs B its ALT base.
    EXPECT_EQ(umis_of(library, 0), "0:2/20,1:0/30,1/10,");
    EXPECT_EQ(umis_of(library, 1), "1:0/20,");
    // A keeps the 50 of its row, while B, listed with 5, ends at 1, the number of its bases left.
    EXPECT_THAT(library.cell_reads, ElementsAre(50, 1));  // B has lost a base
    EXPECT_EQ(library.chrom2id("2"), 1);
    // Of the alleles AT and CG just the first letters are kept, and `gps` stays null because no
    // donors were given.
    const sc_snp_t& snp = library.snps[0];
    EXPECT_EQ(std::tuple(snp.rid, snp.pos, snp.ref, snp.alt, snp.af, snp.gps),
              std::tuple(0, 7, 'A', 'C', 0.25, nullptr));
}

TEST(Loader, WarnsWhenNoDropletHasABarcodeOfTheList) {
    const TempDir dir;
    const std::string prefix = write_pileup(dir, "0 A-1 1 1 1 1\n", "0 1 5 A C 0.5\n", "0 0 0 I\n");
    // Barcodes must match in full: "A" in the list does not stand for the droplet "A-1", and the
    // warning is what tells the user of such a suffix.
    for (const auto& [barcode, warns] : {std::pair("A", true), std::pair("A-1", false)}) {
        sc_dropseq_lib_t library;
        library.valid_barcodes.add(barcode);
        const std::string messages = stderr_of([&] { library.load_from_plp(prefix); });
        EXPECT_EQ(messages.find("No droplet of " + prefix + ".cel.gz has a barcode of the list") !=
                      std::string::npos,
                  warns)
            << barcode;
    }
}

TEST(Loader, OrdersBasesByTheHexadecimalTextOfTheirNumber) {
    const TempDir dir;
    // Bases are numbered through the whole file, skipping no droplet: droplet 1 has number 0,
    // droplet 0 has 1 to 14, and the last row has 15 and 16, that is f and 10. As text 10 comes
    // before f, so quality 3 comes before 2.
    const std::string prefix =
        write_pileup(dir, "0 A 0 0 0 0\n1 B 0 0 0 0\n", "0 1 1 A C 0\n",
                     "1 0 0 \"\n0 0 00000000000000 IIIIIIIIIIIIII\n1 0 00 #$\n");
    sc_dropseq_lib_t library;
    library.load_from_plp(prefix);
    EXPECT_EQ(umis_of(library, 1), "0:0/1,0/3,0/2,");  // "0", "10", "f"
}

TEST(Loader, RejectsMalformedFiles) {
    const std::string cel = "0 A 1 1 1 1\n", var = "0 1 5 A C 0.5\n", plp = "0 0 0 I\n";
    const struct {
        std::string droplets, snps, bases;
        const char *problem, *place;
    } cases[] = {
        {cel + "1 A 1 1 1 1\n", var, plp, "Observed DROPLET_ID 1 is different", ""},
        {cel + cel + "1 B 1 1 1 1\n", var, plp, "Observed DROPLET_ID 0 is different", ""},
        {"0 A B 1 1 1 1\n", var, plp, "has 7 columns", "p.cel.gz, line 2"},
        {"x A 1 1 1 1\n", var, plp, "holds x", "p.cel.gz, line 2"},
        {cel, "0 5 A C 0.5\n", plp, "Cannot access field at 5 >= 5", "p.var.gz, line 2"},
        {cel, "x 1 5 A C 0.5\n", plp, "holds x", "p.var.gz, line 2"},
        {cel, var + "1 1 6 A C nan\n", plp, "AF nan is not", "p.var.gz, line 3"},
        {cel, var + var, plp, "SNP_ID 0 is not the number of its row, 1", "p.var.gz, line 3"},
        {cel, "1 1 5 A C 0.5\n", plp, "SNP_ID 1 is not the number of its row, 0", "line 2"},
        {cel, "0 1 5 A C 1.01\n", plp, "AF 1.01 is not", "p.var.gz, line 2"},
        {cel, "0 1 5 A C .\n", plp, "AF . is not", "p.var.gz, line 2"},
        {cel, var, plp + "1 0 0 I\n", "DROPLET_ID 1 has no row", "p.plp.gz, line 3"},
        {cel, var, "0 1 0 I\n", "SNP_ID 1 has no row", "p.plp.gz, line 2"},
        {cel, var, "-1 0 0 I\n", "holds -1", "p.plp.gz, line 2"},
        {cel, var, "0 0 01 I\n", "differ in length", "p.plp.gz, line 2"},
        {cel, var, "0 0 A I\n", "not a digit", "p.plp.gz, line 2"},
    };
    const TempDir dir;
    const auto failure = [&] {
        return fatal_message([&] { sc_dropseq_lib_t().load_from_plp(dir.path("p")); });
    };
    for (const auto& c : cases) {
        // Each case overwrites the files of the one before under the same prefix, and `failure`
        // loads them into a fresh library.
        write_pileup(dir, c.droplets, c.snps, c.bases);
        EXPECT_THAT(failure(), AllOf(HasSubstr(c.problem), HasSubstr(c.place)));
    }

    // The droplet table of the last case is still there and valid, so loading gets as far as this
    // header, which lacks AF.
    dir.write_gzip("p.var.gz", tabs("#SNP_ID CHROM POS REF ALT\n"));
    EXPECT_THAT(failure(), HasSubstr("THe header line of " + dir.path("p.var.gz") +
                                     " is malformed or outdated. Expecting #SNP_ID CHROM POS REF "
                                     "ALT AF\n"));
    // The SNP header is still malformed, yet the droplet table is the one reported, since it is
    // read first.
    dir.write("p.cel.gz", "");
    EXPECT_THAT(failure(), HasSubstr("Cannot read the first line of " + dir.path("p.cel.gz")));
    EXPECT_THAT(fatal_message([] { sc_dropseq_lib_t().load_from_plp("p", nullptr, {}, true); }),
                HasSubstr("not implemented yet"));
}

/// Loads one droplet that covers the sites, given as "contig pos ref alt", with donors.vcf.
sc_dropseq_lib_t load_with_donors(const TempDir& dir, const std::vector<std::string>& sites,
                                  const GenotypeModel& model) {
    std::string snps, bases;
    // The place in `sites` becomes the SNP_ID, which must equal the row number, so `library.snps`
    // has the order of the sites.
    for (size_t id = 0; id < sites.size(); ++id) {
        append(snps, id, ' ', sites[id], " 0.5\n");
        append(bases, "0 ", id, " 0 I\n");
    }
    // The reader ends with this function, so the genotypes that the tests look at through `gps`
    // must be held by the library.
    BCFFilteredReader reader;
    reader.bcf_file_name = dir.path("donors.vcf");
    reader.init_params();
    sc_dropseq_lib_t library;
    library.load_from_plp(write_pileup(dir, "0 A 0 0 0 0\n", snps, bases), &reader, model);
    return library;
}

TEST(Loader, MatchesSnpsWithRecordsByContigNamePositionAndAlleles) {
    const struct {
        const char* situation;
        std::vector<std::string> sites;
        std::vector<std::string> records;  // "contig pos id ref alt"
        std::vector<int> matches;          // for each site the index of its record
    } cases[] = {
        {"contigs in another order, missing on either side, or undeclared",
         {"3 5 A C", "4 5 A C", "1 5 A C", "9 5 A C"},
         {"1 5 . A C", "2 5 . A C", "9 5 . A C", "3 5 . A C"},
         {3, -1, 0, 2}},
        {"chr on one side", {"chr1 5 A C", "2 5 A C"}, {"1 5 . A C", "chr2 5 . A C"}, {0, 1}},
        {"both spellings", {"chr1 5 A C", "1 5 A C"}, {"1 5 . A C", "chr1 5 . A C"}, {1, 0}},
        {"a contig in two stretches",
         {"1 5 A C", "1 7 A C", "2 5 A C"},
         {"1 5 . A C", "2 5 . A C", "1 7 . A C"},
         {0, 2, 1}},
        {"a stray SNP",
         {"1 5 A C", "2 9 A C", "1 7 A C", "2 5 A C"},
         {"1 5 . A C", "1 7 . A C", "2 5 . A C", "2 9 . A C"},
         {0, 3, 1, 2}},
        {"only the first record at a position",
         {"1 5 A G", "1 5 A C", "1 5 T C", "1 5 A C", "1 6 A C"},
         {"1 4 . A C", "1 5 . AT CT", "1 5 . A G", "1 7 . A C"},
         {-1, 1, -1, 1, -1}},
        {"not two alleles",
         {"1 5 A C", "1 6 A .", "1 7 A C"},
         {"1 5 . A C,G", "1 6 . A .", "1 7 . A C"},
         {-1, -1, 2}},
        {"nothing in common", {"1 5 A C"}, {"2 5 . A C"}, {-1}},
    };
    const TempDir dir;
    for (const auto& c : cases) {
        // The probability of 0/0 tells the records apart.
        std::string records;
        // Record i gets the weights i, 8 - i and 0, so 0/0 has the probability i / 8. Eighths are
        // exact in binary, so multiplying by 8 gives back i without rounding; record 0 gives 0,
        // which differs from the -1 of a SNP without genotypes.
        for (size_t i = 0; i < c.records.size(); ++i)
            append(records, c.records[i], " . . . GP ", i, ',', 8 - i, ",0\n");
        // The header declares the contigs as 2, 1, 3, an order that neither the sites nor the
        // records follow, so matching has to go by name and not by contig number.
        write_donors(dir, "S", records, "##contig=<ID=2>\n##contig=<ID=1>\n##contig=<ID=3>\n");

        // When no site finds a record, loading is fatal instead of returning a library without
        // genotypes, so this case has no matches to compare.
        if (std::ranges::max(c.matches) < 0) {
            EXPECT_THAT(fatal_message([&] { load_with_donors(dir, c.sites, {}); }),
                        HasSubstr("None of the SNPs that the droplets cover has genotypes in " +
                                  dir.path("donors.vcf") + " (--field GP)"))
                << c.situation;
            continue;
        }
        std::vector<int> matches;
        // Naming the member `snps` directly keeps the temporary library alive for the whole loop,
        // and with it the memory behind `gps`. A getter in its place would not extend that
        // lifetime before C++23.
        for (const sc_snp_t& snp : load_with_donors(dir, c.sites, {.offset = 0}).snps)
            matches.push_back(snp.gps ? static_cast<int>(8 * snp.gps[0]) : -1);
        EXPECT_EQ(matches, c.matches) << c.situation;
    }
}

TEST(Loader, RejectsARecordBehindAnEarlierOneOfItsContig) {
    // Positions are compared within a contig only. Going back from contig 2 to 1, or repeating
    // 1:5, is accepted; 2:5 after 2:99 is not. In the last two cases the only site, 1:5, is
    // matched by the first record, so records must be checked beyond the last match.
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"1 7", "1 5"},
         "donors.vcf is not sorted in the order of its header's contigs: 1:5 comes after 1:7"},
        {{"1 5", "2 99", "1 7", "2 5"}, "2:5 comes after 2:99"},
        {{"1 5", "1 5", "3 9", "2 4", "1 4"}, "1:4 comes after 1:5"},
    };
    const TempDir dir;
    for (const auto& [places, message] : cases) {
        std::string records;
        for (const std::string& place : places) append(records, place, " . A C . . . GP 1,0,0\n");
        write_donors(dir, "S", records, "##contig=<ID=1>\n##contig=<ID=2>\n##contig=<ID=3>\n");
        EXPECT_THAT(fatal_message([&] { load_with_donors(dir, {"1 5 A C"}, {}); }),
                    HasSubstr(message));
    }
}

TEST(Loader, DrawsOneRandomNumberPerSnp) {
    std::srand(5);
    for (int i = 0; i < 3; ++i) std::rand();
    const int fourth = std::rand();

    const TempDir dir;
    write_donors(dir, "S", "1 6 . A C . . . GP 1,0,0\n");
    // Seeded again just before loading, so that whatever ran since the first seeding has no effect
    // on the count.
    std::srand(5);
    load_with_donors(dir, {"1 6 A C", "1 7 A C", "2 5 A C"}, {});
    // Three SNPs take three draws although only 1:6 has a record, so the random sequence does not
    // depend on which SNPs match.
    EXPECT_EQ(std::rand(), fourth);
}

TEST(Loader, MixesGenotypesWithThoseOfThePool) {
    const struct {
        // The share e of the pool is limited to 0 and 0.999, as -1 and 1 show. With R2 = 0.75 in
        // the record, the fourth case gives 0.2 + (1 - 0.2) x 0.5 x (1 - 0.75) = 0.3.
        double offset, coeff, e;
    } cases[] = {{0, 0, 0}, {-1, 0, 0}, {0.2, 0, 0.2}, {0.2, 0.5, 0.3}, {1, 0, 0.999}};
    const TempDir dir;
    write_donors(dir, "S T", "1 5 . A C . . R2=0.75 GP 1,0,0 0,0.5,0.5\n");
    for (const auto& [offset, coeff, e] : cases) {
        const sc_dropseq_lib_t library = load_with_donors(dir, {"1 5 A C"}, {"GP", offset, coeff});
        EXPECT_THAT(
            std::vector(library.snps[0].gps, library.snps[0].gps + 6),
            Pointwise(DoubleNear(1e-9), {1 - e / 2, e / 4, e / 4, e / 2, 0.5 - e / 4, 0.5 - e / 4}))
            << e;
    }
}

TEST(Loader, RejectsRecordsWithoutUsableGenotypes) {
    // A usable record away from the site, so that in the cases that start with it the failure
    // comes from a later record and not from the first one read.
    const std::string good = "1 4 . A C . . R2=1 GP 1,0,0\n";
    // The weights 2, -1, 0 sum to 1, so checking the sum would not be enough to refuse them. The
    // R2 message gives the contig as the site spells it, chr1, and the others as the record does,
    // 1.
    const std::pair<std::string, const char*> cases[] = {
        {"", "Cannot read any single variant from"},
        {"1 3 . A C . . R2=1 GT 0/1\n", "Cannot parse posterior probability at 1:3"},
        {good + "1 5 . A C . . R2=1 GT 0/1\n", "Cannot parse posterior probability at 1:5"},
        {good + "1 5 . A C . . R2=1 GP 2,-1,0\n", "Cannot parse posterior probability at 1:5"},
        {good + "1 5 . A C . . R2=1 GP 0,-5,-9\n", "Cannot parse posterior probability at 1:5"},
        {good + "1 5 . A C . . . GP 1,0,0\n", "R2 (1 float value) from INFO field at chr1:5"},
        {good + "1 5 . A C . . R2=. GP 1,0,0\n", "Cannot extract R2"},
        {good + "1 5 . A C . . R2=1,1 GP 1,0,0\n", "Cannot extract R2"},
    };
    const TempDir dir;
    for (const auto& [records, message] : cases) {
        write_donors(dir, "S", records);
        // A coefficient other than 0 makes R2 necessary; without one, a missing R2 would go
        // unnoticed, as in the tests above whose records have none.
        EXPECT_THAT(fatal_message([&] { load_with_donors(dir, {"chr1 5 A C"}, {.coeff = 1}); }),
                    HasSubstr(message));
    }
}

}  // namespace
}  // namespace tessary
