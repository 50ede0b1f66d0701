/*
 * Checks that the output file writes complete data in each compression and that failures name the
 * file and leave no partial output. Most tests follow the same path: create, write, close, then
 * read back or inspect the message. Closing matters, since buffered data may reach the disk only
 * then, and so may an error. The last two tests run a function shaped like main through
 * exit_status_of, because they concern how a whole run ends.
 */
#include "hts/output_file.h"

#include <sys/resource.h>

#include <cstdlib>
#include <stdexcept>

#include "framework/Error.h"
#include "support/support.h"

namespace tessary {
namespace {

constexpr Compression kCompressions[] = {Compression::kNone, Compression::kGzip,
                                         Compression::kBgzf};

TEST(OutputFile, WritesTextOfAnyLengthInTheFormatAskedFor) {
    const TempDir dir;
    // Longer than a BGZF block, which holds at most 64 KiB, so a single call has to be spread over
    // several blocks.
    const std::string filler(200000, 'x');
    const std::pair<Compression, htsCompression> formats[] = {{Compression::kNone, no_compression},
                                                              {Compression::kGzip, gzip},
                                                              {Compression::kBgzf, bgzf}};
    for (const auto& [asked, detected] : formats) {
        OutputFile file(dir.path("out"), asked);
        hprintf(file, "%d %s\n", 7, filler.c_str());
        // An empty write in the middle must neither end the file nor disturb what follows.
        file.write("");
        file.write("end\n");
        file.close();
        EXPECT_EQ(dir.read("out"), "7 " + filler + "\nend\n");
        // htslib detects the compression from the contents, so this checks the bytes and not just
        // the name or the setting.
        EXPECT_EQ(HtsFile(hts_open(file.name().c_str(), "r"))->format.compression, detected);
    }
}

TEST(OutputFile, EveryFailureNamesTheFile) {
    const TempDir dir;
    for (const Compression compression : kCompressions) {
        EXPECT_THAT(fatal_message([&] { OutputFile(dir.path("no/dir"), compression); }),
                    HasSubstr("Cannot create " + dir.path("no/dir")));
        // One row fails only when the file is closed, many fail on the way.
        for (const int rows : {1, 200000}) {
            // The whole life of the file lies inside the function, so that the message is caught
            // wherever the failure appears.
            const auto write_rows = [&] {
                OutputFile file(dir.full_disk("full"), compression);
                for (int i = 0; i < rows; ++i) hprintf(file, "%d\n", i);
                file.close();
            };
            EXPECT_THAT(fatal_message(write_rows), HasSubstr(dir.path("full") + ": No space left"));
        }
    }
}

TEST(OutputFile, ALimitOnTheFileSizeEndsInAMessageInsteadOfASignal) {
    const TempDir dir;
    std::string path = dir.path("big");
    char* argv[] = {path.data()};
    // Captures nothing, so that it converts to a plain function pointer like main; the path comes
    // in through the arguments.
    const auto write_too_much = [](int, char** paths) {
        const rlimit limit{1000, 1000};
        // Writing past this limit raises SIGXFSZ, which by default kills the process. Only if the
        // signal is held off does the write fail with an error that can be reported. The status 2
        // keeps a failed setup apart from the expected 1.
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
        OutputFile file(paths[0], Compression::kNone);
        file.write(std::string(2000, 'x'));
        file.close();
        return 0;
    };
    // The death test runs in a child process, so the limit does not reach the tests that follow.
    // _Exit hands on the status without running exit handlers or static destructors.
    EXPECT_EXIT(std::_Exit(exit_status_of(write_too_much, 1, argv)), testing::ExitedWithCode(1),
                "big: File too large");
}

TEST(OutputFile, AFailedRunRemovesTheFilesThatItWroteWhetherOrNotTheyWereClosed) {
    // argc tells how the run fails: 1 with `error`, 2 with an exception that `error` did not throw.
    const auto write_then_fail = [](int how, char** directory) -> int {
        const std::string prefix = std::string(directory[0]) + '/';
        // One file is finished and the other still open when the run fails, as the cleanup has to
        // cover both states.
        OutputFile closed(prefix + "closed.gz", Compression::kGzip);
        closed.write("a\n");
        closed.close();
        OutputFile open(prefix + "open.gz", Compression::kGzip);
        open.write("b\n");
        if (how == 1) error("stop");
        throw std::runtime_error("stop");
    };
    for (const int how : {1, 2}) {
        const TempDir dir;
        // Written by the test and not by the run, so the cleanup has to leave it alone.
        dir.write("kept", "");
        std::string path = dir.path("");
        char* argv[] = {path.data()};
        int status = 0;
        // The status is set while standard error is being captured, so it may be read only after
        // this statement.
        const std::string err =
            stderr_of([&] { status = exit_status_of(write_then_fail, how, argv); });
        EXPECT_EQ(status, 1);
        // The count of 2 shows that the file that was there before is not included.
        EXPECT_THAT(err,
                    HasSubstr("stop\n\nRemoved the 2 files and 0 folders that this run had made"));
        EXPECT_FALSE(dir.exists("closed.gz")) << how;
        EXPECT_FALSE(dir.exists("open.gz")) << how;
        EXPECT_TRUE(dir.exists("kept"));
    }
}

}  // namespace
}  // namespace tessary
