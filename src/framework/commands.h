// The table of commands: finds the one that the user named, and lists them all.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/listing.h"

namespace tessary {

/// Runs a command whose name is `argv[0]` and returns the exit status.
using CommandFunction = int32_t (*)(int32_t argc, char** argv);

/// One row of a command table. A row without a function is a group heading.
struct longCommandList {
    const char* name;
    CommandFunction func = nullptr;
    const char* description = nullptr;
};

/// A set of commands.
class command {
public:
    command(const char* set_title, CommandFunction function, const char* set_description);
    virtual ~command() = default;

    /// The row of the command with exactly this name, or null.
    virtual const longCommandList* Translate(std::string_view name) const;
    virtual void Status() const = 0;
    virtual void HelpMessage() const = 0;

    std::string title;
    CommandFunction func;
    std::string description;
    std::string* errors = nullptr;  // of the owning list
    std::string* messages = nullptr;
};

/// A set of commands given as a table.
class longCommands : public command {
public:
    longCommands(const char* set_title, std::vector<longCommandList> rows);

    const longCommandList* Translate(std::string_view name) const override;
    void Status() const override;
    void HelpMessage() const override;

private:
    std::vector<longCommandList> table;
    std::map<std::string_view, const longCommandList*> command_rows;
    int maxGroupNameLen = 0;
    int maxCommandNameLen = 0;
};

/// Owns the command sets and dispatches to them.
class commandList : public ParseReport {
public:
    void Add(std::unique_ptr<command> set);

    /// Runs the command named by `argv[index]` and returns its result; an unknown name is fatal.
    int32_t Read(int32_t argc, char** argv, int32_t index = 1) const;

    /// The short and the detailed listing, on standard error.
    void Status();
    void HelpMessage() const;

private:
    std::vector<std::unique_ptr<command>> command_sets;
};

}  // namespace tessary
