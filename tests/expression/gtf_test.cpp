/*
 * Loads small GTF files and checks the genes, transcripts, exons and lookups by position that come
 * out, or the fatal message for faulty input. The fixture writes each text to a temporary file,
 * after gtf_text has expanded its short notation into tab-separated fields. Line order matters: a
 * transcript follows its gene and an exon its transcript, unless the constructor is asked to
 * create the parents. describe_all turns elements into strings such as "exon 100-200", so that one
 * expectation states both content and order.
 */
#include "expression/gtf.h"

#include <optional>

#include "expression/gtf_attributes.h"
#include "expression/gtf_text.h"
#include "framework/utils.h"

namespace tessary {
namespace {

using testing::Key;

std::string describe(const gtfElement& element) {
    std::string text;
    append(text, element.type, ' ', element.locus.start, '-', element.locus.end);
    return text;
}

template <class Elements>
std::vector<std::string> describe_all(const Elements& elements) {
    std::vector<std::string> texts;
    for (const gtfElement* element : elements) texts.push_back(describe(*element));
    return texts;
}

class Gtf : public testing::Test {
protected:
    // The returned pointer belongs to path, so it holds until the next call, which also overwrites
    // the same genes.gtf. A test with two inputs has to finish with the first before it writes the
    // second.
    const char* file(const std::string& brief) {
        path = dir.write("genes.gtf", gtf_text(brief));
        return path.c_str();
    }

    TempDir dir;
    std::string path;
};

TEST(GtfAttributes, GivesTheValueOfAKey) {
    // The last of several equal keys wins, even with an empty value. Text inside quotes is neither
    // split at a semicolon nor searched for keys, and an attribute without its closing semicolon
    // is not read. A missing key gives the same empty string as an empty value.
    const std::pair<const char*, const char*> cases[] = {
        {R"(id "G1"; k "ABC";)", "ABC"},    {R"(  id 1;k   2;  )", "2"},
        {R"(k "a b; c"; id 1;)", "a b; c"}, {R"(note "k 1;"; id 1;)", ""},
        {R"(k "a"; k "b";)", "b"},          {R"(k "a"; k "";)", ""},
        {R"(id 1; k "no semicolon")", ""},  {R"(kk 1;)", ""},
        {R"(k "a"; flag; id 1;)", "a"}};
    for (const auto& [text, value] : cases) EXPECT_EQ(gtfEntryParser(text).get("k"), value) << text;
}

TEST_F(Gtf, LoadsBothDialectsUpToAnEmptyLine) {
    // G is written as GENCODE writes its genes, H as Ensembl does.
    const std::string text = gtf_text(R"(#!comment
1 gene 100 900 - .|gene_id 'G'; gene_type 'coding'; gene_name 'a b';
1 transcript 100 800 - .|gene_id 'G'; transcript_id 'T'; transcript_type 'kept';
1 exon 500 800 - .|transcript_id 'T';
1 exon 100 200 - .|transcript_id 'T';
1 exon 100 200 - .|transcript_id 'T';
1 CDS 500 700 - 2|transcript_id 'T';
1 start_codon 698 700 - 0|transcript_id 'T';
1 stop_codon 199 200 - 0|transcript_id 'T';
1 UTR 701 800 - .|transcript_id 'T';
1 UTR 100 149 - .|transcript_id 'T';
1 Selenocysteine 600 602 . .|transcript_id 'unknown';
2 gene +5 9.0 + .|gene_id 'H'; gene_biotype 'lincRNA';
2 transcript 5 9 + .|gene_id 'H'; transcript_id 'U'; gene_biotype 'lincRNA';
2 exon 5 9 + .|gene_id 'H'; transcript_id 'U'; gene_biotype 'lincRNA';
2 five_prime_utr 5 6 + .|gene_id 'H'; transcript_id 'U'; gene_biotype 'lincRNA';
2 three_prime_utr 8 9 + .|gene_id 'H'; transcript_id 'U'; gene_biotype 'lincRNA';

3 gene 5 9 + .|gene_id 'unread';)");
    for (const std::string& name : {dir.write("genes.gtf", text), dir.write_gzip("z.gz", text)}) {
        SCOPED_TRACE(name);
        // The object is built inside the lambda, while stderr is captured, and has to outlive it
        // for the checks below.
        std::optional<gtf> loaded;
        EXPECT_THAT(stderr_of([&] { loaded.emplace(name.c_str()); }),
                    HasSubstr("Line 18 of " + name + " is empty, which ends its list"));
        const gtf& genes = *loaded;
        ASSERT_THAT(genes.genesById, ElementsAre(Key("G"), Key("H")));
        const gtfGene &g = *genes.genesById.at("G"), &h = *genes.genesById.at("H");
        EXPECT_EQ(std::tie(g.seqname, g.fwd, g.gene_name, g.gene_type),
                  std::tuple("1", false, "a b", "coding"));
        // H has no gene_name and takes its ID instead; its type comes from gene_biotype.
        EXPECT_EQ(std::tie(h.seqname, h.fwd, h.gene_name, h.gene_type),
                  std::tuple("2", true, "H", "lincRNA"));
        EXPECT_EQ(describe(h), "gene 5-9");

        const gtfTranscript& t = *genes.transcriptsById.at("T");
        EXPECT_THAT(g.transcripts, ElementsAre(&t));
        EXPECT_EQ(t.transcript_type, "kept");
        // The exon at 500 comes first in the file, so this order is by position. Exons with equal
        // coordinates are both kept.
        ASSERT_THAT(describe_all(t.exons),
                    ElementsAre("exon 100-200", "exon 100-200", "exon 500-800"));
        EXPECT_LT((*t.exons.nth(0))->ordinal, (*t.exons.nth(1))->ordinal);
        EXPECT_THAT(describe_all(t.utrs), ElementsAre("UTR 100-149", "UTR 701-800"));
        EXPECT_THAT(describe_all(t.start_codons), ElementsAre("start_codon 698-700"));
        EXPECT_THAT(describe_all(t.stop_codons), ElementsAre("stop_codon 199-200"));
        ASSERT_THAT(describe_all(t.cds), ElementsAre("CDS 500-700"));
        EXPECT_EQ((*t.cds.begin())->frame, 2);
        EXPECT_THAT(describe_all(genes.transcriptsById.at("U")->utrs),
                    ElementsAre("UTR 5-6", "UTR 8-9"));
        // Lengths include both ends: the gene 100-900 gives 801, and the longer UTR, 701-800,
        // gives 100.
        EXPECT_THAT(genes.maxLength, ElementsAre(801, 701, 301, 201, 100, 3, 2));
    }
}

TEST_F(Gtf, WalksAndFindsElementsByPosition) {
    gtf genes(file(R"(b gene 10 90 - .|gene_id 'M';
b transcript 10 90 - .|gene_id 'M'; transcript_id 'T';
b exon 30 20 - .|transcript_id 'T';
b gene 5 20 + .|gene_id 'P';
a gene 50 60 + .|gene_id 'A';)"));
    std::vector<const gtfElement*> walk;
    genes.rewind();
    // curElement is read before next is called, so this loop needs the rewind and at least one
    // element.
    do walk.push_back(genes.curElement->second);
    while (genes.next());
    EXPECT_TRUE(genes.isend());
    EXPECT_THAT(describe_all(walk), ElementsAre("gene 50-60", "gene 5-20", "gene 10-90",
                                                "transcript 10-90", "exon 30-20"));

    gtf::ElementSet found;
    genes.findOverlappingElements("absent", 1, 99, found);
    genes.findOverlappingElements("b", 20, 20, /*fwd=*/true, found);
    EXPECT_THAT(describe_all(found), ElementsAre("gene 5-20"));
    // Results are added to found, not put in place of the old ones: gene 5-20 does not cover 25
    // and is left from the call before. Without a strand both are searched, and exon 30-20 is hit
    // although its start lies above its end.
    genes.findOverlappingElements("b", 25, 25, found);
    EXPECT_THAT(describe_all(found),
                ElementsAre("gene 10-90", "transcript 10-90", "exon 30-20", "gene 5-20"));

    gtf empty(file("#only a comment"));
    EXPECT_TRUE(empty.isend());
    EXPECT_FALSE(empty.next());
}

TEST_F(Gtf, RenamesContigsAndKeepsChosenGeneTypes) {
    const char* mixed = file(R"(chr1 gene 1 2 + .|gene_id 'A'; gene_type 'x';
2 gene 1 2 + .|gene_id 'B'; gene_biotype 'y';
3 gene 1 2 + .|gene_id 'C'; gene_biotype 'y'; gene_type 'yy';)");
    // gene_type goes before gene_biotype, so gene C counts as "yy", is not chosen, and contig 3
    // never appears. The last argument strips chr from chr1.
    EXPECT_THAT(gtf(mixed, {"x", "y"}, false, true).treesByContig, ElementsAre(Key("1"), Key("2")));
    EXPECT_THAT(fatal_message([&] { gtf(mixed, {}, true); }),
                HasSubstr("--gtf-add-chr option is on, but chr is already included"));

    // The long name has to come through whole. This gene has no type, which is fatal only once
    // types are chosen.
    const std::string contig(70000, 'c');
    const char* bare = file(contig + " gene 1 2 + .|gene_id 'A';");
    EXPECT_THAT(gtf(bare, {}, true, true).treesByContig, ElementsAre(Key("chr" + contig)));
    EXPECT_THAT(fatal_message([&] { gtf(bare, {"x"}); }),
                HasSubstr("Cannot find gene_type or gene_biotype from attrbute string gene_id"));
}

TEST_F(Gtf, CreatesParentsFromTheFirstLineThatNamesThem) {
    // The first exon gives G and T its own span and its gene_biotype; the second joins T without
    // widening either. The third line creates U although its feature is "other".
    const gtf genes(file(R"(1 exon 10 20 + .|gene_id 'G'; transcript_id 'T'; gene_biotype 'x';
1 exon 30 40 + .|gene_id 'G'; transcript_id 'T';
1 other 50 60 + .|gene_id 'G'; transcript_id 'U';)"),
                    {}, false, false, true);
    const gtfGene& gene = *genes.genesById.at("G");
    EXPECT_EQ(describe(gene), "gene 10-20");
    EXPECT_THAT(describe_all(gene.transcripts),
                ElementsAre("transcript 10-20", "transcript 50-60"));
    EXPECT_EQ(genes.transcriptsById.at("T")->exons.size(), 2U);
    EXPECT_EQ(genes.transcriptsById.at("T")->transcript_type, "x");

    // The gene is made from its own line, which then comes a second time.
    const char* with_genes = file("1 gene 1 9 + .|gene_id 'G';");
    EXPECT_THAT(fatal_message([&] { gtf(with_genes, {}, false, false, true); }),
                HasSubstr("] Duplicated gene ID G. " + path +
                          " already has gene lines, so --create-gene-transcript is not needed: "
                          "leave it out\n"));
    // Without the create option the message ends right after the ID. The braces matter:
    // gtf(file(...)); as a statement would declare a variable called file.
    EXPECT_THAT(fatal_message(
                    [&] { gtf{file("1 gene 1 9 + .|gene_id 'G';\n1 gene 1 9 + .|gene_id 'G';")}; }),
                HasSubstr("] Duplicated gene ID G\n"));
}

TEST_F(Gtf, RefusesAFaultyLine) {
    const std::string sound = R"(1 gene 1 9 + .|gene_id 'G';
1 transcript 1 9 + .|gene_id 'G'; transcript_id 'T';
)";
    // The valid lines above make each faulty line the third. The first case has no bar, so
    // gtf_text passes it on with two fields. 2147483648 is one above the largest signed 32-bit
    // integer. A dot is accepted as the frame of an exon but not of a CDS.
    const std::pair<const char*, std::string> cases[] = {
        {"1\tgene", "The number of fields are not exactly 9\n1 "},
        {"1 gene 1 9 + .|gene_id 'G';", "Duplicated gene ID G"},
        {"1 gene 1 9 . .|gene_id 'H';", "Unknown strand info ."},
        {"1 gene 1 1e+05 + .|gene_id 'H';", "Cannot read 1e+05 as a 32-bit position"},
        {"1 gene 2147483648 9 + .|gene_id 'H';", "Cannot read 2147483648 as"},
        {"1 gene 1 9 + .|a 'b; c 'd';",
         "never closed in a \"b; c \"d\"; (" + dir.path("genes.gtf") + ", line 3)"},
        {"1 transcript 1 9 + .|gene_id 'H'; transcript_id 'U';",
         "Missing gene ID H when inserting transcript U"},
        {"1 transcript 1 9 + .|gene_id 'G'; transcript_id 'T';", "Duplicated transcript ID T"},
        {"2 transcript 1 9 + .|gene_id 'G'; transcript_id 'U';",
         "seqname mismatches between gid G (1) and tid U (2)"},
        {"1 exon 1 9 + .|transcript_id 'U';", "Missing transcript ID U when inserting a new exon"},
        {"1 exon 1 9 - .|transcript_id 'T';", "strand mismatches between gid G (1) and tid T (0)"},
        {"1 CDS 1 9 ? 0|transcript_id 'T';", "Unknown strand info ?"},
        {"1 CDS 1 9 + .|transcript_id 'T';", "Unrecognized frame string ."}};
    for (const auto& c : cases)
        EXPECT_THAT(fatal_message([&] { gtf{file(sound + c.first)}; }), HasSubstr(c.second));
}

}  // namespace
}  // namespace tessary
