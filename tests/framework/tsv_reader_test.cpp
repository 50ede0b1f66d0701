/*
 * Checks how tsv_reader turns a text file, plain or compressed, into rows of fields. read_line
 * splits the next line and returns its number of fields; 0 means that the list has ended, at an
 * empty line or at the end of the file. The read_rows helpers collect rows until then, and most
 * tests compare the result for the same text in several kinds of compression. The others cover
 * damaged or unsuitable input, which is fatal, and jumps through an index, which change where the
 * next read_line goes on.
 */
#include "framework/tsv_reader.h"

#include <filesystem>

#include "support/genomic_files.h"

namespace tessary {
namespace {

using Rows = std::vector<std::vector<std::string>>;

Rows read_rows(tsv_reader& reader) {
    // Each row is handed over as five empty strings, so store_to_vector has to fit the size as
    // well as fill it: a line of 3 fields must give 3 strings, and a line of 6 must give 6.
    Rows rows;
    while (reader.read_line() > 0) reader.store_to_vector(rows.emplace_back(5));
    return rows;
}

// With the delimiter 0, a run of blanks and tabs separates fields and those at the ends of a line
// are dropped. With a tab, each tab separates, so empty fields are kept.
Rows read_rows(const std::string& path, int delimiter = 0) {
    tsv_reader reader(path);
    reader.delimiter = delimiter;
    return read_rows(reader);
}

TEST(TextReader, SplitsPlainAndCompressedFilesUpToAnEmptyLine) {
    const TempDir dir;
    const std::string text = " a  b\tc \r\na\t\tb\t\n\nunread\n";
    for (const std::string& path :
         {dir.write("plain", text), dir.write_gzip("gzip", text), dir.write_bgzf("bgzf", text)}) {
        EXPECT_EQ(read_rows(path), (Rows{{"a", "b", "c"}, {"a", "b"}}));
        // In the second line, "a\t\tb\t" has three tabs and so gives four fields, two of them
        // empty. The \r before the line end belongs to no field in either mode, while the blank
        // before it stays in "c ".
        EXPECT_EQ(read_rows(path, '\t'), (Rows{{" a  b", "c "}, {"a", "", "b", ""}}));
        tsv_reader reader(path);
        read_rows(reader);
        // The empty line that ended the list is not counted, nor is the text after it.
        EXPECT_EQ(reader.nlines, 2);
        EXPECT_EQ(reader.last_read, 0);
    }
    EXPECT_EQ(read_rows(dir.write_gzip("empty", "")), Rows{});
    EXPECT_EQ(read_rows(dir.write("unended", "x y")), (Rows{{"x", "y"}}));
}

TEST(TextReader, WarnsOfLinesAfterTheEmptyLineThatEndsIt) {
    const TempDir dir;
    const struct {
        const char *text, *warning;
    } cases[] = {
        {"a\n\nb\n", "Line 2 of"},         {"a\n \t\n\n c\n", "Line 2 of"},
        {"a\nb\n\r\n\n\n d", "Line 3 of"}, {"a\n\n\n", nullptr},
        {"a\n\n \n\t\n", nullptr},
    };
    for (const auto& c : cases) {
        for (const std::string& path :
             {dir.write("plain", c.text), dir.write_gzip("x.gz", c.text)}) {
            SCOPED_TRACE(path + " " + testing::PrintToString(c.text));
            tsv_reader reader(path);
            const std::string printed = stderr_of([&] { read_rows(reader); });
            // Once ended, the input stays ended.
            EXPECT_EQ(reader.read_line(), 0);
            if (!c.warning) {
                EXPECT_EQ(printed, "");
                continue;
            }
            EXPECT_THAT(printed, HasSubstr(std::string(c.warning) + " " + path +
                                           " is empty, which ends its list: the lines after it "
                                           "were not read"));
            // The warning is given once, not on each further call.
            EXPECT_EQ(stderr_of([&] { reader.read_line(); }), "");
        }
    }
}

TEST(TextReader, PassesOverAByteOrderMarkAtTheStart) {
    const TempDir dir;
    // The mark is dropped at the start of the file only; before z it is data. The character after
    // \xBF must not be a hexadecimal digit, or it would become part of the escape.
    const std::string text = "\xEF\xBB\xBFx y\n\xEF\xBB\xBFz\n";
    for (const std::string& path : {dir.write("plain", text), dir.write_gzip("gzip", text)}) {
        EXPECT_EQ(read_rows(path), (Rows{{"x", "y"}, {"\xEF\xBB\xBFz"}})) << path;
        EXPECT_EQ(read_rows(path, '\t'), (Rows{{"x y"}, {"\xEF\xBB\xBFz"}})) << path;
    }
    // A file with nothing but the mark counts as empty and not as a row with one field.
    EXPECT_EQ(read_rows(dir.write("mark", "\xEF\xBB\xBF")), Rows{});
}

TEST(TextReader, ReadsTextThatLooksLikeAnotherFormat) {
    const TempDir dir;
    // Some of these lines begin like FASTA, FASTQ, SAM or VCF. They have to arrive as rows,
    // without being refused for their format or dropped as a header.
    for (const char* line : {"1 2 3 4 5 6\n", "a 2 3 4 5\n", "a 2 3 4 5 6\n", "a 2 3\n", ">a\n",
                             "@a\n", "@HD VN:1.6\n", "##fileformat=VCFv4.2\n"}) {
        const std::string text = tabs(line);
        for (const std::string& path : {dir.write("x.fai", text), dir.write_gzip("x.gz", text)})
            EXPECT_EQ(read_rows(path), rows_of(text)) << path << " " << line;
    }
}

TEST(TextReader, ReadsCompressedFilesThatWereJoined) {
    const TempDir dir;
    dir.write_gzip("gzip", "a\n");
    dir.write_bgzf("bgzf", "a\n");
    // Both orders matter: when the BGZF file comes first, its end marker lies in the middle of the
    // joined file and must not stop the reading.
    for (const char* first : {"gzip", "bgzf"})
        for (const char* second : {"gzip", "bgzf"})
            EXPECT_EQ(read_rows(dir.write("both", dir.read_bytes(first) + dir.read_bytes(second))),
                      (Rows{{"a"}, {"a"}}))
                << first << " " << second;
}

TEST(TextReader, ConvertsFieldsAndChecksTheirIndex) {
    const TempDir dir;
    // A number is read as far as it goes: 12abc gives 12, abc gives 0 and 2.5e1x gives 25. The
    // third field does not fit into 32 bits.
    tsv_reader reader(dir.write("row", "12abc abc -5000000000 2.5e1x\n"));
    ASSERT_EQ(reader.read_line(), 4);
    EXPECT_EQ(reader.int_field_at(0), 12);
    EXPECT_EQ(reader.int_field_at(1), 0);
    EXPECT_EQ(reader.int_field_at(2), -5000000000);
    EXPECT_EQ(reader.double_field_at(3), 25);
    EXPECT_THAT(
        fatal_message([&] { reader.str_field_at(4); }),
        AllOf(HasSubstr("str_field_at] Cannot access field at 4 >= 4"), HasSubstr("row, line 1")));
    EXPECT_THAT(fatal_message([&] { reader.int_field_at(-1); }),
                HasSubstr("int_field_at] Cannot access field at -1 >= 4"));
    // After the end there are no fields, so even index 0 is refused and the last row can no longer
    // be read by mistake.
    EXPECT_EQ(reader.read_line(), 0);
    EXPECT_THAT(fatal_message([&] { reader.double_field_at(0); }), HasSubstr("at 0 >= 0"));
}

TEST(TextReader, RefusesWhatIsNotATextFile) {
    const TempDir dir;
    const std::string header = "@SQ\tSN:1\tLN:9\n";
    // Two binary formats with valid content and a file of control characters: what counts is that
    // the bytes are not text, not that they are damaged.
    for (const std::string& path : {write_reads(dir, "x.bam", header),
                                    write_reads(dir, "x.cram", header), dir.write("x", "\1\2\n")})
        EXPECT_THAT(fatal_message([&] { read_rows(path); }),
                    HasSubstr("Cannot open file " + path + " for reading (it holds no plain"));
    EXPECT_THAT(fatal_message([&] { read_rows(dir.path("absent")); }),
                HasSubstr("absent for reading (No such file"));
}

TEST(TextReader, ACompressedFileCutAnywhereIsFatal) {
    const TempDir dir;
    std::string text;
    for (int i = 0; i < 40; ++i) text += "row\t" + std::to_string(i * i) + "\n";
    dir.write_gzip("gzip", text);
    dir.write_bgzf("bgzf", text);
    for (const char* name : {"gzip", "bgzf"}) {
        const std::string whole = dir.read_bytes(name);
        // Starts at 1, since a file without bytes does not show that it was ever compressed. For
        // bgzf, one of the lengths takes off exactly the end marker and leaves whole blocks.
        for (size_t length = 1; length < whole.size(); ++length) {
            const std::string path = dir.write("cut", whole.substr(0, length));
            EXPECT_THAT(fatal_message([&] { read_rows(path); }), HasSubstr(path))
                << name << " cut at " << length;
        }
    }
}

TEST(TextReader, AnEmptyLineDoesNotHideAWrongChecksum) {
    const TempDir dir;
    // The list ends after the first line, but the checksum stands behind 200000 more bytes. The
    // reader has to go through them to find the error.
    dir.write_gzip("x.gz", "read\n\n" + std::string(200000, 'x'));
    dir.spoil_gzip_checksum("x.gz");
    EXPECT_THAT(fatal_message([&] { read_rows(dir.path("x.gz")); }),
                HasSubstr("x.gz after line 1"));
}

TEST(TextReader, ClosesItsFile) {
    // The iterator opens a descriptor of its own, which is counted in both calls and so cancels
    // out.
    const auto open_files = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {});
    };
    const TempDir dir;
    const auto before = open_files();
    read_rows(dir.write("file", "x\n"));
    EXPECT_EQ(open_files(), before);
}

TEST(TextReader, JumpsThroughATabixIndex) {
    const TempDir dir;
    const std::string path = dir.write_bgzf("x.gz", tabs("a 0 5\na 10 15\na 20 25\nb 0 5\n"));
    // The reader is opened before the index exists and is used again once it does, so the index
    // has to be looked for at the jump and a failed attempt must not be remembered.
    tsv_reader reader(path);
    EXPECT_THAT(fatal_message([&] { reader.jump_to("a:1-2"); }),
                HasSubstr("Could not load .tbi/.csi index of " + path));

    ASSERT_EQ(tbx_index_build(path.c_str(), 0, &tbx_conf_bed), 0);
    // The range 12 to 21 touches the rows 10 to 15 and 20 to 25. The row 0 to 5 ends before it,
    // and b is another sequence.
    ASSERT_TRUE(reader.jump_to("a", 12, 21));
    EXPECT_EQ(read_rows(reader), (Rows{{"a", "10", "15"}, {"a", "20", "25"}}));
    // A sequence that the index does not know is reported and returns false, whereas a file
    // without an index is fatal.
    EXPECT_THAT(stderr_of([&] { EXPECT_FALSE(reader.jump_to("c:1-2")); }),
                HasSubstr("Failed jumping to c:1-2"));
}

}  // namespace
}  // namespace tessary
