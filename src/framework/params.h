// Long options: a command describes them in a table whose rows point at its variables.
//
//     parse_command_line(argc, argv, {
//         {"Output Options"},
//         {"out", &options.out, "Output file prefix"},
//     });
//
// The defaults are the values that the variables hold beforehand.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "framework/listing.h"

namespace tessary {

/// A real option that holds this value counts as unset.
constexpr double kUnsetReal = 6.66666e-66;

/// The variable that an option sets, whose type is the option's; nothing for a group heading.
/// A flag takes no value, and each use of a list option appends one.
using OptionVariable =
    std::variant<std::monostate, bool*, int32_t*, double*, std::string*, std::vector<int32_t>*,
                 std::vector<double>*, std::vector<std::string>*>;

/// One row of an option table.
struct longParamList {
    const char* name;  // without the leading "--"
    OptionVariable var = {};
    const char* description = nullptr;
    bool exclusive = false;  // of a run of such flags only one can be given
    bool touched = false;    // the option has been given

    bool is_heading() const { return std::holds_alternative<std::monostate>(var); }
};

using OptionTable = std::vector<longParamList>;

/// The names of the options that a command line gave, each once, in the order of their table.
using GivenOptions = std::vector<std::string>;

/// Reads a command's arguments into the table's variables and lists the values in effect.
/// A bad command line is fatal; a request for help prints it and exits with status 1.
GivenOptions parse_command_line(int32_t argc, char** argv, OptionTable table);

/// One WARNING for those of `options` that the command line gave, which `command` accepts and
/// lists but does not apply: "--a and --b have no effect in <command>, which lists them but does
/// not apply them. <note>".
void warn_of_options_without_effect(const GivenOptions& given,
                                    const std::vector<std::string_view>& options,
                                    std::string_view command, std::string_view note);

/// An option that a command needs, and whether the run lacks its value (empty, or 0 for a count).
struct RequiredOption {
    std::string_view name;
    bool missing;
};

/// Fatal `missing_text` when any of `options` is missing, followed by those that are.
void require_options(const char* missing_text, const GivenOptions& given,
                     const std::vector<RequiredOption>& options);

/// A set of options that answer to one letter after the first hyphen.
class param {
public:
    /// The answers of `TranslateExtras`.
    static constexpr int kNotRecognized = -1, kTookOption = 0, kTookValue = 1;
    /// Column widths of the listings.
    static constexpr int helpCol = 20, statusCol = 15, nameCol = 30;

    param(char letter, const char* set_title, void* variable, const char* set_help);
    virtual ~param() = default;

    /// Applies an option. `value` is the next argument, null when there is none.
    virtual int TranslateExtras(const char* option, const char* value);
    virtual void Status() const = 0;
    virtual void HelpMessage() const = 0;

    /// Each adds to the owning list's report; without an owner the text is given at once.
    [[gnu::format(printf, 2, 3)]] void error(const char* format, ...) const;
    [[gnu::format(printf, 2, 3)]] void message(const char* format, ...) const;

    /// Whether the text, which may be null, is written as a number of that kind.
    static bool CheckInteger(const char* text);
    static bool CheckDouble(const char* text);

    char ch;
    std::string title;
    void* var;
    std::string help;
    std::string* errors = nullptr;  // of the owning list
    std::string* messages = nullptr;
};

/// A set of long options given as a table.
class longParams : public param {
public:
    longParams(const char* set_title, OptionTable rows);

    int TranslateExtras(const char* option, const char* value) override;
    void Status() const override;
    void HelpMessage() const override;

    GivenOptions given() const;

    int precision = 2;  // digits after the point when a real is shown

private:
    // Each applies one use of an option of that type and answers as `TranslateExtras` does.
    int apply(size_t row, bool* flag, const char* value);
    template <class T>
    int apply(size_t row, T* variable, const char* value);
    template <class T>
    int apply(size_t row, std::vector<T>* list, const char* value);
    static int apply(size_t, std::monostate, const char*) { return kNotRecognized; }

    /// Whether `value` is a `T`; reports it when it is not.
    template <class T>
    bool check(size_t row, const char* value) const;

    OptionTable table;
    std::vector<bool> given_rows;  // by row: the command line has used the option
    std::map<std::string_view, size_t> option_rows;
    int maxGroupNameLen = 0;
    int maxOptionNameLen = 0;
};

/// Owns a command's option sets and walks the arguments.
class paramList : public ParseReport {
public:
    void Add(std::unique_ptr<param> set);

    /// Applies the arguments from `start` on. Problems are collected for `Status`.
    void Read(int32_t argc, char** argv, int32_t start = 1);

    /// Like `Read`, but leaves operands after the options to the caller: returns the position of
    /// the last argument that belongs to an option.
    int32_t ReadWithTrailer(int32_t argc, char** argv, int32_t start = 1);

    /// The short and the detailed listing. Both are fatal when problems were collected.
    void Status();
    void HelpMessage() const;

private:
    int translate(const char* argument, const char* value);
    [[noreturn]] void help_and_exit() const;

    std::vector<std::unique_ptr<param>> option_sets;
};

}  // namespace tessary
