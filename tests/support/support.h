// What every test needs: a directory of its own, captured messages, and the real program.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tessary {

using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

/// How a program ended and what it printed. Death by a signal is 128 plus its number.
struct RunResult {
    int status;
    std::string out;
    std::string err;
};

/// A fresh directory that is removed with its content. File names are relative to it.
class TempDir {
public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();

    std::string path(const std::string& name) const;
    bool exists(const std::string& name) const;

    /// Each returns the file's path. `write_gzip` makes one gzip stream, `write_bgzf` blocks.
    std::string write(const std::string& name, const std::string& bytes) const;
    std::string write_gzip(const std::string& name, const std::string& text) const;
    std::string write_bgzf(const std::string& name, const std::string& text) const;

    /// Changes the checksum that ends a gzip file.
    void spoil_gzip_checksum(const std::string& name) const;

    /// Makes `name` a file to which every write fails for lack of space.
    std::string full_disk(const std::string& name) const;

    /// The file's text, decompressed if need be, and its bytes as they are stored.
    std::string read(const std::string& name) const;
    std::string read_bytes(const std::string& name) const;

    /// Runs `tessary`, or another program, with this as its working directory. `input`, when
    /// given, is the file there that it reads as its standard input.
    RunResult run(const std::vector<std::string>& arguments, const std::string& input = "") const;
    RunResult run_program(const std::string& program, std::vector<std::string> arguments,
                          const std::string& input = "") const;
    /// Runs `tessary` with the file `input` sent to its standard input through a pipe, as
    /// `cat input | tessary ...` does: a pipe that, unlike a named one, a reader can open again.
    RunResult run_piped(const std::string& input, const std::vector<std::string>& arguments) const;

    /// Runs `tessary` with the arguments between the single blanks of `line`.
    RunResult run_line(const std::string& line) const;

private:
    std::string root_;
    mutable bool check_leaks_ = true;
};

/// What `action` writes to standard error.
std::string stderr_of(const std::function<void()>& action);

/// The same for an action that must end in a fatal error; the test fails if it does not.
std::string fatal_message(const std::function<void()>& action);

/// The lines of a text, each cut at its tabs (or another separator).
std::vector<std::vector<std::string>> rows_of(const std::string& text, char separator = '\t');

/// Turns blanks into tabs, so that a fixture can be written legibly.
std::string tabs(std::string text);

/// Matches a run that ended with status 0, and one that failed with this text in its messages.
MATCHER(Succeeds, "") { return arg.status == 0; }
MATCHER_P(FailsWith, text, "") {
    return arg.status == 1 && arg.err.find(text) != std::string::npos;
}

void PrintTo(const RunResult& run, std::ostream* out);

}  // namespace tessary
