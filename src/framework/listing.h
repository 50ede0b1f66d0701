// What the command list and the option list print alike.
#pragma once

#include <string>

namespace tessary {

/// Writes items to standard error in wrapped lines, each group behind its right-aligned heading.
class ColumnListing {
public:
    /// `heading_width` is the length of the longest heading, 0 when there are none.
    explicit ColumnListing(int heading_width);

    void heading(const char* text);

    /// The `prefix` stands before the text and does not count towards the width of the line.
    void item(const char* prefix, const std::string& text);

    /// Ends the last line.
    void finish();

private:
    int heading_width_;
    int indent_;
    int column_ = 0;
    bool started_ = false;  // the group has an item already
};

/// The line that opens a group in the detailed help. `description` may be null.
void print_help_heading(const char* heading, const char* description);

/// What parsing has to tell the user, held back until the listing has been printed.
struct ParseReport {
    std::string errors;
    std::string messages;

    /// Ends a short listing: fatal if there are errors, else prints the notes and forgets them.
    void end_status();

    /// Ends a detailed help in the same way, but keeps the notes.
    void end_help() const;
};

}  // namespace tessary
