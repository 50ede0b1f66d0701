#include <filesystem>
#include <sstream>

#include "pileup/experiment.h"
#include "support/genomic_files.h"
#include "support/pileup_files.h"
#include "support/pipe_feed.h"

namespace tessary {
namespace {

constexpr int kReverse = 16;

/// The error for a VCF that has come to a contig it should not have, naming `shown` and then why.
std::string absent_contig(const std::string& shown, const std::string& why) {
    return "The contig " + shown +
           " was absent in the VCF header. This happens when contigs in VCF header do not match "
           "to actual records. Rewrite the contig lines of the VCF header from the reference's "
           "FASTA index (.fai) to resolve this problem (" +
           why + ")";
}

/// The warnings that a run printed, each without its time stamp.
std::vector<std::string> warnings_of(const RunResult& run) {
    std::vector<std::string> found;
    for (size_t at = run.err.find("\aWARNING ["); at != std::string::npos;
         at = run.err.find("\aWARNING [", at + 1)) {
        const size_t text = run.err.find("] - ", at) + 4;
        found.push_back(run.err.substr(text, run.err.find('\n', text) - text));
    }
    return found;
}

const std::string kContigMRead = read_line(0, "M", 1, "2M", "TT", "CB:Z:z UB:Z:AA");

std::string example_reads() {
    return read_line(0, "1", 10, "5M", "TTCTG", "CB:Z:y UB:Z:TT", "??~??") +  // two SNPs
           read_line(0, "1", 11, "3M", "TAT", "CB:Z:y UB:Z:TT") +             // redundant
           read_line(kReverse, "1", 11, "2M", "TG", "CB:Z:y UB:Z:AA") +       // other base
           read_line(0, "1", 11, "1M1D1M", "TT", "CB:Z:x UB:Z:AA") +          // gapped
           read_line(0, "1", 12, "1M", "A", "CB:Z:x UB:Z:CC", "-") +          // quality 12
           read_line(0, "1", 12, "1M", "A", "CB:Z:x UB:Z:GG", ".") +          // quality 13
           read_line(1024, "1", 12, "1M", "A", "CB:Z:duplicate UB:Z:GG") +
           read_line(kReverse, "1", 13, "1M1I2M", "TTNT", "CB:Z:y UB:Z:TT") +
           read_line(0, "2", 1, "2S", "TT", "CB:Z:x UB:Z:unaligned") + kContigMRead;
}

/// Sites at 1:12 and 1:14 and one that no read covers; the reads' header lacks contig "gone", the
/// VCF's lacks "M".
void write_example(const Experiment& e) {
    e.write_sites({"1", "gone", "2"}, site_line("1", 12) + site_line("1", 14, "GT", "T,A") +
                                          site_line("gone", 5) + site_line("2", 50, "A", "."));
    e.write_reads({"1", "2", "M"}, example_reads());
}

TEST(Pileup, WritesTheFourFilesAndTheTotals) {
    const Experiment e;
    write_example(e);
    const RunResult run = e.produce("dsc-pileup");
    ASSERT_THAT(run, Succeeds());
    EXPECT_EQ(e.read("out.cel.gz"),
              tabs("#DROPLET_ID BARCODE NUM.READ NUM.UMI NUM.UMIwSNP NUM.SNP\n"
                   "0 y 4 2 3 2\n"
                   "1 x 4 4 1 1\n"
                   "2 z 1 1 0 0\n"));
    EXPECT_EQ(e.read("out.var.gz"), tabs("#SNP_ID CHROM POS REF ALT AF\n"
                                         "0 1 12 A C 0.25000\n"
                                         "1 1 14 G T 0.25000\n"
                                         "2 gone 5 A C 0.25000\n"
                                         "3 2 50 A . 0.00000\n"));
    EXPECT_EQ(e.read("out.plp.gz"), tabs("#DROPLET_ID SNP_ID ALLELES BASEQS\n"
                                         "0 0 21 ?I\n"
                                         "1 0 0 .\n"
                                         "0 1 0 ?\n"));
    EXPECT_EQ(e.read("out.umi.gz"), tabs("0 AA 0 2 1:11:2:-\n"
                                         "0 TT 5 3 1:10:5:+ 1:13:1:- 1:14:2:-\n"
                                         "1 AA 2 0 1:11:1:+ 1:13:1:+\n"
                                         "1 CC 1 0 1:12:1:+\n"
                                         "1 GG 1 0 1:12:1:+\n"
                                         "2 AA 2 0 M:1:2:+\n"));
    for (const char* total :
         {"Identified 2 overlapping", "Finished reading 4 markers", "input reads : 10\n",
          "unmapped or QC-failed reads : 0\n", "read-QC-passed reads : 9 \n",
          "considered barcodes : 9\n", "noninformative reads : 3\n", "base-QC-failed reads : 1\n",
          "redundant reads : 1\n", "pass-filtered reads : 3\n", "multiple SNPs : 1\n"})
        EXPECT_THAT(run.err, HasSubstr(total));
}

TEST(Pileup, CountsUnmappedReadsAmongThoseWithoutABase) {
    const Experiment e;
    write_example(e);
    // One unmapped read placed beside its mate, one without a place. The filters let both through.
    std::string reads = e.read("in.sam");
    const std::string placed = read_line(4, "1", 12, "*", "AC", "CB:Z:x UB:Z:un");
    reads.insert(reads.find(read_line(1024, "1", 12, "1M", "A", "CB:Z:duplicate UB:Z:GG")), placed);
    e.write("in.sam", reads + read_line(4, "*", 0, "*", "TT", "CB:Z:z UB:Z:un"));
    for (const auto& [command, options] :
         {std::pair("dsc-pileup", Arguments{"--excl-flag", "3840", "--exclude-flag", "1792"}),
          std::pair("digital-pileup", Arguments{"--excl-flag", "3840"})}) {
        SCOPED_TRACE(command);
        const RunResult run = e.produce(command, options);
        ASSERT_THAT(run, Succeeds());
        // Of the 11 reads with a barcode, the one on contig M is in no class.
        for (const char* total :
             {"input reads : 12\n", "read-QC-passed reads : 11 \n", "considered barcodes : 11\n",
              "noninformative reads : 5\n", "base-QC-failed reads : 1\n", "redundant reads : 1\n",
              "pass-filtered reads : 3\n"})
            EXPECT_THAT(run.err, HasSubstr(total));
    }
}

TEST(Pileup, TheOlderCommandMergesTheStrands) {
    const Experiment e;
    write_example(e);
    const RunResult run = e.produce("digital-pileup");
    ASSERT_THAT(run, Succeeds());
    EXPECT_THAT(e.read("out.umi.gz"),
                testing::StartsWith(tabs("0 AA 2 1:11-12\n0 TT 6 1:10-15\n")));
    EXPECT_THAT(run.err, Not(testing::ContainsRegex("Identified|unmapped or|exclude-flag")));
}

TEST(Pileup, OptionsChooseReadsBasesAndDroplets) {
    const struct {
        Arguments options;
        const char *droplets, *bases;
    } cases[] = {
        {{"--skip-umi"},
         "0 y 4 . 3 2\n1 x 4 . 1 1\n2 z 1 . 0 0\n",
         "0 0 21 ?I\n1 0 0 .\n0 1 0 ?\n"},
        {{"--group-list", "list"}, "0 x 4 4 1 1\n", "0 0 0 .\n"},
        {{"--group-list", "list", "--min-BQ", "0", "--cap-BQ", "12"},
         "0 x 4 4 2 1\n",
         "0 0 00 --\n"},
        {{"--min-TD", "3"}, "0 y 4 2 1 1\n1 x 4 4 0 0\n2 z 1 1 0 0\n", "0 0 1 I\n"},
        {{"--min-uniq", "2"}, "0 y 4 2 3 2\n1 x 4 4 1 0\n2 z 1 1 0 0\n", "0 0 21 ?I\n0 1 0 ?\n"},
        {{"--min-total", "5"}, "0 y 4 2 3 0\n1 x 4 4 1 0\n2 z 1 1 0 0\n", ""},
        {{"--exclude-flag", "16", "--min-snp", "2"},
         "0 y 2 1 2 2\n1 x 4 4 1 0\n2 z 1 1 0 0\n",
         "0 0 1 I\n0 1 0 ?\n"},
        {{"--tag-group", "", "--group-list", "list"}, "0 . 9 5 4 2\n", "0 0 201 ?.I\n0 1 0 ?\n"},
        {{"--tag-UMI", "", "--min-snp", "3"}, "0 y 4 4 4 0\n1 x 4 4 1 0\n2 z 1 1 0 0\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.options));
        const Experiment e;
        write_example(e);
        e.write("list", "x\nabsent\n");
        ASSERT_THAT(e.produce("dsc-pileup", c.options), Succeeds());
        EXPECT_EQ(e.body("out.cel.gz"), tabs(c.droplets));
        EXPECT_EQ(e.body("out.plp.gz"), tabs(c.bases));
        EXPECT_EQ(e.exists("out.umi.gz"), c.options[0] != "--skip-umi");
    }
}

TEST(Pileup, ReadsAndWritesTheNullDevice) {
    const Experiment e;
    write_example(e);
    for (const char* discarded : {"out.umi.gz", "out.plp.gz"})
        std::filesystem::create_symlink("/dev/null", e.path(discarded));
    // An empty list keeps every droplet.
    ASSERT_THAT(e.produce("dsc-pileup", {"--group-list", "/dev/null"}), Succeeds());
    EXPECT_EQ(e.body("out.cel.gz"), tabs("0 y 4 2 3 2\n1 x 4 4 1 1\n2 z 1 1 0 0\n"));
    EXPECT_TRUE(std::filesystem::is_symlink(e.path("out.umi.gz")));
}

TEST(Pileup, WarnsWhenNoReadHasABarcodeOfTheList) {
    const Experiment e;
    write_example(e);
    const std::string misspelt =
        "No read of in.sam has a barcode of list. Check that the list writes them as the CB tags "
        "do";
    const std::string untagged =
        "No read of in.sam has a barcode of list: none of the 9 reads that passed the read "
        "filters has the tag of --tag-group XY. Name the tag of the barcodes with --tag-group";
    // A spreadsheet program begins its text files with a byte-order mark.
    const struct {
        const char* list;
        const char* tag;
        std::string warning;  // empty: none
    } cases[] = {
        {"x-1\n", "CB", misspelt},
        {"x\n", "CB", ""},
        {"\xEF\xBB\xBFx\n", "CB", ""},
        // Every read lacks the tag, so every one is of the droplet ".", whatever the list says.
        {"x\n", "XY", untagged},
    };
    for (const auto& c : cases) {
        e.write("list", c.list);
        for (const char* command : {"dsc-pileup", "dsc-dump"}) {
            SCOPED_TRACE(std::string(command) + " " + c.list + " " + c.tag);
            std::filesystem::remove_all(e.path("out.tmp"));  // whose reuse dsc-dump warns of
            const RunResult run =
                e.produce(command, {"--group-list", "list", "--tag-group", c.tag});
            ASSERT_THAT(run, Succeeds());
            if (c.warning.empty())
                EXPECT_THAT(warnings_of(run), ElementsAre());
            else
                EXPECT_THAT(warnings_of(run), ElementsAre(c.warning));
        }
    }
}

TEST(Pileup, TheMatrixCommandRefusesAUmiFileLeftByAnotherRun) {
    const Experiment e;
    write_example(e);
    e.write("list", "x\n");
    e.write("genes.gtf", "");
    ASSERT_THAT(e.produce("dsc-pileup", {"--group-list", "list"}), Succeeds());
    ASSERT_THAT(e.produce("dsc-pileup", {"--skip-umi"}), Succeeds());
    ASSERT_TRUE(e.exists("out.umi.gz"));
    EXPECT_THAT(e.run({"plp-make-dge-matrix", "--plp", "out", "--gtf", "genes.gtf", "--out", "m"}),
                FailsWith("the pileup was made with --skip-umi, so out.umi.gz, if there is one, is "
                          "from another run"));
}

TEST(Pileup, WarnsTenTimesAboutMissingTags) {
    const Experiment e;
    e.write_sites({"1"}, site_line("1", 12));
    std::string reads;
    for (int i = 0; i < 25; ++i)
        reads += read_line(0, "1", 12, "1M", "A", i < 10 ? "" : "UB:Z:A CB:i:1");
    e.write_reads({"1"}, reads);
    const RunResult run = e.produce("dsc-pileup");
    EXPECT_EQ(e.body("out.cel.gz"), tabs("0 . 25 2 2 1\n"));
    EXPECT_THAT(run.err,
                AllOf(HasSubstr("Cannot find Droplet/Cell tag CB from 10-th read r at 1:11-12. "
                                "Treating all of them as a single group"),
                      HasSubstr("Cannot find UMI tag UB from 10-th read"), Not(HasSubstr("11-th")),
                      HasSubstr("Suppressing 10+ missing Droplet/Cell tag warnings..."),
                      HasSubstr("Suppressed a total of 25 droplet/cell barcode warnings..."),
                      Not(HasSubstr("UMI warnings"))));
}

TEST(Pileup, DamagedTagsAreNotTakenForMissingOnes) {
    const Experiment e;
    write_example(e);
    write_reads(e, "in.bam", e.read("in.sam"));
    for (const char* damaged : {"CB?z", "CBZ\n"}) {
        std::string bam = e.read("in.bam");
        e.write_bgzf("bad.bam", bam.replace(bam.find("CBZz"), 4, damaged));
        EXPECT_THAT(e.run({"dsc-pileup", "--sam", "bad.bam", "--vcf", "in.vcf", "--out", "out"}),
                    FailsWith("The tags of read r in bad.bam are damaged"));
    }
}

TEST(Pileup, ATagWithASpaceIsFatal) {
    const Experiment e;
    e.write_sites({"1"}, site_line("1", 12));
    const std::pair<const char*, std::string> cases[] = {{"CB:Z:A B\tUB:Z:U", "The CB tag"},
                                                         {"CB:Z:A\tUB:Z:U V", "The UB tag"}};
    for (const auto& [tags, message] : cases) {
        std::string read = read_line(0, "1", 12, "1M", "A", "");
        e.write_reads({"1"}, read.insert(read.size() - 1, std::string("\t") + tags));
        for (const char* command : {"dsc-pileup", "digital-pileup", "dsc-dump"})
            EXPECT_THAT(e.produce(command),
                        FailsWith(message + " of read r in in.sam holds a space"))
                << command;
    }
}

TEST(Pileup, AnEmptyTagCountsAsNone) {
    const Experiment e;
    e.write_sites({"1"}, site_line("1", 12));
    std::string read = read_line(0, "1", 12, "1M", "A", "");
    e.write_reads({"1"}, read.insert(read.size() - 1, "\tCB:Z:\tUB:Z:"));
    const RunResult run = e.produce("dsc-pileup");
    ASSERT_THAT(run, Succeeds());
    EXPECT_EQ(e.body("out.cel.gz"), tabs("0 . 1 1 1 1\n"));
    EXPECT_THAT(run.err, AllOf(HasSubstr("Cannot find Droplet/Cell tag CB from 1-th read r"),
                               HasSubstr("Cannot find UMI tag UB from 1-th read r")));
    ASSERT_THAT(e.produce("dsc-dump", {"--chunks", "1"}), Succeeds());
    ASSERT_THAT(e.run({"dsc-dump2plp", "--in", "out", "--out", "again"}), Succeeds());
    EXPECT_EQ(e.body("again.cel.gz"), tabs("0 . 1 1 1 1\n"));
}

TEST(Pileup, AnUnmappedReadCountsButCoversNothing) {
    const Experiment e;
    e.write_sites({"1"}, site_line("1", 12));
    e.write_reads({"1"}, read_line(0, "1", 20, "1M", "A", "CB:Z:x UB:Z:A") +
                             read_line(4, "1", 12, "1M", "A", "CB:Z:x UB:Z:C") +
                             read_line(4, "*", 0, "*", "A", "CB:Z:x"));
    ASSERT_THAT(e.produce("digital-pileup", {"--excl-flag", "0"}), Succeeds());
    EXPECT_EQ(e.body("out.cel.gz"), tabs("0 x 3 3 0 0\n"));
    EXPECT_EQ(e.read("out.umi.gz"), tabs("0 A 1 1:20-20\n"));
}

TEST(Pileup, FindsContigsThatTheVcfDoesNotDeclare) {
    const Experiment e;
    e.write_sites({}, site_line("1", 5) + site_line("1", 900) + site_line("3", 5));
    std::string reads;
    for (const char* contig : {"1", "2", "3"})
        reads += read_line(0, contig, 5, "1M", "C", "CB:Z:x UB:Z:A");
    e.write_reads({"1", "2", "3"}, reads);
    // As the contigs of an index would be, also where the reads' contigs are to be matched first.
    for (const char* command : {"digital-pileup", "dsc-pileup"}) {
        ASSERT_THAT(e.produce(command), Succeeds()) << command;
        EXPECT_EQ(e.body("out.plp.gz"), tabs("0 0 1 ?\n0 2 1 ?\n")) << command;
    }
    EXPECT_THAT(e.produce("dsc-dump"), Succeeds());

    e.write_sites({}, site_line("1", 5) + site_line("3", 5) + site_line("2", 5));
    EXPECT_THAT(e.produce("digital-pileup"),
                FailsWith("has 2 before 3, but VCF/BCF file has 2 af"));

    // The records of 1 come after the reads of 1 have passed, with an index and without.
    e.write_sites({}, site_line("2", 5) + site_line("1", 5));
    for (const Index index : {Index::kWithout, Index::kWith}) {
        write_variants(e, "in.vcf.gz", e.read("in.vcf"), index);
        for (const char* command : {"digital-pileup", "dsc-pileup", "dsc-dump"})
            EXPECT_THAT(e.run({command, "--sam", "in.sam", "--vcf", "in.vcf.gz", "--out", "out"}),
                        FailsWith("has 1 before 2, but VCF/BCF file has 1 after 2 (the header of "
                                  "in.vcf.gz declares no contig, so its contigs come in the order "
                                  "of its records)"))
                << command;
    }
}

TEST(Pileup, ReadsAPipedVcfAsFarAsItsRecordsTellItsContigs) {
    // A file is read ahead for the contigs that its header lacks, but a pipe cannot be: it shows
    // them only as its records come.
    const std::string reads = read_line(0, "1", 5, "1M", "C", "CB:Z:x UB:Z:A") +
                              read_line(0, "1", 7, "1M", "C", "CB:Z:x UB:Z:A") +
                              read_line(0, "2", 5, "1M", "C", "CB:Z:x UB:Z:A");
    const std::string pipe_cause =
        "pipe.vcf is a pipe, which cannot be read ahead for the contigs that its header lacks, ";
    const std::string cures =
        ": give the VCF by its file name, or declare the contigs of its records in contig lines";
    const struct {
        std::vector<std::string> declared;
        std::string sites;
        std::string message;       // of the pipe; empty for success
        std::string file_message;  // of the same VCF as a file; empty for success
    } cases[] = {
        // Without contig lines the records number the contigs, in their order, as a file's do.
        {{}, site_line("1", 5) + site_line("1", 6) + site_line("U", 5) + site_line("2", 5), "", ""},
        // The reads of 2 come before the VCF has got there: it is looked into, past the record
        // of 1 that no read needs, for that of 2.
        {{"1"},
         site_line("1", 5) + site_line("1", 900) + site_line("1", 950) + site_line("2", 5),
         "",
         ""},
        // Looked into as far as the end, without a record of 2.
        {{"1"},
         site_line("1", 5) + site_line("1", 900) + site_line("1", 950) + site_line("1", 960),
         "",
         ""},
        // Only the first record's contig is known before the reads.
        {{},
         site_line("M", 5) + site_line("1", 5) + site_line("2", 5),
         "(in.sam names the contigs 1, 2; pipe.vcf names M). " + pipe_cause +
             "so only that of its first record was known" + cures,
         ""},
        // The reads of 1 came while the VCF lay on 2, and its records of 1 come after those.
        {{"2"},
         site_line("2", 5) + site_line("2", 900) + site_line("1", 5),
         "has 1 before 2, but VCF/BCF file has 1 after 2 (the header of pipe.vcf declares no "
         "contig 1, which comes after the declared ones)\n",
         "has 1 before 2, but VCF/BCF file has 1 after 2 (the header of in.vcf declares no "
         "contig 1, which comes after the declared ones)\n"},
        {{},
         site_line("2", 5) + site_line("1", 5),
         "has 1 before 2, but VCF/BCF file has 1 after 2 (the header of pipe.vcf declares no "
         "contig, so its contigs come in the order of its records)",
         "has 1 before 2, but VCF/BCF file has 1 after 2 (the header of in.vcf declares no "
         "contig, so its contigs come in the order of its records)"},
    };
    for (const auto& c : cases) {
        const Experiment e;
        e.write_sites(c.declared, c.sites);
        e.write_reads({"1", "2"}, reads);
        const std::string pipe = make_pipe(e, "pipe.vcf");
        for (const std::string command : {"digital-pileup", "dsc-pileup", "dsc-dump"}) {
            const bool dump = command == "dsc-dump";
            const Arguments one_chunk = dump ? Arguments{"--chunks", "1"} : Arguments{};
            const RunResult file = e.produce(command, one_chunk);
            const RunResult piped = [&] {
                const PipeFeed feed(pipe, e.read("in.vcf"));
                Arguments arguments = {command,    "--sam", "in.sam", "--vcf",
                                       "pipe.vcf", "--out", "piped"};
                arguments.insert(arguments.end(), one_chunk.begin(), one_chunk.end());
                return e.run(arguments);
            }();
            if (c.file_message.empty()) {
                ASSERT_THAT(file, Succeeds()) << command << "\n" << c.sites;
            } else {
                EXPECT_THAT(file, FailsWith(c.file_message)) << command;
            }
            // Standard input is read once as well, also where it comes from a file.
            Arguments from_stdin_arguments = {command, "--sam", "in.sam", "--vcf",
                                              "-",     "--out", "stdin"};
            from_stdin_arguments.insert(from_stdin_arguments.end(), one_chunk.begin(),
                                        one_chunk.end());
            const RunResult from_stdin = e.run(from_stdin_arguments, "in.vcf");
            if (c.message.empty()) {
                EXPECT_THAT(from_stdin, Succeeds()) << command << "\n" << c.sites;
            } else {
                std::string message = c.message;
                for (const auto& [pipe_text, stdin_text] :
                     {std::pair<std::string, std::string>("pipe.vcf is a pipe",
                                                          "- is standard input"),
                      std::pair<std::string, std::string>("pipe.vcf", "-")})
                    for (size_t at = 0; (at = message.find(pipe_text, at)) != std::string::npos;
                         at += stdin_text.size())
                        message.replace(at, pipe_text.size(), stdin_text);
                EXPECT_THAT(from_stdin, FailsWith(message)) << command << "\n" << c.sites;
            }
            if (!c.message.empty()) {
                EXPECT_THAT(piped, FailsWith(c.message)) << command << "\n" << c.sites;
                continue;
            }
            ASSERT_THAT(piped, Succeeds()) << command << "\n" << c.sites;
            const std::vector<std::string> outputs =
                dump ? std::vector<std::string>{".variants.tsv.gz", ".tmp/chunk.00000.tsv.gz"}
                     : std::vector<std::string>{".cel.gz", ".var.gz", ".plp.gz", ".umi.gz"};
            for (const std::string& output : outputs) {
                EXPECT_EQ(e.read("piped" + output), e.read("out" + output)) << command << output;
                EXPECT_EQ(e.read("stdin" + output), e.read("out" + output)) << command << output;
            }
            // The read of 2 has the ALT base at the fourth site.
            if (c.sites.ends_with(site_line("2", 5))) {
                EXPECT_THAT(dump ? e.read("piped.tmp/chunk.00000.tsv.gz") : e.read("piped.plp.gz"),
                            HasSubstr(dump ? "\t2:5:1\t3:1:30\n" : "\n0\t3\t1\t?\n"))
                    << command;
            }
        }
    }
}

TEST(Pileup, ChecksAGzipVcfWhoseEndItDoesNotNeed) {
    const Experiment e;
    std::string sites;
    for (int pos1 = 1; pos1 < 9999; ++pos1) sites += site_line("1", pos1);
    e.write_sites({"1"}, sites);
    e.write_reads({"1"}, read_line(0, "1", 5, "1M", "C", "CB:Z:x UB:Z:A"));
    e.write_gzip("in.vcf", e.read("in.vcf"));
    EXPECT_THAT(e.produce("dsc-pileup"), Succeeds());
    e.spoil_gzip_checksum("in.vcf");
    EXPECT_THAT(e.produce("dsc-pileup"), FailsWith("records: it is truncated or damaged"));
}

TEST(Pileup, ChecksTheOrderOfTheVcfBehindTheLastRead) {
    // The read needs the sites up to 1:5 and the first after it; the rest is read for its order.
    const std::string start = site_line("1", 5) + site_line("1", 900);
    const struct {
        std::string sites;
        std::string message;  // empty for success
        bool declared;        // all contigs, so that it can be written as BCF
    } cases[] = {
        {start + site_line("2", 5) + site_line("3", 7), "", true},
        {start + site_line("1", 800),
         "is not sorted in the order of its header's contigs: 1:800 comes after 1:900", true},
        {start + site_line("2", 5) + site_line("1", 7), "1:7 comes after 2:5", true},
        {start + site_line("9", 5) + site_line("9", 6), "", false},
        // Sorted, but htslib numbers the undeclared contig after the declared ones.
        // The message names the first record of 9.
        {start + site_line("9", 5) + site_line("9", 6) + site_line("3", 7),
         absent_contig("9",
                       "in.vcf has a record at 9:5, and its header declares no contig 9, "
                       "which in.sam lacks too") +
             ". Contig lines from the .fai of the reads' reference cannot mend this: declare "
             "every contig of the records of in.vcf in contig lines, 9 included, in the order of "
             "the records, or leave the records of 9 out of in.vcf, since no read can cover them",
         false},
    };
    for (const auto& c : cases) {
        for (const char* command : {"dsc-pileup", "digital-pileup", "dsc-dump"}) {
            const Experiment e;
            e.write_sites({"1", "2", "3"}, c.sites);
            e.write_reads({"1", "2"}, read_line(0, "1", 5, "1M", "C", "CB:Z:x UB:Z:A"));
            std::vector<std::string> vcfs = {"in.vcf"};
            if (c.declared) vcfs.push_back(write_variants(e, "in.bcf", e.read("in.vcf")));
            for (const std::string& vcf : vcfs) {
                const RunResult result =
                    e.run({command, "--sam", "in.sam", "--vcf", vcf, "--out", "out"});
                if (!c.message.empty())
                    EXPECT_THAT(result, FailsWith(c.message)) << command << " " << vcf;
                else
                    EXPECT_THAT(result, Succeeds()) << command << " " << vcf;
            }
        }
    }
}

TEST(Pileup, InputsThatDoNotFitTogetherAreFatal) {
    const auto at = [](const char* chrom, int pos1) {
        return read_line(0, chrom, pos1, "1M", "A", "CB:Z:x UB:Z:A");
    };
    const struct {
        const char* command;
        std::vector<std::string> vcf_contigs;
        std::string sites, reads, message;
    } cases[] = {
        {"dsc-pileup",
         {"2", "1"},
         site_line("1", 5),
         "",
         "has 1 before 2, but VCF/BCF file has 1 after 2"},
        {"dsc-pileup",
         {"X"},
         "",
         "",
         "duplicated. This usually can be resolved by rewriting the contig lines of the VCF header "
         "from the reference's FASTA index (.fai) (in.sam names the contigs 1, 2; in.vcf names "
         "X)\n"},
        {"digital-pileup",
         {"chr1", "chr2", "chr3", "chrX"},
         site_line("chrX", 5),
         "",
         "some chromosome names are duplicated (in.sam names the contigs 1, 2; in.vcf names chr1, "
         "chr2, chr3 and 1 more)\n"},
        {"dsc-pileup", {}, "", "", "(in.sam names the contigs 1, 2; in.vcf names none)"},
        {"digital-pileup",
         {"X"},
         "",
         "",
         "[E:int32_t cmdVellDigitalPileup(int32_t, char**) Cannot read any single variant from "
         "in.vcf]"},
        {"dsc-dump", {"X"}, "", "", "Cannot read any single variant"},
        {"dsc-pileup",
         {"1", "X"},
         site_line("X", 5),
         at("2", 5),
         absent_contig("2", "in.vcf has a record at X:5, and in.sam has no contig X")},
        // The lead names the contig that the header lacks, which is not the read's. Declared
        // after 2, M would still come after every contig of the reads.
        {"dsc-pileup",
         {"1", "2"},
         site_line("1", 5) + site_line("2", 5) + site_line("M", 5),
         at("2", 5) + at("2", 900),
         absent_contig("M",
                       "in.vcf has a record at M:5, and its header declares no contig M, which "
                       "in.sam lacks too") +
             ". The header's contig lines cannot mend this: leave the records of M out of in.vcf, "
             "since no read can cover them\n"},
        {"dsc-pileup",
         {"1"},
         site_line("1", 5),
         at("1", 9) + at("1", 8),
         "in.sam is not sorted by coordinate: a read at 1:8 comes after one at 1:9"},
        {"dsc-dump",
         {"1"},
         site_line("1", 5),
         at("2", 1) + at("1", 8),
         "at 1:8 comes after one at 2:1"},
        {"digital-pileup",
         {"1"},
         site_line("1", 5) + site_line("1", 4),
         at("1", 9),
         "in.vcf is not sorted in the order of its header's contigs: 1:4 comes after 1:5"},
        {"dsc-pileup",
         {"1", "2"},
         site_line("2", 5) + site_line("1", 7),
         at("2", 9),
         "1:7 comes after 2:5"},
        {"dsc-pileup", {"1"}, site_line("1", 5), at("1", 2147483647), "outside the supported"},
        // A decimal comma: read as two values, the first of which is 0.
        {"dsc-pileup",
         {"1"},
         tabs("1 5 . A C . . AF=0,5\n"),
         at("1", 5),
         "The INFO field AF at 1:5 of in.vcf has 2 values, more than the 1 ALT allele of the "
         "record"},
        {"dsc-dump", {"1"}, tabs("1 5 . A C . . AF=0,5\n"), at("1", 5), "AF at 1:5 of in.vcf"},
    };
    for (const auto& c : cases) {
        const Experiment e;
        e.write_sites(c.vcf_contigs, c.sites);
        e.write_reads({"1", "2"}, c.reads);
        EXPECT_THAT(e.produce(c.command), FailsWith(c.message));
    }
}

TEST(Pileup, NamesARecordWhoseChromNoContigLineCanDeclare) {
    // Read ahead for the contigs, read by the records, and listed by an index.
    const struct {
        std::vector<std::string> declared;
        const char* vcf;
    } forms[] = {
        {{}, "in.vcf"}, {{"1", "2"}, "in.vcf"}, {{}, "in.vcf.gz"}, {{"1", "2"}, "in.vcf.gz"}};
    for (const std::string chrom : {"2,x", ""}) {
        for (const auto& form : forms) {
            const Experiment e;
            e.write_sites(form.declared,
                          site_line("1", 5) + site_line(chrom, 7) + site_line("2", 5));
            write_variants(e, "in.vcf.gz", e.read("in.vcf"), Index::kWith);
            e.write_reads({"1", "2"}, read_line(0, "1", 5, "1M", "C", "CB:Z:x UB:Z:A") +
                                          read_line(0, "2", 5, "1M", "C", "CB:Z:x UB:Z:A"));
            for (const char* command : {"dsc-pileup", "digital-pileup", "dsc-dump"})
                EXPECT_THAT(e.run({command, "--sam", "in.sam", "--vcf", form.vcf, "--out", "out"}),
                            FailsWith(std::string(form.vcf) +
                                      " has a record whose CHROM is no contig name: record 2, at "
                                      "POS 7, has the CHROM \"" +
                                      chrom +
                                      "\", which no contig line can declare. Write the name of "
                                      "its contig in the CHROM of that record, as the reads' "
                                      "header gives it, or leave the record out\n"))
                    << command << " " << form.vcf << " " << form.declared.size() << " [" << chrom
                    << "]";
        }
    }
}

TEST(Pileup, AnEmptyResultSaysOnceWhatEmptiedIt) {
    const std::string unmapped = read_line(4, "*", 0, "*", "TT", "CB:Z:z UB:Z:un");
    const std::string far_sites = site_line("1", 500) + site_line("1", 600);
    const std::string duplicates = read_line(1024, "1", 12, "1M", "A", "CB:Z:x UB:Z:GG") +
                                   read_line(1024, "1", 14, "1M", "G", "CB:Z:y UB:Z:GG");
    std::string with_w = example_reads();
    with_w.insert(with_w.find(kContigMRead), read_line(0, "2", 20, "2M", "TT", "CB:Z:w UB:Z:AA"));
    const struct {
        const char* command;
        Arguments options;
        std::string reads, sites;  // empty: those of the example
        std::string warning;
    } cases[] = {
        {"dsc-pileup",
         {"--min-MQ", "61"},
         "",
         "",
         "0 of 10 reads of in.sam passed the read filters: 10 have a mapping quality below "
         "--min-MQ 61, 1 a FLAG bit of --excl-flag 3844. Check that the file holds aligned reads, "
         "or relax the filters that drop them"},
        // Both FLAG filters hold the duplicate bit, so relaxing one leaves the reads to the other.
        {"dsc-pileup",
         {},
         duplicates,
         "",
         "0 of 2 reads of in.sam passed the read filters: 0 have a mapping quality below --min-MQ "
         "20, 2 a FLAG bit of --excl-flag 3844 (each with 0x400, duplicate). Check that the file "
         "holds aligned reads, or relax the filters that drop them: --excl-flag 3844 and "
         "--exclude-flag 1796 both hold 0x400"},
        {"dsc-pileup",
         {"--excl-flag", "0"},
         duplicates,
         "",
         "0 a FLAG bit of --excl-flag 0, and 2 of the others a FLAG bit of --exclude-flag 1796. "
         "Check that the file holds aligned reads, or relax the filters that drop them"},
        {"dsc-pileup", {"--excl-flag", "0", "--exclude-flag", "0"}, duplicates, "", ""},
        {"digital-pileup",
         {},
         duplicates,
         "",
         "2 a FLAG bit of --excl-flag 3844 (each with 0x400, duplicate). Check that the file holds "
         "aligned reads, or relax the filters that drop them"},
        {"dsc-dump",
         {"--min-MQ", "61"},
         read_line(0, "1", 10, "5M", "TTCTG", "CB:Z:y UB:Z:TT"),
         "",
         "0 of 1 read of in.sam passed the read filters: 1 has a mapping quality below --min-MQ "
         "61, 0 a FLAG bit of --excl-flag 3844. Check"},
        {"digital-pileup",
         {},
         unmapped + unmapped,
         "",
         "0 of 2 reads of in.sam passed the read filters: 0 have a mapping quality below --min-MQ "
         "20, 2 a FLAG bit of --excl-flag 3844 (each with 0x4, unmapped). Check that"},
        {"dsc-pileup",
         {"--excl-flag", "0", "--exclude-flag", "4"},
         unmapped,
         "",
         "0 have a mapping quality below --min-MQ 20, 0 a FLAG bit of --excl-flag 0, and 1 of the "
         "others a FLAG bit of --exclude-flag 4. Check"},
        {"dsc-dump",
         {},
         "\n",
         "",
         "in.sam holds no read. Check that it is the file of the aligned"},
        // Unmapped reads that the filters let through have no base, as do those on contig M.
        {"dsc-pileup",
         {"--min-total", "9"},
         "",
         far_sites,
         "No read covers a site of in.vcf: 9 reads of in.sam passed the read filters, 8 of them "
         "on the VCF's contigs, and the walk reached 2 sites of the VCF, but no site lies within "
         "a read. The VCF and the reads may be on different builds of the genome"},
        // The VCF declares a contig 1 without sites, and has a site on 2, which no read reaches.
        {"digital-pileup",
         {},
         read_line(0, "1", 10, "5M", "TTCTG", "CB:Z:y UB:Z:TT") +
             read_line(0, "1", 20, "5M", "TTCTG", "CB:Z:x UB:Z:TT"),
         site_line("2", 50),
         "No read covers a site of in.vcf: 2 reads of in.sam passed the read filters, 2 of them on "
         "the VCF's contigs, and the walk reached 1 site of the VCF, but in.vcf has no site on 1, "
         "the contig that they lie on. Give the sites of the contigs that the reads lie on"},
        // Both sites lie in the gap of a spliced read, one between the ends of another.
        {"dsc-dump",
         {},
         read_line(0, "1", 10, "2M10N2M", "TTTT", "CB:Z:y UB:Z:TT") +
             read_line(0, "1", 12, "1M3N1M", "TT", "CB:Z:x UB:Z:TT"),
         site_line("1", 14) + site_line("1", 15),
         "No read covers a site of in.vcf: 2 reads of in.sam passed the read filters, 2 of them on "
         "the VCF's contigs, and the walk reached 2 sites of the VCF, but none has a base at a "
         "site, not even at the 2 sites within their spans. The VCF and the reads may be on "
         "different builds of the genome"},
        // The reads of y have bases at sites, but not the read of the list's droplet w.
        {"dsc-pileup",
         {"--group-list", "list"},
         with_w,
         "",
         "No read covers a site of in.vcf: 10 reads of in.sam passed the read filters, but none of "
         "the 1 read of the barcodes of list has a base at a site, though reads of other barcodes "
         "have. Check that list names the droplets of cells, or leave out --group-list"},
        {"dsc-dump",
         {"--group-list", "list"},
         example_reads() + read_line(0, "M", 5, "2M", "TT", "CB:Z:w UB:Z:AA"),
         "",
         "10 reads of in.sam passed the read filters, but none of the 1 read of the barcodes of "
         "list lies on a contig of the VCF, though reads of other barcodes do. Check"},
        {"dsc-dump", {}, "", far_sites, "No read covers a site of in.vcf: 9 reads of in.sam"},
        {"digital-pileup",
         {},
         read_line(0, "M", 1, "2M", "TT", "CB:Z:z UB:Z:AA"),
         "",
         "No read covers a site of in.vcf: none of the 1 read of in.sam that passed the read "
         "filters lies on a contig of the VCF. Give the sites of the contigs that the reads lie "
         "on"},
        {"digital-pileup", {}, "", far_sites, "No read covers a site of in.vcf: 9 reads"},
        // Six bases lie at sites, with the qualities 93, 30, 30, 30, 12 and 13.
        {"dsc-pileup",
         {"--min-BQ", "94", "--cap-BQ", "94"},
         "",
         "",
         "No base at a site of in.vcf passed the base filters: the reads of in.sam have 6 bases "
         "there, 6 with a quality below --min-BQ 94. Lower --min-BQ"},
        // Their distances to the nearer end are 3, 1, 2, 1, 1 and 1.
        {"dsc-dump",
         {"--min-TD", "4"},
         "",
         "",
         "the reads of in.sam have 6 bases there, 1 with a quality below --min-BQ 13, 6 within "
         "--min-TD 4 of a read's end. Lower --min-TD"},
        {"digital-pileup",
         {"--min-TD", "4", "--min-BQ", "94", "--cap-BQ", "94"},
         "",
         "",
         "6 bases there, 6 with a quality below --min-BQ 94, 6 within --min-TD 4 of a read's end. "
         "Lower --min-BQ and --min-TD"},
        {"dsc-pileup",
         {"--min-total", "5", "--min-snp", "1"},
         "",
         "",
         "--min-total 5 keeps none of the 3 droplets: the highest NUM.READ of any is 4. The "
         "droplets keep their rows in the droplet file but lose every base; give a lower minimum"},
        {"dsc-pileup",
         {"--min-total", "5"},
         read_line(0, "1", 10, "5M", "TTCTG", "CB:Z:y UB:Z:TT"),
         "",
         "--min-total 5 keeps none of the 1 droplet: the highest NUM.READ of any is 1. The "
         "droplet keeps its row in the droplet file but loses every base; give a lower minimum"},
        {"digital-pileup",
         {"--min-snp", "3"},
         "",
         "",
         "--min-snp 3 keeps none of the 3 droplets: the highest NUM.SNP of any is 2."},
        {"dsc-pileup", {"--min-snp", "2"}, "", "", ""},  // y has 2
        // The list's warning is the one.
        {"dsc-pileup",
         {"--group-list", "list", "--min-snp", "1"},
         "",
         "",
         "No read of in.sam has a barcode of list."},
        {"dsc-dump",
         {"--tag-UMI", "XY", "--skip-empty-umi"},
         "",
         "",
         "No read was kept: of the 9 reads of in.sam that passed the read filters, "
         "--skip-empty-umi "
         "dropped 9 that lack the tag of --tag-UMI XY. Name the tag of the UMIs with --tag-UMI, or "
         "leave out --skip-empty-umi"},
        {"dsc-dump",
         {"--tag-group", "", "--skip-empty-group", "--group-list", "list"},
         "",
         "",
         "--skip-empty-group dropped 9 that lack the tag of --tag-group ''. Name the tag of the "
         "barcodes with --tag-group, or leave out --skip-empty-group"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command + (" " + testing::PrintToString(c.options)));
        const Experiment e;
        write_example(e);
        e.write("list", "absent\nw\n");
        if (!c.reads.empty()) e.write_reads({"1", "2", "M"}, c.reads == "\n" ? "" : c.reads);
        if (!c.sites.empty()) e.write_sites({"1", "2"}, c.sites);
        const RunResult run = e.produce(c.command, c.options);
        ASSERT_THAT(run, Succeeds());
        const std::vector<std::string> warnings = warnings_of(run);
        if (c.warning.empty()) {
            EXPECT_THAT(warnings, ElementsAre());
            continue;
        }
        EXPECT_THAT(warnings, ElementsAre(HasSubstr(c.warning)));
        // After the figures that it refers to.
        const size_t at = run.err.find("\aWARNING [");
        if (c.command == std::string("dsc-dump")) {
            EXPECT_LT(at, run.err.find("Analysis finished"));
        } else if (std::ranges::find(c.options, "--group-list") == c.options.end()) {
            EXPECT_GT(at, run.err.find("Finishing pruning"));
        }
    }
}

TEST(Pileup, ADumpWithoutRowsMakesAnEmptyPileupWithAWarning) {
    const struct {
        Arguments options;
        std::string dump_warning, pileup_warning;
    } cases[] = {
        {{"--tag-UMI", "XY", "--skip-empty-umi"},
         "--skip-empty-umi dropped 9",
         "The chunk files of out.tmp hold no row, so the 3 droplets of p.cel.gz have no read: "
         "dsc-dump wrote none, and its log says why"},
        {{"--tag-group", "XY", "--skip-empty-group", "--skip-empty-umi"},
         "--skip-empty-group dropped 9 that lack the tag of --tag-group XY. Name the tag of the "
         "barcodes with --tag-group, or leave out --skip-empty-group",
         "out.barcodes.tsv.gz lists no barcode, so p.cel.gz holds no droplet: dsc-dump kept no "
         "read, and its log says why"},
        // A row for each of the 9 reads that passed the read filters, none with a base.
        {{"--min-BQ", "94", "--cap-BQ", "94"},
         "No base at a site of in.vcf passed the base filters",
         "The 9 rows of the chunk files of out.tmp hold no base at a site of "
         "out.variants.tsv.gz, so p.plp.gz holds no base: dsc-dump found none, and its log says "
         "why"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.options));
        const Experiment e;
        write_example(e);
        const RunResult dump = e.produce("dsc-dump", c.options);
        ASSERT_THAT(dump, Succeeds());
        EXPECT_THAT(warnings_of(dump), ElementsAre(HasSubstr(c.dump_warning)));
        const RunResult pileup = e.run({"dsc-dump2plp", "--in", "out", "--out", "p"});
        ASSERT_THAT(pileup, Succeeds());
        EXPECT_THAT(warnings_of(pileup), ElementsAre(c.pileup_warning));
        EXPECT_LT(pileup.err.find("\aWARNING ["), pileup.err.find("Analysis finished"));
    }

    // Without sites --skip-umi keeps no read, and that is said even in a run over reads.
    const Experiment e;
    write_example(e);
    const RunResult run = e.run({"dsc-dump", "--sam", "in.sam", "--out", "out", "--skip-umi"});
    ASSERT_THAT(run, Succeeds());
    EXPECT_THAT(warnings_of(run),
                ElementsAre("No row was written: --skip-umi keeps only the reads that have a base "
                            "at a site, and without --vcf there is no site. Give the sites with "
                            "--vcf, or leave out --skip-umi"));
    ASSERT_THAT(e.run({"dsc-dump", "--sam", "in.sam", "--out", "out"}), Succeeds());
    EXPECT_THAT(warnings_of(e.run({"dsc-dump2plp", "--in", "out", "--out", "p"})), ElementsAre());
}

TEST(Pileup, WarnsWhenNoSiteHasAnAltBaseThatAReadCanShow) {
    const std::string indels = site_line("1", 12, "A", "AGG") + site_line("1", 14, "GT", "G");
    for (const std::string command : {"dsc-pileup", "digital-pileup", "dsc-dump"}) {
        SCOPED_TRACE(command);
        const Experiment e;
        write_example(e);
        e.write_sites({"1", "2"}, indels);
        const RunResult run = e.produce(command);
        ASSERT_THAT(run, Succeeds());
        EXPECT_THAT(warnings_of(run),
                    ElementsAre("None of the 2 sites of in.vcf has a first ALT base other than its "
                                "REF base, so no base of a read can count as the ALT allele: REF "
                                "and ALT begin with the same base, as in an indel. Give the sites "
                                "of SNPs"));

        // One SNP among them is enough for an ALT allele.
        const Experiment mixed;
        write_example(mixed);
        mixed.write_sites({"1", "2"},
                          site_line("1", 12, "A", "AGG") + site_line("1", 14, "G", "T"));
        const RunResult quiet = mixed.produce(command);
        ASSERT_THAT(quiet, Succeeds());
        EXPECT_THAT(warnings_of(quiet), ElementsAre());
    }
}

/// With --sm or --sm-list naming some of the VCF's individuals, the frequencies are theirs.
TEST(Pileup, RefusesFrequenciesOfIndividualsWithoutACall) {
    // A calls no allele anywhere; B is 0/1 at 1:12, 1/1 at 1:14 and uncalled at 2:50; C is 0/0.
    const std::string vcf = tabs(
        "##fileformat=VCFv4.2\n##contig=<ID=1>\n##contig=<ID=2>\n"
        "##INFO=<ID=AF,Number=A,Type=Float,Description=\"\">\n"
        "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"\">\n"
        "#CHROM POS ID REF ALT QUAL FILTER INFO FORMAT A B C\n"
        "1 12 . A C . . AF=0.25 GT ./. 0/1 0/0\n"
        "1 14 . G T . . AF=0.25 GT ./. 1/1 0/0\n"
        "2 50 . A C . . AF=0.25 GT ./. ./. 0/0\n");
    const struct {
        Arguments options;
        std::string refusal;  // empty: the run is sound
        std::string afs;      // of the SNP file then
    } cases[] = {
        {{"--sm", "A"},
         "A, whom --sm selects from in.vcf, calls no allele at any of the 3 sites read (GT is "
         "missing at each), so the frequency of every site would be 0 rather than the AF of the "
         "VCF. Name individuals with genotypes in --sm, or leave out --sm so that the VCF's AF is "
         "used",
         ""},
        {{"--sm-list", "list"},
         "A, whom --sm-list list selects from in.vcf, calls no allele at any of the 3 sites read "
         "(GT is missing at each), so the frequency of every site would be 0 rather than the AF of "
         "the VCF. Name individuals with genotypes in --sm-list, or leave out --sm-list so",
         ""},
        // B's calls give the frequencies, also where A has none.
        {{"--sm", "A", "--sm-list", "list2"}, "", "0.50000 1.00000 0.00000"},
        {{"--sm", "B"}, "", "0.50000 1.00000 0.00000"},
        {{}, "", "0.25000 0.25000 0.25000"},  // the cure: INFO's AF
    };
    for (const std::string command : {"dsc-pileup", "digital-pileup", "dsc-dump"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(command + " " + testing::PrintToString(c.options));
            const Experiment e;
            e.write_reads({"1", "2"}, example_reads());
            e.write("in.vcf", vcf);
            e.write("list", "A\n");
            e.write("list2", "B\n");
            const RunResult run = e.produce(command, c.options);
            if (!c.refusal.empty()) {
                EXPECT_THAT(run, FailsWith(c.refusal));
                std::vector<std::string> left;
                for (const auto& entry : std::filesystem::directory_iterator(e.path(""))) {
                    const std::string name = entry.path().filename().string();
                    if (!name.starts_with('.')) left.push_back(name);  // the run's own logs
                }
                EXPECT_THAT(left,
                            testing::UnorderedElementsAre("in.sam", "in.vcf", "list", "list2"));
                continue;
            }
            ASSERT_THAT(run, Succeeds());
            if (command == "dsc-dump") {
                ASSERT_THAT(e.run({"dsc-dump2plp", "--in", "out", "--out", "out"}), Succeeds());
            }
            std::string afs;
            std::istringstream rows(e.body("out.var.gz"));
            for (std::string row; std::getline(rows, row);)
                append(afs, afs.empty() ? "" : " ", row.substr(row.rfind('\t') + 1));
            EXPECT_EQ(afs, c.afs);
        }
    }
}

TEST(Pileup, ARegionWithoutReadsSaysSo) {
    const Experiment e;
    write_example(e);
    write_reads(e, "in.bam", e.read("in.sam"), Index::kWith);
    write_variants(e, "in.bcf", e.read("in.vcf"), Index::kWith);
    const RunResult run = e.run({"dsc-dump", "--sam", "in.bam", "--vcf", "in.bcf", "--out", "out",
                                 "--region", "1:12-5000"});
    ASSERT_THAT(run, Succeeds());
    EXPECT_THAT(warnings_of(run), ElementsAre());
    // A region read from a file with CRLF line ends is echoed without its '\r'.
    const RunResult empty = e.run({"dsc-dump", "--sam", "in.bam", "--vcf", "in.bcf", "--out",
                                   "empty", "--region", "2:40-60\r"});
    ASSERT_THAT(empty, Succeeds());
    EXPECT_THAT(warnings_of(empty), ElementsAre("in.bam holds no read in --region 2:40-60. Give a "
                                                "region that the reads cover"));
    // The 8 reads on contig 1, the duplicate among them.
    const RunResult filtered = e.run({"dsc-dump", "--sam", "in.bam", "--vcf", "in.bcf", "--out",
                                      "filtered", "--region", "1:1-5000\r", "--min-MQ", "61"});
    ASSERT_THAT(filtered, Succeeds());
    EXPECT_THAT(warnings_of(filtered),
                ElementsAre(HasSubstr("0 of 8 reads of in.bam in --region 1:1-5000 passed the read "
                                      "filters: 8 have a mapping quality below --min-MQ 61, 1 a "
                                      "FLAG bit of --excl-flag 3844. Check")));
}

/// Each command tests --min-BQ on a base's own quality and caps it afterwards, so no pair of the
/// two drops a base where both are given. Only a command that loads the pileup can lose them.
TEST(Pileup, ACapBelowTheMinimumQualityKeepsEveryBaseAndWarnsOfTheLoaders) {
    const std::string warning =
        "--cap-BQ 12 caps every base of the pileup below 13, so sorvane and kithra at their "
        "default --min-BQ 13 would drop every base of it. Give a --cap-BQ of at least 13, or a "
        "--min-BQ of at most 12 where the pileup is loaded";
    // The rows of a pileup with every quality lowered to 12, the character '-'.
    const auto capped_at_12 = [](const std::string& rows) {
        std::istringstream lines(rows);
        std::string text;
        for (std::string row; std::getline(lines, row);) {
            const size_t qualities = row.rfind('\t') + 1;
            append(text, row.substr(0, qualities), std::string(row.size() - qualities, '-'), '\n');
        }
        return text;
    };
    for (const std::string command : {"dsc-pileup", "digital-pileup", "dsc-dump"}) {
        SCOPED_TRACE(command);
        const Experiment e;
        write_example(e);
        const auto pile_up = [&](const Arguments& options) {
            std::filesystem::remove_all(e.path("out.tmp"));  // whose reuse dsc-dump warns of
            RunResult run = e.produce(command, options);
            if (command == "dsc-dump" && run.status == 0) {
                EXPECT_THAT(e.run({"dsc-dump2plp", "--in", "out", "--out", "out"}), Succeeds());
            }
            return run;
        };
        ASSERT_THAT(pile_up({}), Succeeds());
        const std::string uncapped = e.body("out.plp.gz");
        ASSERT_THAT(uncapped, HasSubstr("?"));  // quality 30

        const RunResult run = pile_up({"--min-BQ", "13", "--cap-BQ", "12"});
        ASSERT_THAT(run, Succeeds());
        EXPECT_THAT(warnings_of(run), ElementsAre(warning));
        EXPECT_LT(run.err.find(warning), run.err.find("Initializing"));
        EXPECT_EQ(e.body("out.plp.gz"), capped_at_12(uncapped));
        EXPECT_THAT(warnings_of(pile_up({"--min-BQ", "13", "--cap-BQ", "13"})), ElementsAre());
    }
    // A dump without sites holds no base that a cap could lower.
    const Experiment dump;
    write_example(dump);
    const RunResult unsited =
        dump.run({"dsc-dump", "--sam", "in.sam", "--out", "out", "--cap-BQ", "12"});
    ASSERT_THAT(unsited, Succeeds());
    EXPECT_THAT(unsited.err, Not(HasSubstr("--cap-BQ 12 caps")));

    const Experiment e;
    write_example(e);
    write_donors(e, "A B", tabs("1 12 . A C . . . GT 0/0 1/1\n1 14 . G T . . . GT 0/1 1/1\n"));
    ASSERT_THAT(e.produce("dsc-pileup", {"--cap-BQ", "12"}), Succeeds());
    for (const std::string loader : {"kithra --plp out --nsample 2 --out k",
                                     "sorvane --plp out --vcf donors.vcf --field GT"}) {
        SCOPED_TRACE(loader);
        EXPECT_THAT(warnings_of(e.run_line(loader)),
                    ElementsAre(HasSubstr("No base of out.plp.gz passed --min-BQ 13")));
        // The cure: a --min-BQ that the capped qualities reach.
        const RunResult cured = e.run_line(loader + " --min-BQ 12");
        ASSERT_THAT(cured, Succeeds());
        EXPECT_THAT(cured.err, Not(HasSubstr("passed --min-BQ")));
    }
    // Below the cap of 20 of sorvane and kithra, and in kithra-old, which applies neither option.
    ASSERT_THAT(e.produce("dsc-pileup"), Succeeds());
    for (const std::string line :
         {"sorvane --plp out --vcf donors.vcf --field GT --min-BQ 30",
          "sorvane --sam in.sam --vcf donors.vcf --field GT --min-BQ 30 --out s",
          "kithra --plp out --nsample 2 --out k --min-BQ 30",
          "kithra-old --plp out --nsample 2 --out k --cap-BQ 5"})
        EXPECT_THAT(e.run_line(line), Succeeds()) << line;
}

TEST(Pileup, BadOptionsAndFailedOutputsAreFatal) {
    const Experiment e;
    write_example(e);
    const Arguments inputs = {"dsc-pileup", "--sam", "in.sam", "--vcf", "in.vcf"};
    EXPECT_THAT(e.run(inputs), FailsWith("(int32_t, char**)] --out parameter is missing"));
    EXPECT_THAT(e.run({"dsc-pileup", "--vcf", "in.vcf", "--out", "out"}),
                FailsWith("sam_file_name is empty (give the alignments with --sam)"));
    EXPECT_THAT(e.run({"digital-pileup", "--sam", "in.sam", "--out", "out"}),
                FailsWith("bcf_file_name is empty (give the variant sites with --vcf)"));
    EXPECT_THAT(e.run({"dsc-dump", "--sam", "in.sam", "--region", "1:1-9", "--out", "out"}),
                FailsWith("Cannot load index (in.sam: the index must stand beside it"));
    EXPECT_THAT(e.produce("dsc-pileup", {"--tag-group", "CBX"}),
                FailsWith("cmdVellDscPileup] Cannot recognize group tag CBX. It is suppose"));
    EXPECT_THAT(e.produce("dsc-dump", {"--tag-UMI", "U"}), FailsWith("recognize UMI tag U."));
    EXPECT_THAT(e.run({"digital-pileup", "--sam", "in.sam", "--vcf", "in.vcf", "--out", "no/out"}),
                FailsWith("cmdVellDigitalPileup] Cannot create no/out.* file"));

    for (const char* output : {"out.cel.gz", "out.var.gz", "out.plp.gz", "out.umi.gz"}) {
        const Experiment full;
        write_example(full);
        full.full_disk(output);
        EXPECT_THAT(full.produce("dsc-pileup"), FailsWith(output));
    }
}

}  // namespace
}  // namespace tessary
