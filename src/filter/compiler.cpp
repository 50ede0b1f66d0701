#include "filter/compiler.h"

#include <utility>

#include "filter/fix_up.h"
#include "filter/functions.h"
#include "filter/operands.h"
#include "filter/operators.h"
#include "filter/tokenizer.h"
#include "framework/Error.h"

namespace tessary {
namespace {

constexpr int kSumPrecedence = 6, kProductPrecedence = 7, kFunctionPrecedence = 8;

constexpr std::pair<TokenKind, int> op_prec[] = {
    {TOK_LPAREN, 1},
    {TOK_OR, 2},
    {TOK_OROR, 2},
    {TOK_AND, 3},
    {TOK_ANDAND, 3},
    {TOK_LE, 5},
    {TOK_LT, 5},
    {TOK_EQ, 5},
    {TOK_GT, 5},
    {TOK_GE, 5},
    {TOK_NE, 5},
    {TOK_LIKE, 5},
    {TOK_NLIKE, 5},
    {TOK_ADD, kSumPrecedence},
    {TOK_SUB, kSumPrecedence},
    {TOK_MUL, kProductPrecedence},
    {TOK_DIV, kProductPrecedence},
};

/// Higher binds tighter. Operands and calls have the level of functions.
int precedence(TokenKind kind) {
    for (const auto& [op, level] : op_prec)
        if (op == kind) return level;
    return kFunctionPrecedence;
}

/// Whether an operator that waits is applied before the one that follows it. Among equals,
/// arithmetic groups from the left and everything else from the right.
bool goes_first(TokenKind waiting, TokenKind following) {
    const int level = precedence(following);
    const bool groups_left = level == kSumPrecedence || level == kProductPrecedence;
    return groups_left ? precedence(waiting) >= level : precedence(waiting) > level;
}

/// Puts lexemes into reverse Polish order by the shunting-yard method.
class ProgramBuilder {
public:
    explicit ProgramBuilder(filter_t& filter) : filter_(filter) {}

    void add(const Lexeme& lexeme) {
        const bool is_call = lexeme.kind == TOK_BINOM || lexeme.kind == TOK_PERL;
        // A minus fits anywhere: it is binary after an operand and unary elsewhere.
        const bool begins_operand =
            lexeme.kind == TOK_LPAREN ||
            (lexeme.kind != TOK_RPAREN && precedence(lexeme.kind) == kFunctionPrecedence);
        if (lexeme.kind != TOK_SUB && begins_operand == after_value_) out_of_order_ = true;
        if (is_call)
            add_call(lexeme);
        else if (lexeme.kind == TOK_VAL)
            add_value(lexeme.text);
        else if (lexeme.kind == TOK_LPAREN)
            push(TOK_LPAREN);
        else if (lexeme.kind == TOK_RPAREN)
            close_parenthesis();
        else if (lexeme.kind == TOK_FUNC)
            add_pass_count(lexeme.text);
        else if (lexeme.kind == TOK_SUB && !after_value_)
            add_unary_minus();
        else
            add_operator(lexeme.kind);
        after_value_ = is_call || lexeme.kind == TOK_VAL || lexeme.kind == TOK_RPAREN;
    }

    void finish() {
        emit_back_to_parenthesis();
        // Operands and operators out of turn that still add up, as in (QUAL 1)>(2 /), would be
        // run with a meaning that nobody wrote; those that do not add up fail when they are run.
        if (!waiting_.empty() || filter_.tokens.empty() || (out_of_order_ && adds_up()))
            error("Could not parse the expression: [%s]\n", filter_.expr.c_str());
    }

private:
    void add_value(std::string_view text) {
        if (text.ends_with(',')) text.remove_suffix(1);
        filter_.tokens.push_back(filters_init1(filter_, text));
    }

    void add_call(const Lexeme& call) {
        for (const std::string& argument : call.arguments) add_value(argument);
        push(call.kind).arg_count = call.arguments.size();
        emit();
    }

    void add_pass_count(std::string_view name) {
        push(TOK_FUNC).field_name = name;
        filter_.max_unpack |= BCF_UN_FMT;
    }

    void add_unary_minus() {
        filter_.tokens.emplace_back().values = {-1};
        push(TOK_MUL);
    }

    void add_operator(TokenKind kind) {
        while (!waiting_.empty() && goes_first(waiting_.back().kind, kind)) emit();
        push(kind);
    }

    void close_parenthesis() {
        emit_back_to_parenthesis();
        if (waiting_.empty()) error("Could not parse: %s\n", filter_.expr.c_str());
        waiting_.pop_back();
    }

    token_t& push(TokenKind kind) {
        waiting_.emplace_back().kind = kind;
        return waiting_.back();
    }

    void emit() {
        filter_.tokens.push_back(std::move(waiting_.back()));
        waiting_.pop_back();
    }

    void emit_back_to_parenthesis() {
        while (!waiting_.empty() && waiting_.back().kind != TOK_LPAREN) emit();
    }

    /// Whether the program leaves one result and never runs short of operands.
    bool adds_up() const {
        size_t depth = 0;
        for (const token_t& token : filter_.tokens) {
            size_t used = 2;
            if (token.kind == TOK_VAL)
                used = 0;
            else if (token.kind == TOK_BINOM || token.kind == TOK_PERL)
                used = token.arg_count;
            else if (precedence(token.kind) == kFunctionPrecedence)
                used = 1;
            if (depth < used) return false;
            depth = depth - used + 1;
        }
        return depth == 1;
    }

    filter_t& filter_;
    std::vector<token_t> waiting_;  // operators whose right operand is not complete yet
    bool after_value_ = false;
    bool out_of_order_ = false;  // an operand where an operator belongs, or the reverse
};

/// Gives each operator and function its code, and each token its place for sample results.
void bind_tokens(filter_t& filter) {
    if (filter.max_unpack & BCF_UN_FMT) filter.nsamples = bcf_hdr_nsamples(filter.hdr);
    for (token_t& token : filter.tokens) {
        token.sample_pass.resize(filter.nsamples);
        if (token.kind == TOK_VAL) continue;
        token.apply = function_of(token.kind);
        if (token.apply)
            token.kind = TOK_FUNC;
        else
            token.apply = operator_of(token.kind);
    }
}

}  // namespace

void compile_expression(filter_t& filter) {
    Tokenizer tokenizer(filter.expr);
    ProgramBuilder builder(filter);
    while (const std::optional<Lexeme> lexeme = tokenizer.next()) builder.add(*lexeme);
    builder.finish();
    fix_up_tokens(filter);
    bind_tokens(filter);
}

}  // namespace tessary
