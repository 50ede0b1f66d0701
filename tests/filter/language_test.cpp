/*
 * Pins down what the filter language means, as pairs of an expression and the sites it passes. "1
 * 3" lists positions; "1:AB 3:D" adds the passing samples when FORMAT data is read. Unless a test
 * brings its own records, the sites are those of kSites, so changing a value there can shift
 * verdicts in many tests. Each pair runs on VCF and on BCF through expect_verdicts.
 */
#include "filter/fixture.h"
#include "framework/utils.h"

namespace tessary {
namespace {

const std::string kAllSites = "1 2 3 4 5";

// A missing QUAL, as at site 3, differs from 10 but is neither above nor below it. ID is compared
// whole, so 'rs2' does not match rs2;rs22, while FILTER matches when one of its names does. ILEN
// has no value for a substitution: site 1 does not pass %ILEN<=0.
TEST(FilterLanguage, ReadsTheFixedColumns) {
    expect_verdicts({
        {"QUAL>=10", "1 2 5"},     {"QUAL<=10", "2 4"},         {"QUAL=='.'", "3"},
        {"'.'!=QUAL", "1 2 4 5"},  {"QUAL!=10", "1 3 4 5"},     {"POS<2", "1"},
        {"CHROM=\"chr2\"", "4 5"}, {"REF='A'", "1 2"},          {"ALT='AT'", "2"},
        {"ALT='.'", "5"},          {"ALT[0]='AT'", ""},         {"ALT[1]='.'", "1 3 4 5"},
        {"ALT[1-]~'T'", "2"},      {"N_ALT=1", "1 3 4"},        {"N_SAMPLES=POS", "4"},
        {"ILEN=1", "2"},           {"%ILEN<=0", "3"},           {"ID='rs2'", ""},
        {"'rs2;rs22'=ID", "2"},    {"ID!='.'", "1 2 4 5"},      {"FILTER='PASS'", "1 5"},
        {"FILTER='.'", "3"},       {"FILTER!='.'", "1 2 4 5"},  {"FILTER!='q10'", "1 3 5"},
        {"'s50'~FILTER", "4"},     {"FILTER!~'PASS'", "2 3 4"},
    });
}

// Site 2 has a substitution and an insertion, so it fails TYPE='snp' and passes TYPE~'SNPs'. Case
// and a plural s make no difference.
TEST(FilterLanguage, TypeEqualsOneClassOrContainsIt) {
    expect_verdicts({
        {"TYPE='snp'", "1"},
        {"TYPE~'SNPs'", "1 2"},
        {"'indel'~TYPE", "2 3"},
        {"TYPE!~'indels'", "1 4 5"},
        {"TYPE!='mnp'", "1 2 3 5"},
        {"TYPE='ref'", "5"},
        {"1<'indel'~TYPE", ""},  // the outcome of a test is no number
    });
    expect_verdicts(
        {{"TYPE='other'", "1"}, {"TYPE='bnd'", "2"}, {"TYPE='overlap'", "3"}},
        "##fileformat=VCFv4.2\n##contig=<ID=c>\n#CHROM POS ID REF ALT QUAL FILTER INFO\n"
        "c 1 . A <DEL> . . .\nc 2 . A A[c:9[ . . .\nc 3 . A * . . .\n");
}

// CH is read as the beginning of CHROM although an INFO tag CH exists; the prefix info/ reaches
// the tag. F_ stands for F_MISSING, a quarter at the first three sites.
TEST(FilterLanguage, KeywordsMatchByTheirBeginning) {
    expect_verdicts({
        {"q=50 && %=50 && %QUAL=50", "1"},
        {"F='s50' && %FIL='q10' && %id='rs4' && %TYPE='mnp'", "4"},
        {"N=2 && N_S=4", "2"},
        {"F_=0.25", "1:ABCD 2:ABCD 3:ABCD"},
        {"CH='chr2'", "4 5"},
        {"info/CH=4", "1"},
        {"INFO/%ilen=1", "2"},
    });
}

// Without an index, one matching value is enough, so site 4 passes both COUNTS='.' and
// COUNTS!='.'. An index past the end reads as missing, except that a lone value answers a single
// index; it does not answer the list [1,3]. Indices given twice count once: [6-7, 0,6,] adds 7, 9
// and 2 to 18.
TEST(FilterLanguage, ReadsInfoTags) {
    expect_verdicts({
        {"INFO/DP>20", "2 4"},
        {"INFO/DP='.'", "3 5"},
        {"1000G=1", "3"},
        {"1000G=0", "1 2 4 5"},
        {"COUNTS>5", "1 2"},
        {"COUNTS='.'", "4 5"},
        {"COUNTS!='.'", "1 2 3 4"},
        {"COUNTS[0]>3", "3 4"},
        {"COUNTS[7]>0", "2 3"},  // a single value answers every index
        {"COUNTS[2]='.'", "1 4 5"},
        {"COUNTS[1,3]=5", ""},
        {"SUM(COUNTS[6-7, 0,6,])=18", "2"},
        {"SUM(COUNTS[3-])=5", "4"},
        {"COUNT(COUNTS[*])=5", "4"},
        {"FR[1]>0", "1"},
        {"FR<0.3", "1"},
        {"COUNTS>=INFO/CH+3", "1"},
        {"COUNTS=MQ", "4 5"},  // missing on both sides
    });
}

// MQ is stored as a float, slightly above 0.1 in double precision, so the literal has to be
// narrowed too or MQ=0.1 would fail and MQ>1e-1 pass. Large integers must not be narrowed:
// 16777217 would become 16777216.
TEST(FilterLanguage, ComparesSmallNumbersInSinglePrecision) {
    expect_verdicts({
        {"MQ=0.1", "1"},
        {"MQ>1e-1", ""},
        {"INFO/DP=16777217", "4"},
        {"INFO/DP=16777216", ""},
    });
}

// A comma in a literal separates alternatives, so 'x,tp53' finds tp53. Items match whole with =
// and in part with ~. An ending /i ignores case, but an escaped slash is part of the pattern.
// TAGS!='bb' passes site 2 through its missing second item.
TEST(FilterLanguage, ComparesStringsItemByItem) {
    expect_verdicts({
        {"GENE='BRCA'", "1"},
        {"GENE='BRC'", ""},
        {"GENE!='BRCA'", "2 3 4 5"},
        {"GENE='x,tp53'", "2"},
        {"TAGS='bb'", "1 2"},
        {"TAGS!='bb'", kAllSites},
        {"TAGS='.'", "2 3 4 5"},
        {"TAGS[1]='bb'", "1"},
        {"TAGS[2]!='.'", "1"},
        {"TAGS[0,2]='bb'", "2"},
        {"TAGS[1-]='ccc'", "1"},
        {"GENE=TAGS", "3 4 5"},
        {"GENE~'^B.*A$'", "1"},
        {"GENE~'TP'", ""},
        {"GENE~'TP/i'", "2"},
        {"GENE~'x\\|TP\\/i'", ""},
        {"GENE!~'[[:digit:]]\\{2\\}'", "1 3 4 5"},
        {"TAGS~'^\\(.\\)\\1\\{2\\}$'", "1"},
        {"TAGS[0-1]!~'^.'", "2 3 4 5"},
        {"FT='ok'", "1:AC"},
        {"'ok'!=FT[0-1] && POS=1", "1:B"},
        {"FT='.' && POS<3", "1:D 2:ABCD"},
        {"LB='yy'", "1:A"},
        {"LB[:0]~'[yz]'", "1:B"},
        {"LB[:1-]='.' && POS=1", "1:BCD"},
    });
}

TEST(FilterLanguage, TakesLongAndRepetitivePatterns) {
    // Makes tp53 and ZNF0 to ZNF799 into 801 alternatives, with before and after repeated around
    // each one, so that anchors and word boundaries are multiplied as well.
    const auto gene_list = [](const std::string& before, const std::string& after) {
        std::string list = before + "tp53" + after;
        for (int i = 0; i < 800; ++i) append(list, "\\|", before, "ZNF", i, after);
        return list;
    };
    expect_verdicts({
        {"GENE~'^\\(" + gene_list("", "") + "\\)$'", "2"},
        {"GENE~'" + gene_list("^", "$") + "'", "2"},
        {"GENE~'" + gene_list("\\b", "\\b") + "'", "2"},
        {R"(REF~'^[ACGT]\{2,1000\}$' && ALT!~'.\{5000,\}')", "3 4"},
        {R"(TAGS~'\(.\)\1\{2,\}' && TAGS!~'\(.\)\1\{29\}')", "1"},
    });
}

// Grouping from the right would give 10-(5-2) = 7 and 8/(4*2) = 1. A minus may also be a sign:
// 2--POS is 2+3 at site 3, and -MAX(COUNTS)+1 is -7+1 at site 1.
TEST(FilterLanguage, ArithmeticGroupsFromTheLeft) {
    expect_verdicts({
        {"10-5-2=POS", "3"},
        {"8/4*2=POS", "4"},
        {"1+2*3-4=POS", "3"},
        {"10-(5-2)-5=POS", "2"},
        {"8/-2*2=-8*POS", "1"},
        {"2--POS=5", "3"},
        {"-QUAL<-20", "1 5"},
        {"-MAX(COUNTS)+1=-6", "1"},
        {"BINOM(3,3)-1=POS-1", "1"},
    });
}

// A slash is both the prefix separator and division: INFO/DP/QUAL is 300/10 at site 2. Missing
// values drop out of a sum: 16+1+9+4 = 30 at site 4.
TEST(FilterLanguage, ArithmeticWorksValueByValue) {
    expect_verdicts({
        {"INFO/DP/QUAL=30", "2"},
        {"QUAL+1>0", "1 2 4 5"},
        {"SUM(COUNTS*COUNTS)=30", "4"},
        {"MIN(-COUNTS)=-7", "1"},
        {"100-FMT/DP=80", "1:B"},
        {"FMT/DP/QUAL>1", "2:AC"},
        {"GQ-FMT/DP>25", "1:C 3:AD"},
        {"AD[:1]/FMT/DP=0.5", "1:B 2:C"},
        {"2*AD=16", "2:A"},
        {"COUNT(FR[1-]+1)=0", kAllSites},
    });
}

// In AD[samples:values] either side may be left out. A tag that the record lacks is missing for
// all samples. Two sample selections leave their overlap, so GQ[0-1]>FMT/DP[1-] looks at B alone
// and fails. Value ranges are compared pair by pair: at site 2, B has 3,0 against 0,5 and passes
// by its first pair.
TEST(FilterLanguage, SelectsSamplesAndTheirValues) {
    expect_verdicts({
        {"FMT/DP>10", "1:B 2:AC 3:D"},
        {"10<format/DP", "1:B 2:AC 3:D"},
        {"FMT/DP='.'", "1:D 3:C 4:ABCD 5:ABCD"},
        {"FMT/DP[0]>7", "1:A 2:A"},
        {"FMT/DP[1-]>7", "1:B 2:BC 3:BD"},
        {"FMT/DP[0,3]>7", "1:A 2:A 3:D"},
        {"FMT/DP[0-2:*]<8", "1:C 3:A"},
        {"AD=5", "1:C 2:B"},
        {"AD[]=8", "2:A"},
        {"AD[0:1]>=0", "1:A 2:A"},
        {"AD[*:1]>5", "1:B 2:C"},
        {"AD[:2]>=0", "2:ABCD"},
        {"AD[:0,2]=10", "1:AB"},
        {"AD[:1-]=10", "1:B"},
        {"AD[:2-9]>0", "2:AB"},
        {"PV=0.5", "1:B"},
        {"PV[:1]='.' && POS=1", "1:ACD"},
        {"GQ=COUNTS", "3:B 4:ABCD 5:ABCD"},
        {"GQ>FMT/DP", "1:AC 3:AD"},
        {"GQ[0-1]>FMT/DP[1-]", ""},
        {"AD[:0-1]>AD[:1-2]", "1:A 2:BC"},
    });
}

// One compiled filter runs over all records in turn, so values of an earlier site or of unselected
// samples must not leak in. At site 2 SMPL_MAX(AD[1:*]) leaves the 5 of B as the whole sum,
// although A and C have larger counts.
TEST(FilterLanguage, NothingStaleOrUnselectedDecides) {
    expect_verdicts({
        {"MAX(FMT/DP[0])=10", "1:ABCD"},
        {"MIN(FMT/DP[0])=300", "2:ABCD"},
        {"SUM(SMPL_MAX(AD[1:*]))=5", "2:ABCD"},
        {"MIN(N_PASS(GQ[0]>0))=1", "1:ABCD 3:ABCD 4:ABCD"},
        {"AD>PV", "1:AB"},  // later sites lack PV, whatever its width was
        {"BINOM(GQ,AD[:0])>0", "1:ABC"},
    });
}

// The short codes depend on case: AA is two equal ALT alleles, Aa two different ones, and a single
// letter a haploid call. Words such as HET do not. A partly missing call like ./1 is mis and not
// alt.
TEST(FilterLanguage, ClassifiesGenotypes) {
    expect_verdicts({
        {"GT='0/1'", "1:B"},
        {"GT='1|1'", "1:C"},
        {"GT='0/1/1'", "3:D"},
        {"GT~'^\\./'", "1:D 2:C"},
        {"GT='.'", "3:C 4:ABCD"},
        {"GT='hom'", "1:AC 2:D 5:ABCD"},
        {"'HET'=GT", "1:B 2:AB 3:D"},
        {"GT='hap'", "3:AB"},
        {"GT='mis'", "1:D 2:C 3:C"},
        {"GT='ref'", "1:A 2:D 3:A 5:ABCD"},
        {"GT='alt'", "1:BC 2:AB 3:BD"},
        {"GT='RR'", "1:A 2:D 5:ABCD"},
        {"GT='AR'", "1:B 2:B 3:D"},
        {"GT='AA'", "1:C"},
        {"GT='Aa'", "2:A"},
        {"GT='a'", "3:B"},
        {"GT='R'", "3:A"},
        {"GT[1-2]!='het'", "1:C 2:C 3:BC 4:BC 5:BC"},
    });
}

// kHeader declares neither AC nor AN, so both come from the genotypes. Site 2 has 1/2, 0/2, ./1
// and 0/0, hence AN=7 and two of each ALT. At site 3 the ploidies differ: 3 of 5 alleles give AF
// 0.6, MAF 0.4 and MAC 2.
TEST(FilterLanguage, CountsAllelesFromGenotypes) {
    expect_verdicts({
        {"AN=7", "2:ABCD"},
        {"AN=0", "4:ABCD"},
        {"AC=3", "1:ABCD 3:ABCD"},
        {"AC[1]=2", "2:ABCD"},
        {"AC[1]=0", "1:ABCD 3:ABCD 5:ABCD"},
        {"SUM(AC[*])=4", "2:ABCD"},
        {"AC[*]=0", "5:ABCD"},
        {"af=0.6", "3:ABCD"},
        {"MAC=2", "2:ABCD 3:ABCD"},
        {"MAF=0.4", "3:ABCD"},
        {"N_MISSING=0", "5:ABCD"},
    });
    // Sample B leaves GT out.
    expect_verdicts({{"AN=6 && AC=3 && GT='mis'", "7:B"}},
                    kHeader + "chr1 7 . A C . . . GQ:GT 1:0/1 2 3:1/1 4:0/0\n");
}

TEST(FilterLanguage, PrefersTheCountsInInfo) {
    // The file has no samples, so the counts can come from INFO alone: 15 of 20 leaves 5 for the
    // rarer allele, MAF 0.25. Site 2 has no usable AC, and site 3 has nine counts for one ALT.
    expect_verdicts({{"MAF=0.25 && MAC=5", "1"},
                     {"AF>=0 || MAC<0", "1"},
                     {"AC=15", "1"},
                     {"F_MISSING=0", "1 2 3"},
                     {"GT='het'", ""}},
                    "##fileformat=VCFv4.2\n##contig=<ID=c>\n"
                    "##INFO=<ID=AC,Number=A,Type=Integer>\n##INFO=<ID=AN,Number=1,Type=Integer>\n"
                    "##FORMAT=<ID=GT,Number=1,Type=String>\n"
                    "#CHROM POS ID REF ALT QUAL FILTER INFO\n"
                    "c 1 . A C . . AC=15;AN=20\nc 2 . A C . . AC=.;AN=20\n"
                    "c 3 . A C . . AC=1,2,3,4,5,6,7,8,9;AN=99\n");
    // Genotypes stand in for counts that are absent, but not for faulty ones.
    expect_verdicts({{"AF=0.75", "1"}, {"AF=0.5", "2 3"}},
                    kHeaderWithCounts +
                        "chr1 1 . A C . . AC=300;AN=400 GT 0/1 0/1 0/1 0/1\n"
                        "chr1 2 . A C . . AC=3 GT 0/1 0/1 0/1 0/1\n"
                        "chr1 3 . A C . . AC=3;AN=. GT 0/1 0/1 0/1 0/1\n"
                        "chr1 4 . A C . . AC=3,1;AN=4 GT 0/1 0/1 0/1 0/1\n");
    // A tag of the header goes before the computed one of the same name.
    expect_verdicts({{"AF=0.9 && MAF=0", "1:ABCD"}},
                    std::string(kHeader).insert(kHeader.find("##INFO"),
                                                "##INFO=<ID=AF,Number=A,Type=Float>\n") +
                        "chr1 1 . A C . . AF=0.9 GT 0/0 0/0 0/0 0/0\n");
}

// & asks for one sample that passes both sides, && for a site where each side has a passing
// sample, and then lists the samples of either side. At site 1 DP>10 holds for B and GQ>20 for A
// and C: & fails, && gives ABC. In both spellings "and" binds tighter than "or".
TEST(FilterLanguage, LogicCombinesSitesAndSamples) {
    expect_verdicts({
        {"QUAL>10 && INFO/DP>5 || TYPE='mnp'", "1 4"},
        {"TYPE='mnp' | QUAL>10 & INFO/DP>5", "1 4"},
        {"(TYPE='mnp' | QUAL>10) & QUAL<60", "1 4"},
        {"FMT/DP>10 & GQ>20", "3:D"},
        {"FMT/DP>10 && GQ>20", "1:ABC 3:AD"},
        {"FMT/DP>10 & QUAL>20", "1:B"},
        {"FMT/DP>25 | GQ<5", "2:A 3:D 4:ABCD"},
        {"FMT/DP[0]>25 || GQ[1]=5", "2:AB 3:AB"},
        {"FMT/DP>25 | POS<3", "1: 2:A 3:D"},
        {"POS<3 || FMT/DP>25", "1:ABCD 2:ABCD 3:D"},
        {"1000G", ""},  // a value is no test
        {"N_PASS(GT='het')", ""},
    });
}

// Missing values are left out: site 4 averages 4, 1, 3 and 2 to 2.5. STDEV divides by the number
// of values, so 3 and 7 give 2. An even count takes the middle pair for the median: 8 and 12 give
// 10 at site 2. The SMPL_ and s forms work within each sample.
TEST(FilterLanguage, SummarisesSitesAndSamples) {
    expect_verdicts({
        {"MAX(COUNTS)>=5", "1 2 3"},
        {"MAX(FR[1-])<0 || MIN(FR[1-])>0", ""},  // no value, or only missing ones
        {"%MAX(-COUNTS)=-1", "4"},
        {"min(COUNTS)=1 && %MIN(COUNTS)=1", "4"},
        {"MEAN(COUNTS)=2.5 && AVG(COUNTS)=2.5 && %AVG(COUNTS)=2.5", "4"},
        {"%SUM(COUNTS)=10", "1 4"},
        {"MEDIAN(COUNTS)=2.5", "4"},
        {"MEDIAN(FMT/DP)=10", "1:ABCD 2:ABCD"},
        {"STDEV(COUNTS)=2", "1 2"},
        {"STDEV(COUNTS)=0", "3"},
        {"MEDIAN(AD*AD/AD)=10", "1:ABCD"},  // 5, 10, 10, 10 and twice 0/0
        {"SMPL_MAX(AD)=10 & sMAX(AD)=10", "1:AB"},
        {"SMPL_MIN(AD)>0 & sMIN(AD)>0", "1:B"},
        {"SMPL_SUM(AD)=10 & sSUM(AD)=10", "1:A 2:A"},
        {"SMPL_MEAN(AD)=4 & SMPL_AVG(AD)=4 & sMEAN(AD)=4 & sAVG(AD)=4", "2:C"},
        {"SMPL_MEDIAN(AD)=3 & sMEDIAN(AD)=3", "2:B"},
        {"SMPL_STDEV(AD)=5 & sSTDEV(AD)=5", "1:A"},
        {"SMPL_SUM(COUNTS)=10", "1 4"},
    });
}

// PHRED is -10 * log10, so 0.01 gives 20. count(GT='het') gives one number for the site and passes
// all its samples, while N_PASS passes those that meet the inner test; for the others F_PASS
// yields -1. F_PASS divides by all four samples, also those without a genotype.
TEST(FilterLanguage, TransformsAndCounts) {
    expect_verdicts({
        {"ABS(ILEN)=2", "3"},
        {"ABS(GQ-FMT/DP)=10", "1:B"},
        {"PHRED(PV)=20", "1:A"},
        {"PHRED(MQ)=10", "1"},
        {"STRLEN(REF)=3", "3"},
        {"STRLEN(ALT)=2", "2 4"},
        {"STRLEN(TAGS[1])=0", "2"},
        {"STRLEN(FT)=3", "1:B"},
        {"STRLEN(LB)=2", "1:A"},
        {"COUNT(TAGS)=3", "1"},
        {"COUNT(TAGS)=0", "3 4 5"},
        {"count(GT='het')=2", "2:ABCD"},
        {"N_PASS(GT='het')>1", "2:AB"},
        {"n_pass(GQ[1-]>2)=2", "1:BC 3:BD 4:CD"},
        {"F_PASS(GT='het')=0.25", "1:B 3:D"},
        {"F_PASS(GT='het')=-1 && POS=1", "1:ACD"},
    });
}

// With AD alone the genotype picks the two counts: 1/2 with 0,2,8 tests 2 against 8, and a
// homozygous call gives 1. In the AD[1-:0] case A is not selected, though its 0 against 8 would
// pass. COUNTS must have exactly two values, 7.9 is cut to 7, and 0 against 0 has no result.
TEST(FilterLanguage, TestsCountsAgainstAFairCoin) {
    // Twice the chance of at most 2 in 10 is 2 * 56 / 1024; of 3 in 10, 2 * 176 / 1024.
    expect_verdicts({
        {"BINOM(AD)=1", "1:ABC"},
        {"BINOM(AD)=0.109375", "2:A"},
        {"BINOM(AD)>=0 && POS>1", "2:AB"},
        {"BINOM(AD[:0],AD[:1])=0.0625", "1:C"},
        {"BINOM(AD[1-:0],AD[:2])<0.1", "2:C"},
        {"BINOM(COUNTS)=0.34375", "1"},
        {"BINOM(COUNTS)>=0", "1"},
        {"BINOM(COUNTS[0],7.9)=0.34375", "1"},
        {"BINOM(0,0)>=0 || BINOM(COUNTS,1)>0.5", ""},
    });
}

// The string columns are asked for in each case. MAF needs the FORMAT part here because this
// header has no AC or AN.
TEST(FilterLanguage, TellsWhichPartsOfARecordItReads) {
    const std::pair<const char*, int> cases[] = {
        {"QUAL>N_SAMPLES", 0},   {"FILTER='.'", BCF_UN_FLT},
        {"MQ>1", BCF_UN_INFO},   {"GQ>MQ", BCF_UN_INFO | BCF_UN_FMT},
        {"MAF>0.1", BCF_UN_FMT},
    };
    const Variants variants;
    for (const auto& [expression, parts] : cases)
        EXPECT_EQ(filter_max_unpack(filter_init(variants.header.get(), expression).get()),
                  BCF_UN_STR | parts)
            << expression;
}

TEST(FilterLanguageDeathTest, WarnsOfACommaOncePerProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, which has not warned yet
    const auto compile_twice = [] {
        {
            // The block ends before std::exit, which does not destroy local objects. The regex
            // comparison comes before "first" and must not warn, since a comma separates nothing
            // in a pattern. Of the two later comparisons only the first warns: [^W]* leaves no
            // room for a second Warning.
            const Variants variants;
            variants.passing("GENE~'a,b'");
            std::fputs("first ", stderr);
            variants.passing("'a,b'=GENE");
            variants.passing("GENE!='a,b'");
        }
        std::exit(0);
    };
    EXPECT_EXIT(compile_twice(), testing::ExitedWithCode(0),
                "^first Warning: comma is interpreted as a separator[^W]*more.\\)\n$");
}

}  // namespace
}  // namespace tessary
