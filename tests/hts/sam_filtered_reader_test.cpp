/*
 * Reads six small alignments through the filtered reader and compares the names that come out, in
 * order, with those expected. The fixture creates a new reader for each input, fills in its
 * settings and calls init_params(), after which a test may still change filters before it reads.
 * The cases cover files and pipes, regions and target lists, with and without an index, as well as
 * jumps, the buffer of past reads and progress notices. Damaged input has to end the process, so
 * those checks run as death tests.
 */
#include "hts/sam_filtered_reader.h"

#include <filesystem>

#include "hts/damage.h"
#include "support/genomic_files.h"

namespace tessary {
namespace {

using testing::ExitedWithCode;

// Each name is one letter, so a result such as "ade" lists the reads that passed. Read c spans 250
// to 353, because its gap of 100 counts (2 + 100 + 2 bases), and a spans 100 to 103. Several cases
// below lie exactly on these ends.
const std::string kSam = tabs(
    "@HD VN:1.6 SO:coordinate\n@SQ SN:1 LN:1000\n@SQ SN:2 LN:1000\n"
    "a 0 1 100 20 4M * 0 0 ACGT IIII\n"
    "b 0 1 180 19 4M * 0 0 ACGT IIII\n"
    "c 1024 1 250 60 2M100N2M * 0 0 ACGT IIII\n"
    "d 16 1 400 60 4M * 0 0 ACGT IIII\n"
    "e 0 2 50 60 4M * 0 0 ACGT IIII\n"
    "u 4 * 0 0 * * 0 0 ACGT IIII\n");

/// The names of the reads that are still to come, in one text.
std::string rest_of(SAMFilteredReader& reader) {
    std::string names;
    while (const bam1_t* read = reader.read()) names += bam_get_qname(read);
    return names;
}

struct AlignmentReader : testing::Test {
    /// Sets `reader` up afresh; `targets` are the lines of a target file.
    void open(const std::string& path, const std::string& region = "",
              const std::string& targets = "", bool sequential = false) {
        reader = std::make_unique<SAMFilteredReader>();
        reader->sam_file_name = path;
        reader->target_region = region;
        if (!targets.empty()) reader->target_file_name = dir.write("targets", targets);
        reader->sequential = sequential;
        reader->progress_interval = 0;
        // Opens the file and applies region and targets, so those must be set before it.
        reader->init_params();
    }
    std::string read_all(const std::string& path) {
        open(path);
        return rest_of(*reader);
    }

    // Stands before `bam`, whose initialiser writes into this folder: members are built in the
    // order of their declaration.
    TempDir dir;
    const std::string bam = write_reads(dir, "indexed.bam", kSam, Index::kWith);
    std::unique_ptr<SAMFilteredReader> reader;
};

TEST_F(AlignmentReader, FiltersEveryFormatFromFilesAndPipes) {
    for (const char* name : {"in.sam", "in.bam", "in.cram"}) {
        SCOPED_TRACE(name);
        open(write_reads(dir, name, kSam));
        // The limit is inclusive: a has quality 20 and stays, b has 19 and goes. The flags 3844
        // are 4 + 256 + 512 + 1024 + 2048, which removes c (1024) and u (4). Hence 6 reads seen
        // and 3 skipped.
        reader->min_mapq = 20;
        reader->exclude_flag = 3844;
        EXPECT_EQ(rest_of(*reader), "ade");
        EXPECT_EQ(std::tuple(reader->n_read, reader->n_skipped, reader->n_buffered, reader->eof),
                  std::tuple(6, 3, 1, true));
        EXPECT_STREQ(bam_get_qname(reader->cursor()), "e");
        reader->close();
        // A pipe cannot be rewound, so the format must be recognised without going back to the
        // start of the input.
        EXPECT_EQ(read_all(Pipe(dir.read_bytes(name)).path()), "abcdeu");
    }
}

TEST_F(AlignmentReader, DecodesCramWithTheGivenReference) {
    const std::string bases = "\n" + std::string(1000, 'A') + "\n";
    const std::string fasta = write_fasta(dir, "gone.fa", ">1" + bases + ">2" + bases);
    SAMFilteredReader cram;
    cram.sam_file_name = write_reads(dir, "in.cram", kSam, Index::kWithout, fasta);
    cram.ref_file_name = dir.path("moved.fa");
    // The FASTA that the CRAM was written with is gone from its old path, so the reads can be
    // decoded only through ref_file_name.
    std::filesystem::rename(fasta, cram.ref_file_name);
    cram.init_params();
    EXPECT_EQ(rest_of(cram), "abcdeu");
}

TEST_F(AlignmentReader, ThinsAtRandom) {
    std::string sam = tabs("@SQ SN:1 LN:1000\n");
    for (int i = 0; i < 2000; ++i) sam += tabs("r 0 1 1 0 1M * 0 0 A I\n");
    open(write_reads(dir, "in.sam", sam));
    reader->keep_fraction = 0.25;
    EXPECT_NEAR(rest_of(*reader).size(), 500, 120);  // six standard deviations
}

TEST_F(AlignmentReader, ReadsTargetsThroughTheIndexOrInFileOrder) {
    const struct {
        // Ends are inclusive: 1:103-180 touches the last base of a and the first of b, and
        // 1:104-179 neither. By index each target is fetched on its own, in contig order, so b
        // comes twice from 1:100-200 and 1:150-300; in file order each read comes once. Region and
        // targets are intersected: 1:150-260 with 1:50-200 leaves 150-200, which holds b but not
        // c. An empty line ends the list, so e is not read from the target behind it.
        const char *region, *targets, *by_index, *in_file_order;
    } cases[] = {
        {"1:103-180", "", "ab", "ab"},
        {"1:104-179", "", "", ""},
        {"1:300", "", "cd", "cd"},
        {"2:", "", "e", "e"},
        {"", "2 1 99\n1 100 200\n1 150 300\n", "abbce", "abce"},
        {"1:150-260", "1 50 200\n2 1 99\n", "b", "b"},
        {"", "01 1 9\n1 400 400\n\n2 1 99\n", "d", "d"},  // an unknown contig, an empty line
    };
    for (const std::string& path : {bam, write_reads(dir, "in.cram", kSam, Index::kWith)}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(path + " " + c.region + " " + c.targets);
            open(path, c.region, c.targets);
            EXPECT_EQ(rest_of(*reader), c.by_index);
            open(path, c.region, c.targets, true);
            EXPECT_EQ(rest_of(*reader), c.in_file_order);
        }
    }
    // The unknown contig follows a valid target here; opening still works, and the run ends during
    // reading.
    open(bam, "", "1 1 150\nnone 1 9\n");
    EXPECT_EXIT(rest_of(*reader), ExitedWithCode(1), "Error while reading");
}

TEST_F(AlignmentReader, RefusesWhatItCannotOpen) {
    const struct {
        std::string path, region, targets, message;
    } cases[] = {
        {"", "", "", "sam_file_name is empty (give the alignments with --sam)"},
        {dir.path("none"), "", "", "Cannot open " + dir.path("none")},
        {dir.write("text", "hello\n"), "", "", "is not a SAM/BAM/CRAM file"},
        {dir.write("in.xz", xz_start(kSam)), "", "", "in.xz"},
        {dir.write_bgzf("cut.bam", "BAM\1"), "", "", "Cannot read header from"},
        {write_reads(dir, "plain.bam", kSam), "1:1-9", "",
         "Cannot load index (" + dir.path("plain.bam") + ": the index must stand beside it, as " +
             dir.path("plain.bam") + ".bai or .csi)"},
        {write_reads(dir, "plain.cram", kSam), "1:1-9", "", "plain.cram.crai)"},
        {dir.write("plain.sam", kSam), "1:1-9", "", "plain.sam.csi)"},
        {bam, "none:1-9", "", "no informative interval found in"},
        {bam, "", "1 1 9\n1 5\n", "Less than 3 columns observed in line 2 of"},
        {bam, "1:1-9", "2 1 9\n", "overlaps the region 1:1-9"},
    };
    for (const auto& c : cases)
        EXPECT_THAT(fatal_message([&] { open(c.path, c.region, c.targets); }),
                    HasSubstr(c.message));

    // Without a region no index is needed. Asked for directly, a missing one gives a message and
    // false instead of ending the run.
    open(dir.path("plain.bam"));
    EXPECT_THAT(stderr_of([&] { EXPECT_FALSE(reader->load_index(true)); }),
                HasSubstr("Cannot load index"));
}

TEST_F(AlignmentReader, ADamagedInputEndsTheRun) {
    write_reads(dir, "no_marker.bam", kSam);
    write_reads(dir, "no_marker.cram", kSam);
    write_reads(dir, "cut.bam", kSam);
    // Long enough for the header to be whole; the last line stops where it could have ended.
    std::string text = kSam;
    // At 28 bytes a line this adds 112000 bytes, more than one BGZF block can hold (64 KiB).
    for (int i = 0; i < 4000; ++i) text += tabs("u 4 * 0 0 * * 0 0 ACGT IIII\n");
    text.pop_back();
    dir.write_bgzf("no_marker.sam.gz", text);
    dir.write_gzip("cut.sam.gz", text);
    dir.write("malformed.sam", kSam + "x\t0\t1\n");
    // The bytes to take off the end of each file. Without its end marker a file can still hold
    // every read, so only the marker tells that something may be lost. Nine bytes more reach into
    // the last block of reads, and 4 bytes remove the length that closes a gzip stream. The
    // malformed file loses nothing, as its last line is the fault.
    const std::pair<const char*, size_t> cuts[] = {{"no_marker.bam", kBgzfEndMarker},
                                                   {"no_marker.cram", kCramEndMarker},
                                                   {"no_marker.sam.gz", kBgzfEndMarker},
                                                   {"cut.bam", kBgzfEndMarker + 9},
                                                   {"cut.sam.gz", 4},
                                                   {"malformed.sam", 0}};
    for (const auto& [name, n_bytes] : cuts) {
        SCOPED_TRACE(name);
        const std::string path = cut_off(dir, name, n_bytes);
        EXPECT_EXIT(read_all(path), ExitedWithCode(1), "Error while reading " + path);
        EXPECT_EXIT(read_all(Pipe(dir.read_bytes(name)).path()), ExitedWithCode(1),
                    "Error while reading");
    }
    // A file on disk is refused at opening already, before any read is asked for.
    EXPECT_EXIT(open(dir.path("no_marker.bam")), ExitedWithCode(1), "is truncated");
    EXPECT_EXIT(open(dir.path("no_marker.cram")), ExitedWithCode(1), "is truncated");

    std::string bytes = dir.read_bytes("indexed.bam");
    bytes[bytes.size() - kBgzfEndMarker - 6] ^= 1;  // the checksum of the block with the reads
    // Overwrites the BAM but leaves its index intact, so the region is found and the damage shows
    // only when the block is unpacked.
    open(dir.write("indexed.bam", bytes), "1:1-999");
    EXPECT_EXIT(rest_of(*reader), ExitedWithCode(1), "Error while reading");
}

TEST_F(AlignmentReader, ReportsProgress) {
    const auto notices = [&](const std::string& path, int32_t interval, int64_t n_read = 0) {
        open(path);
        reader->progress_interval = interval;
        reader->n_read = n_read;
        return stderr_of([&] { rest_of(*reader); });
    };
    EXPECT_THAT(notices(bam, -3), AllOf(HasSubstr("Reading 0 reads at 1:1 and skipping 0\n"),
                                        HasSubstr("Reading 3 reads at 1:250 and skipping 0\n"),
                                        HasSubstr("Reading 6 reads (unmapped) and skipping 0\n")));
    EXPECT_EQ(notices(bam, 0), "");
    // The first read brings the count to 5000000000, a multiple of the interval and beyond 32
    // bits.
    EXPECT_THAT(notices(bam, 1000, 4999999999), HasSubstr("Reading 5000000000 reads at 1:100 "));
    EXPECT_THAT(notices(write_reads(dir, "bare.sam", tabs("@HD VN:1.6\n")), 5),
                HasSubstr("Reading 0 reads at *:1 "));
}

TEST_F(AlignmentReader, DropsBufferedReadsBeforeAPosition) {
    open(bam);
    // Size 0 lifts the limit, so all five reads, a to e, stay buffered until they are cleared.
    reader->set_buffer_size(0);
    for (int i = 0; i < 5; ++i) reader->read();
    // A read is dropped only if it ends before the position, and a ends at 103 itself.
    EXPECT_EQ(reader->clear_buffer_before("1", 103), 0);
    EXPECT_EQ(reader->clear_buffer_before("1", 353), 2);  // c reaches it
    // Without a name the contig of the newest read, e, is meant, so c and d on the contig before
    // it go.
    EXPECT_EQ(reader->clear_buffer_before(nullptr, 0), 2);
    EXPECT_EQ(reader->n_buffered, 1);
    EXPECT_THAT(fatal_message([&] { reader->clear_buffer_before("none", 1); }),
                HasSubstr("Cannot find chromosome none from header"));
}

TEST_F(AlignmentReader, JumpsFromTheSecondRead) {
    const char* targets = "1 1 200\n1 390 410\n2 1 99\n";
    const struct {
        const char* targets;
        // A sequential reader has no index to use and reads on until it reaches the place. Asked
        // for 1:999 it stops at e, the first read beyond; for 2:999 it runs through u to the end
        // and reports false.
        bool sequential;
        // The least distance for which the index is used. From b at 180 to 400 it is 220: with the
        // threshold 220 the reader jumps and b stays the newest, with 221 it reads on past c and d
        // becomes the newest.
        int32_t threshold;
        const char* chrom;
        int32_t pos1;
        bool moved;
        const char *newest, *rest;
    } cases[] = {
        {"", false, 0, "1", 1, true, "b", "abcd"},
        {"", false, 0, "2", 1, true, "b", "e"},
        {"", false, 220, nullptr, 400, true, "b", "d"},
        {"", false, 221, nullptr, 400, true, "d", "eu"},
        {"", false, 0, "none", 1, false, "b", "cdeu"},
        {"", true, 0, "1", 999, true, "e", "u"},
        {"", true, 0, "2", 999, false, "u", ""},
        {targets, false, 0, "1", 150, true, "b", "bde"},
        {targets, false, 0, "1", 500, true, "b", "e"},  // between targets
        {targets, false, 0, "2", 500, false, "b", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        open(bam, "", c.targets, c.sequential);
        reader->jump_threshold = c.threshold;
        reader->read();
        reader->read();
        EXPECT_EQ(reader->jump_to(c.chrom, c.pos1), c.moved);
        EXPECT_STREQ(bam_get_qname(reader->cursor()), c.newest);
        EXPECT_EQ(rest_of(*reader), c.rest);
    }

    open(bam, "", "", true);
    reader->read();
    EXPECT_THAT(fatal_message([&] { reader->jump_to("1", 99); }),
                HasSubstr("Cannot go back to jump from 1:100 to 1:99]"));
}

}  // namespace
}  // namespace tessary
