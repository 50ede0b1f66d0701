/*
 * Checks the fatal messages of the filter language at its two stages. expect_refused wants
 * filter_init itself to fail, on syntax, unknown tags, bad indices or patterns that are too
 * costly. expect_run_fails wants the expression to compile and filter_test to fail on a record,
 * since the number and type of values are known only there. Both match a fragment of the message,
 * in which expected_text puts the expression in place of a $.
 */
#include "filter/fixture.h"

namespace tessary {
namespace {

struct Failure {
    std::string expression;
    std::string message;  // a $ stands for the expression
};

// Replaces the first $ and no later one. The search is over before the expression goes in, so a $
// inside a pattern does no harm.
std::string expected_text(const Failure& failure) {
    std::string text = failure.message;
    const size_t mark = text.find('$');
    return mark == std::string::npos ? text : text.replace(mark, 1, failure.expression);
}

void expect_refused(const std::vector<Failure>& failures) {
    const Variants variants;
    for (const Failure& failure : failures) {
        SCOPED_TRACE(failure.expression);
        EXPECT_THAT(fatal_message([&] { filter_init(variants.header.get(), failure.expression); }),
                    HasSubstr(expected_text(failure)));
    }
}

/// The expressions compile, and fail on one of the records.
void expect_run_fails(const std::vector<Failure>& failures, const Variants& variants = Variants()) {
    for (const Failure& failure : failures) {
        SCOPED_TRACE(failure.expression);
        // Compiling stays outside fatal_message, so an error at this stage cannot pass for the
        // expected failure of a record.
        const CompiledFilter filter = filter_init(variants.header.get(), failure.expression);
        const auto run = [&] {
            for (const BcfRecord& rec : variants.records) filter_test(filter.get(), rec.get());
        };
        EXPECT_THAT(fatal_message(run), HasSubstr(expected_text(failure)));
    }
}

const std::string kQuoted = "\nThe expression: [$]";

// A missing operand is noticed here in some forms and only at run time in others: "QUAL 1 >" is
// refused, while "QUAL>" compiles and belongs to EveryOperatorNeedsItsOperands. In the BINOM case
// with two indices the blank after the comma is what fails; without it the same call compiles.
TEST(FilterErrors, MalformedTextIsRefused) {
    expect_refused({
        {" ", "Could not parse the expression: [$]"},
        {"()", "Could not parse the expression: [$]"},
        {"(QUAL>1", "Could not parse the expression: [$]"},
        {"!QUAL", "Could not parse the expression: [$]"},
        {"QUAL]", "Could not parse the expression: [$]"},
        {"QUAL 1 >", "Could not parse the expression: [$]"},
        {"FMT/DP>10 GQ>20 &", "Could not parse the expression: [$]"},
        {"(25 GQ)=(25 /)", "Could not parse the expression: [$]"},
        {"QUAL>1)", "Could not parse: $"},
        {"REF='A\"", "Missing quotes in: $"},
        {"1=QUAL<2", "Error parsing the expression: \"$\""},
        {"BINOM(AD", "Could not parse the expression: $"},
        {"BINOM(AD,)", "An operand is missing" + kQuoted},
        {"BINOM(')", "TODO: [$]"},
        {"BINOM(AD[:0], AD[:1])", "Not a FORMAT tag yet sample index implied"},
        {"PERL.f-(1)", "Could not parse the expression: $"},
        {" Perl:x", "Perl filtering requires"},
    });
}

// DP is declared for INFO and FORMAT and so needs a prefix. Sample indices run from 0 to 3, which
// makes GQ[4] too large, and the upper end of a range is checked as well. AD holds several values
// per sample, so AD[0] could mean a sample or a value and is refused. 1e999 does not fit a double
// and is then looked up as a tag.
TEST(FilterErrors, OperandsMustFitTheHeader) {
    expect_refused({
        {"DP>1", "Both INFO/DP and FORMAT/DP exist"},
        {"INFO/GQ>1", "No such INFO field: GQ"},
        {"q10>1", "No such INFO field: q10"},
        {"FMT/MQ[0]>1", "No such FORMAT field: MQ"},
        {"5abc>1", "the tag \"5abc\" is not defined"},
        {"%qual>1", "the tag \"%qual\" is not defined"},
        {"INFO/>1", "the tag \"\" is not defined"},
        {"QUAL>1e999", "the tag \"1e999\" is not defined"},
        {"FR[0>1", "the tag \"FR[0>1\" is not defined"},
        {"AD[0]>1", "The FORMAT tag AD can have multiple subfields, run as AD[sample:subfield]"},
        {"FR[0:1]>1", "Could not parse the index \"0:1\". (Not a FORMAT tag yet sample index"},
        {"FR[@x]>1", "Could not parse \"@x\". (Not a FORMAT tag yet a sample list provided.)"},
        {"GQ[4]>1", "The sample index is too large: 4" + kQuoted},
        {"AD[1-2000000000:0]>1", "The sample index is too large: 1-2000000000:0" + kQuoted},
        {"AD[:0-2000000000]>1", "The value index is too large: :0-2000000000" + kQuoted},
        {"FR[99999999999]>1", "Could not parse the index: 99999999999" + kQuoted},
        {"FR[-1]>1", "Could not parse the index: -1" + kQuoted},
        {"FR[0,-1]>1", "Could not parse the index: 0,-1"},
        {"FR[3-1]>1", "Could not parse the index: 3-1"},
        {"AD[1x:0]>1", "Could not parse the index: 1x:0"},
    });
}

// The /i suffix is cut off before the pattern is compiled, which is why the last message quotes [A
// alone. MQ is declared as an INFO tag, so it is no filter name.
TEST(FilterErrors, SpecialOperandsNeedTheirKindOfComparison) {
    expect_refused({
        {"TYPE", "Could not parse the expression: $"},
        {"TYPE=", "filter_init] Could not parse the expression: $"},
        {"TYPE>'snp'", "filter_init] Could not parse the expression: $"},
        {"TYPE=2", "TYPE can be compared only with a quoted word" + kQuoted},
        {"TYPE='snv'", "The type \"snv\" not recognised: $"},
        {"GT[0]=GT[1]", "Comparison between samples is not supported"},
        {"FILTER=1", "an unquoted string value perhaps? $"},
        {"FILTER='MQ'", "The filter \"MQ\" not present in the VCF header"},
        {"~", "wrong value for regex operator: $"},
        {"REF~ALT", "wrong value for regex operator: $"},
        {"REF~'[A/i'", "Could not compile the regex expression \"[A\": $"},
    });
}

TEST(FilterErrors, PatternsThatWouldOverwhelmTheMatcherAreRefused) {
    const auto times = [](int count, const std::string& text) {
        std::string result;
        while (count-- > 0) result += text;
        return result;
    };
    // Short text can ask for a huge matcher: three nested \{999\} stand for 999 * 999 * 999,
    // nearly a billion copies of A. Others pile up groups, back references or word boundaries. A
    // new limit must still let through the patterns of TakesLongAndRepetitivePatterns, such as 801
    // alternatives in one group.
    for (const std::string& pattern : std::vector<std::string>{
             R"(\(\)\(\1\1\)*)", R"(\(A*\)\1\{1,\})", R"(A\{1,32767\})",
             R"(\(\(A\{999\}\)\{999\}\)\{999\})", R"(^.\?\?\?\?\?\?\?\?\?\?\?\?\?\?\?\+\+$)",
             R"(\b\(\)\{,30\}\+\b)", R"(.*\(.\)\1\{9,\})", R"(\(.\)\(\1\|\1\)*)",
             times(30000, "\\(") + "A" + times(30000, "\\)"), times(30, "\\b"),
             "^" + times(400, R"(\(A*\|C*\))"),
             "\\(" + times(500, "A\\b\\|") + "A\\)\\(" + times(500, "C\\|") + "C\\)"})
        expect_refused({{"REF~'" + pattern + "'", "Could not compile the regex expression"}});
}

// These expressions compile, and the lack or surplus of operands shows when a record is evaluated.
// "QUAL 1" leaves two values with no operator to join them.
TEST(FilterErrors, EveryOperatorNeedsItsOperands) {
    expect_run_fails({
        {"QUAL>", "processing the filter \"$\" (1:1)"},
        {"=", "processing the filter \"$\" (1:0)"},
        {"-", "processing the filter \"$\" (1:1)"},
        {"QUAL>1 &&", "processing the filter \"$\". (nstack=1)"},
        {"|QUAL", "processing the filter \"$\"\n"},
        {"QUAL 1", "processing the filter \"$\" (2:2)"},
        {"MAX()", "A function lacks its argument" + kQuoted},
        {"N_PASS()", "Error parsing the expresion" + kQuoted},
    });
}

// Widths are compared record by record. COUNTS+COUNTS[0-2] gets through the first site, which has
// two values, and fails at the second with eight against the three selected.
TEST(FilterErrors, OperandsMustFitTheirOperator) {
    expect_run_fails({
        {"REF=1", "cannot use arithmetic operators to compare strings and numbers"},
        {"CHROM+1>0", "cannot be used on strings" + kQuoted},
        {"REF<'C'", "can be compared only with ==, !=, ~ and !~" + kQuoted},
        {"FT=LB", "Two per-sample strings cannot be compared" + kQuoted},
        {"COUNTS+COUNTS[0-2]>0", "do not fit for arithmetic at chr1:2: 8 vs 3" + kQuoted},
        {"AD/GQ>0", "do not fit for arithmetic at chr1:1"},
        {"FMT/DP+COUNTS[0-3]*FR[0]>0", "do not fit for arithmetic at chr1:1"},
        {"AD>GQ", "Incompatible number of per-sample values in comparison: 2 vs 1"},
        {"ID~'rs'", "Only == and != operators are supported for ID"},
        {"ID=1", "Error occurred while evaluating the expression"},
        {"MAX(REF)>0", "Strings cannot be summarised as numbers" + kQuoted},
        {"ABS(REF)>0", "ABS() can be applied only on numeric values"},
        {"PHRED(FT)>0", "PHRED() can be applied only on numeric values"},
        {"F_PASS(QUAL>1)>0", "The function F_PASS works with FORMAT fields"},
        {"BINOM(1,2,3)>0", "binom() takes one or two arguments"},
        {"BINOM(AD,GQ)>0", "Expected one value per binom() argument, found 2 and 1 at chr1:1"},
        {"PERL.f(1)", "Perl filtering requires"},
    });
}

TEST(FilterErrors, RecordsMustFitTheHeader) {
    // The record has no sample columns at all, hence 0 against the 4 samples of the header. A tag
    // that is merely absent from FORMAT counts as missing instead.
    expect_run_fails({{"GQ>1", "Incorrect number of FORMAT fields at chr1:7 .. GQ, 0 vs 4"}},
                     Variants(kHeader + "chr1 7 . A C . . .\n"));
    // The alternate counts add up to 5, more than the 4 alleles of AN.
    expect_run_fails({{"MAF>0", "Incorrect AN/AC counts at chr1:7"}},
                     Variants(kHeaderWithCounts + "chr1 7 . A C,G . . AC=3,2;AN=4\n"));
    // Allele 70 does not exist at a site with one ALT. BCF stores an allele as (70 + 1) * 2 = 142,
    // beyond the 127 of an int8, so the whole GT field becomes wider and N_MISSING stops at that.
    expect_run_fails({{"BINOM(AD)>0", "Incorrect allele index at chr1:7, sample B"},
                      {"AC>0", "Incorrect allele index at chr1:7, sample B"},
                      {"N_MISSING>0", "the GT fmt_type is not int8"}},
                     Variants(kHeader + "chr1 7 . A C . . . GT:AD 0/1:1,1 0/70:1,1 . .\n"));
}

TEST(FilterErrorsDeathTest, ValuesOfAnotherTypeThanDeclaredAreFatal) {
    const Variants variants;
    bcf_hdr_t* header = variants.header.get();
    bcf1_t* rec = variants.records[0].get();
    const float numbers[] = {1, 2, 3, 4};
    // Writes floats under tags declared as strings, straight into the record, because reading a
    // file would go by the header. Four numbers make one value for each sample.
    ASSERT_EQ(bcf_update_format_float(header, rec, "GT", numbers, 4), 0);
    ASSERT_EQ(bcf_update_format_float(header, rec, "FT", numbers, 4), 0);
    ASSERT_EQ(bcf_update_info_string(header, rec, "COUNTS", "text"), 0);

    expect_run_fails({{"GT='het'", "The GT type is not lineognised: 5 at chr1:1"},
                      {"GT='0/1'", "Unexpected type 5"},
                      {"FT='ok'", "FORMAT/FT at chr1:1 is not of the type"}},
                     variants);
    const CompiledFilter filter = filter_init(header, "COUNTS[0]>1");
    // This failure ends the process with status 1, so it has to run in the child process of a
    // death test.
    EXPECT_EXIT(filter_test(filter.get(), rec), testing::ExitedWithCode(1), "todo: type 7");
}

}  // namespace
}  // namespace tessary
