/*
 * Checks a filtering VCF/BCF reader against small files that each test writes for itself. The
 * usual path is to write the text, open a reader with a lambda that sets its options, and drain it
 * with `rest_of`, whose result is compared with the one-letter record IDs in the order they were
 * delivered. The counters, the buffer and the cursor are then examined in the state that the last
 * read left behind. Faulty input is expected to end in a fatal error, and the tests match part of
 * its message.
 */
#include "hts/bcf_filtered_reader.h"

#include "hts/variant_fixture.h"

namespace tessary {
namespace {

using VariantReader = VariantFixture;

// The REF of b is ten bases long, so b covers 1:100 to 1:109 and reaches past c, d and e, which
// start later but end at 105. Those three share one position and REF, and differ just in their ALT
// alleles. The window, jump and extraction tests depend on both properties, so changing a position
// or an allele here changes their expected strings.
const std::string kSites = vcf_of(
    "1 1 a A G . . .\n"
    "1 100 b ACGTACGTAC A . . .\n"
    "1 105 c C T,G . . .\n"
    "1 105 d C T . . .\n"
    "1 105 e C A . . .\n"
    "2 50 f G A . . .\n"
    "X 7 g G A . . .\n");

TEST_F(VariantReader, KeepsAWindowOfRecords) {
    open(write_variants(dir, "in.vcf", kSites), [](auto& r) { r.unlimited_buffer = true; });
    for (int i = 0; i < 3; ++i) reader->read();
    // The return value is the number of records dropped. Record a ends at 1:1, which is not before
    // 1:1, so it stays.
    EXPECT_EQ(reader->clear_buffer_before("1", 1), 0);
    EXPECT_EQ(reader->clear_buffer_before("1", 109), 1);  // b reaches it, and shields c
    reader->read();
    EXPECT_EQ(reader->records.size(), 3U);
    // The end of b, 109, now lies before the limit. Once b goes, c and d go with it, which makes
    // three.
    EXPECT_EQ(reader->clear_buffer_before("1", 110), 3);

    EXPECT_EQ(rest_of(*reader), "efg");
    EXPECT_EQ(reader->read(), nullptr);
    EXPECT_TRUE(reader->eof);
    EXPECT_EQ(reader->n_buffered, 3);
    EXPECT_EQ(reader->clear_buffer_before("1", 999), 1);
    // With a null chromosome the buffer is emptied up to the newest record: e went in the call
    // before, f goes now, and g stays because the cursor still points at it.
    EXPECT_EQ(reader->clear_buffer_before(nullptr, 0), 1);
    EXPECT_STREQ(reader->cursor()->d.id, "g");
    EXPECT_THAT(fatal_message([&] { reader->clear_buffer_before("none", 1); }),
                HasSubstr("Cannot find chromosome none from header"));
}

TEST_F(VariantReader, ARingOfOneEndsOnTheLastAcceptedRecord) {
    open(write_variants(dir, "in.vcf",
                        vcf_of("1 1 a A G . low .\n1 2 b A G . low .\n"
                               "2 3 c A G . PASS .\n2 4 d A G . PASS .\n")),
         [](auto& r) {
             // The count starts above the range of a signed 32-bit integer, so a narrower counter
             // would print a wrong number. Four reads at an interval of 4 then give exactly one
             // progress line.
             r.vfilter.required_filters = {"low"};
             r.progress_interval = 4;
             r.n_read = 4'000'000'000;
         });
    // The line is printed when d has been read but not yet judged. That is why it shows one
    // skipped record, c, while `n_skipped` ends at 2.
    EXPECT_THAT(stderr_of([&] { EXPECT_EQ(rest_of(*reader), "ab"); }),
                HasSubstr("Reading 4000000004 variants at 2:4, Skipping 1, Missing 0.\n"));
    // The position in a variant ID counts from zero, so 1:1 is record b at position 2, not a. The
    // rejected c and d have not displaced it as the current record.
    EXPECT_EQ(reader->get_var_ID(), "1:1:A_G");
    EXPECT_EQ(std::tuple(reader->n_buffered, reader->n_skipped), std::tuple(1, 2));
}

TEST_F(VariantReader, AppliesTheSiteFilter) {
    const std::string path =
        write_variants(dir, "in.vcf",
                       vcf_of("1 1 a A G 10 PASS . GT 0/0 0/0 0/0\n"     // ac 0 of 6
                              "1 2 b A G . low . GT 0/1 0/0 0/0\n"       // 1 of 6
                              "1 3 c A AT 30 . . GT 0/1 0/1 ./.\n"       // 2 of 4
                              "1 4 d A G 50 low;new . GT 1/1 1/1 0/1\n"  // 5 of 6
                              "1 5 e A G,T 50 PASS . GT 1/2 0/0 0/0\n"   // 2 of 6
                              "1 6 f A . 50 PASS . GT ./. ./. ./.\n",    // no calls
                              "S1 S2 S3"));
    // Unless a case raises `max_alleles` or leaves the filter off, e is dropped for its three
    // alleles. The minor count takes the rarer side: d has 5 ALT of 6, hence a minor count of 1
    // and a minor frequency of 1/6. A missing QUAL passes `min_qual`, as b shows, but a missing
    // FILTER is not PASS, as c shows. Without calls, f has counts of 0 and a call rate of 0, yet
    // it passes the lower bounds on frequency and fails the upper ones.
    const struct {
        std::vector<std::string> required;
        void (*configure)(bcf_vfilter_arg&);
        const char* ids;
    } cases[] = {
        {{},
         [](auto& f) { f.min_qual = 99; },
         "abcdef"},  // alone, it does not switch the filter on
        {{"PASS"}, nullptr, "af"},
        {{"absent"}, nullptr, ""},
        {{"new"}, nullptr, "d"},
        {{"PASS", "low"}, [](auto& f) { f.min_qual = 50; }, "bdf"},
        {{"PASS"}, [](auto& f) { f.max_alleles = 3; }, "aef"},
        {{"PASS"}, [](auto& f) { f.min_alleles = 2; }, "a"},
        {{}, [](auto& f) { f.min_ac = 1, f.snp_only = true; }, "bd"},
        {{}, [](auto& f) { f.min_ac = 2, f.max_alleles = 3; }, "cde"},
        {{}, [](auto& f) { f.min_mac = 1; }, "bcd"},
        {{}, [](auto& f) { f.min_mac = 2; }, "c"},
        {{}, [](auto& f) { f.max_ac = 2; }, "abcf"},
        {{}, [](auto& f) { f.max_mac = 1; }, "abdf"},
        {{}, [](auto& f) { f.min_af = 0.5; }, "cdf"},
        {{}, [](auto& f) { f.min_maf = 0.2; }, "cf"},
        {{}, [](auto& f) { f.max_af = 0.4; }, "ab"},
        {{}, [](auto& f) { f.max_maf = 0.2; }, "abd"},
        {{}, [](auto& f) { f.min_call_rate = 0.6; }, "abcd"},
        {{}, [](auto& f) { f.min_call_rate = 1; }, "abd"},
    };
    for (const auto& c : cases) {
        open(path, [&](auto& r) {
            r.vfilter.required_filters = c.required;
            if (c.configure) c.configure(r.vfilter);
        });
        EXPECT_EQ(rest_of(*reader), c.ids) << "case " << &c - cases;
    }

    EXPECT_EQ(rest_of(open(path, [](auto& r) { r.keep_fraction = 0; })), "");
    // Alleles are counted over the selected samples alone. S3 carries an ALT allele in d and
    // nowhere else, although b and c would also pass if the three samples were counted.
    open(path, [](auto& r) {
        r.sample_id_set = {"S3"};
        r.vfilter.min_mac = 1;
    });
    EXPECT_EQ(rest_of(*reader), "d");
    open(write_variants(dir, "sites.vcf", kSites), [](auto& r) { r.vfilter.min_mac = 1; });
    EXPECT_THAT(fatal_message([&] { reader->read(); }),
                HasSubstr("Cannot find the field GT from the VCF file at position 1:1"));
}

TEST_F(VariantReader, SelectsSamples) {
    const std::string path = write_variants(dir, "in.vcf", vcf_of("", "C A D B"));
    EXPECT_THAT(open(path).sample_names, ElementsAre("C", "A", "D", "B"));
    EXPECT_THAT(reader->sample_indices, ElementsAre(0, 1, 2, 3));

    // The IDs of the set and of the list file are merged, so the message counts three: B from the
    // set, C and A from the list. From each line of the list the first column is taken, which
    // leaves "first" out.
    const auto select = [&](BCFFilteredReader& r) {
        r.sample_id_set = {"B"};
        r.sample_list_file_name = dir.write("list", "C first\nA\n");
    };
    EXPECT_THAT(stderr_of([&] { open(path, select); }),
                AllOf(HasSubstr("Finished loading 3 IDs from " + dir.path("list")),
                      HasSubstr("Finished identifying 3 samples to load from VCF/BCF")));
    // A selection is delivered in sorted order, not in header order. Each index is the sample's
    // column in the header C A D B, so A is 1, B is 3 and C is 0.
    EXPECT_THAT(reader->sample_names, ElementsAre("A", "B", "C"));
    EXPECT_THAT(reader->sample_indices, ElementsAre(1, 3, 0));

    // The message shows the first five names, where the one asked for may be misspelt.
    const std::pair<std::string, std::string> headers[] = {
        {"C A D B", " has 4 samples: C, A, D, B)"},
        {"S1 S2 S3 S4 S5 S6 S7", " has 7 samples: S1, S2, S3, S4, S5, ...)"},
        {"S1", " has 1 sample: S1)"},
        {"", " has no samples)"},
    };
    // Each round overwrites the file at the same path, so `path` in the expected message stays
    // valid.
    for (const auto& [samples, shown] : headers) {
        write_variants(dir, "in.vcf", vcf_of("", samples));
        EXPECT_THAT(fatal_message([&] { open(path, [](auto& r) { r.sample_id_set = {"Z"}; }); }),
                    HasSubstr("Cannot find sample ID Z from the BCF file (" + path + shown))
            << samples;
    }
}

TEST_F(VariantReader, LoadsTheSexOfItsSamples) {
    const std::string path = write_variants(dir, "in.vcf", vcf_of("", "B A C"));
    const auto open_with = [&](const char* lines) {
        open(path, [&](auto& r) { r.sex_map_file_name = dir.write("sexes", lines); });
    };
    // Two layouts are accepted: ID and sex in two columns, or six columns with the ID second and
    // the sex fifth. The sixth column holds other codes on purpose; reading it instead would swap
    // the sexes of A and B.
    for (const char* lines : {"A 1\nB 2\nC 0\n", "f A 0 0 1 2\nf B 0 0 2 1\nf C 0 0 0 1\n"}) {
        EXPECT_THAT(stderr_of([&] { open_with(lines); }),
                    HasSubstr("Unknown sex for individual C, assuming female"));
        // The sexes follow the header order B, A, C, not the order of the lines in the file.
        EXPECT_THAT(reader->sample_sexes, ElementsAre(kFemale, kMale, kFemale));
    }

    const std::pair<const char*, const char*> faults[] = {
        {"", "because of the column size = 0"},
        {"A 1 x\n", "because of the column size = 3"},
        {"A 1\nB 1 x\n", "inconsistent number of columns at line 1."},
        {"A 1\nA 1\n", "Duplicate ID A in"},
        {"A 3\n", "Unknown sex 3 for A in"},
        {"A 1\nB 1\n", "Cannot find sex information of C"}};
    for (const auto& fault : faults)
        EXPECT_THAT(fatal_message([&] { open_with(fault.first); }), HasSubstr(fault.second));
}

TEST_F(VariantReader, JumpsFromTheSecondRecord) {
    // Each case starts with b as the newest record. A target closer than the threshold is reached
    // by reading on: from 100 to 105 is 5, so a threshold of 6 stops on c and later reads run to
    // the end of the file. Otherwise the index is used. Then the cursor stays on b until the next
    // read, b is delivered again where it overlaps the target, and reading ends with the target's
    // chromosome. A null chromosome means the current one.
    const struct {
        int32_t threshold;
        const char* chrom;
        int32_t pos1;
        bool moved;
        const char *newest, *rest;
    } cases[] = {
        {0, "1", 107, true, "b", "b"},
        {0, "2", 1, true, "b", "f"},
        {5, nullptr, 105, true, "b", "bcde"},
        {6, nullptr, 105, true, "c", "defg"},
        {kMaxPosition, "1", 1, true, "b", "abcde"},  // only the index leads back
        {kMaxPosition, "2", 51, true, "g", ""},
        {kMaxPosition, "Y", 1, false, "g", ""},
    };
    for (const char* name : {"in.vcf.gz", "in.bcf"}) {
        const std::string path = write_variants(dir, name, kSites, Index::kWith);
        for (const auto& c : cases) {
            // The parentheses make the first addition one with a `std::string`; without them two
            // character pointers would be added, which does not compile.
            SCOPED_TRACE(name + (" case " + std::to_string(&c - cases)));
            open(path).jump_threshold = c.threshold;
            reader->read();
            reader->read();
            EXPECT_EQ(reader->jump_to(c.chrom, c.pos1), c.moved);
            EXPECT_STREQ(reader->cursor()->d.id, c.newest);
            EXPECT_EQ(rest_of(*reader), c.rest);
        }
        // The last case ran to the end of the file, so this jump must also clear `eof`.
        EXPECT_TRUE(reader->jump_to("2", 1));
        EXPECT_FALSE(reader->eof);
        EXPECT_EQ(rest_of(*reader), "f");
    }
    EXPECT_THAT(fatal_message([&] { reader->jump_to("none", 1); }),
                HasSubstr("Cannot move to none"));
    EXPECT_FALSE(open(write_variants(dir, "unindexed.bcf", kSites)).jump_to("2", 1));
}

TEST_F(VariantReader, NamesWhatPutsARecordOutOfOrder) {
    // The header of `vcf_of` declares 1, 2, X, Y and MT; U is a contig that no header declares.
    const std::string bare = tabs("##fileformat=VCFv4.2\n#CHROM POS ID REF ALT QUAL FILTER INFO\n");
    const std::string unsorted = "is not sorted in the order of its header's contigs: ",
                      undeclared = "has a record at U:661, and its header declares no contig U";
    // U may end a file, but a record on a declared contig after it is an error. Which message
    // appears depends on what else is wrong: in 2:5, U:661, 1:7 the contigs 2 and 1 are already
    // reversed, so these two are named and U is not. With no contigs declared, any order passes as
    // long as no contig comes back and positions do not fall.
    const struct {
        bool declared;
        std::vector<std::string> places;
        std::string message;  // none for success
        bool indexable;       // tabix indexes only contigs that stand together
    } cases[] = {
        {true, {"1 5", "1 3"}, unsorted + "1:3 comes after 1:5", false},
        {false, {"1 5", "1 3"}, unsorted + "1:3 comes after 1:5", false},
        {false, {"1 5", "2 3", "1 7"}, unsorted + "1:7 comes after 2:3", false},
        {true, {"1 5", "U 661", "1 7"}, unsorted + "1:7 comes after U:661", false},
        {true, {"1 5", "U 661", "U 600"}, unsorted + "U:600 comes after U:661", false},
        {true, {"1 5", "U 661", "2 31"}, undeclared, true},
        {true, {"2 5", "U 661", "1 7"}, unsorted + "1:7 comes after 2:5", true},
        {true, {"1 5", "2 5", "U 3"}, "", true},
        {false, {"3 1", "U 661", "1 2"}, "", true},
    };
    for (const auto& c : cases) {
        std::string records;
        for (const std::string& place : c.places) records += tabs(place + " . A G . . .\n");
        const std::string text = c.declared ? vcf_of(records) : bare + records;
        std::vector<std::string> paths = {write_variants(dir, "in.vcf", text)};
        if (c.indexable) paths.push_back(write_variants(dir, "in.vcf.gz", text, Index::kWith));
        for (const std::string& path : paths) {
            SCOPED_TRACE(path + "\n" + records);
            const auto read_all = [&] {
                open(path,
                     [](auto& r) { r.required_order = BCFFilteredReader::RecordOrder::kByHeader; });
                rest_of(*reader);
            };
            if (c.message.empty())
                EXPECT_NO_THROW(read_all());
            else
                EXPECT_THAT(fatal_message(read_all), HasSubstr(c.message));
        }
    }
}

TEST_F(VariantReader, ExtractsListedVariants) {
    // Reads the wanted variants through a second reader and hands each one to the reader under
    // test, which must already be open. Returns how many were new to it.
    const auto list = [&](const std::string& records) {
        BCFFilteredReader wanted;
        wanted.bcf_file_name = write_variants(dir, "wanted.vcf", vcf_of(records));
        wanted.init_params();
        int n_new = 0;
        while (wanted.read())
            n_new += reader->add_variant_to_extract(wanted.header(), wanted.cursor());
        return n_new;
    };
    for (const char* name : {"in.vcf.gz", "in.bcf"}) {
        open(write_variants(dir, name, kSites, Index::kWith),
             [](auto& r) { r.unlimited_buffer = true; });
        // Eleven lines give ten new variants, because "again" repeats the position and alleles of
        // the first line and the ID does not count. Five of the ten are in the file; the lines
        // named allele, position, last, empty and contig have no match there and become
        // `n_missing`.
        EXPECT_EQ(list("1 1 . A G . . .\n1 1 again A G . . .\n"
                       "1 105 . C T . . .\n1 105 . C T,G . . .\n1 105 . C A . . .\n"
                       "1 105 allele C G . . .\n1 50 position A G . . .\n2 99 last A G . . .\n"
                       "Y 5 empty A G . . .\nnone 5 contig A G . . .\nX 7 . G A . . .\n"),
                  10);
        // Matches do not come in file order: X precedes 1, and the records at 1:105 come by their
        // alleles, A, then T, then T,G.
        EXPECT_EQ(rest_of(*reader), "gaedc") << name;
        EXPECT_EQ(std::tuple(reader->n_missing, reader->n_buffered, reader->eof),
                  std::tuple(5, 5, true));
        EXPECT_STREQ(reader->buffered(0)->d.id, "g");
        EXPECT_STREQ(reader->cursor()->d.id, "c");
    }

    const std::string haploids = "Y 5 a A G . PASS . GT 1/1 1/1\nY 6 b A G . low . GT 1 1\n";
    open(write_variants(dir, "y.bcf", vcf_of(haploids, "F M"), Index::kWith), [](auto& r) {
        r.sex_map = {{"F", kFemale}, {"M", kMale}};
        r.vfilter.required_filters = {"PASS"};
        r.progress_interval = 2;
    });
    list("Y 5 . A G . . .\nY 6 . A G . . .\n");
    // As in plain reading, progress is printed before the last record is judged, so b is counted
    // as skipped just after the line.
    EXPECT_THAT(stderr_of([&] { EXPECT_EQ(rest_of(*reader), "a"); }),
                HasSubstr("Reading 2 variants, Skipping 0, Missing 0\n"));
    EXPECT_EQ(reader->n_skipped, 1);
    // The test never asks for ploidies; extracting a record on Y sets them, to 0 for the female
    // and 1 for the male.
    EXPECT_THAT(reader->ploidies, ElementsAre(0, 1));
}

}  // namespace
}  // namespace tessary
