#include "framework/run_files.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "framework/Error.h"
#include "support/support.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

/// A run that wrote two files, one of them in a folder that it made, beside a file and a folder
/// that were there before, and a device that it wrote to through a link.
void write_like_a_run(const TempDir& dir) {
    fs::create_directory(dir.path("old"));
    dir.write("old/kept", "");
    ASSERT_EQ(make_folder(dir.path("made"), 0775), 0);
    ASSERT_EQ(make_folder(dir.path("made/deeper"), 0775), 0);
    ASSERT_NE(make_folder(dir.path("old"), 0775), 0);
    note_written_file(dir.write("made/deeper/a", "a"));
    note_written_file(dir.write("old/b", "b"));
    fs::create_symlink("/dev/null", dir.path("device"));
    note_written_file(dir.path("device"));
}

void expect_only_what_was_there_before(const TempDir& dir) {
    EXPECT_FALSE(dir.exists("made"));
    EXPECT_FALSE(dir.exists("old/b"));
    EXPECT_TRUE(dir.exists("old/kept"));
    EXPECT_TRUE(fs::is_symlink(dir.path("device")));
}

constexpr const char* kReport =
    "Removed the 2 files and 2 folders that this run had made, so that no part of a failed run "
    "passes for a result\n";

TEST(RunFiles, EveryWayOutAfterAFatalErrorRemovesWhatTheRunMade) {
    {
        const TempDir dir;
        write_like_a_run(dir);
        EXPECT_EQ(fatal_message([] { error("no"); }),
                  std::string("\nFATAL ERROR - \nno\n\n") + kReport);
        expect_only_what_was_there_before(dir);
    }
    // The exits happen in a child process, whose removals the parent then sees.
    const struct {
        const char* name;
        void (*fail)();
    } exits[] = {{"numerror", [] { numerror("no"); }},
                 {"print_and_exit", [] { print_and_exit("no\n"); }}};
    for (const auto& c : exits) {
        const TempDir dir;
        write_like_a_run(dir);
        EXPECT_EXIT(c.fail(), testing::ExitedWithCode(1), kReport) << c.name;
        expect_only_what_was_there_before(dir);
        remove_written_outputs();  // forgets them here too
    }
}

}  // namespace
}  // namespace tessary
