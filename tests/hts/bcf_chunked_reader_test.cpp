/*
 * Checks how BCFFilteredReader reads variants from one file, a pipe or a set of files split by
 * contig and range. Records have short IDs, so rest_of can give what is left in a reader as a
 * string, and a record that is lost, repeated or out of order shows at once. The fixture's open
 * puts a new input behind the shared reader, which later lines then question. Faults are planted
 * in copies of good files and have to end in a fatal error that names the file, because a shorter
 * list of variants would look like a valid result.
 */
#include "hts/bcf_chunked_reader.h"

#include <filesystem>

#include "hts/damage.h"
#include "hts/hts_utils.h"
#include "hts/variant_fixture.h"

namespace tessary {
namespace {

using VariantInput = VariantFixture;

// b has a reference allele of 4 bases and so covers 180 to 183, which lets a target touch it
// without containing its position.
const std::string kCalls = vcf_of(
    "1 100 a A G . . . GT 0/1\n"
    "1 180 b ACGT A . . . GT 0/1\n"
    "1 300 c A G . . . GT 0/1\n"
    "2 50 d A G . . . GT 0/1\n",
    "S");

TEST_F(VariantInput, ReadsEveryFormatFromFilesAndPipes) {
    for (const char* name : {"in.vcf", "in.vcf.gz", "in.bcf"}) {
        EXPECT_EQ(rest_of(open(write_variants(dir, name, kCalls))), "abcd") << name;
        // A pipe cannot go back to its start and its name does not tell the format, so the reader
        // has to recognise it from bytes that it then still needs.
        EXPECT_EQ(rest_of(open(Pipe(dir.read_bytes(name)).path())), "abcd") << name;
    }
    // gzip without the block structure of BGZF, and an empty line at the end that is no record.
    EXPECT_EQ(rest_of(open(dir.write_gzip("in.gz", kCalls + "\n"))), "abcd");
}

TEST_F(VariantInput, AcceptsUnusualButWholeText) {
    // A Windows line end, a separator after the last field, a last line without its end, and a
    // signed position.
    for (const char* record :
         {"1 7 a A G . . .\r\n", "1 7 a A G . . . \n", "1 7 a A G . . .", "1 +7 a A G . . .\n"}) {
        SCOPED_TRACE(record);
        for (const char* name : {"in.vcf", "in.vcf.gz"}) {
            EXPECT_EQ(rest_of(open(write_variants(dir, name, vcf_of(record)))), "a");
            // Position 7 counts from 0 in the record. The cursor still points to the last record
            // after the end has been met.
            EXPECT_EQ(reader->cursor()->pos, 6);
        }
    }
}

TEST_F(VariantInput, ReadsBgzfFilesThatWereJoined) {
    dir.write_bgzf("first", kCalls);
    // The second part has no header, as its records continue those of the first. The end marker of
    // the first part lies in the middle and must not stop the reading.
    dir.write_bgzf("second", tabs("2 60 e A G . . . GT 0/1\n"));
    const std::string bytes = dir.read_bytes("first") + dir.read_bytes("second");
    EXPECT_EQ(rest_of(open(dir.write("in.vcf.gz", bytes))), "abcde");
    EXPECT_EQ(rest_of(open(Pipe(bytes).path())), "abcde");
}

TEST_F(VariantInput, AcceptsUndeclaredContigsAndTags) {
    open(write_variants(dir, "in.vcf",
                        tabs("##fileformat=VCFv4.2\n#CHROM POS ID REF ALT QUAL FILTER INFO\n"
                             "7 1 a A G . odd AF=0.5\nX 2 b A G . . .\n")),
         [](auto& r) { r.unlimited_buffer = true; });
    // With an unlimited buffer, both records are still held after the last read, which the calls
    // to buffered below rely on.
    EXPECT_EQ(rest_of(*reader), "ab");
    EXPECT_STREQ(reader->cdr.get_seqname(reader->buffered(0)), "7");
    EXPECT_STREQ(reader->cdr.get_seqname(reader->buffered(1)), "X");
    // Undeclared contigs get their numbers as they appear: 7 gets 0 and X gets 1.
    EXPECT_EQ(reader->x_rid, 1);
}

TEST_F(VariantInput, TakesAnAlternativeHeaderForTextOnly) {
    // The file names sample S twice, which a VCF header may not do. It can be read only because
    // the header beside it, with T and U, takes its place.
    const std::string faulty = vcf_of("1 1 a A G . . . GT 0/0 0/1\n", "S S");
    dir.write("in.vcf.gz.hdr", vcf_of("", "T U"));
    EXPECT_THAT(stderr_of([&] { open(write_variants(dir, "in.vcf.gz", faulty)); }),
                HasSubstr("read alternative header for " + dir.path("in.vcf.gz")));
    EXPECT_THAT(reader->sample_names, ElementsAre("T", "U"));
    EXPECT_EQ(rest_of(*reader), "a");

    dir.write("in.vcf.hdr", "");
    dir.write("in.bcf.hdr", vcf_of("", "T"));
    // Neither of the headers beside these two files is taken, so the sample is still S. BCF
    // records refer to entries of their own header by number, and another header could change what
    // the numbers mean.
    for (const char* name : {"in.vcf", "in.bcf"})
        EXPECT_THAT(open(write_variants(dir, name, kCalls)).sample_names, ElementsAre("S"));
}

TEST_F(VariantInput, ReadsTargetsThroughTheIndex) {
    // Both ends of a target count: 100 to 180 gives a and b. 183 to 299 touches only the last base
    // of b and stops short of c at 300. In the third case, b lies in both targets but comes once.
    // In the last, contigs that the file does not have are passed over without ending the list.
    const std::pair<const char*, const char*> cases[] = {
        {"1 100 180\n", "ab"},
        {"1 183 299\n", "b"},
        {"1 100 200\n1 150 300\n", "abc"},
        {"01 1 9\n1 1 100\n1_none 1 9\n2 1 99\nY 1 9\n", "ad"}};
    for (const char* name : {"in.vcf.gz", "in.bcf"}) {
        const std::string path = write_variants(dir, name, kCalls, Index::kWith);
        for (const auto& [targets, ids] : cases)
            EXPECT_EQ(rest_of(open(path, with_targets(targets))), ids) << name << " " << targets;

        // A region without an end runs to the largest 32-bit integer. The message shows the record
        // at 50 with its position counted from 0.
        open(path, [](auto& r) { r.target_region = "2:7-"; });
        EXPECT_THAT(stderr_of([&] { EXPECT_EQ(rest_of(*reader), "d"); }),
                    HasSubstr("v->pos = 49, chr = 2, beg1 = 7, end0 = 2147483647\n"));
    }
}

TEST_F(VariantInput, RefusesWhatItCannotOpen) {
    const std::string no_index = "index cannot be loaded for",
                      no_target = "no overlapping interval";
    // Targets need random access, so a file that opens well without them is refused with them when
    // it is uncompressed or has no index. A name with a contig placeholder cannot be filled in
    // without a source of contigs.
    const struct {
        std::string path, targets;
        std::vector<std::string> messages;
    } cases[] = {
        {"", "", {"bcf_file_name is empty (give the variant sites with --vcf)"}},
        {dir.path("none"), "", {"Skipping to read non-existent", "Cannot open any of the input"}},
        {dir.write("text", "hello\n"), "", {"Not a VCF/BCF file"}},
        {dir.write("in.xz", xz_start(kCalls)), "", {"in.xz"}},
        {dir.write("cut.vcf", kCalls.substr(0, 60)), "", {"Failed reading the BCF/VCF header"}},
        {"x.-_CHR_-.vcf", "", {"needs a reference or an interval file"}},
        {write_variants(dir, "in.vcf", kCalls), "1 1 9\n", {"no random access support"}},
        {write_variants(dir, "in.vcf.gz", kCalls), "1 1 9\n", {no_index, no_target}},
        {write_variants(dir, "in.bcf", kCalls), "1 1 9\n", {no_index, no_target}},
        {write_variants(dir, "indexed.bcf", kCalls, Index::kWith), "none 1 9\n", {no_target}},
    };
    for (const auto& c : cases) {
        // Nothing is read here, so the fault has to be found while opening.
        const std::string printed = fatal_message([&] { open(c.path, with_targets(c.targets)); });
        for (const std::string& message : c.messages) EXPECT_THAT(printed, HasSubstr(message));
    }
}

TEST_F(VariantInput, AMalformedLineIsFatal) {
    // Reads to the end, since the four good records come first and the fault shows only after
    // them.
    const auto failure = [&](const std::string& path, const char* targets = "") {
        return fatal_message([&] { rest_of(open(path, with_targets(targets))); });
    };
    for (const std::string line : {"2", "2 60 e A G . .", "2 six e A G . . . GT 0/1",
                                   "2 60 e A G . . . GT", "2 60 e A G . . . GT x/y"})
        EXPECT_THAT(failure(dir.write("in.vcf", kCalls + tabs(line))),
                    HasSubstr("Cannot read " + dir.path("in.vcf") + " after 4 records"))
            << line;
    // The same fault met through the index: the target covers position 60, so the jump leads to
    // the bad line.
    EXPECT_THAT(failure(write_variants(dir, "in.vcf.gz", kCalls + tabs("2 60 e A G . . . GT x/y\n"),
                                       Index::kWith),
                        "2 1 99\n"),
                HasSubstr("Cannot read " + dir.path("in.vcf.gz")));
}

TEST_F(VariantInput, ATruncatedFileIsFatal) {
    // Long enough for the header to be whole; the last line stops at a genotype that parses.
    std::string text = kCalls;
    for (int i = 0; i < 4000; ++i) text += tabs("2 60 e A G . . . GT 0/1\n");
    write_variants(dir, "no_marker.bcf", text);
    write_variants(dir, "cut.bcf", text);
    // Kept from before the cut, as the last part of the test needs text whose only fault is a
    // checksum.
    const std::string whole = text;
    // Takes off "/1" and the line end. What is left is the genotype 0, which parses, so the text
    // alone does not show that something is missing.
    text.resize(text.size() - 3);
    dir.write_bgzf("no_marker.vcf.gz", text);
    dir.write_bgzf("cut.vcf.gz", text);
    dir.write_gzip("cut.gz", text);

    // Without the marker alone, the data blocks are whole. 9 bytes more reach into the last of
    // them. A gzip file ends in 4 bytes of checksum and 4 of length, so cutting 4 leaves the
    // checksum but loses the length.
    const std::pair<const char*, size_t> cuts[] = {{"no_marker.bcf", kBgzfEndMarker},
                                                   {"no_marker.vcf.gz", kBgzfEndMarker},
                                                   {"cut.bcf", kBgzfEndMarker + 9},
                                                   {"cut.vcf.gz", kBgzfEndMarker + 9},
                                                   {"cut.gz", 4}};
    for (const auto& [name, n_bytes] : cuts) {
        const std::string file = cut_off(dir, name, n_bytes);
        // Made after cut_off, so that the pipe carries the shortened bytes.
        const Pipe pipe(dir.read_bytes(name));
        for (const std::string& path : {file, pipe.path()})
            EXPECT_THAT(fatal_message([&] { rest_of(open(path)); }),
                        HasSubstr("Cannot read " + path))
                << name;
    }
    // For a BCF file on disk, the lack of the marker is already found on opening, before a record
    // is read.
    EXPECT_THAT(fatal_message([&] { open(dir.path("no_marker.bcf")); }), HasSubstr("is truncated"));

    // The header and the first records lie in earlier blocks than the damage.
    for (const char* name : {"damaged.bcf", "damaged.vcf.gz"}) {
        write_variants(dir, name, whole, Index::kWith);
        std::string bytes = dir.read_bytes(name);
        // The checksum takes the bytes 8 to 5 from the end of the block and the length the last 4.
        // Changing the byte 6 from the end leaves the length right, so only a comparison of the
        // checksum can tell.
        bytes[bytes.size() - kBgzfEndMarker - 6] ^= 1;  // the checksum of the last block of records
        const std::string path = dir.write(name, bytes);
        EXPECT_THAT(fatal_message([&] { rest_of(open(path, with_targets("2 1 99\n"))); }),
                    HasSubstr("Cannot read " + path))
            << name;
    }
}

TEST_F(VariantInput, ABcfRecordThatContradictsItsHeaderIsFatal) {
    // A replacement has the length of its original, which the file states.
    const std::pair<std::string, std::string> edits[] = {{"##contig=<ID=2", "##nothing=<A=2"},
                                                         {"\tSAM\n", "\tS\tM\n"}};
    for (const auto& [from, to] : edits) {
        write_variants(dir, "in.bcf", vcf_of("2 50 d A G . . . GT 0/1\n", "SAM"));
        std::string bytes = dir.read("in.bcf");
        const std::string path =
            dir.write_bgzf("in.bcf", bytes.replace(bytes.find(from), from.size(), to));
        EXPECT_THAT(fatal_message([&] { rest_of(open(path)); }), HasSubstr("Cannot read " + path))
            << to;
    }
}

/// Contig 1 in three chunks of 100 bases, of which the second has no file, then the contigs 2 and
/// X.
struct ChunkedInput : VariantFixture {
    ChunkedInput() {
        write("1.1.100", "1 10 a A G . . . GT 0/0 1/1\n", "A B");
        // early starts at 199 and covers up to 202, so it overlaps this chunk but begins before
        // it. The samples are in reverse order here: B is homozygous for the alternative allele in
        // a, b and c, but a reader that kept its column from the first file would take A's
        // genotype for b.
        write("1.201.250",
              "1 199 early ACGT A . . . GT 0/0 0/0\n"
              "1 201 b A G . . . GT 1/1 0/0\n",
              "B A");
        // A file with a header and no records, which must not end the reading.
        write("2.1.9", "", "A B");
        write("X.1.9", "X 5 c A G . . . GT 0/0 1/1\n", "A B");
    }
    void write(const std::string& chunk, const std::string& records, const std::string& samples) {
        write_variants(dir, chunk + ".vcf.gz", vcf_of(records, samples), Index::kWith);
    }
    BCFFilteredReader& open_chunks(const std::string& targets) {
        return open(dir.path("-_CHR_-.-_BEG_-.-_END_-.vcf.gz"), [&](BCFFilteredReader& r) {
            with_targets(targets)(r);
            // 250 bases in units of 100 give the chunks 1 to 100, 101 to 200 and 201 to 250, which
            // fill the placeholders of the name. The order of the contigs is 1, X, 2.
            r.ref_file_name = write_fasta(
                dir, "ref.fa", ">1\n" + std::string(250, 'A') + "\n>X\nAAAAAAAAA\n>2\nAAAAAAAAA\n");
            r.chunk_unit = 100;
            r.sample_id_set = {"B"};
        });
    }
};

TEST_F(ChunkedInput, ReadsTheFilesInOrder) {
    // Taken before the reading moves on and used after the last file, so the reader has to keep
    // this header alive.
    const bcf_hdr_t* first_header = open_chunks("").header();
    std::string ids_with_alt;
    const std::string notices = stderr_of([&] {
        // The frequency is that of B, the one sample chosen, so 1 means that both its alleles are
        // the alternative. early has 0 and adds no ID.
        while (reader->read())
            if (reader->calculate_af(true) == 1) ids_with_alt += reader->cursor()->d.id;
    });
    EXPECT_EQ(ids_with_alt, "abc") << "sample B must be followed from file to file";
    // The four are a, early, b and c: without targets, early is read as well.
    EXPECT_EQ(reader->n_read, 4);
    EXPECT_THAT(notices, HasSubstr("non-existent file " + dir.path("1.101.200.vcf.gz")));
    EXPECT_STREQ(bcf_hdr_sample_id(first_header, 1), "B");
}

TEST_F(ChunkedInput, FollowsTargetsAcrossFiles) {
    // early does not appear, although it overlaps the first two lists: with targets, a record that
    // starts before the chunk of its file is left out. The fourth list ends on the file without
    // records, and the last one starts there.
    const std::pair<const char*, const char*> cases[] = {{"1 1 250\n", "ab"},
                                                         {"1 5 20\n1 200 210\nX 1 9\n", "abc"},
                                                         {"1 5 20\n2 1 9\nX 1 9\n", "ac"},
                                                         {"1 5 20\n2 1 9\n", "a"},
                                                         {"2 1 9\nX 1 9\n", "c"}};
    for (const auto& [targets, ids] : cases)
        EXPECT_EQ(rest_of(open_chunks(targets)), ids) << targets;
}

TEST_F(ChunkedInput, NoFileIsPassedOverBecauseItIsUnusable) {
    // A chunk without a file is passed over with a notice, but one whose file cannot be used is
    // fatal. Going on to X would lose b without a sign.
    std::filesystem::remove(dir.path("1.201.250.vcf.gz.tbi"));
    EXPECT_THAT(fatal_message([&] { rest_of(open_chunks("1 1 250\nX 1 9\n")); }),
                HasSubstr("index cannot be loaded for " + dir.path("1.201.250.vcf.gz")));
    dir.write("1.201.250.vcf.gz", "\x01\x02\x03\x04");
    EXPECT_THAT(fatal_message([&] { rest_of(open_chunks("")); }),
                HasSubstr("Cannot open " + dir.path("1.201.250.vcf.gz")));
}

TEST_F(VariantInput, ReadsAFileOnceWhateverTheNumberOfItsChunks) {
    write_variants(dir, "1.vcf.gz", vcf_of("1 10 a A G . . .\n1 150 b A G . . .\n"), Index::kWith);
    write_variants(dir, "X.vcf.gz", vcf_of("X 5 c A G . . .\n"), Index::kWith);
    // The name has a placeholder for the contig only, so both chunks of contig 1 lead to the same
    // file. Opened once for each chunk, it would give a and b twice.
    for (const auto& [targets, ids] : {std::pair{"", "abc"}, {"1 1 200\n", "ab"}}) {
        open(dir.path("-_CHR_-.vcf.gz"), [&](BCFFilteredReader& r) {
            with_targets(targets)(r);
            r.interval_file_name = dir.write("chunks", "1 1 100\n1 101 200\nX 1 9\n");
        });
        EXPECT_EQ(rest_of(*reader), ids) << targets;
    }
}

TEST_F(ChunkedInput, JumpsBetweenFiles) {
    rest_of(open_chunks(""));
    // A jump works even after the last file has ended. The reading then stays in the file it leads
    // to: c on X does not follow b, and b does not follow a below.
    EXPECT_TRUE(reader->jump_to("1", 201));
    EXPECT_EQ(rest_of(*reader), "b");
    // Contig 1 ends at 250, so no chunk holds 999. The failure leaves the reader usable for the
    // next jump.
    EXPECT_FALSE(reader->jump_to("1", 999));
    EXPECT_TRUE(reader->jump_to("1", 1));
    EXPECT_EQ(rest_of(*reader), "a");
}

}  // namespace
}  // namespace tessary
