/*
 * Runs the commands as a user would: dsc-dump deals reads out by barcode into chunk files, and
 * dsc-dump2plp piles those files up again. Small examples check each file byte for byte, and a
 * simulated pool checks that the detour gives the same pileup as dsc-pileup. Other tests cover
 * regions, damaged input and indexes, full disks, and what a failed run leaves behind. Most use an
 * Experiment folder, into which the inputs are written before the first command.
 */
#include <filesystem>
#include <set>
#include <sstream>
#include <utility>

#include "pileup/experiment.h"
#include "support/genomic_files.h"
#include "support/simulated_pool.h"

namespace tessary {
namespace {

/// The site 1:12 is there twice, and the VCF has ended before the last reads come.
void write_example(const Experiment& e) {
    // Each site tests one thing: two substitutions share 1:12, the record AT to C is no
    // single-base variant and gets no SNP id, and 1:14 is reached twice by one UMI. The first read
    // covers 12 and 14 but skips 13.
    e.write_sites({"1"}, site_line("1", 12) + site_line("1", 12, "A", "G") +
                             site_line("1", 12, "AT", "C") + site_line("1", 14));
    e.write_reads({"1", "M"}, read_line(0, "1", 12, "1M1N1M", "CA", "CB:Z:B UB:Z:TT", "~5") +
                                  read_line(16, "1", 13, "1M", "C", "CB:Z:A UB:Z:GG") +
                                  read_line(0, "1", 14, "1M", "C", "CB:Z:B UB:Z:TT") +
                                  read_line(0, "1", 14, "1M", "C", "UB:Z:TT") +
                                  read_line(0, "M", 14, "1M", "C", "CB:Z:C"));
}

TEST(Dump, DealsReadsOutByBarcodeAndPilesThemUpAgain) {
    const Experiment e;
    write_example(e);
    // With the seed 0 the hash of one character is its code: B and . are even, A and C odd.
    ASSERT_THAT(e.produce("dsc-dump", {"--chunks", "2", "--seed", "0"}), Succeeds());
    // Barcodes are numbered as they first appear in the reads; "." stands for a read without one.
    EXPECT_EQ(e.read("out.barcodes.tsv.gz"),
              tabs("ID BARCODE CHUNK\n0 B 0\n1 A 1\n2 . 0\n3 C 1\n"));
    EXPECT_EQ(e.read("out.variants.tsv.gz"), tabs("ID CHROM POS REF ALT AF\n"
                                                  "0 1 12 A C 0.25000\n"
                                                  "1 1 12 A G 0.25000\n"
                                                  "2 1 14 A C 0.25000\n"));
    // A line holds barcode id, UMI, strand, the numbers of blocks and of SNP entries, then both
    // lists. An entry is SNP, allele, quality. The first read has C at 1:12, which is allele 1 of
    // A/C but neither allele of A/G, hence 0:1 and 1:2. Its quality '~' (93) is held to 40, and
    // '5' is 20.
    EXPECT_EQ(e.read("out.tmp/chunk.00000.tsv.gz"),
              tabs("0 TT + 2 3 1:12:1 1:14:1 0:1:40 1:2:40 2:0:20\n"
                   "0 TT + 1 1 1:14:1 2:1:30\n"
                   "2 TT + 1 1 1:14:1 2:1:30\n"));
    EXPECT_EQ(e.read("out.tmp/chunk.00001.tsv.gz"), tabs("1 GG - 1 0 1:13:1\n3 . + 1 0 M:14:1\n"));

    ASSERT_THAT(e.run({"dsc-dump2plp", "--in", "out", "--out", "p", "--chunk-id", "1"}),
                Succeeds());
    // Droplets are numbered anew, chunk by chunk: B and . from chunk 0, then A and C from chunk 1,
    // so A changes from 1 to 2.
    EXPECT_EQ(e.body("p.cel.gz"), tabs("0 B 2 1 3 3\n1 . 1 1 1 1\n2 A 1 1 0 0\n3 C 1 1 0 0\n"));
    // B has two reads with the UMI TT at SNP 2. They count once, and the first one stays (allele
    // 0, quality 20), although the second has quality 30.
    EXPECT_EQ(e.body("p.plp.gz"), tabs("0 0 1 I\n0 1 2 I\n0 2 0 5\n1 2 1 ?\n"));
    // The two numbers behind the UMI count its reads on the forward and on the reverse strand. A
    // block shared by both reads of TT is listed once.
    EXPECT_EQ(e.read("p.umi.gz"), tabs("0 TT 2 0 1:12:1:+ 1:14:1:+\n1 TT 1 0 1:14:1:+\n"
                                       "2 GG 0 1 1:13:1:-\n3 . 1 0 M:14:1:+\n"));
    EXPECT_THAT(e.body("p.var.gz"), testing::EndsWith(tabs("\n2 1 14 A C 0.25000\n")));
}

TEST(Dump, SkipsWhatItIsAskedTo) {
    const Experiment e;
    write_example(e);
    ASSERT_THAT(e.produce("dsc-dump", {"--chunks", "1", "--skip-umi", "--skip-empty-group"}),
                Succeeds());
    // Without UMI blocks a read is written only for its SNP entries, so the reads of A and C leave
    // no line. The read without a barcode is gone as well.
    EXPECT_EQ(e.read("out.tmp/chunk.00000.tsv.gz"),
              tabs("0 TT + 0 3 0:1:40 1:2:40 2:0:20\n0 TT + 0 1 2:1:30\n"));
    // Its pileup has reads, but no UMI for a count matrix.
    ASSERT_THAT(e.run({"dsc-dump2plp", "--in", "out", "--out", "s"}), Succeeds());
    e.write("genes.gtf", "");
    EXPECT_THAT(e.run({"plp-make-dge-matrix", "--plp", "s", "--gtf", "genes.gtf", "--out", "m"}),
                FailsWith("s.umi.gz holds no UMI, although the droplets of s.cel.gz have 2 reads"));
    EXPECT_FALSE(e.exists("m"));

    // Without a VCF. The barcode of a read that is dropped for its UMI stays.
    ASSERT_THAT(e.run({"dsc-dump", "--sam", "in.sam", "--out", "bare", "--chunks", "1",
                       "--skip-empty-umi"}),
                Succeeds());
    ASSERT_THAT(e.run({"dsc-dump2plp", "--in", "bare", "--out", "p"}), Succeeds());
    // The read without a barcode still counts, as only a missing UMI was to be skipped.
    EXPECT_EQ(e.body("p.cel.gz"), tabs("0 B 2 1 0 0\n1 A 1 1 0 0\n2 . 1 1 0 0\n3 C 0 0 0 0\n"));
    EXPECT_FALSE(e.exists("bare.variants.tsv.gz") || e.exists("p.var.gz") || e.exists("p.plp.gz"));
}

TEST(Dump, ARegionNeedsNoCommonOrderOfContigs) {
    const Experiment e;
    // The VCF has contig 2 before 1 and the reads have 1 before 2. A region keeps to one contig,
    // so this does not matter.
    e.write_sites({"2", "1"}, site_line("2", 5) + site_line("1", 5) + site_line("1", 50));
    e.write_reads({"1", "2"}, read_line(0, "1", 5, "1M", "C", "CB:Z:A UB:Z:A") +
                                  read_line(0, "1", 50, "1M", "C", "CB:Z:B UB:Z:A") +
                                  read_line(0, "2", 5, "1M", "C", "CB:Z:C UB:Z:A"));
    write_reads(e, "in.bam", e.read("in.sam"), Index::kWith);
    write_variants(e, "in.bcf", e.read("in.vcf"), Index::kWith);
    // A region read from a file may keep a blank or the '\r' of a CRLF line end.
    for (const std::string region : {"1:40-60", "1:40-60 ", "1:40-60\r"}) {
        ASSERT_THAT(e.run({"dsc-dump", "--sam", "in.bam", "--vcf", "in.bcf", "--out", "out",
                           "--chunks", "1", "--region", region}),
                    Succeeds())
            << region;
        // SNP ids count only the sites within the region, so 1:50 becomes SNP 0.
        EXPECT_EQ(e.read("out.tmp/chunk.00000.tsv.gz"), tabs("0 A + 1 1 1:50:1 0:1:30\n"));
    }

    // Read up to its comma, the end would be 60, and the run would succeed on a smaller region.
    EXPECT_THAT(e.run({"dsc-dump", "--sam", "in.bam", "--vcf", "in.bcf", "--out", "commas",
                       "--region", "1:40-60,000"}),
                FailsWith("Cannot parse 1:40-60,000 in genomeLocus::genomeLocus(): a region is "
                          "contig:start-end, with positions in digits alone"));
}

TEST(Dump, ARegionThatCannotBeReadSaysWhy) {
    const Experiment e;
    // The contig 2 is declared but has no record, and 5 is missing from the reads. The index of
    // the BCF lists all three contigs, that of the VCF only the two with records.
    e.write_sites({"1", "2", "5"}, site_line("1", 5) + site_line("1", 50) + site_line("5", 5));
    e.write_reads({"1", "2"}, read_line(0, "1", 5, "1M", "C", "CB:Z:A UB:Z:A"));
    write_reads(e, "in.bam", e.read("in.sam"), Index::kWith);
    write_variants(e, "in.bcf", e.read("in.vcf"), Index::kWith);
    write_variants(e, "in.vcf.gz", e.read("in.vcf"), Index::kWith);
    // Two ways to have no index: this file is BGZF and could be indexed, while plain gzip below
    // could not.
    write_variants(e, "bare.vcf.gz", e.read("in.vcf"));
    e.write_gzip("gzip.vcf.gz", e.read("in.vcf"));
    const struct {
        const char *sites, *region;
        std::string message;
    } cases[] = {
        {"in.bcf", "3:1-10",
         "no overlapping interval found in : in.bcf (the region 3:1-10 lies on 3, and in.bcf has "
         "no record there; its index lists 1, 2, 5)"},
        {"in.vcf.gz", "3:1-10", "no record there; its index lists 1, 5)"},
        {"bare.vcf.gz", "1:1-10",
         "no overlapping interval found in : bare.vcf.gz (the region 1:1-10 can be read only "
         "through an index, and bare.vcf.gz has none. Index it, and keep the index beside it as "
         "bare.vcf.gz.tbi)"},
        {"in.vcf", "1:1-10",
         "no random access support for non-BGZF VCF file: in.vcf (the region 1:1-10 needs an "
         "index, and a VCF can have one only when bgzip compressed it: run bgzip in.vcf, then "
         "tabix -p vcf in.vcf.gz, and give in.vcf.gz)"},
        {"gzip.vcf.gz", "1:1-10", "it is compressed otherwise, so decompress it, compress it with"},
        {"in.bcf", "5:1-10",
         "] no informative interval found in the region 5:1-10 of in.bam: in.bam has no contig 5 "
         "(its contigs are 1, 2)\n"},
        {"in.vcf.gz", "1:100-200",
         "Cannot read any single variant from in.vcf.gz] (in.vcf.gz has no record in the region "
         "1:100-200)"},
        {"in.bcf", "1:200-100", "(the region 1:200-100 starts after its end)"},
        {"in.bcf", "1:1:5-9\r",
         "Cannot parse 1:1:5-9 in genomeLocus::genomeLocus(): a region is contig:start-end, and "
         "this one holds 2 ':'. The first ':' ends the contig, so a contig whose name holds ':' "
         "cannot be given as a region\n"},
        {"in.bcf", "1:5x-9\r", "Cannot parse 1:5x-9 in genomeLocus::genomeLocus(): a region is"},
    };
    for (const auto& c : cases)
        EXPECT_THAT(e.run({"dsc-dump", "--sam", "in.bam", "--vcf", c.sites, "--out", "out",
                           "--region", c.region}),
                    FailsWith(c.message))
            << c.sites << " " << c.region;
}

TEST(Dump, ADamagedIndexIsFatal) {
    const struct {
        std::string reads, sites, index;
        size_t bytes_kept;  // up to within the first bin
    } cases[] = {{"in.bam", "in.bcf", "in.bam.bai", 18},
                 {"in.bam", "in.bcf", "in.bcf.csi", 30},
                 {"in.bam", "in.vcf.gz", "in.vcf.gz.tbi", 48},
                 {"in.cram", "in.bcf", "in.cram.crai", 0}};
    for (const auto& c : cases) {
        const Experiment e;
        write_example(e);
        write_reads(e, c.reads, e.read("in.sam"), Index::kWith);
        write_variants(e, c.sites, e.read("in.vcf"), Index::kWith);
        // The shortened index is packed again as a whole BGZF file, so only its content ends
        // early. The 18 bytes of the .bai stop within the chunk count of its first bin (4 fields
        // of 4 bytes, and 2 bytes more). The .crai gets one line with a contig number far beyond
        // those of the reads.
        e.write_bgzf(c.index, c.bytes_kept > 0 ? e.read(c.index).substr(0, c.bytes_kept)
                                               : tabs("2147483647 1 1 1 1 1\n"));
        EXPECT_THAT(e.run({"dsc-dump", "--sam", c.reads, "--vcf", c.sites, "--out", "out",
                           "--region", "1:1-99"}),
                    FailsWith("The index " + c.index + " is truncated or damaged"));
    }
}

TEST(Dump, BadOptionsAndFailedOutputsAreFatal) {
    const Experiment e;
    write_example(e);
    // A folder that was there before the run stays after it.
    std::filesystem::create_directory(e.path("out.tmp"));
    EXPECT_THAT(e.produce("dsc-dump", {"--chunks", "0"}), FailsWith("use 0 (less than 1) chunk"));
    const RunResult again = e.produce("dsc-dump", {"--chunks", "100000"});
    EXPECT_THAT(again, FailsWith("Cannot use 100000 (more than 99999) chunks"));
    EXPECT_THAT(again.err, HasSubstr("The directory out.tmp already exists"));
    EXPECT_THAT(e.run({"dsc-dump", "--sam", "in.sam", "--out", "no/out"}),
                FailsWith("Cannot create the directory no/out.tmp"));
    EXPECT_THAT(e.run({"dsc-dump2plp"}), FailsWith("Missing required option --in-prefix"));

    for (const char* output :
         {"out.tmp/chunk.00001.tsv.gz", "out.barcodes.tsv.gz", "out.variants.tsv.gz", "p.var.gz",
          "p.cel.gz", "p.plp.gz", "p.umi.gz"}) {
        const std::string link = e.full_disk(output);
        // The dump is made afresh for each output, since dsc-dump2plp needs a whole one to read
        // before its own file can fail.
        RunResult run = e.produce("dsc-dump", {"--chunks", "2"});
        if (*output == 'p') run = e.run({"dsc-dump2plp", "--in", "out", "--out", "p"});
        EXPECT_THAT(run, FailsWith(output));
        // Otherwise the next round would fail on this file again.
        std::filesystem::remove(link);
    }
}

TEST(Dump, AFailedRunLeavesNothingThatPassesForAResult) {
    const Experiment e;
    write_example(e);
    e.write("out.lmix", "not opened by the run\n");
    ASSERT_THAT(e.produce("dsc-dump", {"--chunks", "2", "--seed", "0"}), Succeeds());
    // The second chunk is damaged: the first is in the pileup files by then, one of them closed.
    e.write_gzip("out.tmp/chunk.00001.tsv.gz", tabs("1 GG - 1 0 1:5\n"));
    const RunResult run = e.run({"dsc-dump2plp", "--in", "out", "--out", "p"});
    EXPECT_THAT(run, FailsWith("Cannot parse the block 1:5"));
    EXPECT_THAT(run.err, HasSubstr("\n\nRemoved the 4 files and 0 folders that this run had made"));
    for (const char* output : {"p.var.gz", "p.cel.gz", "p.plp.gz", "p.umi.gz"})
        EXPECT_FALSE(e.exists(output)) << output;
    EXPECT_TRUE(e.exists("out.tmp/chunk.00000.tsv.gz"));

    // The reads break off after the chunk files and their folder are made.
    e.write("in.sam", e.read("in.sam") + "r\t0\t1\tx\n");
    // Only a folder that the run makes itself is removed after a failure, so the old one has to go
    // first.
    std::filesystem::remove_all(e.path("out.tmp"));
    EXPECT_THAT(e.produce("dsc-dump", {"--chunks", "2"}),
                FailsWith("Removed the 2 files and 1 folder that this run had made"));
    EXPECT_FALSE(e.exists("out.tmp"));
    EXPECT_TRUE(e.exists("out.barcodes.tsv.gz"));  // of the earlier run, and not opened
    // Shares the prefix of the outputs, but is not the run's own and must survive both failures.
    EXPECT_EQ(e.read("out.lmix"), "not opened by the run\n");
}

TEST(Dump, ADamagedDumpIsFatal) {
    const std::string chunk = "d.tmp/chunk.00000.tsv.gz", barcodes = "d.barcodes.tsv.gz";
    const std::string variants = "d.variants.tsv.gz", line_1 = " (" + chunk + ", line 1)";
    // Each case replaces one file of a small valid dump. Numbers that a line announces must match
    // what follows, ids must run from 0 without gaps or repeated barcodes, and every SNP must be
    // among the variants. The limits are met from outside: alleles -1 and 256, and chunk 99999,
    // one above the highest number that 99999 chunks can have.
    const struct {
        std::string file, text, message;
    } cases[] = {
        {chunk, "0 A + 1 0 1:5\n", "Cannot parse the block 1:5" + line_1},
        {chunk, "0 A + 0 1 0:1\n", "Cannot parse the SNP entry 0:1" + line_1},
        {chunk, "0 A + 0 1 0:-1:30\n", "Cannot parse the SNP entry"},
        {chunk, "0 A + 0 1 0:256:30\n", "Cannot parse the SNP entry"},
        {chunk, "0 A + 0 1 1:1:30\n", "SNP 1 is not among the 1 variants of the dump" + line_1},
        {chunk, "0 A + 2 0 1:5:1\n", "2 blocks and 0 SNP entries that it announces" + line_1},
        {chunk, "0 A + -1 1\n", "Column 4 holds -1"},
        {chunk, "1 A + 0 0\n", "Cannot find 1 from ibcd_map"},
        {chunk, "", chunk + " is empty"},
        {barcodes, "", "Cannot read the first line of " + barcodes},
        {barcodes, "h\n0 A\n", "the line 0 because it does not have 3 tokens"},
        {barcodes, "h\n1 A 0\n", "the line 1 because expected ID is 0 but observed is 1"},
        {barcodes, "h\n0 A -1\n", "(" + barcodes + ", line 2)"},
        {barcodes, "h\n0 A 99999\n", "cannot have a chunk 99999 (" + barcodes + ", line 2)"},
        {barcodes, "h\n0 A 0\n1 A 0\n", "Unexpected barcode ID 0 when expecting 1"},
        {barcodes, "h\n0 A 0\n1 B 1\n", "Cannot open file d.tmp/chunk.00001.tsv.gz"},
        {variants, "h\n3 1 5 A C 0.5\n", "the line because expected ID is 0 but observed is 3"},
        {variants, "h\n0 1 5 A C 0r5\n", "AF 0r5 is not a number from 0 to 1 (" + variants},
    };
    for (const auto& c : cases) {
        const TempDir dir;
        std::filesystem::create_directory(dir.path("d.tmp"));
        dir.write(barcodes, "h\n0 A 0\n");
        dir.write(variants, "h\n0 1 5 A C 0.5\n");
        dir.write(chunk, "0 A + 1 1 1:5:1 0:1:30\n");
        // Comes last, to overwrite the valid file of the same name.
        dir.write(c.file, c.text);
        EXPECT_THAT(dir.run({"dsc-dump2plp", "--in", "d", "--out", "p"}), FailsWith(c.message));
    }
}

TEST(Dump, HoldsQualitiesToTheRangeOfTheDirectPileup) {
    const TempDir dir;
    std::filesystem::create_directory(dir.path("d.tmp"));
    dir.write("d.barcodes.tsv.gz", "h\n0 A 0\n");
    dir.write("d.variants.tsv.gz", "h\n0 1 5 A C 0.5\n");
    dir.write("d.tmp/chunk.00000.tsv.gz", "0 A + 0 1 0:1:200\n0 B + 0 1 0:0:-1\n");
    ASSERT_THAT(dir.run({"dsc-dump2plp", "--in", "d", "--out", "p"}), Succeeds());
    // Quality 200 is lowered to 127 and -1 raised to 0, which gives the characters 33 + 127 and
    // '!'. The two UMIs are separate observations, so the alleles read "10".
    EXPECT_EQ(dir.read("p.plp.gz"), tabs("#DROPLET_ID SNP_ID ALLELES BASEQS\n0 0 10 ") +
                                        static_cast<char>('!' + 127) + "!\n");
}

/// The rows of a pileup's file, with barcodes in place of droplet ids.
std::multiset<Arguments> rows_by_barcode(const Experiment& e, const std::string& prefix,
                                         const char* suffix) {
    const std::vector<Arguments> droplets = rows_of(e.body(prefix + ".cel.gz"));
    std::multiset<Arguments> rows;
    for (Arguments& row : rows_of(e.body(prefix + suffix))) {
        // A droplet's id is also its row in .cel.gz. The ids depend on the order in which a
        // command meets the droplets, so only barcodes can be compared between two pileups.
        row[0] = droplets.at(std::stoi(row[0]))[1];
        rows.insert(row);
    }
    return rows;
}

/// The VCF of the pool has no site after this one, which many reads cover.
constexpr int kLastSite = 168867;

/// The pool's sites with one more on a contig that the reads lack, and with none after `kLastSite`,
/// so that the VCF ends among the reads. Every fifth record may come twice.
std::string pool_sites(const Experiment& e, bool repeat) {
    std::istringstream lines(e.read("sites.vcf.gz"));
    std::string vcf;
    bool seen_chr2 = false;
    int records = 0;
    for (std::string line; std::getline(lines, line);) {
        line += '\n';
        if (line.starts_with("##contig=<ID=chr2,")) vcf += "##contig=<ID=chrUn>\n";
        // True once only, so the extra site stands directly before the first record of chr2,
        // matching the place of its contig in the header.
        if (line.starts_with("chr2\t") && !std::exchange(seen_chr2, true))
            vcf += site_line("chrUn", 5);
        // Skips "chr3" and the tab; std::stoi stops at the next tab.
        if (line.starts_with("chr3\t") && std::stoi(line.substr(5)) > kLastSite) break;
        vcf += line;
        // The count goes up only for records and only if asked to repeat. It starts at 0, so the
        // records 0, 5, 10 and so on come twice.
        if (repeat && !line.starts_with('#') && records++ % 5 == 0) vcf += line;
    }
    return vcf;
}

TEST(Dump, GivesTheSamePileupAsTheDirectCommand) {
    const Experiment e;
    simulate_pool(e, {"cells=40", "empties=40", "umis=200", "contigs=3", "genes=10", "spacing=60"});
    e.write("once.vcf", pool_sites(e, false));
    e.write("twice.vcf", pool_sites(e, true));
    ASSERT_THAT(e.run({"dsc-pileup", "--sam", "pool.bam", "--vcf", "once.vcf", "--out", "out"}),
                Succeeds());
    // Reads the repeated sites, while the direct command got each once; equal results show that
    // repeats are merged. Both commands can share the prefix, as their file names differ.
    ASSERT_THAT(e.run({"dsc-dump", "--sam", "pool.bam", "--vcf", "twice.vcf", "--out", "out"}),
                Succeeds());
    ASSERT_THAT(e.run({"dsc-dump2plp", "--in", "out", "--out", "dumped"}), Succeeds());

    const std::vector<Arguments> sites = rows_of(e.body("out.var.gz"));
    EXPECT_THAT(sites,
                testing::Contains(ElementsAre(testing::_, "chrUn", "5", "A", "C", "0.25000")));
    const std::string last_site = std::to_string(sites.size() - 1);
    // Makes sure that reads really cover the last site, where the VCF ends before the reads do.
    EXPECT_GE(std::ranges::count(rows_of(e.body("out.plp.gz")), last_site,
                                 [](const Arguments& row) { return row[1]; }),
              20);
    // A plain comparison keeps whole files out of the message when it fails.
    EXPECT_TRUE(e.read("dumped.var.gz") == e.read("out.var.gz"));
    for (const char* suffix : {".cel.gz", ".plp.gz", ".umi.gz"}) {
        const std::multiset<Arguments> direct = rows_by_barcode(e, "out", suffix);
        // Guards against two nearly empty pileups passing as equal; the pool has 80 barcodes.
        EXPECT_GE(direct.size(), 70U);
        EXPECT_TRUE(rows_by_barcode(e, "dumped", suffix) == direct) << suffix;
    }
}

}  // namespace
}  // namespace tessary
