/*
 * Checks helpers that work on variant headers, on single records and on plain texts. The header
 * tests build small headers in memory with header_with and compare either the printed header or
 * the notices on standard error. The record tests write a short VCF file, read one record through
 * the fixture's reader and then change or query it in place. Failures appear in three forms: a
 * return value, a notice or a fatal message.
 */
#include "hts/hts_utils.h"

#include "hts/variant_fixture.h"

namespace tessary {
namespace {

using VariantRecord = VariantFixture;

// The sync after the last line rebuilds the lookup tables of the header, which appending leaves
// out of date.
BcfHeader header_with(const std::vector<std::string>& lines) {
    BcfHeader header(bcf_hdr_init("w"));
    for (const std::string& line : lines) EXPECT_EQ(bcf_hdr_append(header.get(), line.c_str()), 0);
    EXPECT_EQ(bcf_hdr_sync(header.get()), 0);
    return header;
}

// Syncs first, because lines added since the last sync may not be in the tables yet; && keeps a
// failed sync from being formatted.
std::string text_of(bcf_hdr_t* header) {
    KString text;
    EXPECT_TRUE(bcf_hdr_sync(header) == 0 && bcf_hdr_format(header, 0, &text) == 0);
    return text.s;
}

TEST(VariantHeader, TakesOverContigs) {
    // A contig without a length and one whose length is not a plain number both report -1, and
    // both are written without a length when they are transferred.
    const BcfHeader source = header_with(
        {"##contig=<ID=b,length=70>", "##contig=<ID=a>", "##contig=<ID=c,length=12kb>"});
    EXPECT_THAT(bcf_hdr_seqlen(source.get()), ElementsAre(70, -1, -1));

    const std::string sam = tabs("@SQ SN:z LN:5\n@SQ SN:y LN:6\n");
    const BcfHeader header = header_with({});
    bcf_hdr_transfer_contigs(source.get(), header.get());
    // The contigs of the alignment header are added after those already present, in their own
    // order: z before y.
    bam_hdr_transfer_contigs_to_bcf_hdr(SamHeader(sam_hdr_parse(sam.size(), sam.c_str())).get(),
                                        header.get());
    EXPECT_THAT(text_of(header.get()),
                HasSubstr("##contig=<ID=b,length=70>\n##contig=<ID=a>\n##contig=<ID=c>\n"
                          "##contig=<ID=z,length=5>\n##contig=<ID=y,length=6>\n"));
}

// The calls share one header, so their order matters. The first takes AF. Without renaming, the
// taken name is returned as it is. With renaming, the suffixes _1 to _9 are used up in turn, and
// after that no name is left.
TEST(VariantHeader, FindsAFreeNameForAnInfoTag) {
    const BcfHeader header = header_with({});
    const auto define = [&](bool rename) {
        return bcf_hdr_append_info_with_backup_naming(header.get(), "AF", "A", "Float", "f",
                                                      rename);
    };
    EXPECT_EQ(define(true), "AF");
    EXPECT_EQ(define(false), "AF");
    for (int i = 1; i <= 9; ++i) EXPECT_EQ(define(true), "AF_" + std::to_string(i));
    EXPECT_EQ(define(true), "");
    // The column line follows directly after AF_9, so the last, unsuccessful call added no
    // definition.
    EXPECT_THAT(text_of(header.get()),
                HasSubstr("##INFO=<ID=AF_9,Number=A,Type=Float,Description=\"f\">\n#CHROM"));
}

TEST(VariantHeader, ComparesTagDefinitions) {
    const auto defining = [](const std::string& kind) {
        return header_with({"##INFO=<ID=T," + kind + ",Description=\"\">"});
    };
    // The returned line belongs to the header, so the header has to outlive each use of it.
    const auto line_of = [](const BcfHeader& header) {
        return bcf_hdr_get_hrec(header.get(), BCF_HL_INFO, "ID", "T", nullptr);
    };
    const BcfHeader a = defining("Number=1,Type=Float");
    // The text is both the expected notice and the expected answer: where it is empty, the
    // definitions count as the same. Fixed lengths of 1 and 2 are therefore no conflict, while 1
    // against A is, and that is reported although the types differ as well.
    const std::pair<const char*, std::string> cases[] = {
        {"Number=2,Type=Float", ""},
        {"Number=A,Type=Integer", "\"T\" tag definitions of different lengths"},
        {"Number=1,Type=Integer", "\"T\" tag definitions of different types"}};
    for (const auto& c : cases) {
        const BcfHeader b = defining(c.first);
        EXPECT_THAT(stderr_of([&] {
                        EXPECT_EQ(same_hrecs(a.get(), line_of(a), b.get(), line_of(b)),
                                  c.second.empty());
                    }),
                    HasSubstr(c.second));
    }
}

TEST_F(VariantRecord, ChangesItsContigAndId) {
    bcf1_t* record = open(write_variants(dir, "in.vcf", vcf_of("1 5 a A G . . .\n"))).read();
    const bcf_hdr_t* header = reader->header();
    // The returned number is the index of the contig in the header, so X is its third contig.
    EXPECT_EQ(bcf_set_chrom(header, record, "X"), 2);
    // The new name is longer than the old one, so the record needs more room for it than it had.
    bcf_set_id(record, "a_longer_name");
    KString text;
    vcf_format(header, record, &text);
    EXPECT_EQ(text.view(), tabs("X 5 a_longer_name A G . . .\n"));

    EXPECT_THAT(fatal_message([&] { bcf_set_chrom(header, record, "none"); }),
                HasSubstr("contig 'none' is not defined in the header"));
    // An index of -1 means that no contig is set; it gives a null name and prints as '*'.
    record->rid = -1;
    EXPECT_EQ(bcf_get_chrom(header, record), nullptr);
    EXPECT_EQ(position_label(header, record), "*:5");
    // The number of contigs is the first index past the end, here 5.
    record->rid = bcf_hdr_seqlen(header).size();
    EXPECT_THAT(fatal_message([&] { bcf_get_chrom(header, record); }),
                HasSubstr("rid '5' does not have an associated contig"));
}

TEST_F(VariantRecord, GivesAStringFieldBySample) {
    open(write_variants(dir, "in.vcf", vcf_of("1 5 a A G . . . FT:DP long:1 x:2\n", "A B"))).read();
    std::vector<std::string> values;
    const auto fetch = [&](const char* tag) {
        return bcf_get_format_string_ro(reader->header(), reader->cursor(), tag, values);
    };
    const int width = bcf_get_fmt(reader->header(), reader->cursor(), "FT")->n;
    // Each of the two samples takes the width of the longest value plus a terminating zero: "long"
    // makes that 2 * (4 + 1) = 10.
    EXPECT_EQ(fetch("FT"), 2 * (width + 1));
    EXPECT_THAT(values, ElementsAre("long", "x"));
    // DP is in the record but holds integers, which gives -2; GT is a string field that this
    // record lacks, which gives -3.
    EXPECT_EQ(std::tuple(fetch("none"), fetch("AF"), fetch("DP"), fetch("GT")),
              std::tuple(-1, -1, -2, -3));
}

TEST(Texts, CompareAndEndWith) {
    const char* names[] = {"b", "ab", "a"};
    // qsort passes pointers to the elements, so cmpstr receives pointers to the string pointers
    // and not the strings themselves.
    std::qsort(names, 3, sizeof *names, cmpstr);
    EXPECT_THAT(std::vector<std::string>(names, names + 3), ElementsAre("a", "ab", "b"));
    EXPECT_TRUE(str_ends_with(".bam", ".bam"));
    // The text is shorter than the ending, so the comparison must not step back before its first
    // character.
    EXPECT_FALSE(str_ends_with("bam", ".bam"));
}

}  // namespace
}  // namespace tessary
