/*
 * Turns filter text into lexemes, one per call of `next`, which skips white space and then tries
 * number, function, word, and last a quoted text or an operator. A reader that finds no match
 * returns nothing and leaves `rest_` alone, so the next one starts at the same place. `rest_` is
 * the shared state: it is a view whose start moves forward through the caller's string while its
 * end stays put. What no reader accepts ends in `error`, which throws.
 */
#include "filter/tokenizer.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "filter/functions.h"
#include "framework/Error.h"

namespace tessary {
namespace {

struct Spelling {
    std::string_view text;
    TokenKind kind;
};

// The order is free here, because a name counts only when '(' follows it directly: "MAX(" is a
// function and "MAXDP" is left to `read_word`.
constexpr Spelling kFunctionNames[] = {
    {"SMPL_MAX", TOK_SMPL_MAX},
    {"SMPL_MIN", TOK_SMPL_MIN},
    {"SMPL_MEAN", TOK_SMPL_AVG},
    {"SMPL_MEDIAN", TOK_SMPL_MEDIAN},
    {"SMPL_AVG", TOK_SMPL_AVG},
    {"SMPL_STDEV", TOK_SMPL_STDEV},
    {"SMPL_SUM", TOK_SMPL_SUM},
    {"sMAX", TOK_SMPL_MAX},
    {"sMIN", TOK_SMPL_MIN},
    {"sMEAN", TOK_SMPL_AVG},
    {"sMEDIAN", TOK_SMPL_MEDIAN},
    {"sAVG", TOK_SMPL_AVG},
    {"sSTDEV", TOK_SMPL_STDEV},
    {"sSUM", TOK_SMPL_SUM},
    {"MAX", TOK_MAX},
    {"MIN", TOK_MIN},
    {"MEAN", TOK_AVG},
    {"MEDIAN", TOK_MEDIAN},
    {"AVG", TOK_AVG},
    {"STDEV", TOK_STDEV},
    {"SUM", TOK_SUM},
    {"ABS", TOK_ABS},
    {"COUNT", TOK_COUNT},
    {"STRLEN", TOK_STRLEN},
    {"BINOM", TOK_BINOM},
    {"PHRED", TOK_PHRED},
    {"%MAX", TOK_MAX},
    {"%MIN", TOK_MIN},
    {"%AVG", TOK_AVG},
    {"%SUM", TOK_SUM},
};

/// An operator stands before any shorter one that it begins with.
constexpr Spelling kOperators[] = {
    {"!=", TOK_NE},     {"!~", TOK_NLIKE}, {"<=", TOK_LE},   {"<", TOK_LT},     {">=", TOK_GE},
    {">", TOK_GT},      {"==", TOK_EQ},    {"=", TOK_EQ},    {"(", TOK_LPAREN}, {")", TOK_RPAREN},
    {"&&", TOK_ANDAND}, {"&", TOK_AND},    {"||", TOK_OROR}, {"|", TOK_OR},     {"+", TOK_ADD},
    {"-", TOK_SUB},     {"*", TOK_MUL},    {"/", TOK_DIV},   {"~", TOK_LIKE},
};

bool is_alphanumeric(char c) { return std::isalnum(static_cast<unsigned char>(c)); }

// `text` is a copy, so skipping the name here does not consume anything of the caller's.
bool starts_with_call(std::string_view text, std::string_view name) {
    return skip_word(text, name) && text.starts_with('(');
}

size_t length_before(std::string_view text, std::string_view stops) {
    // `npos` is the largest `size_t`, so when no stop is found the minimum is the whole text.
    return std::min(text.find_first_of(stops), text.size());
}

size_t file_operand_length(std::string_view text) {
    // Slashes and hyphens stay in a file name: "@a/b-c.txt" is taken whole, where `name_length`
    // would stop at '/'.
    return std::min(length_before(text, kWhiteSpace), length_before(text, "=!"));
}

/// The length of the name that begins `text`, with its subscript, in which anything may stand.
size_t name_length(std::string_view text) {
    const size_t length = length_before(text, " \t\n\v\f\r\"'!&()*+-/<=>|~[]");
    if (!text.substr(length).starts_with('[')) return length;
    // For "AD[0:1]>5" the ']' is at 6, so the length is 7. With no ']' the sum would be one past
    // the end, hence the limit.
    return std::min(length_before(text, "]") + 1, text.size());
}

}  // namespace

bool starts_with_word(std::string_view text, std::string_view word) {
    return text.size() >= word.size() && strncasecmp(text.data(), word.data(), word.size()) == 0;
}

bool is_word(std::string_view text, std::string_view word) {
    return text.size() == word.size() && starts_with_word(text, word);
}

bool skip_word(std::string_view& text, std::string_view word) {
    if (!starts_with_word(text, word)) return false;
    text.remove_prefix(word.size());
    return true;
}

Tokenizer::Tokenizer(const std::string& expression) : expr_(expression.c_str()), rest_(expression) {
    // `strtod` and "%s" stop at a NUL, so one inside the text would hide what follows it.
    if (rest_.find('\0') != std::string_view::npos)
        error("Could not parse the expression: [%s]\n", expr_);
    take(rest_.find_first_not_of(kWhiteSpace));
    if (starts_with_word(rest_, "perl:")) refuse_perl();
}

std::optional<Lexeme> Tokenizer::next() {
    take(rest_.find_first_not_of(kWhiteSpace));
    if (rest_.empty()) return std::nullopt;
    // Numbers go before words because a name stops at '-': `read_word` would cut "1e-5" after
    // "1e".
    if (auto number = read_number()) return number;
    if (auto function = read_function()) return function;
    if (auto word = read_word()) return word;
    return rest_.front() == '"' || rest_.front() == '\'' ? read_quoted() : read_operator();
}

std::optional<Lexeme> Tokenizer::read_number() {
    // `strtod` alone would also accept a sign, "inf" and "nan". Here "-5" becomes TOK_SUB and then
    // 5.
    if (!std::isdigit(static_cast<unsigned char>(rest_.front())) && rest_.front() != '.')
        return std::nullopt;
    char* end = nullptr;
    std::strtod(rest_.data(), &end);
    // A tag's name may begin with digits, as in 1000G.
    if (end == rest_.data() || is_alphanumeric(*end)) return std::nullopt;
    return Lexeme{TOK_VAL, take(end - rest_.data())};
}

std::optional<Lexeme> Tokenizer::read_function() {
    for (const Spelling& function : kFunctionNames) {
        if (!starts_with_call(rest_, function.text)) continue;
        const Lexeme name{function.kind, take(function.text.size())};
        // For the other functions '(' stays in `rest_` and is the next lexeme.
        return function.kind == TOK_BINOM ? read_arguments(name) : name;
    }
    return std::nullopt;
}

std::optional<Lexeme> Tokenizer::read_word() {
    std::string_view word = rest_;
    // A name ends at '/', so the prefix has to be stepped over before the name is measured.
    // `rest_` still holds it: "INFO/DP>5" has 5 prefix characters and 2 of name, and the lexeme is
    // "INFO/DP".
    for (const std::string_view prefix : {"INFO/", "FORMAT/", "FMT/"}) skip_word(word, prefix);

    if (skip_word(word, "PERL.")) {
        rest_ = word;
        return read_perl_call();
    }
    for (const std::string_view name : {"N_PASS", "F_PASS"}) {
        if (!starts_with_call(word, name)) continue;
        rest_ = word.substr(name.size());
        // The text is the literal from the list, so it is in upper case however the user wrote it,
        // and any prefix is dropped.
        return Lexeme{TOK_FUNC, name};
    }
    const size_t prefixes = rest_.size() - word.size();
    constexpr std::string_view kIndelLength = "%ILEN";
    if (starts_with_word(word, kIndelLength))
        return Lexeme{TOK_VAL, take(prefixes + kIndelLength.size())};

    const size_t length =
        prefixes + (word.starts_with('@') ? file_operand_length(word) : name_length(word));
    // An operator or a quote stands here, which `next` handles.
    if (length == 0) return std::nullopt;
    return Lexeme{TOK_VAL, take(length)};
}

Lexeme Tokenizer::read_perl_call() {
    const auto in_name = [](char c) { return is_alphanumeric(c) || c == '_'; };
    const std::string_view name = take(std::ranges::find_if_not(rest_, in_name) - rest_.begin());
    // The name goes first among the arguments, in quotes: "PERL.f(DP,AD)" gives "f" with its
    // quotes, then DP and AD.
    return read_arguments({TOK_PERL, name, {'"' + std::string(name) + '"'}});
}

Lexeme Tokenizer::read_arguments(Lexeme call) {
    // Without a ')' the loop below would never end, since `take` gives empty text once `rest_` is
    // used up.
    if (!rest_.starts_with('(') || rest_.find(')') == std::string_view::npos)
        error("Could not parse the expression: %s\n", expr_);
    while (take(1) != ")") call.arguments.emplace_back(take(rest_.find_first_of(",)")));
    return call;
}

Lexeme Tokenizer::read_quoted() {
    // Only the same kind of quote closes the text, so "a'b" in double quotes is one value. Both
    // quotes stay in the lexeme.
    const size_t closing = rest_.find(rest_.front(), 1);
    if (closing == std::string_view::npos) error("Missing quotes in: %s\n", expr_);
    return {TOK_VAL, take(closing + 1)};
}

Lexeme Tokenizer::read_operator() {
    for (const Spelling& op : kOperators)
        if (rest_.starts_with(op.text)) return {op.kind, take(op.text.size())};
    error("Could not parse the expression: [%s]\n", expr_);
}

std::string_view Tokenizer::take(size_t length) {
    // `substr` cuts an excessive length, `npos` included, to what is left.
    const std::string_view taken = rest_.substr(0, length);
    rest_.remove_prefix(taken.size());
    return taken;
}

}  // namespace tessary
