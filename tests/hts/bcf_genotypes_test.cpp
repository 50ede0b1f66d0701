/*
 * Checks how one record's sample columns become allele counts, genotype posteriors, dosages and an
 * allele frequency. Each case writes a file with a single record of the samples A, B and C, reads
 * it, runs one parser and compares the buffers that the parser filled in the reader. Ploidies have
 * to be set between the read and the parse, because the parsers consult them. The expected numbers
 * are worked out by hand or by a second, plain computation in the test.
 */
#include <cmath>
#include <numeric>

#include "hts/variant_fixture.h"

namespace tessary {
namespace {

using Values = std::vector<double>;

// Compares element by element within 1e-6, and fails if the lengths differ.
auto Near(const Values& expected) {
    return testing::Pointwise(testing::DoubleNear(1e-6), expected);
}

struct Genotypes : VariantFixture {
    /// Reads one record of the samples A, B and C, given from its ALT column on.
    BCFFilteredReader& load(const std::string& columns, const Settings& configure = {},
                            const std::string& place = "1 100") {
        open(write_variants(dir, "in.vcf", vcf_of(place + " . AC " + columns + "\n", "A B C")),
             configure);
        EXPECT_NE(reader->read(), nullptr);
        return *reader;
    }

    // Parses the field of the record that `load` has just read; the two null arguments leave the
    // reader to use its own. The result holds one row for each sample of the file, one after the
    // other, with the genotypes in the order 0/0, 0/1, 1/1, 0/2, 1/2, 2/2.
    Values posteriors(const char* field, double err) {
        EXPECT_TRUE(reader->parse_posteriors(nullptr, nullptr, field, err));
        return {reader->gp_buf.begin(), reader->gp_buf.end()};
    }

    static void without_b(BCFFilteredReader& r) { r.sample_id_set = {"A", "C"}; }
    static void a_is_male(BCFFilteredReader& r) {
        r.sex_map = {{"A", kMale}, {"B", kFemale}, {"C", kFemale}};
    }
};

TEST_F(Genotypes, CountsCalledAlleles) {
    // A half call such as ./0 counts the allele it has. Of the triploid 0/0/1 the first two
    // alleles count, so the totals are 3 and 3 rather than 3 and 4. A sample whose DP is missing
    // fails `min_dp`, and of several GQ values the first decides, so 9,50 fails a minimum of 10.
    const struct {
        const char* columns;
        Settings settings;
        Values counts;
    } cases[] = {
        {"G . . . GT 0/1 1|1 ./0", {}, {2, 3}},
        {"G . . . GT 0/1 1|1 ./0", without_b, {2, 1}},
        {"G,T . . . GT 0/2 1 .", {}, {1, 1, 1}},
        {"G . . . GT 1 0 1", {}, {1, 2}},
        {"G . . . GT 0/0/1 1/1 0/1", {}, {3, 3}},
        {". . . . GT 0/0 0/0 ./.", {}, {4}},
        {"G . . . GT:DP 0/1:5 1/1:4 0/0:.", [](auto& r) { r.gfilter.min_dp = 5; }, {1, 1}},
        {"G . . . GT:GQ 0:9,50 1:20 1:9", [](auto& r) { r.gfilter.min_gq = 10; }, {0, 1}},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(load(c.columns, c.settings).parse_genotypes());
        EXPECT_EQ(reader->allele_counts, c.counts) << c.columns;
        EXPECT_EQ(reader->allele_number, std::accumulate(c.counts.begin(), c.counts.end(), 0));
    }

    // The record has one ALT allele, so allele 2 does not exist and must not index past the
    // counts.
    load("G . . . GT 0/0 0/2 0/0");
    EXPECT_THAT(fatal_message([&] { reader->parse_genotypes(); }),
                HasSubstr("genotype of B at 1:100 has allele 2"));
    // The record still holds the bad allele 2, yet the error is now about GQ: the genotype filter
    // looks up its field before the alleles are counted.
    reader->gfilter.min_gq = 1;
    EXPECT_THAT(fatal_message([&] { reader->parse_genotypes(); }),
                HasSubstr("Cannot find the field GQ from the VCF file at position 1:100"));
    load(". . . . DP 1 2 3");
    EXPECT_THAT(stderr_of([&] { EXPECT_FALSE(reader->parse_genotypes()); }),
                HasSubstr("Failed to parsing genotypes at 1:100:AC:.\n"));
}

TEST_F(Genotypes, PosteriorsFromCalls) {
    // 3 REF and 1 ALT give the frequencies 3.5 / 5 and 1.5 / 5.
    load("G . . . GT 1|0 0/0 ./.");
    // A call gets 1 - err and the other genotypes share err, here .005 each. The sample without a
    // call gets the Hardy-Weinberg proportions of the frequencies .7 and .3: .49, .42 and .09.
    EXPECT_THAT(posteriors("GT", 0.01), Near({.005, .99, .005, .99, .005, .005, .49, .42, .09}));
    EXPECT_EQ(reader->n_with_genotypes, 2);
    // No call is complete; 1 REF and 2 ALT give 3/8 and 5/8.
    load("G . . . GT 1 0 1");
    // In a sample taken as diploid, a single allele is no full genotype. It adds to the
    // frequencies, but its row is the prior: (3/8)², 2 · 3/8 · 5/8 and (5/8)².
    EXPECT_THAT(posteriors("GT", 0), Near({9. / 64, 30. / 64, 25. / 64, 9. / 64, 30. / 64, 25. / 64,
                                           9. / 64, 30. / 64, 25. / 64}));
    load("G,T . . . GT 2/1 0/0 0/2", without_b);
    // With six genotypes, err = 0.5 leaves .1 for each of the five others. The call 2/1 lands at
    // index 4 whichever allele is written first, and 0/2 at index 3. The unselected B keeps its
    // place in the buffer as a row of zeros, so row numbers match the columns of the file.
    EXPECT_THAT(posteriors("GT", 0.5),
                Near({.1, .1, .1, .1, .5, .1, 0, 0, 0, 0, 0, 0, .1, .1, .1, .5, .1, .1}));
    // A is haploid at this place, so its row uses the two homozygous slots and leaves the
    // heterozygous one at 0. Having no call, it gets the allele frequencies themselves, .7 and .3.
    load("G . . . GT . 0/0 0/1", a_is_male, "X 5000000").set_ploidies_by_sex();
    EXPECT_THAT(posteriors("GT", 0), Near({.7, 0, .3, 1, 0, 0, 0, 1, 0}));
}

TEST_F(Genotypes, PosteriorsFromProbabilities) {
    // With the prior (1/4, 1/2, 1/4), the rows (1, 0, 0) and (0, 1/4, 3/4) have this mean.
    const double m0 = 1.25 / 3, m1 = 0.75 / 3, m2 = 1.0 / 3;
    // A row with one missing value is treated like a wholly missing one; its other values are not
    // used.
    for (const std::string missing : {".", "0.5,.,0.5"}) {
        load("G . . . GP 2,0,0 " + missing + " 0,1,3");
        // Rows are scaled to sum to 1, so 2,0,0 becomes 1,0,0 and 0,1,3 becomes 0,.25,.75. The
        // prior weighs as much as one sample: the first mean is (.25 + 1 + 0) / 3.
        EXPECT_THAT(posteriors("GP", 0), Near({1, 0, 0, m0, m1, m2, 0, .25, .75})) << missing;
        EXPECT_EQ(reader->n_with_genotypes, 2);
    }
    // A haploid sample has a value for each allele, which tells nothing of diploid genotypes.
    load("G . . . GP 1,0 2,0,0 0,1,3", a_is_male, "X 5000000").set_ploidies_by_sex();
    EXPECT_THAT(posteriors("GP", 0), Near({m0, m1, m2, 1, 0, 0, 0, .25, .75}));
    // B has four values where a diploid has three genotypes, but it is not selected, so its row is
    // neither refused nor averaged. Here err mixes in the mean: each result is .9 of the sample's
    // own row plus .1 of the mean, such as .9 · .25 + m1 / 10.
    load("G . . . GP 2,0,0 1,1,1,1 0,1,3", without_b);
    EXPECT_THAT(posteriors("GP", 0.1), Near({.9 + m0 / 10, m1 / 10, m2 / 10, 0, 0, 0, m0 / 10,
                                             .225 + m1 / 10, .675 + m2 / 10}));
    // In the second record the single-allele GT marks the samples as haploid, so their two values
    // are passed over as missing instead of being refused as too few. With no usable row the mean
    // is the prior alone, and mixing the prior with itself changes nothing.
    for (const char* columns : {"G . . . GP . . .", "G . . . GT:GP 0:1,0 1:0,1 0:0.5,0.5"}) {
        load(columns);
        EXPECT_THAT(posteriors("GP", 0.1), Near({.25, .5, .25, .25, .5, .25, .25, .5, .25}))
            << columns;
        EXPECT_EQ(reader->n_with_genotypes, 0);
    }
}

TEST_F(Genotypes, ValuesThatAreNoProbabilitiesAreRefused) {
    // A refusal returns false and leaves its reason in `posterior_problem` instead of ending the
    // program. Two values are an error for a sample that is diploid, either by its GT or because
    // the record has no GT. In the last case C is haploid and its two values are accepted, so the
    // message must name B.
    const std::pair<const char*, const char*> cases[] = {
        {"GP 1,0,0 0,0,0 0,1,0", "GP of sample B is 0,0,0, which are no probabilities"},
        {"GP 1,0,0 nan,0.5,0.5 0,1,0", "GP of sample B is nan,0.5,0.5, which are no probabilities"},
        {"GP 1,0,0 0,1,0 inf,0,0", "GP of sample C is inf,0,0, which are no probabilities"},
        {"GP 0,-5,-9 0,1,0 0,1,0", "GP of sample A is 0,-5,-9, which holds a negative value"},
        {"GP 1,0,0 0.5,0.5 0,1,0", "is 0.5,0.5, fewer values than the 3 genotypes of a diploid"},
        {"GT:GP 0/0:1,0,0 0|1:0.5,0.5 1:0,1", "GP of sample B is 0.5,0.5, fewer values"},
    };
    for (const auto& [columns, problem] : cases) {
        load(std::string("G . . . ") + columns);
        EXPECT_FALSE(reader->parse_posteriors(nullptr, nullptr, "GP", 0)) << columns;
        EXPECT_THAT(reader->posterior_problem, HasSubstr(problem));
    }
    load("G . . . DP 1 2 3");
    EXPECT_FALSE(reader->parse_posteriors(nullptr, nullptr, "GP", 0));
    EXPECT_EQ(reader->posterior_problem, "the record has no FORMAT field GP");
}

TEST_F(Genotypes, PosteriorsFromLikelihoods) {
    // The same EM, written out for two alleles. A missing or huge PL counts as 255.
    const double pl[3][3] = {{0, 10, 40}, {255, 255, 255}, {20, 0, 255}};
    double alt = 0.5;
    Values expected;
    // Each round turns the current frequency into posteriors and then the posteriors into the next
    // frequency. After the last round `expected` holds posteriors from the frequency before, while
    // `alt` is already the updated one.
    for (int iteration = 0; iteration < 10; ++iteration) {
        const double prior[3] = {(1 - alt) * (1 - alt), 2 * alt * (1 - alt), alt * alt};
        expected.clear();
        // The sum may be reset only after the priors above have been computed from the old value.
        alt = 0;
        for (const auto& sample : pl) {
            double weight[3];
            for (int g = 0; g < 3; ++g) weight[g] = prior[g] * std::pow(10, -sample[g] / 10);
            for (int g = 0; g < 3; ++g) {
                expected.push_back(weight[g] / (weight[0] + weight[1] + weight[2]));
                // The expected number of ALT alleles is divided by the six alleles of three
                // diploid samples. The sample without data is included; its equal likelihoods
                // return the prior.
                alt += g * expected.back() / 6;
            }
        }
    }
    load("G . . . PL 0,10,40 . 20,0,999");
    // err is set to 0.3 but has no part in the expected values: it does not alter posteriors made
    // from likelihoods.
    EXPECT_THAT(posteriors("PL", 0.3), Near(expected));
    EXPECT_THAT(reader->allele_counts, Near({6 - 6 * alt, 6 * alt}));
    EXPECT_EQ(reader->n_with_genotypes, 2);

    load("G . . . PL . . .");
    // Flat likelihoods give back the prior, so the frequency never leaves its starting value of
    // 0.5.
    EXPECT_THAT(posteriors("PL", 0), Near({.25, .5, .25, .25, .5, .25, .25, .5, .25}));
    EXPECT_EQ(reader->n_with_genotypes, 0);
    // On Y only the male counts, and his heterozygous likelihood does not.
    load("G . . . PL 90,0,0 0,0,0 0,0,0", a_is_male, "Y 5").set_ploidies_by_sex();
    // The heterozygous PL of A is as good as that of 1/1, and still gets 0 because A has a single
    // allele here. A PL of 90 is a factor of 1e-9, which vanishes within the tolerance. The
    // females have ploidy 0, so their rows are zeros and the counts sum to 1.
    EXPECT_THAT(posteriors("PL", 0), Near({0, 0, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_THAT(reader->allele_counts, Near({0, 1}));
}

TEST_F(Genotypes, AFieldThatIsAbsentOrOfAnotherTypeIsRefused) {
    load("G . . . DP:FT:NEW 1:x:1,0,0 2:y:1,0,0 3:z:1,0,0");
    for (const char* field : {"GT", "PL", "GP", "DP", "FT", "NEW", "AF", "none"})
        EXPECT_FALSE(reader->parse_posteriors(nullptr, nullptr, field, 0)) << field;
    EXPECT_FALSE(reader->parse_dosages(nullptr, nullptr, "DS"));
    ASSERT_TRUE(reader->parse_int_fields("DP"));
    // The buffer is addressed by sample and then by value, so this is the DP of C.
    EXPECT_EQ(reader->field_buf.ints.at(2, 0), 3);
    // A dosage is one number a sample, which would otherwise pass for an incomplete row.
    load("G . . . DS 0.5 1 2");
    EXPECT_FALSE(reader->parse_posteriors(nullptr, nullptr, "DS", 0));
}

TEST_F(Genotypes, AlleleFrequency) {
    // AF comes first, then AC / AN if AF is missing or has no value, and of several ALT alleles
    // the first one counts. The genotypes are all 1/1 in the INFO cases, so falling back to them
    // would show up as 1. Once samples are selected INFO no longer describes them, and the
    // genotypes are counted: 0/1 and 1/1 give 3/4. Where nothing was called the result is 0.
    const struct {
        const char* columns;
        Settings settings;
        double af;
    } cases[] = {
        {"G,T . . AF=0.25,0.5;AC=1,1;AN=2 GT 1/1 1/1 1/1", {}, 0.25},
        {"G . . AC=1;AN=8 GT 1/1 1/1 1/1", {}, 0.125},
        {"G . . AF=.;AC=1;AN=8 GT 1/1 1/1 1/1", {}, 0.125},
        {"G . . AF;AC=1;AN=8 GT 1/1 1/1 1/1", {}, 0.125},
        {"G . . AC=0;AN=0 GT 1/1 1/1 1/1", {}, 0},
        {"G,T . . AC=1,2;AN=8 GT 1/1 1/1 1/1", {}, 0.125},
        {". . . . GT 0/0 0/0 0/0", {}, 0},
        {"G . . AF=0.25 GT 1/1 0/0 0/1", without_b, 0.75},
        {"G . . AF=0.25 GT ./. 1/1 ./.", without_b, 0},
        {". . . . GT 0/0 0/0 0/0", without_b, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(load(c.columns, c.settings).calculate_af(true), c.af) << c.columns;
    EXPECT_EQ(load("G . . AF=0.25 GT 1/1 0/0 0/1").calculate_af(false), 0.5);

    const auto failure = [&](const char* columns, bool use_info) {
        return fatal_message([&] { load(columns).calculate_af(use_info); });
    };
    EXPECT_THAT(failure("G . . AC=1 DP 1 1 1", true),
                AllOf(HasSubstr("WARNING: Cannot find AF field from INFO field in VCF file"),
                      HasSubstr("Cannot find AN field from INFO field at 1:101")));
    EXPECT_THAT(failure("G . . AC=.;AN=4 DP 1 1 1", true), HasSubstr("Cannot find AC field"));
    EXPECT_THAT(failure("G . . AF=0.5 DP 1 1 1", false), HasSubstr("Cannot find the field GT"));
    // One value for each ALT allele: AF=0,5 is a decimal comma, read as 0 and 5.
    const struct {
        const char *columns, *field;
        int values, alts;
    } too_many[] = {{"G . . AF=0,5 DP 1 1 1", "AF", 2, 1},
                    {"G . . AF=.;AC=1,1;AN=8 DP 1 1 1", "AC", 2, 1},
                    {"G,T . . AF=0.25,0.5,0.1 DP 1 1 1", "AF", 3, 2}};
    // The pattern stops at "allele" so that it matches both the singular and the plural form of
    // the message.
    for (const auto& c : too_many)
        EXPECT_THAT(failure(c.columns, true),
                    HasSubstr(strprintf("The INFO field %s at 1:100 of %s has %d values, more "
                                        "than the %d ALT allele",
                                        c.field, dir.path("in.vcf").c_str(), c.values, c.alts)))
            << c.columns;
    // A frequency must lie between 0 and 1, whether it is given or derived: 5 / 4 is refused like
    // 1.5.
    for (const char* info : {"AF=1.5", "AF=-0.1", "AC=5;AN=4"})
        EXPECT_THAT(failure((std::string("G . . ") + info + " DP 1 1 1").c_str(), true),
                    HasSubstr("The allele frequency at 1:100 is"))
            << info;
}

TEST_F(Genotypes, AlleleFrequencyByTheNumberOfItsHeader) {
    // Number=R gives the REF allele's value first; Number=A, 1 and . the ALT alleles' alone.
    const auto load_declared = [&](const char* number, const std::string& columns) -> auto& {
        std::string text = vcf_of("1 100 . AC " + columns + " DP 1 1 1\n", "A B C");
        for (const char* tag : {"AF", "AC"}) {
            const std::string declared = std::string("ID=") + tag + ",Number=";
            // Swaps the A after "Number=" in the header line of each tag for the number under
            // test. The search relies on `vcf_of` writing ID and Number next to each other;
            // otherwise `find` returns `npos` and `replace` throws.
            text.replace(text.find(declared + "A"), declared.size() + 1, declared + number);
        }
        open(write_variants(dir, "in.vcf", text));
        EXPECT_NE(reader->read(), nullptr);
        return *reader;
    };
    // Under Number=R the first ALT allele is the second value: AC=7,1 with AN=8 gives 1/8, not
    // 7/8. A lone "." is a missing AF and leads on to AC, not to the complaint about too few
    // values.
    const struct {
        const char *number, *columns;
        double af;
    } cases[] = {
        {"R", "G . . AF=0.875,0.125", 0.125},     {"R", "G,T . . AF=0.5,0.25,0.25", 0.25},
        {"R", "G . . AF=.;AC=7,1;AN=8", 0.125},  // a missing AF
        {"R", "G . . AC=6,2;AN=8", 0.25},         {"1", "G . . AF=0.125;AC=1;AN=8", 0.125},
        {".", "G . . AF=0.125;AC=1;AN=8", 0.125},
    };
    for (const auto& c : cases)
        EXPECT_EQ(load_declared(c.number, c.columns).calculate_af(true), c.af) << c.columns;

    // A wrong number of AF values is fatal even when AC and AN could supply the frequency, as in
    // the case with AC=1,7.
    const struct {
        const char *number, *columns;
        std::string message;
    } too_many[] = {
        {"R", "G . . AF=0.5,0.25,0.25",
         "has 3 values, more than the 2 alleles of the record. Give one value for each allele, "
         "REF first, as its header's Number=R says, and decimals with a point"},
        {"R", "G . . AC=6,1,1;AN=8", "AC at 1:100 of"},
        {".", "G . . AF=0,5", "has 2 values, more than the 1 ALT allele of the record"},
        {"1", "G . . AF=0,5", "has 2 values, more than the 1 ALT allele of the record"},
        // One value where Number=R asks for two may be the ALT allele's alone.
        {"R", "G . . AF=0.125;AC=1,7;AN=8",
         "The INFO field AF at 1:100 of " + dir.path("in.vcf") +
             " has 1 value, fewer than the 2 alleles of the record: its header declares AF "
             "Number=R, which gives the REF allele's value first"},
        {"R", "G,T . . AF=0.5,0.25", "AF at 1:100 of"},
        {"R", "G . . AC=1;AN=8", "The INFO field AC at 1:100 of"},
    };
    for (const auto& c : too_many)
        EXPECT_THAT(fatal_message([&] { load_declared(c.number, c.columns).calculate_af(true); }),
                    HasSubstr(c.message))
            << c.number << " " << c.columns;
}

TEST_F(Genotypes, SumsTheDosagesOfTheSelectedSamples) {
    ASSERT_TRUE(
        load("G,T . . . DS 0.5,1 2,0 0.25", without_b).parse_dosages(nullptr, nullptr, "DS"));
    // The ALT sums are .5 + .25 = .75 and 1; the missing second value of C adds nothing. REF gets
    // what remains of `allele_number`: 2 - 1.75 = .25.
    EXPECT_THAT(reader->allele_counts, Near({0.25, 0.75, 1}));
    EXPECT_EQ(reader->allele_number, 2);
    EXPECT_EQ(reader->get_var_ID(), "1:99:AC_G_T");
}

TEST_F(Genotypes, PloidyFollowsSexAndPlace) {
    // The pairs of X positions sit on either side of each boundary: males have one copy from
    // 2699520 through 154931044 and two outside it.
    const struct {
        const char* place;
        int8_t male, female;
    } cases[] = {{"1 5000000", 2, 2},   {"X 2699519", 2, 2},   {"X 2699520", 1, 2},
                 {"X 154931044", 1, 2}, {"X 154931045", 2, 2}, {"Y 1", 1, 0},
                 {"MT 1", 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place);
        load("G . . . GT 1/1 1/1 1/1", a_is_male, c.place);
        // The return value tells whether any ploidy changed. A freshly opened reader treats
        // samples as diploid, so the first call returns true where the table departs from 2, and
        // repeating it at the same place returns false.
        EXPECT_EQ(reader->set_ploidies_by_sex(), c.male != 2);
        EXPECT_FALSE(reader->set_ploidies_by_sex());
        EXPECT_THAT(reader->ploidies, ElementsAre(c.male, c.female, c.female));
        reader->parse_genotypes();
        // The genotypes are written as diploid throughout, so the total shows that the ploidy
        // limits how many alleles count: on Y the male adds 1 and the females none.
        EXPECT_EQ(reader->allele_number, c.male + 2 * c.female);
    }
}

}  // namespace
}  // namespace tessary
