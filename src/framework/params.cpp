/*
 * Parses long options into the variables that a command's table points at, and prints the short
 * and detailed listings. paramList walks the arguments and offers each to the sets whose letter
 * matches; longParams finds the row by name, and the type held in its variant selects the
 * conversion. Problems found on the way are appended to the list's report rather than raised at
 * once, so one run can show several. They become fatal when a listing ends, which is why Status
 * must follow Read before the variables are used.
 */
#include "framework/params.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "framework/Error.h"
#include "framework/utils.h"

namespace tessary {
namespace {

constexpr const char* kDigits = "0123456789";

// The cast matters because tolower is undefined for negative values, which a plain char can hold.
char lower(char letter) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
}

bool is_sign(char c) { return c == '+' || c == '-'; }

// A lone "-" counts as an operand. An empty argument fails the first test, so nothing is read past
// its end.
bool looks_like_option(const char* argument) { return argument[0] == '-' && argument[1] != '\0'; }

/// How the values of one type are named, recognised, converted and shown.
template <class T>
struct ValueKind;

template <>
struct ValueKind<int32_t> {
    static constexpr const char *kName = "Integer", *kTag = "INT";
    // A number beyond 32 bits would wrap around to another one, perhaps of the other sign.
    static bool accepts(const char* text) {
        // The spelling is checked first because strtoll would skip leading blanks and stop quietly
        // at the first stray character, reading "12x" as 12.
        if (!param::CheckInteger(text)) return false;
        // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
        // refuse a good number. 3000000000 fits 64 bits and is caught by the comparison with
        // INT32_MAX instead.
        errno = 0;
        const long long value = std::strtoll(text, nullptr, 10);
        return errno != ERANGE && value >= INT32_MIN && value <= INT32_MAX;
    }
    static int32_t convert(const char* text) {
        return static_cast<int32_t>(std::strtol(text, nullptr, 10));
    }
    static std::string show(int32_t value, int /*precision*/) { return std::to_string(value); }
};

template <>
struct ValueKind<double> {
    static constexpr const char *kName = "Double", *kTag = "FLT";
    static bool accepts(const char* text) {
        // A well-written number can still be too large: "1e999" passes the spelling check but
        // converts to infinity, and is refused here.
        return param::CheckDouble(text) && std::isfinite(std::strtod(text, nullptr));
    }
    static double convert(const char* text) { return std::strtod(text, nullptr); }
    static std::string show(double value, int precision) {
        // At precision 2, 0.05 shows as "0.05", but 0.001 would round to "0.00" and shows as
        // "1.0e-03" instead.
        return value == 0 || value >= 0.01 ? strprintf("%.*f", precision, value)
                                           : strprintf("%.1e", value);
    }
};

template <>
struct ValueKind<std::string> {
    static constexpr const char *kName = "String", *kTag = "STR";
    // Null means that the option was the last argument. Other text is taken as it stands, even
    // when it looks like another option.
    static bool accepts(const char* text) { return text != nullptr; }
    static std::string convert(const char* text) { return text; }
    static std::string show(const std::string& value, int /*precision*/) { return value; }
};

/// An option's value as the listings show it.
struct ShownValue {
    std::string tag;
    std::string text;
    bool in_effect = false;  // the short listing shows only these
};

/// Visits an `OptionVariable`.
struct Show {
    int precision;
    bool exclusive;

    ShownValue operator()(std::monostate) const { return {}; }
    ShownValue operator()(const bool* flag) const { return {"FLG", *flag ? "ON" : "OFF", *flag}; }
    ShownValue operator()(const int32_t* value) const {
        // An integer row marked exclusive shows the value 1 as a switch that is on. Otherwise 0
        // counts as not in effect.
        return exclusive && *value == 1 ? ShownValue{"INT", "ON", true}
                                        : plain(*value, *value != 0);
    }
    ShownValue operator()(const double* value) const {
        // The exact comparison works because an untouched default is the very same constant. A
        // real that holds 0 is therefore still shown as in effect.
        return *value == kUnsetReal ? ShownValue{"FLT", "NaN", false} : plain(*value, true);
    }
    ShownValue operator()(const std::string* text) const { return plain(*text, !text->empty()); }

    template <class T>
    ShownValue operator()(const std::vector<T>* list) const {
        ShownValue shown{std::string("V_") + ValueKind<T>::kTag, "", !list->empty()};
        for (size_t i = 0; i < list->size(); ++i)
            shown.text += (i ? ", " : "") + ValueKind<T>::show((*list)[i], precision);
        return shown;
    }

    template <class T>
    ShownValue plain(const T& value, bool in_effect) const {
        return {ValueKind<T>::kTag, ValueKind<T>::show(value, precision), in_effect};
    }
};

}  // namespace

GivenOptions parse_command_line(int32_t argc, char** argv, OptionTable table) {
    paramList options;
    auto set = std::make_unique<longParams>("Available Options", std::move(table));
    // The set lives on the heap, so this reference stays valid when the pointer moves into the
    // list. It is last used before the list is destroyed, and the names are returned as copies.
    const longParams& rows = *set;
    options.Add(std::move(set));
    options.Read(argc, argv);
    options.Status();
    return rows.given();
}

// Names follow the order of `options`, not that of the command line, and nothing is printed when
// none was given. The last name is held back so that it can be joined with "and", as in "--a and
// --b have no effect".
void warn_of_options_without_effect(const GivenOptions& given,
                                    const std::vector<std::string_view>& options,
                                    std::string_view command, std::string_view note) {
    std::vector<std::string> named;
    for (const std::string_view option : options)
        if (std::ranges::find(given, option) != given.end())
            named.push_back("--" + std::string(option));
    if (named.empty()) return;
    const bool several = named.size() > 1;
    std::string names = named.back();
    if (several) {
        const auto others = std::ssize(named) - 1;
        names = first_names(others, others, [&](int64_t i) { return named[i]; }) + " and " + names;
    }
    const char* them = several ? "them" : "it";
    warning("%s %s no effect in %s, which lists %s but does not apply %s. %s", names.c_str(),
            several ? "have" : "has", std::string(command).c_str(), them, them,
            std::string(note).c_str());
}

// Sorts the missing options into those absent from the command line and those given without a
// usable value. With --out absent and --sam given as "", the text ends in ". Not given: --out;
// given but empty or 0: --sam".
void require_options(const char* missing_text, const GivenOptions& given,
                     const std::vector<RequiredOption>& options) {
    std::string absent, empty;
    for (const auto& [name, missing] : options) {
        if (!missing) continue;
        std::string& list = std::ranges::find(given, name) == given.end() ? absent : empty;
        list.append(list.empty() ? "--" : ", --").append(name);
    }
    if (absent.empty() && empty.empty()) return;
    std::string which;
    if (!absent.empty()) which = ". Not given: " + absent;
    if (!empty.empty())
        which += (which.empty() ? ". Given" : "; given") + (" but empty or 0: " + empty);
    // The caller's text is passed as an argument, not as the format, so a percent sign in it stays
    // harmless.
    error("%s%s", missing_text, which.c_str());
}

// The letter is stored in lower case because the list compares it with the lowered letter of the
// argument. Null texts become empty, as a std::string cannot be built from null.
param::param(char letter, const char* set_title, void* variable, const char* set_help)
    : ch(lower(letter)),
      title(set_title ? set_title : ""),
      var(variable),
      help(set_help ? set_help : "") {}

int param::TranslateExtras(const char* /*option*/, const char* /*value*/) { return kNotRecognized; }

// With an owner this returns after appending the text, so callers must handle the bad option
// themselves and carry on. Without one it ends in the fatal error of the namespace, which has to
// be qualified because the member hides it.
void param::error(const char* format, ...) const {
    std::string text;
    va_list args;
    va_start(args, format);
    vcatprintf(errors ? *errors : text, format, args);
    va_end(args);
    if (!errors) tessary::error("%s", text.c_str());
}

void param::message(const char* format, ...) const {
    va_list args;
    va_start(args, format);
    if (messages)
        vcatprintf(*messages, format, args);
    else
        std::vprintf(format, args);
    va_end(args);
}

// The first character that is not a digit must be the terminator, so "12x" and " 12" are refused.
bool param::CheckInteger(const char* text) {
    if (!text || *text == '\0') return false;
    if (is_sign(*text)) ++text;
    return text[std::strspn(text, kDigits)] == '\0';
}

// Walks over sign, digits, point and decimals, then leaves the exponent to CheckInteger: in
// "1.5e-3" it gets "-3". A text that starts with the exponent, such as "e5", is refused, and so
// are "inf" and hexadecimal forms that strtod would take.
bool param::CheckDouble(const char* text) {
    if (!text) return false;
    const char* end = is_sign(*text) ? text + 1 : text;
    end += std::strspn(end, kDigits);
    if (*end == '.') end += 1 + std::strspn(end + 1, kDigits);
    if (end == text) return false;
    return *end == '\0' || (lower(*end) == 'e' && CheckInteger(end + 1));
}

// The letter is a hyphen, so the set answers to arguments that start with "--". `given_rows` takes
// its size from `table`, which must therefore stay declared before it.
longParams::longParams(const char* set_title, OptionTable rows)
    : param('-', set_title, nullptr, nullptr),
      table(std::move(rows)),
      given_rows(table.size(), false) {
    for (size_t i = 0; i < table.size(); ++i) {
        const longParamList& row = table[i];
        int& longest = row.is_heading() ? maxGroupNameLen : maxOptionNameLen;
        longest = std::max(longest, static_cast<int>(std::strlen(row.name)));
        // The keys are views of the row names, whose characters must outlive this object. If a
        // name occurs twice, the later row is the one found.
        if (!row.is_heading()) option_rows[row.name] = i;
    }
}

template <class T>
bool longParams::check(size_t row, const char* value) const {
    if (ValueKind<T>::accepts(value)) return true;
    error("[E:%s:%d %s] Invalid argument --%s %s. %s was expected", TESSARY_HERE, "TranslateExtras",
          table[row].name, or_null(value), ValueKind<T>::kName);
    return false;
}

// Each use switches off the whole run of adjacent exclusive flags before setting its own. A
// repeated use is reported but still applied, since the collected error stops the run later.
int longParams::apply(size_t row, bool* flag, const char* /*value*/) {
    if (table[row].touched)
        error("[E:%s:%d %s] Redundant use of option --%s or its exclusive neighbor is not allowed",
              TESSARY_HERE, "TranslateExtras", table[row].name);
    if (*flag)
        message(
            "Option --%s specified when it is [ON] by default. The argument has no effect and the "
            "variable will be still [ON]",
            table[row].name);

    // With rows 3 to 5 exclusive and row 4 given, the range becomes 3 to 5. A row that is not
    // exclusive ends the run, so separate groups need one between them.
    size_t first = row, last = row;
    if (table[row].exclusive) {
        while (first > 0 && table[first - 1].exclusive) --first;
        while (last + 1 < table.size() && table[last + 1].exclusive) ++last;
    }
    // This also clears the flag being set, so the assignment of true has to come after the loop.
    // Marking the neighbours as touched makes a later use of one of them an error.
    for (size_t i = first; i <= last; ++i) {
        if (bool** neighbour = std::get_if<bool*>(&table[i].var)) **neighbour = false;
        table[i].touched = true;
    }
    *flag = true;
    return kTookOption;
}

template <class T>
int longParams::apply(size_t row, T* variable, const char* value) {
    // A refused value still counts as taken; otherwise the caller would go on to read the bad text
    // as an argument of its own.
    if (!check<T>(row, value)) return kTookValue;
    // On a second use the first value stays in place and the error is recorded.
    if (std::exchange(table[row].touched, true))
        error("[E:%s:%d %s] Redundant use of option --%s is not allowed", TESSARY_HERE,
              "TranslateExtras", table[row].name);
    else
        *variable = ValueKind<T>::convert(value);
    return kTookValue;
}

// Skips the touched mark, since repeated use is how a list grows. Values are added behind any
// defaults already in it.
template <class T>
int longParams::apply(size_t row, std::vector<T>* list, const char* value) {
    if (check<T>(row, value)) list->push_back(ValueKind<T>::convert(value));
    return kTookValue;
}

// `option` arrives without its hyphens and must match a row name in full, as abbreviations are not
// looked up. The use is noted before the value is checked, so an option with a refused value
// counts as given too.
int longParams::TranslateExtras(const char* option, const char* value) {
    const auto found = option_rows.find(option);
    if (found == option_rows.end()) return kNotRecognized;
    const size_t row = found->second;
    given_rows[row] = true;
    return std::visit([&](auto variable) { return this->apply(row, variable, value); },
                      table[row].var);
}

// Reads `given_rows` rather than `touched`, because a flag also marks its exclusive neighbours as
// touched although the user did not name them.
GivenOptions longParams::given() const {
    GivenOptions names;
    for (size_t i = 0; i < table.size(); ++i)
        if (given_rows[i]) names.emplace_back(table[i].name);
    return names;
}

void longParams::Status() const {
    if (!title.empty())
        std::fprintf(stderr,
                     "\n%s\n\n"
                     "The following parameters are available. Ones with \"[]\" are in effect:\n",
                     title.c_str());
    ColumnListing listing(maxGroupNameLen);
    for (const longParamList& row : table) {
        if (row.is_heading()) {
            listing.heading(row.name);
            continue;
        }
        // The visitor is built anew for each row because it carries that row's exclusive mark.
        const ShownValue value = std::visit(Show{precision, row.exclusive}, row.var);
        listing.item("--", row.name + (value.in_effect ? " [" + value.text + "]" : ""));
    }
    listing.finish();
}

void longParams::HelpMessage() const {
    if (!title.empty()) std::fprintf(stderr, "\n%s:\n", title.c_str());
    for (const longParamList& row : table) {
        if (row.is_heading()) {
            print_help_heading(row.name, row.description);
            continue;
        }
        const ShownValue value = std::visit(Show{precision, row.exclusive}, row.var);
        const std::string tag = " [" + value.tag + ": " + value.text + "]";
        // A null description becomes empty text here, and the exclusive note then gets no leading
        // space.
        std::string text = row.description ? row.description : "";
        if (row.exclusive) catprintf(text, "%s(EXCLUSIVE PARAMETER)", row.description ? " " : "");
        // Name and tag are padded to minimum widths; a longer tag is printed whole and pushes its
        // description to the right.
        std::fprintf(stderr, "   --%-*s%-*s : %s\n", maxOptionNameLen, row.name, helpCol,
                     tag.c_str(), text.c_str());
    }
    std::fputc('\n', stderr);
}

// The set keeps pointers to this list's own strings, so the list must not be moved or destroyed
// while its sets are in use.
void paramList::Add(std::unique_ptr<param> set) {
    set->errors = &errors;
    set->messages = &messages;
    option_sets.push_back(std::move(set));
}

// Sets are tried in the order they were added, and one that does not know the option passes it on
// to the next with the same letter. The offset of 2 stays within the text because an option has at
// least one character after its hyphen.
int paramList::translate(const char* argument, const char* value) {
    for (const auto& set : option_sets) {
        if (set->ch != lower(argument[1])) continue;
        const int answer = set->TranslateExtras(argument + 2, value);
        if (answer >= 0) return answer;
    }
    return param::kNotRecognized;
}

void paramList::Read(int32_t argc, char** argv, int32_t start) {
    for (int32_t i = start; i < argc; ++i) {
        const char* argument = argv[i];
        if (!looks_like_option(argument)) {
            catprintf(errors,
                      "Cannot correspond command line parameter %s (#%d) to any of the options\n",
                      argument, i);
            continue;
        }
        // Tested before the sets, so an argument that starts with "-h" cannot reach them. Options
        // read earlier have already been applied, and the help shows their values.
        if (argument[1] == 'h' || std::strcmp(argument, "--help") == 0) help_and_exit();

        // The next argument is offered before it is known whether the option wants it. For
        // "--depth -5" with an integer option it is taken as the value and skipped, so "-5" is not
        // read as an option.
        const int answer = translate(argument, i + 1 < argc ? argv[i + 1] : nullptr);
        if (answer == param::kNotRecognized)
            catprintf(errors, "Command line parameter %s (#%d) not recognized\n", argument, i);
        else if (answer == param::kTookValue)
            ++i;
    }
}

int32_t paramList::ReadWithTrailer(int32_t argc, char** argv, int32_t start) {
    // With no option at all the result is start - 1, so the caller's operands begin at the result
    // plus one in this case too.
    int32_t last = start - 1;
    for (int32_t i = start; i < argc; ++i) {
        if (!looks_like_option(argv[i])) continue;
        const auto set = std::ranges::find(option_sets, lower(argv[i][1]), &param::ch);
        if (set == option_sets.end()) continue;

        const bool took_value =
            i + 1 < argc && (*set)->TranslateExtras(argv[i] + 2, argv[i + 1]) != param::kTookOption;
        // Operands are allowed only after the last option. In "x --n 5 a b", with --n an integer,
        // "x" is reported as ignored and the result is 3, the position of "5".
        for (int32_t skipped = last + 1; skipped < i; ++skipped)
            catprintf(errors, "Command line parameter %s (#%d) ignored\n", argv[skipped], skipped);
        if (took_value) ++i;
        last = i;
    }
    return last;
}

// The listings come first because end_status does not return when errors were collected.
void paramList::Status() {
    for (const auto& set : option_sets) set->Status();
    end_status();
}

void paramList::HelpMessage() const {
    std::fputs(
        "\nDetailed instructions of parameters are available. Ones with \"[]\" are in effect:\n",
        stderr);
    for (const auto& set : option_sets) set->HelpMessage();
    end_help();
}

void paramList::help_and_exit() const {
    HelpMessage();
    // end_help keeps the notes, so their presence still tells here whether it has already printed
    // the NOTES heading.
    print_and_exit(
        "%sWhen --help was included in the argument. The program prints the help message but do "
        "not actually run\n",
        messages.empty() ? "NOTES:\n" : "");
}

}  // namespace tessary
