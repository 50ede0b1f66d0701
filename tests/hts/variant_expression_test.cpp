/*
 * Filters small VCF and BCF files by expression and compares the positions that pass. The headers
 * are put together from parts whose order can change, since the numbers behind tag, filter and
 * sample names follow that order. This shows whether an expression is looked up again for each new
 * file.
 */
#include "hts/bcf_filtered_reader.h"
#include "support/genomic_files.h"

namespace tessary {
namespace {

const std::string kDepth = "##INFO=<ID=DP,Number=1,Type=Integer>\n";
const std::string kOther = "##INFO=<ID=XX,Number=1,Type=Integer>\n##FILTER=<ID=odd>\n";
const std::string kLow = "##FILTER=<ID=low>\n";

std::string vcf(const std::string& definitions, const std::string& samples,
                const std::string& records) {
    return tabs("##fileformat=VCFv4.2\n##contig=<ID=1>\n##contig=<ID=2>\n" + definitions +
                "##FORMAT=<ID=GT,Number=1,Type=String>\n"
                "#CHROM POS ID REF ALT QUAL FILTER INFO FORMAT " +
                samples + "\n" + records);
}

const std::string kFirstContig = vcf(kDepth + kLow + kOther, "A B",
                                     "1 1 . A C . low DP=5;XX=50 GT 0/1 0/0\n"
                                     "1 2 . A C . odd DP=50;XX=5 GT 0/0 0/1\n"
                                     "1 3 . A C,G . odd DP=50 GT 0/0 0/0\n");

std::vector<int64_t> positions_read(BCFFilteredReader& reader) {
    std::vector<int64_t> positions;
    // Expressions are checked and files opened here, so all settings must be made before.
    reader.init_params();
    while (const bcf1_t* rec = reader.read()) positions.push_back(rec->pos + 1);
    return positions;
}

TEST(VariantExpression, IncludesOrExcludesAndSwitchesTheSiteFilterOn) {
    const struct {
        const char *include, *exclude;
        std::vector<int64_t> positions;
    } cases[] = {{"", "", {1, 2, 3}},
                 {"DP>10", "", {2}},  // the third site has too many alleles
                 {"", "DP>10", {1}},
                 {"DP>99", "", {}},
                 {"", "DP<99", {}}};
    const TempDir dir;
    for (const auto& c : cases) {
        BCFFilteredReader reader;
        reader.bcf_file_name = dir.write("x.vcf", kFirstContig);
        reader.vfilter.include_expr = c.include;
        reader.vfilter.exclude_expr = c.exclude;
        EXPECT_EQ(positions_read(reader), c.positions) << c.include << " / " << c.exclude;
        EXPECT_EQ(reader.n_skipped, 3 - std::ssize(c.positions));
    }
}

TEST(VariantExpression, BothKindsAtOnceAreFatal) {
    const TempDir dir;
    BCFFilteredReader reader;
    reader.bcf_file_name = dir.write("x.vcf", kFirstContig);
    reader.vfilter.include_expr = reader.vfilter.exclude_expr = "DP>1";
    EXPECT_THAT(fatal_message([&] { reader.init_params(); }),
                HasSubstr("init] Cannot use both --include-expr and --exclude-expr options"));
}

TEST(VariantExpression, FollowsTheHeaderOfEachChunk) {
    const TempDir dir;
    // Tags and samples come in another order than in the first file, with the values swapped. An
    // expression still bound to the first header would read XX for DP, or sample A for B, and pick
    // position 4 instead of 5.
    const std::string second_contig = vcf(kOther + kLow + kDepth, "B A",
                                          "2 4 . A C . low DP=5;XX=50 GT 0/0 0/1\n"
                                          "2 5 . A C . odd DP=50;XX=5 GT 0/1 0/0\n");
    const std::string only_b = "GT[@" + dir.write("b", "B\n") + "]='het'";
    for (const std::string ending : {".vcf", ".bcf"}) {
        write_variants(dir, "1" + ending, kFirstContig);
        write_variants(dir, "2" + ending, second_contig);
        for (const std::string& expression : {std::string("DP>10"), {"FILTER='odd'"}, only_b}) {
            BCFFilteredReader reader;
            // The placeholder is replaced by the contig of each chunk, giving 1.vcf and then
            // 2.vcf.
            reader.bcf_file_name = dir.path("-_CHR_-" + ending);
            reader.interval_file_name = dir.write("chunks", "1 1 9\n2 1 9\n");
            reader.vfilter.include_expr = expression;
            EXPECT_THAT(positions_read(reader), ElementsAre(2, 5)) << expression << ending;
        }
    }
}

TEST(VariantExpression, KeepsItsMeaningWhenARecordAddsToTheHeader) {
    const TempDir dir;
    BCFFilteredReader reader;
    reader.bcf_file_name = dir.write(
        "x.vcf", vcf("", "A", "1 1 . A C . . MAC=9 GT 0/0\n1 2 . A C . . MAC=9 GT 0/1\n"));
    // No header line defines MAC, so the name stands for the minor allele count of the genotypes:
    // 0 for 0/0 and 1 for 0/1. Parsing the first record adds MAC to the header; were the
    // expression then to read the INFO value 9, both sites would pass.
    reader.vfilter.include_expr = "MAC>0";
    EXPECT_THAT(positions_read(reader), ElementsAre(2));
}

}  // namespace
}  // namespace tessary
