/*
 * Formats messages for standard error and decides how a failing program ends. The fatal functions
 * print first, then call `remove_written_outputs`, and then either throw, as `error` does, or
 * exit. The stamped messages and the string helpers share `vcatprintf`. `exit_status_of` is the
 * outermost frame, where `error` and other exceptions become an exit status.
 */
#include "framework/Error.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>

#include "framework/run_files.h"

namespace tessary {

// `verbose` needs a level above this, so by default 100 is silent and 101 prints.
int32_t globalVerbosityThreshold = 100;

namespace {

constexpr const char* kFatalHeading = "\nFATAL ERROR - \n";

// Allocates nothing, so that it can still report that memory ran out.
[[gnu::format(printf, 2, 0)]] void print(const char* before, const char* format, va_list args,
                                         const char* after) {
    std::fputs(before, stderr);
    std::vfprintf(stderr, format, args);
    std::fputs(after, stderr);
}

[[gnu::format(printf, 2, 0)]] void print_stamped(const char* kind, const char* format,
                                                 va_list args) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char stamp[120];
    std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", localtime_r(&now, &local));

    // One write for the whole line keeps it in one piece in a log that several jobs share.
    std::string line = strprintf("%s [%s] - ", kind, stamp);
    vcatprintf(line, format, args);
    line += '\n';
    std::fputs(line.c_str(), stderr);
}

}  // namespace

void error(const char* format, ...) {
    va_list args;
    va_start(args, format);
    print(kFatalHeading, format, args, "\n\n");
    va_end(args);
    // Before the unwinding closes the outputs that are still open, and so makes them look whole.
    remove_written_outputs();
    throw pException();
}

void numerror(const char* format, ...) {
    va_list args;
    va_start(args, format);
    print("\nFATAL NUMERIC ERROR - ", format, args, "\n\n");
    va_end(args);
    remove_written_outputs();
    // `std::exit` does not unwind the stack: destructors of local objects do not run, and
    // `exit_status_of` does not see this failure.
    std::exit(EXIT_FAILURE);
}

void print_and_exit(const char* format, ...) {
    va_list args;
    va_start(args, format);
    print("", format, args, "");
    va_end(args);
    remove_written_outputs();
    std::exit(EXIT_FAILURE);
}

void warning(const char* format, ...) {
    va_list args;
    va_start(args, format);
    print_stamped("\aWARNING", format, args);
    va_end(args);
}

void notice(const char* format, ...) {
    va_list args;
    va_start(args, format);
    print_stamped("NOTICE", format, args);
    va_end(args);
}

void verbose(int32_t level, const char* format, ...) {
    if (level <= globalVerbosityThreshold) return;
    va_list args;
    va_start(args, format);
    // The temporary string lives until the call returns, so its `c_str()` stays valid.
    print_stamped(strprintf("VERBOSE_MESSAGE_%d", level).c_str(), format, args);
    va_end(args);
}

// `text` changes only after the formatting is done, so an argument may point into it.
void vcatprintf(std::string& text, const char* format, va_list args) {
    char buffer[512];
    va_list first_try;
    // The first pass uses up its argument list, and a long text needs a second pass.
    va_copy(first_try, args);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, first_try);
    va_end(first_try);
    if (length < 0) error("Cannot format the text \"%s\"", format);

    // The buffer must also hold the NUL: a length of 511 fits, while 512 has been cut short and is
    // formatted again.
    if (static_cast<size_t>(length) < sizeof buffer) {
        text.append(buffer, length);
    } else {
        std::string long_text(length, '\0');
        // The extra byte is the string's own terminator, which receives the NUL.
        std::vsnprintf(long_text.data(), long_text.size() + 1, format, args);
        text += long_text;
    }
}

std::string& catprintf(std::string& text, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vcatprintf(text, format, args);
    va_end(args);
    return text;
}

std::string strprintf(const char* format, ...) {
    std::string text;
    va_list args;
    va_start(args, format);
    vcatprintf(text, format, args);
    va_end(args);
    return text;
}

int exit_status_of(int (*body)(int, char**), int argc, char** argv) {
    // A write beyond the limit on a file's size then fails like any other, with a message.
    std::signal(SIGXFSZ, SIG_IGN);
    const auto report = [](const char* reason) {
        std::fprintf(stderr, "%s%s\n\n", kFatalHeading, reason);
        remove_written_outputs();
    };
    try {
        return body(argc, argv);
    } catch (const pException&) {
        return EXIT_FAILURE;  // `error` has printed the message
    } catch (const std::bad_alloc&) {
        report("Out of memory");
    } catch (const std::exception& failure) {
        report(failure.what());
    } catch (...) {
        report("Unknown failure");
    }
    return EXIT_FAILURE;
}

}  // namespace tessary
