/*
 * Holds the shared variant records and runs filter expressions on them. Variants writes its text
 * to a temporary file and reads it back through htslib, passing turns the outcome for each record
 * into a short string, and expect_verdicts compares that string for the VCF and the BCF form.
 */
#include "filter/fixture.h"

namespace tessary {

const std::string kHeader =
    "##fileformat=VCFv4.2\n"
    "##contig=<ID=chr1>\n"
    "##contig=<ID=chr2>\n"
    "##FILTER=<ID=q10>\n"
    "##FILTER=<ID=s50>\n"
    "##INFO=<ID=DP,Number=1,Type=Integer>\n"
    "##INFO=<ID=MQ,Number=1,Type=Float>\n"
    "##INFO=<ID=CH,Number=1,Type=Integer>\n"
    "##INFO=<ID=1000G,Number=0,Type=Flag>\n"
    "##INFO=<ID=COUNTS,Number=.,Type=Integer>\n"
    "##INFO=<ID=FR,Number=A,Type=Float>\n"
    "##INFO=<ID=GENE,Number=1,Type=String>\n"
    "##INFO=<ID=TAGS,Number=.,Type=String>\n"
    "##FORMAT=<ID=GT,Number=1,Type=String>\n"
    "##FORMAT=<ID=DP,Number=1,Type=Integer>\n"
    "##FORMAT=<ID=GQ,Number=1,Type=Integer>\n"
    "##FORMAT=<ID=AD,Number=R,Type=Integer>\n"
    "##FORMAT=<ID=PV,Number=.,Type=Float>\n"
    "##FORMAT=<ID=FT,Number=1,Type=String>\n"
    "##FORMAT=<ID=LB,Number=.,Type=String>\n"
    "#CHROM POS ID REF ALT QUAL FILTER INFO FORMAT A B C D\n";

// Built from kHeader, as is kSites, so kHeader must stay defined above both: constants in one file
// are initialised in order.
const std::string kHeaderWithCounts =
    std::string(kHeader).insert(kHeader.find("##INFO"),
                                "##INFO=<ID=AC,Number=A,Type=Integer>\n"
                                "##INFO=<ID=AN,Number=1,Type=Integer>\n");

// The sites differ on purpose: two ALT alleles at 2, haploid and triploid genotypes at 3, no GT at
// 4, no ALT at 5. DP=16777217 is 2^24 + 1, the first whole number a float cannot hold.
const std::string kSites =
    kHeader +
    "chr1 1 rs1 A C 50 PASS DP=20;MQ=0.1;CH=4;COUNTS=3,7;FR=0.25;GENE=BRCA;TAGS=a,bb,ccc"
    " GT:DP:GQ:AD:PV:FT:LB"
    " 0/0:10:30:10,0:0.01:ok:x,yy"
    " 0/1:20:10:10,10:0.1,0.5:low:z"
    " 1|1:5:40:0,5:1:ok:."
    " ./.\n"

    "chr1 2 rs2;rs22 A C,AT 10 q10 DP=300;COUNTS=2,4,4,4,5,5,7,9;FR=0.5,.;GENE=tp53;TAGS=bb,."
    " GT:DP:AD 1/2:300:0,2,8 0/2:8:3,0,5 ./1:12:6,6,0 0/0:0:0,0,0\n"

    "chr1 3 . ACG A . . DP=.;COUNTS=5;1000G GT:DP:GQ 0:7:50 1:9:5 .:.:. 0/1/1:30:60\n"
    "chr2 4 rs4 AC GT 5 q10;s50 DP=16777217;COUNTS=4,1,.,3,2 GQ 1 2 3 4\n"
    "chr2 5 rs5 T . 100 PASS . GT 0/0 0/0 0|0 0/0\n";

Variants::Variants(const std::string& vcf, const std::string& file_name) {
    const TempDir dir;
    const HtsFile file(hts_open(write_variants(dir, file_name, tabs(vcf)).c_str(), "r"));
    header.reset(bcf_hdr_read(file.get()));
    // exchange hands the filled record to the list and leaves an empty one for the next read.
    for (BcfRecord rec(bcf_init()); bcf_read(file.get(), header.get(), rec.get()) == 0;)
        records.push_back(std::exchange(rec, BcfRecord(bcf_init())));
}

std::string Variants::passing(const std::string& expression) const {
    const CompiledFilter filter = filter_init(header.get(), expression);
    std::string passed;
    for (const BcfRecord& original : records) {
        // A copy is still packed, so the filter has to unpack whatever it reads.
        const BcfRecord rec(bcf_dup(original.get()));
        // Stays null when the expression reads no FORMAT data, and then no colon is printed. A
        // colon without names means that the site passes but no sample does.
        const uint8_t* sample_pass = nullptr;
        const int site_pass = filter_test(filter.get(), rec.get(), &sample_pass);

        std::string samples = sample_pass ? ":" : "";
        for (int i = 0; sample_pass && i < bcf_hdr_nsamples(header); ++i)
            if (sample_pass[i]) samples += header->samples[i];
        // pos counts from 0 in htslib, the expected strings from 1. For a failed site, a length
        // above 1 would mean a sample after the colon.
        if (site_pass)
            passed += (passed.empty() ? "" : " ") + std::to_string(rec->pos + 1) + samples;
        else
            EXPECT_LE(samples.size(), 1) << expression << " passes samples of a failed site";
    }
    return passed;
}

void expect_verdicts(const std::vector<Verdict>& verdicts, const std::string& vcf) {
    for (const char* name : {"x.vcf", "x.bcf"}) {
        const Variants variants(vcf, name);
        // A fatal error is reported for its own expression, and the remaining verdicts still run.
        for (const Verdict& verdict : verdicts)
            EXPECT_NO_THROW(EXPECT_EQ(variants.passing(verdict.expression), verdict.passing)
                            << verdict.expression << " on " << name)
                << verdict.expression;
    }
}

}  // namespace tessary
