// Sound ways of writing a VCF that must give the results of its plainest form.

#include <cctype>
#include <cstdio>
#include <optional>
#include <sstream>

#include "framework/Error.h"
#include "pileup/experiment.h"
#include "support/genomic_files.h"
#include "support/pipe_feed.h"
#include "support/simulated_pool.h"

namespace tessary {
namespace {

constexpr const char* kPileupFiles[] = {".cel.gz", ".var.gz", ".plp.gz", ".umi.gz"};

/// Applies `change` to the fields of every line that is not a header line.
template <class Change>
std::string with_records_changed(const std::string& text, Change change) {
    std::istringstream lines(text);
    std::string changed;
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with('#')) {
            std::vector<std::string> fields = rows_of(line).front();
            change(fields);
            line.clear();
            for (const std::string& field : fields) line += (line.empty() ? "" : "\t") + field;
        }
        changed += line + '\n';
    }
    return changed;
}

/// REF and ALT, the fourth and fifth columns of a VCF and of a pileup's SNP file, in lower case.
std::string in_lower_case(const std::string& text) {
    return with_records_changed(text, [](std::vector<std::string>& fields) {
        for (const int column : {3, 4})
            for (char& base : fields[column]) base = static_cast<char>(std::tolower(base));
    });
}

/// The pileup of dsc-pileup, digital-pileup and dsc-dump with dsc-dump2plp, each under its own
/// prefix, and what sorvane --sam calls from the same VCF. With `piped`, `vcf` is a named pipe
/// through which each command that reads it gets that text, as from `cat FILE |`.
void produce_all(const TempDir& dir, const std::string& vcf, const std::string& prefix,
                 const std::string* piped = nullptr) {
    const std::string runs[] = {
        "dsc-pileup --sam pool.bam --vcf " + vcf + " --out " + prefix + "-direct",
        "digital-pileup --sam pool.bam --vcf " + vcf + " --out " + prefix + "-digital",
        "dsc-dump --sam pool.bam --vcf " + vcf + " --chunks 3 --out " + prefix + "-dump",
        "dsc-dump2plp --in " + prefix + "-dump --out " + prefix + "-dumped",
    };
    for (const std::string& run : runs) {
        std::optional<PipeFeed> feed;
        if (piped && run.find(" --vcf ") != std::string::npos) feed.emplace(dir.path(vcf), *piped);
        const RunResult result = dir.run_line(run);
        feed.reset();
        ASSERT_THAT(result, Succeeds()) << run;
    }
}

void expect_same_pileups(const TempDir& dir, const std::string& prefix,
                         const std::string& plain_prefix) {
    for (const char* kind : {"-direct", "-digital", "-dumped"})
        for (const char* file : kPileupFiles)
            EXPECT_EQ(dir.read(prefix + kind + file), dir.read(plain_prefix + kind + file))
                << prefix + kind + file;
}

class VcfForms : public testing::Test {
protected:
    static void SetUpTestSuite() {
        pool_ = new TempDir;
        simulate_pool(*pool_, {"donors=4", "cells=60", "empties=40", "umis=300", "contigs=2",
                               "genes=40", "spacing=200"});
        ASSERT_NO_FATAL_FAILURE(produce_all(*pool_, "sites.vcf.gz", "plain"));
    }
    static void TearDownTestSuite() { delete pool_; }

    static TempDir* pool_;
};

TempDir* VcfForms::pool_ = nullptr;

TEST_F(VcfForms, LowerCaseAllelesGiveTheResultsOfTheirUpperCaseCopy) {
    const TempDir& dir = *pool_;
    dir.write("lower-sites.vcf", in_lower_case(dir.read("sites.vcf.gz")));
    dir.write("lower-donors.vcf", in_lower_case(dir.read("donors.vcf.gz")));
    ASSERT_NO_FATAL_FAILURE(produce_all(dir, "lower-sites.vcf", "lower"));
    expect_same_pileups(dir, "lower", "plain");
    // Not merely alike: most bases are of one allele or the other.
    EXPECT_THAT(dir.read("plain-direct.plp.gz"), HasSubstr("\t0\t"));
    EXPECT_THAT(dir.read("plain-direct.plp.gz"), HasSubstr("\t1\t"));

    // A pileup whose SNP file is in lower case, as another program may write it.
    for (const char* file : kPileupFiles)
        dir.write("lower-snps" + std::string(file),
                  dir.read_bytes("plain-direct" + std::string(file)));
    dir.write_gzip("lower-snps.var.gz", in_lower_case(dir.read("plain-direct.var.gz")));

    const std::string calls[][2] = {
        {"sorvane --sam pool.bam --vcf donors.vcf.gz --out plain-sam",
         "sorvane --sam pool.bam --vcf lower-donors.vcf --out lower-sam"},
        {"sorvane --plp plain-direct --vcf donors.vcf.gz --out plain-plp",
         "sorvane --plp plain-direct --vcf lower-donors.vcf --out lower-plp"},
        {"sorvane --plp plain-direct --vcf donors.vcf.gz --out plain-plp",
         "sorvane --plp lower-snps --vcf donors.vcf.gz --out lower-snps"},
    };
    for (const auto& [plain, lower] : calls) {
        ASSERT_THAT(dir.run_line(plain), Succeeds()) << plain;
        ASSERT_THAT(dir.run_line(lower), Succeeds()) << lower;
        const auto best_of = [&](const std::string& run) {
            return dir.read(run.substr(run.rfind(' ') + 1) + ".best");
        };
        EXPECT_EQ(best_of(lower), best_of(plain)) << lower;
        EXPECT_THAT(best_of(lower), HasSubstr("\tSNG\t")) << lower;
    }
}

TEST_F(VcfForms, AFieldWithTheRefValueFirstGivesThePileupOfOneWithout) {
    const TempDir& dir = *pool_;
    const std::string sites = dir.read("sites.vcf.gz");
    const std::string af_line = "##INFO=<ID=AF,Number=A,";
    ASSERT_THAT(sites, HasSubstr(af_line));
    const auto declare = [&](const std::string& lines) {
        std::string text = sites;
        return text.replace(text.find(af_line), af_line.size(), lines);
    };
    // Every INFO of the pool is AF=x alone.
    const auto af_of = [](const std::vector<std::string>& fields) { return fields[7].substr(3); };
    dir.write("r-sites.vcf", with_records_changed(declare("##INFO=<ID=AF,Number=R,"), [&](auto& f) {
                  f[7] = "AF=" + std::to_string(1 - std::stod(af_of(f))) + "," + af_of(f);
              }));
    ASSERT_NO_FATAL_FAILURE(produce_all(dir, "r-sites.vcf", "r"));
    expect_same_pileups(dir, "r", "plain");

    const std::string counts = "##INFO=<ID=AN,Number=1,Type=Integer,Description=\"\">\n";
    for (const char* number : {"A", "R"}) {
        const std::string name = std::string("ac-") + number;
        dir.write(name + ".vcf",
                  with_records_changed(
                      declare(counts + "##INFO=<ID=AC,Number=" + number +
                              ",Type=Integer,Description=\"\">\n" + af_line),
                      [&](auto& f) {
                          const int alt = static_cast<int>(std::stod(af_of(f)) * 1000 + 0.5);
                          f[7] = *number == 'R' ? strprintf("AC=%d,%d;AN=1000", 1000 - alt, alt)
                                                : strprintf("AC=%d;AN=1000", alt);
                      }));
        ASSERT_NO_FATAL_FAILURE(produce_all(dir, name + ".vcf", name));
    }
    expect_same_pileups(dir, "ac-R", "ac-A");
}

/// The text without its lines that hold `part`.
std::string without_lines_of(const std::string& text, const std::string& part) {
    std::istringstream lines(text);
    std::string kept;
    for (std::string line; std::getline(lines, line);)
        if (line.find(part) == std::string::npos) kept += line + '\n';
    return kept;
}

TEST_F(VcfForms, AContigThatTheHeaderDoesNotDeclareIsPiledUpAsIfItDid) {
    // chr2 is the last contig, whose records the reads of chr1 never reach.
    const TempDir& dir = *pool_;
    dir.write("undeclared.vcf", without_lines_of(dir.read("sites.vcf.gz"), "ID=chr2"));
    dir.write("undeclared-donors.vcf", without_lines_of(dir.read("donors.vcf.gz"), "ID=chr2"));
    ASSERT_NO_FATAL_FAILURE(produce_all(dir, "undeclared.vcf", "undeclared"));
    expect_same_pileups(dir, "undeclared", "plain");
    EXPECT_THAT(dir.read("undeclared-direct.var.gz"), HasSubstr("\tchr2\t"));

    for (const char* vcf : {"donors.vcf.gz", "undeclared-donors.vcf"})
        ASSERT_THAT(dir.run_line(std::string("sorvane --sam pool.bam --vcf ") + vcf + " --out " +
                                 vcf + "-sam"),
                    Succeeds())
            << vcf;
    EXPECT_EQ(dir.read("undeclared-donors.vcf-sam.best"), dir.read("donors.vcf.gz-sam.best"));
}

TEST_F(VcfForms, AVcfWithoutContigLinesIsPiledUpAsIfItHadThem) {
    const TempDir& dir = *pool_;
    const std::string sites = dir.read("sites.vcf.gz");
    const std::string bare = without_lines_of(sites, "##contig=");
    // On one contig, whose records alone name it.
    dir.write("chr2.vcf", without_lines_of(sites, "chr1\t"));
    dir.write("chr2-bare.vcf", without_lines_of(bare, "chr1\t"));
    write_variants(dir, "chr2-bare.vcf.gz", dir.read("chr2-bare.vcf"));
    ASSERT_NO_FATAL_FAILURE(produce_all(dir, "chr2.vcf", "chr2"));
    for (const char* form : {"chr2-bare.vcf", "chr2-bare.vcf.gz"}) {
        ASSERT_NO_FATAL_FAILURE(produce_all(dir, form, form));
        expect_same_pileups(dir, form, "chr2");
    }
    EXPECT_GT(rows_of(dir.read("chr2-dumped.plp.gz")).size(), 1000U);

    // Through a pipe, which shows the contigs only as its records come.
    make_pipe(dir, "piped.vcf");
    ASSERT_NO_FATAL_FAILURE(produce_all(dir, "piped.vcf", "piped", &bare));
    expect_same_pileups(dir, "piped", "plain");
}

TEST(VcfIndex, ChangesNoMessageAboutAStrayContig) {
    // htslib adds the contigs of a tabix index to the header, where the stray U would seem declared
    // and the record after it out of order.
    const auto message_of = [](const char* command, const std::vector<std::string>& read_contigs,
                               Index index, const std::vector<std::string>& declared = {"1", "2"}) {
        const Experiment e;
        e.write_sites(declared, site_line("1", 5) + site_line("U", 661) + site_line("2", 31));
        e.write_reads(read_contigs, read_line(0, "1", 5, "1M", "C", "CB:Z:x UB:Z:A") +
                                        read_line(0, "2", 31, "1M", "C", "CB:Z:x UB:Z:A"));
        write_variants(e, "in.vcf.gz", e.read("in.vcf"), index);
        const RunResult run =
            e.run({command, "--sam", "in.sam", "--vcf", "in.vcf.gz", "--out", "out"});
        EXPECT_EQ(run.status, 1) << command;
        return run.err.substr(run.err.find("FATAL ERROR"));
    };
    for (const char* command : {"dsc-pileup", "digital-pileup", "dsc-dump"}) {
        const std::string without = message_of(command, {"1", "2"}, Index::kWithout);
        EXPECT_EQ(message_of(command, {"1", "2"}, Index::kWith), without) << command;
        EXPECT_THAT(
            without,
            HasSubstr("in.vcf.gz has a record at U:661, and its header declares no contig U"))
            << command;
        // The reads lack U too, so that only a header that declares it where its records lie
        // mends it.
        EXPECT_THAT(without,
                    HasSubstr("which in.sam lacks too). Contig lines from the .fai of the reads' "
                              "reference cannot mend this: declare every contig of the records "
                              "of in.vcf.gz in contig lines, U included, in the order of the "
                              "records, or leave the records of U out of in.vcf.gz, since no "
                              "read can cover them\n"))
            << command;
        for (const Index index : {Index::kWithout, Index::kWith}) {
            const Experiment e;
            e.write_sites({"1", "U", "2"},
                          site_line("1", 5) + site_line("U", 661) + site_line("2", 31));
            e.write_reads({"1", "2"}, read_line(0, "1", 5, "1M", "C", "CB:Z:x UB:Z:A") +
                                          read_line(0, "2", 31, "1M", "C", "CB:Z:x UB:Z:A"));
            write_variants(e, "in.vcf.gz", e.read("in.vcf"), index);
            EXPECT_THAT(e.run({command, "--sam", "in.sam", "--vcf", "in.vcf.gz", "--out", "out"}),
                        Succeeds())
                << command;
        }
        // Where the reads have U too, the index makes the contigs' order the first thing to fail.
        for (const Index index : {Index::kWithout, Index::kWith}) {
            const std::string with_u = message_of(command, {"1", "U", "2"}, index);
            EXPECT_THAT(with_u, HasSubstr("declares no contig U")) << command;
            EXPECT_THAT(with_u, Not(HasSubstr("cannot mend"))) << command;
            // Declared after 2, U comes too early: the order alone explains it.
            EXPECT_THAT(message_of(command, {"1", "2"}, index, {"1", "2", "U"}),
                        HasSubstr("in.vcf.gz is not sorted in the order of its header's contigs: "
                                  "2:31 comes after U:661"))
                << command;
        }
    }
}

TEST(VcfIndex, ChangesNoVerdictOnAHeaderThatLacksContigsOfTheRecords) {
    // A plain file and one without an index are read ahead for the contigs of their records, which
    // an index lists: each form gives the verdict of the others, and where it is read, the pileup
    // of the header that declares every contig.
    const std::string reads = read_line(0, "1", 5, "1M", "C", "CB:Z:x UB:Z:A") +
                              read_line(0, "1", 900, "1M", "C", "CB:Z:x UB:Z:A") +
                              read_line(0, "2", 5, "1M", "C", "CB:Z:x UB:Z:A");
    const struct {
        std::vector<std::string> declared;
        std::string sites;
        std::string message;  // the end of each form's, {} for its name; empty for success
    } cases[] = {
        // The VCF comes to the undeclared 2 while the reads are still on 1.
        {{"1"}, site_line("1", 5) + site_line("1", 7) + site_line("2", 5), ""},
        {{"1"}, site_line("2", 5) + site_line("2", 7), ""},
        // 1, whose records come first, is numbered after the declared 2.
        {{"2"},
         site_line("1", 5) + site_line("1", 7) + site_line("2", 5),
         "The contig 1 was absent in the VCF header. This happens when contigs in VCF header do "
         "not match to actual records. Rewrite the contig lines of the VCF header from the "
         "reference's FASTA index (.fai) to resolve this problem ({} has a record at 1:5, and its "
         "header declares no contig 1)\n"},
        {{"2"},
         site_line("1", 5) + site_line("1", 7),
         "have different ordering of chromosomes. SAM/BAM/CRAM file has 1 before 2, but VCF/BCF "
         "file has 1 after 2 (the header of {} declares no contig 1, which comes after the "
         "declared ones)\n"},
    };
    const std::pair<const char*, Index> forms[] = {{"in.vcf", Index::kWithout},
                                                   {"bare.vcf.gz", Index::kWithout},
                                                   {"indexed.vcf.gz", Index::kWith}};
    for (const auto& c : cases) {
        const Experiment e;
        e.write_reads({"1", "2"}, reads);
        for (const char* command : {"dsc-pileup", "dsc-dump"}) {
            const bool dump = std::string(command) == "dsc-dump";
            const auto run = [&](const std::string& vcf, const std::string& out) {
                Arguments arguments = {command, "--sam", "in.sam", "--vcf", vcf, "--out", out};
                if (dump) arguments.insert(arguments.end(), {"--chunks", "1"});
                return e.run(arguments);
            };
            // The cure that each message names.
            e.write_sites({"1", "2"}, c.sites);
            ASSERT_THAT(run("in.vcf", "declared"), Succeeds()) << command << "\n" << c.sites;
            e.write_sites(c.declared, c.sites);
            for (const auto& [vcf, index] : forms) {
                if (index == Index::kWith || std::string(vcf) != "in.vcf")
                    write_variants(e, vcf, e.read("in.vcf"), index);
                const RunResult result = run(vcf, "out");
                if (!c.message.empty()) {
                    std::string message = c.message;
                    message.replace(message.find("{}"), 2, vcf);
                    EXPECT_THAT(result, FailsWith(message)) << command << " " << vcf << "\n"
                                                            << c.sites;
                    continue;
                }
                ASSERT_THAT(result, Succeeds()) << command << " " << vcf << "\n" << c.sites;
                const std::vector<std::string> outputs =
                    dump ? std::vector<std::string>{".variants.tsv.gz", ".tmp/chunk.00000.tsv.gz"}
                         : std::vector<std::string>{".cel.gz", ".var.gz", ".plp.gz", ".umi.gz"};
                for (const std::string& output : outputs)
                    EXPECT_EQ(e.read("out" + output), e.read("declared" + output))
                        << command << " " << vcf << output;
                // The read of 2 has the ALT base at the site of 2.
                EXPECT_THAT(e.read(dump ? "out.tmp/chunk.00000.tsv.gz" : "out.plp.gz"),
                            HasSubstr(dump ? ":1:30\n" : "\t1\t?\n"))
                    << command << " " << vcf;
            }
        }
    }
}

}  // namespace
}  // namespace tessary
