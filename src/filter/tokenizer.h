// Cuts the text of a filter expression into values, operators and function names.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "filter/token.h"

namespace tessary {

struct Lexeme {
    TokenKind kind;
    std::string_view text;                 // of a value, or the name N_PASS or F_PASS
    std::vector<std::string> arguments{};  // of a BINOM or PERL call, which is read whole
};

class Tokenizer {
public:
    /// The expression must outlive the tokenizer and its lexemes.
    explicit Tokenizer(const std::string& expression);

    /// Nothing at the end of the text. Text that is no token is fatal.
    std::optional<Lexeme> next();

private:
    std::optional<Lexeme> read_number();
    std::optional<Lexeme> read_function();
    std::optional<Lexeme> read_word();
    Lexeme read_perl_call();
    Lexeme read_arguments(Lexeme call);
    Lexeme read_quoted();
    Lexeme read_operator();
    std::string_view take(size_t length);

    const char* expr_;
    std::string_view rest_;  // always ends at the NUL of `expr_`
};

// The words of the language may be written in any case.
bool starts_with_word(std::string_view text, std::string_view word);
bool is_word(std::string_view text, std::string_view word);

/// Removes `word` from the start of `text`, and tells whether it was there.
bool skip_word(std::string_view& text, std::string_view word);

constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

}  // namespace tessary
