/*
 * Hands records with chosen positions to the ordered writer, closes it, and reads the file back
 * with htslib to compare the order of the names. A record's name is its number in the input, so
 * "1023" means that the second record was written first. The header has to be set and written
 * before any record, and held records reach the file at the latest in close(). Other cases look at
 * the reuse of records, the choice of format and failures to write.
 */
#include "hts/sam_ordered_writer.h"

#include "support/support.h"

namespace tessary {
namespace {

using testing::ExitedWithCode;

struct Place {
    int32_t tid;
    hts_pos_t pos0;
};

class OrderedWriter : public testing::Test {
protected:
    OrderedWriter() {
        const std::string text = tabs("@SQ SN:a LN:9999\n@SQ SN:b LN:9999\n");
        header.reset(sam_hdr_parse(text.size(), text.c_str()));
    }

    /// Hands over reads that are named by their number in `places`.
    void hand_over(SAMOrderedWriter& writer, const std::vector<Place>& places) const {
        writer.set_hdr(header.get());
        writer.write_hdr();
        for (size_t i = 0; i < places.size(); ++i) {
            BamRecord read = writer.get_bam1_from_pool();
            const std::string name = std::to_string(i);
            // Flagged as unmapped, so a record needs no CIGAR even where it has a position.
            bam_set1(read.get(), name.size(), name.c_str(), BAM_FUNMAP, places[i].tid,
                     places[i].pos0, 0, 0, nullptr, -1, -1, 0, 1, "A", nullptr, 0);
            writer.write(read);
            // With a window the writer takes the record over and leaves the caller null; with
            // window 0 the caller keeps it.
            EXPECT_EQ(read != nullptr, writer.window == 0);
        }
    }

    /// The names in the file, in its order.
    std::string written(const std::string& name, int32_t window,
                        const std::vector<Place>& places) const {
        SAMOrderedWriter writer(dir.path(name), window);
        // No sequence exists for the contigs a and b, so CRAM must be told to do without a
        // reference.
        if (name.ends_with(".cram")) hts_set_opt(writer.fp.get(), CRAM_OPT_NO_REF, 1);
        hand_over(writer, places);
        writer.close();

        const HtsFile file(hts_open(dir.path(name).c_str(), "r"));
        const SamHeader stored(sam_hdr_read(file.get()));
        const BamRecord read(bam_init1());
        std::string names;
        while (sam_read1(file.get(), stored.get(), read.get()) >= 0) names += bam_get_qname(read);
        return names;
    }

    TempDir dir;
    SamHeader header;
};

TEST_F(OrderedWriter, SortsWithinItsWindow) {
    const struct {
        int32_t window;
        // A record is held while it lies less than the window behind the newest: 1000 is still
        // held at 1099, so 999 can go before it. A new contig lets go of everything held for the
        // last one, and unplaced records come at the end. With window 0 the order is that of the
        // input.
        std::vector<Place> places;
        const char* order;
    } cases[] = {
        {100, {{0, 1000}, {0, 990}, {0, 1050}, {0, 1200}}, "1023"},
        {100, {{0, 50}, {0, 40}, {0, 50}, {0, 40}, {0, 0}}, "41302"},  // ties keep their order
        {100, {{0, 1000}, {0, 1099}, {0, 999}}, "201"},                // 1000 is still held
        {100, {{0, 500}, {1, 9}, {1, 5}, {-1, -1}, {-1, -1}}, "02134"},
        {0, {{0, 900}, {0, 5}}, "01"},
        {100, {}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stderr_of([&] { EXPECT_EQ(written("out.sam", c.window, c.places), c.order); }),
                  "");
}

TEST_F(OrderedWriter, TellsOfARecordThatCameTooLate) {
    // At 1100 the record at 1000 is exactly 100 behind and is written, so 999 comes too late and
    // follows it. The message counts from 1: 1101 - 100 = 1001, and 1101 - 1000 + 1 = 102.
    const std::vector<Place> places = {{0, 1000}, {0, 1100}, {0, 999}};
    EXPECT_THAT(stderr_of([&] { EXPECT_EQ(written("out.sam", 100, places), "021"); }),
                HasSubstr(" write] Might not be sorted for window size 100 at current record "
                          "a:1000 < 1001 (1101 [last record] - 100), please increase window size "
                          "to at least 102.\n"));
}

TEST_F(OrderedWriter, ReusesWrittenRecordsAndLeavesALinkedHeaderAlone) {
    SAMOrderedWriter writer(dir.path("out.sam"), 100);
    hand_over(writer, {{0, 1000}, {0, 990}, {0, 1200}});
    writer.link_hdr(header.get());
    EXPECT_EQ(writer.hdr, header.get());
    // The record at 1200 pushed out the other two, which come back in the order they were written.
    // The third request finds the pool empty and gets a fresh record at 0.
    for (const hts_pos_t pos0 : {990, 1000, 0})
        EXPECT_EQ(writer.get_bam1_from_pool()->core.pos, pos0);
    writer.close();
    EXPECT_STREQ(sam_hdr_tid2name(header.get(), 1), "b");
}

TEST_F(OrderedWriter, ChoosesTheFormatByName) {
    const std::pair<const char*, htsExactFormat> cases[] = {
        {"out.sam", sam}, {"out.bam", bam}, {"out.ubam", bam}, {"out.cram", cram}};
    for (const auto& [name, format] : cases) {
        EXPECT_EQ(written(name, 10, {{-1, -1}}), "0") << name;
        EXPECT_EQ(HtsFile(hts_open(dir.path(name).c_str(), "r"))->format.format, format) << name;
    }
    // The header is legible in the bytes of .ubam because its blocks are stored without
    // compression.
    EXPECT_THAT(dir.read_bytes("out.ubam"), HasSubstr("SN:b\tLN:9999"));
    EXPECT_THAT(dir.read_bytes("out.bam"), Not(HasSubstr("SN:b\tLN:9999")));
    // The exit code carries the flag out of the child process: 0 means that standard output gets
    // text.
    EXPECT_EXIT(std::exit(SAMOrderedWriter("-", 0).fp->is_bin), ExitedWithCode(0), "");
    EXPECT_EXIT(SAMOrderedWriter(dir.path("out.txt"), 0), ExitedWithCode(1),
                "Not a SAM/BAM file: .*out.txt\n");
    EXPECT_EXIT(SAMOrderedWriter(dir.path("no/dir.bam"), 0), ExitedWithCode(1),
                "Cannot open SAM/BAM file for writing: .*no/dir.bam\n");
}

TEST_F(OrderedWriter, AFullDiskIsFatal) {
    const struct {
        // The failure shows where the bytes first leave memory: at once for the header of a SAM,
        // in close() for a small BAM, and at a record once 20000 of them overfill a block.
        const char* name;
        size_t count;
        const char* message;
    } cases[] = {
        {"full.sam", 1, " write_hdr] Cannot write the header file"},
        {"full.bam", 1, " close] Cannot finish writing "},
        {"full.bam", 20000, " write] Cannot write the record"},
    };
    for (const auto& c : cases) {
        const std::vector<Place> places(c.count, Place{0, 5});
        dir.full_disk(c.name);
        EXPECT_THAT(fatal_message([&] { written(c.name, 100, places); }), HasSubstr(c.message));
    }
}

}  // namespace
}  // namespace tessary
