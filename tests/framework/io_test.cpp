/*
 * Tests reading and writing of plain and compressed files. `AbstractFileReader::open` chooses a
 * reader by the content of the file, or returns null and prints a message. The tests of readers
 * keep the end of the data apart from a failure, since both stop a loop over `read`. The writer is
 * judged by its return values and by reading its file back.
 */
#include "framework/IO.h"

#include <unistd.h>

#include "support/support.h"

namespace tessary {
namespace {

/// The bytes up to the end or a failure, and the result of the last `read`.
std::pair<std::string, int> read_all(AbstractFileReader& reader) {
    std::string text;
    // Small on purpose, so that longer texts take several reads. The loop stops at 0 for the end
    // and at a negative count for a failure.
    char buffer[3];
    int count = 0;
    while ((count = reader.read(buffer, sizeof buffer)) > 0) text.append(buffer, count);
    return {text, count};
}

// Gzip data begins with the bytes 1f 8b. `plain.gz` has only the first of them right, and `one`
// and `empty` are too short to hold both, so all three are read as plain text.
TEST(FileReader, ChoosesByContentNotByName) {
    const TempDir dir;
    const struct {
        std::string path, text;
        int type;
    } cases[] = {
        {dir.write("plain.gz", "\x1f\x8c more"), "\x1f\x8c more", 0},
        {dir.write("one", "\x1f"), "\x1f", 0},
        {dir.write("empty", ""), "", 0},
        {dir.write_gzip("packed.txt", "\xff text\n"), "\xff text\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(AbstractFileReader::checkFileType(c.path.c_str()), c.type);
        auto reader = AbstractFileReader::open(c.path.c_str());
        EXPECT_EQ(read_all(*reader), std::pair(c.text, 0));

        reader = AbstractFileReader::open(c.path.c_str());
        // The byte has to come back as an unsigned value: as a signed char 0xff would be -1, which
        // is the usual value of EOF.
        for (const unsigned char byte : c.text) EXPECT_EQ(reader->getc(), byte);
        // Having read the last byte is not yet the end. `isEof` turns true only after a read has
        // found nothing more.
        EXPECT_FALSE(reader->isEof());
        EXPECT_EQ(reader->getc(), EOF);
        EXPECT_TRUE(reader->isEof());
        AbstractFileReader::close(&reader);
        EXPECT_EQ(reader, nullptr);
    }
}

// The missing file already fails when its type is looked up. With a hyphen in front the name
// passes as type 0 and fails only when it is opened, hence the other message.
TEST(FileReader, IsNullForAFileThatCannotBeOpened) {
    EXPECT_EQ(AbstractFileReader::checkFileType("no/such/file"), 99);
    EXPECT_EQ(AbstractFileReader::checkFileType("-no/such/file"), 0);
    const std::pair<const char*, const char*> cases[] = {
        {nullptr, "Empty file name.\n"},
        {"", "Empty file name.\n"},
        {"no/such/file", "Cannot detect file type (does it exist?!)\n"},
        {"-no/such/file", "ERROR: Cannot open -no/such/file\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stderr_of([&] { EXPECT_EQ(AbstractFileReader::open(c.first), nullptr); }),
                  c.second);
}

TEST(FileReader, DoesNotTakeAFailureForTheEnd) {
    const TempDir dir;
    dir.write_gzip("whole", "a line of text\n");
    // A gzip header takes at least 10 bytes and the trailer 8, which would leave 2 of these 20 for
    // the text, so the cut falls inside the stream. The other path is a directory, which cannot be
    // read as a file.
    const std::string cut = dir.write("cut", dir.read_bytes("whole").substr(0, 20));
    for (const std::string& path : {cut, dir.path(".")}) {
        const auto reader = AbstractFileReader::open(path.c_str());
        EXPECT_LT(read_all(*reader).second, 0) << path;
        EXPECT_FALSE(reader->isEof()) << path;
    }
}

// A pipe cannot be rewound, so bytes taken to find the type must still reach the caller. The text
// is written before the reader opens, which gives it something to look at. Both ends are closed
// before reading, because with a writing end open the reader would wait instead of meeting the
// end.
TEST(FileReader, LosesNothingOfAPipe) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(write(ends[1], "text", 4), 4);
    const auto reader = AbstractFileReader::open(("/dev/fd/" + std::to_string(ends[0])).c_str());
    close(ends[0]);
    close(ends[1]);
    EXPECT_EQ(read_all(*reader).first, "text");
}

TEST(BGZipFileWriter, ReplacesTheFileEvenWhenAskedToAppend) {
    const TempDir dir;
    const std::string path = dir.write_bgzf("out", "old\n");
    {
        // The writer is destroyed at the end of this block, and the file has to be complete by
        // then.
        BGZipFileWriter writer;
        EXPECT_EQ(stderr_of([&] { EXPECT_EQ(writer.open(path.c_str(), true), 0); }),
                  "Gzip does not support appending.\n");
        EXPECT_EQ(writer.write("ab"), 2);
        // The newline is counted, so one letter gives 2.
        EXPECT_EQ(writer.writeLine("x"), 2);
    }
    EXPECT_EQ(dir.read("out"), "abx\n");
    EXPECT_EQ(HtsFile(hts_open(path.c_str(), "r"))->format.compression, bgzf);
}

TEST(BGZipFileWriter, ReportsEveryFailure) {
    const TempDir dir;
    BGZipFileWriter writer;
    EXPECT_EQ(stderr_of([&] { EXPECT_EQ(writer.open("no/such/dir", false), -1); }),
              "ERROR: Cannot open no/such/dir for write\n");
    EXPECT_EQ(writer.writeLine("x"), -1);

    // The writer is used again after its failed `open`. The result of `writeLine` is not checked,
    // since buffered data may meet the full disk only in `close`.
    ASSERT_EQ(writer.open(dir.full_disk("full").c_str(), false), 0);
    writer.writeLine("x");
    EXPECT_EQ(writer.close(), -1);
}

TEST(RemoveEmptyField, KeepsTheOthersInOrder) {
    std::vector<std::string> fields = {"a", "", "b", ""};
    EXPECT_EQ(removeEmptyField(&fields), 2);
    EXPECT_THAT(fields, ElementsAre("a", "b"));
}

}  // namespace
}  // namespace tessary
