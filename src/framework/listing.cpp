/*
 * Prints wrapped, headed lists to standard error, then delivers the problems and notes gathered
 * during parsing. A listing runs heading, items, finish, while a running column decides where
 * lines break. The report follows it, so a fatal error comes after the listing.
 */
#include "framework/listing.h"

#include <cstdio>

#include "framework/Error.h"

namespace tessary {
namespace {

constexpr int kLineWidth = 78;

/// What an item counts for beyond its text and its comma.
constexpr int kItemMargin = 3;

// Errors go first because they are fatal: the notes reach standard output only when there are
// none.
void deliver(const ParseReport& report, const char* function) {
    if (!report.errors.empty())
        error("[E:%s:%d %s] Problems encountered parsing command line:\n\n%s", TESSARY_HERE,
              function, report.errors.c_str());
    if (!report.messages.empty()) std::printf("NOTES:\n%s\n", report.messages.c_str());
}

}  // namespace

// The 5 covers what heading() adds to the name: three spaces before it and " :" after it. A
// longest heading of 10 gives an indent of 15.
ColumnListing::ColumnListing(int heading_width)
    : heading_width_(heading_width), indent_(heading_width ? heading_width + 5 : 0) {}

void ColumnListing::heading(const char* text) {
    std::fprintf(stderr, "%s %*s :", started_ ? "\n" : "", heading_width_ + 2, text);
    column_ = indent_;
    started_ = false;
}

void ColumnListing::item(const char* prefix, const std::string& text) {
    int step = static_cast<int>(text.size()) + (started_ ? 1 : 0) + kItemMargin;
    if (started_) std::fputc(',', stderr);
    // From column 38, a second item of 37 characters has step 41 and would reach 79, so it wraps.
    // The second condition keeps an overlong item from wrapping when its line is still empty.
    if (column_ + step > kLineWidth && indent_ < column_) {
        std::fprintf(stderr, "\n%*s", indent_, "");
        column_ = indent_;
        --step;  // the comma stayed on the line above
    }
    std::fprintf(stderr, " %s%s", prefix, text.c_str());
    column_ += step;
    started_ = true;
}

void ColumnListing::finish() { std::fputc('\n', stderr); }

void print_help_heading(const char* heading, const char* description) {
    std::fprintf(stderr, "\n== %s%s%s ==\n", heading, description ? " - " : "",
                 description ? description : "");
}

void ParseReport::end_status() {
    std::fputs("\nRun with --help for more detailed help messages of each argument.\n\n", stderr);
    deliver(*this, "Status");
    messages.clear();
}

void ParseReport::end_help() const {
    std::fputc('\n', stderr);
    deliver(*this, "HelpMessage");
}

}  // namespace tessary
