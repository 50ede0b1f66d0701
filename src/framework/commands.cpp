/*
 * Looks up a command by name and runs it, or prints the listings. `commandList` asks its sets in
 * the order they were added, and the first row found gets the call. A table set answers from an
 * index built in its constructor.
 */
#include "framework/commands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "framework/Error.h"

namespace tessary {

// A `std::string` cannot be built from a null pointer.
command::command(const char* set_title, CommandFunction function, const char* set_description)
    : title(set_title ? set_title : ""),
      func(function),
      description(set_description ? set_description : "") {}

const longCommandList* command::Translate(std::string_view /*name*/) const { return nullptr; }

longCommands::longCommands(const char* set_title, std::vector<longCommandList> rows)
    : command(set_title, nullptr, nullptr), table(std::move(rows)) {
    for (const longCommandList& row : table) {
        int& longest = row.func ? maxCommandNameLen : maxGroupNameLen;
        longest = std::max(longest, static_cast<int>(std::strlen(row.name)));
        // The index points into `table` and its keys view the rows' names, so neither may change
        // afterwards. Headings are left out and cannot be run; of two equal names the later row
        // wins.
        if (row.func) command_rows[row.name] = &row;
    }
}

const longCommandList* longCommands::Translate(std::string_view name) const {
    const auto found = command_rows.find(name);
    return found == command_rows.end() ? nullptr : found->second;
}

void longCommands::Status() const {
    if (!title.empty())
        std::fprintf(stderr,
                     "\n%s:\n\n"
                     "The following commands are available. Ones with \"[]\" are in effect:\n",
                     title.c_str());
    ColumnListing listing(maxGroupNameLen);
    for (const longCommandList& row : table) {
        if (row.func)
            listing.item("", row.name);
        else
            listing.heading(row.name);
    }
    listing.finish();
}

void longCommands::HelpMessage() const {
    if (!title.empty()) std::fprintf(stderr, "\n%s:\n", title.c_str());
    for (const longCommandList& row : table) {
        // The padding to the longest command name lines up the colons.
        if (row.func)
            std::fprintf(stderr, "   - %-*s : %s\n", maxCommandNameLen, row.name,
                         row.description ? row.description : "");
        else
            print_help_heading(row.name, row.description);
    }
    std::fputc('\n', stderr);
}

void commandList::Add(std::unique_ptr<command> set) {
    // The set reports into this list's own strings, so the list must stay where it is while the
    // set is in use.
    set->errors = &errors;
    set->messages = &messages;
    command_sets.push_back(std::move(set));
}

int32_t commandList::Read(int32_t argc, char** argv, int32_t index) const {
    for (const auto& set : command_sets) {
        const longCommandList* row = set->Translate(argv[index]);
        if (!row || !row->func) continue;
        std::fprintf(stderr, "[ostrel %s] -- %s\n\n", row->name, or_null(row->description));
        // The command sees its own name as `argv[0]`: for "prog view x" and index 1 it gets 2
        // arguments, "view" and "x".
        return row->func(argc - index, argv + index);
    }
    HelpMessage();
    // `error` throws, so no return value is needed.
    error("Cannot recognize the command %s. Run %s --help for detailed instruction", argv[index],
          argv[0]);
}

void commandList::Status() {
    std::fputs("\nThe following commands are available:\n", stderr);
    for (const auto& set : command_sets) set->Status();
    end_status();
}

void commandList::HelpMessage() const {
    std::fputs("\nDetailed instructions of commands are available:\n", stderr);
    for (const auto& set : command_sets) set->HelpMessage();
    end_help();
}

}  // namespace tessary
