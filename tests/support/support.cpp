/*
 * Gives a test its scratch directory and runs programs in it. The ways to start a program all lead
 * to run_program, which forks, redirects the child's streams into files of that directory, waits,
 * and reads the files back. Messages printed by the test process itself are captured through gtest
 * instead. Fixtures that cannot be made or read throw, which ends the test at once.
 */
#include "support/support.h"

#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "framework/Error.h"
#include "framework/IO.h"
#include "framework/hts_handles.h"

// Null unless the sanitizers are linked in.
extern "C" [[gnu::weak]] void __lsan_disable();

namespace tessary {
namespace {

void require(bool ok, const std::string& path) {
    if (!ok) throw std::runtime_error("the test cannot use " + path);
}

}  // namespace

TempDir::TempDir() : root_(std::filesystem::temp_directory_path() / "tessary-test-XXXXXX") {
    // mkdtemp replaces the X's in place, so root_ holds the real name only after this call.
    require(mkdtemp(root_.data()) != nullptr, root_);
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The overload with an error code does not throw on a failed removal; an exception leaving a
    // destructor would end the whole test program.
    std::filesystem::remove_all(root_, ignored);
}

std::string TempDir::path(const std::string& name) const { return root_ + "/" + name; }

bool TempDir::exists(const std::string& name) const { return std::filesystem::exists(path(name)); }

std::string TempDir::write(const std::string& name, const std::string& bytes) const {
    std::ofstream file(path(name), std::ios::binary);
    require(static_cast<bool>(file << bytes << std::flush), name);
    return path(name);
}

std::string TempDir::write_gzip(const std::string& name, const std::string& text) const {
    GzipFile file(gzopen(path(name).c_str(), "w"));
    require(file && gzfwrite(text.data(), 1, text.size(), file.get()) == text.size(), name);
    // gzclose writes what is still buffered, so a full disk may show only here.
    require(gzclose(file.release()) == Z_OK, name);
    return path(name);
}

std::string TempDir::write_bgzf(const std::string& name, const std::string& text) const {
    BgzfFile file(bgzf_open(path(name).c_str(), "w"));
    require(file && bgzf_write(file.get(), text.data(), text.size()) >= 0, name);
    require(bgzf_close(file.release()) == 0, name);
    return path(name);
}

void TempDir::spoil_gzip_checksum(const std::string& name) const {
    std::string bytes = read_bytes(name);
    // A gzip stream ends with a 4-byte CRC-32 and a 4-byte length, so the eighth byte from the end
    // belongs to the CRC. One flipped bit leaves the compressed data intact and makes just the
    // final check fail.
    bytes[bytes.size() - 8] ^= 1;
    write(name, bytes);
}

std::string TempDir::full_disk(const std::string& name) const {
    // htslib never releases a compressed output whose last flush failed.
    check_leaks_ = false;
    // This covers the test process; check_leaks_ carries the same choice to programs started later
    // through this directory.
    if (__lsan_disable) __lsan_disable();

    // create_symlink fails when the name is taken, so an earlier file has to go first.
    std::filesystem::remove(path(name));
    std::filesystem::create_symlink("/dev/full", path(name));
    return path(name);
}

std::string TempDir::read(const std::string& name) const {
    const GzipFile file(gzopen(path(name).c_str(), "r"));
    require(file != nullptr, name);
    std::string text;
    char buffer[1 << 14];
    for (int n; (n = gzread(file.get(), buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    int status = Z_OK;
    // The loop ends alike at the end of the file and on an error; gzerror tells them apart, so
    // damaged data throws instead of passing as a shorter text.
    gzerror(file.get(), &status);
    require(status == Z_OK, name);
    return text;
}

std::string TempDir::read_bytes(const std::string& name) const {
    std::ifstream file(path(name), std::ios::binary);
    require(file.is_open(), name);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

RunResult TempDir::run(const std::vector<std::string>& arguments, const std::string& input) const {
    return run_program(TESSARY_PROGRAM, arguments, input);
}

RunResult TempDir::run_line(const std::string& line) const { return run(rows_of(line, ' ').at(0)); }

RunResult TempDir::run_piped(const std::string& input,
                             const std::vector<std::string>& arguments) const {
    // The shell's positional parameters carry the names, so that none needs quoting.
    std::vector<std::string> shell = {"-c", "cat -- \"$0\" | \"$@\"", input, TESSARY_PROGRAM};
    // With `sh -c`, the first word after the script is $0, the input, and the others form $@, the
    // program and its arguments. A pipeline's status is that of its last command, so the result is
    // that of `tessary`, not of `cat`.
    shell.insert(shell.end(), arguments.begin(), arguments.end());
    return run_program("/bin/sh", std::move(shell));
}

RunResult TempDir::run_program(const std::string& program, std::vector<std::string> arguments,
                               const std::string& input) const {
    // argv points into these strings, so the vector must not change once the pointers are taken.
    arguments.insert(arguments.begin(), program);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    // Text still buffered at the fork would exist in both processes and could be printed twice.
    std::fflush(nullptr);
    const pid_t child = fork();
    require(child >= 0, program);
    if (child == 0) {
        // A sanitizer's usual exit status is 1, which would pass for an orderly failure.
        setenv("ASAN_OPTIONS", check_leaks_ ? "exitcode=99" : "exitcode=99:detect_leaks=0", 1);
        setenv("UBSAN_OPTIONS", "exitcode=99:print_stacktrace=1", 1);
        // chdir comes first, so that the input and both output files are found in the test's
        // directory.
        if (chdir(root_.c_str()) == 0 &&
            (input.empty() || std::freopen(input.c_str(), "r", stdin)) &&
            std::freopen(".stdout", "w", stdout) && std::freopen(".stderr", "w", stderr))
            execv(argv[0], argv.data());
        // Reached only when the setup or execv failed. _exit skips the exit handlers and buffers
        // inherited from the test process.
        _exit(127);
    }
    int status = 0;
    require(waitpid(child, &status, 0) == child, program);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), read_bytes(".stdout"),
            read_bytes(".stderr")};
}

std::string stderr_of(const std::function<void()>& action) {
    testing::internal::CaptureStderr();
    try {
        action();
    } catch (...) {
        // The capture must end before the exception leaves, or the next one could not start; its
        // text is passed on for the test log.
        std::fputs(testing::internal::GetCapturedStderr().c_str(), stderr);
        throw;
    }
    return testing::internal::GetCapturedStderr();
}

std::string fatal_message(const std::function<void()>& action) {
    return stderr_of([&] { EXPECT_THROW(action(), pException); });
}

std::vector<std::vector<std::string>> rows_of(const std::string& text, char separator) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string>& row = rows.emplace_back();
        // getline drops an empty last field, so one more separator is added: "a\t" becomes "a\t\t"
        // and yields "a" and "". An empty line yields one empty field.
        std::istringstream fields(line + separator);
        for (std::string field; std::getline(fields, field, separator);) row.push_back(field);
    }
    return rows;
}

std::string tabs(std::string text) {
    std::ranges::replace(text, ' ', '\t');
    return text;
}

void PrintTo(const RunResult& run, std::ostream* out) {
    *out << "status " << run.status << ", standard error:\n" << run.err;
}

}  // namespace tessary
