// Fatal errors, warnings and progress notices. All of them go to standard error.
//
// Text from the command line or from a file is always an argument, never the format.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <exception>
#include <string>

/// The source unit and line, for the "%s:%d" that begins a message of internal origin.
#define TESSARY_HERE ::tessary::source_unit(__FILE__), __LINE__

namespace tessary {

/// Thrown by `error` once the message is printed. Only `main` catches it.
class pException : public std::exception {
public:
    const char* what() const noexcept override { return "Exception was thrown"; }
};

/// `verbose` prints the messages whose level is above this.
extern int32_t globalVerbosityThreshold;

/// Prints a fatal error and throws `pException`.
[[noreturn, gnu::format(printf, 1, 2)]] void error(const char* format, ...);

/// Prints a fatal numeric error and exits with status 1.
[[noreturn, gnu::format(printf, 1, 2)]] void numerror(const char* format, ...);

/// Prints the text as it stands and exits with status 1: how the low-level readers fail.
[[noreturn, gnu::format(printf, 1, 2)]] void print_and_exit(const char* format, ...);

/// Each prints one time-stamped line.
[[gnu::format(printf, 1, 2)]] void warning(const char* format, ...);
[[gnu::format(printf, 1, 2)]] void notice(const char* format, ...);
[[gnu::format(printf, 2, 3)]] void verbose(int32_t level, const char* format, ...);

/// Appends the formatted text, whatever its length, to `text`.
[[gnu::format(printf, 2, 3)]] std::string& catprintf(std::string& text, const char* format, ...);
[[gnu::format(printf, 2, 0)]] void vcatprintf(std::string& text, const char* format, va_list args);

/// The formatted text as a new string.
[[gnu::format(printf, 1, 2)]] std::string strprintf(const char* format, ...);

/// Runs a program's body. Any exception ends in a fatal-error message and the result 1.
int exit_status_of(int (*body)(int, char**), int argc, char** argv);

/// Makes a text that may be missing safe to print with %s.
constexpr const char* or_null(const char* text) { return text ? text : "(null)"; }

/// The file name that ends `path`.
constexpr const char* source_unit(const char* path) {
    const char* name = path;
    for (; *path; ++path)
        if (*path == '/') name = path + 1;
    return name;
}

}  // namespace tessary
