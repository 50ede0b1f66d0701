/*
 * Walks once over the tokens in reverse Polish order, before they are bound to their code, and
 * rewrites operands whose meaning depends on the other side of a comparison. Partners and
 * operators are found by position, since an operator stands behind its two operands. The changes
 * are made in the shared tokens: class names become numbers, loaders are swapped, patterns are
 * compiled and operator kinds change. What is changed at an operand is therefore already in place
 * when the walk reaches its operator.
 */
#include "filter/fix_up.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "filter/comparisons.h"
#include "filter/genotype_loaders.h"
#include "filter/loaders.h"
#include "filter/tokenizer.h"
#include "framework/Error.h"

namespace tessary {
namespace {

/// The bits of the value that `filters_set_type` loads.
constexpr std::pair<std::string_view, int> kVariantClasses[] = {
    {"ref", 1},   {"snp", 2},    {"snps", 2},   {"mnp", 4},  {"mnps", 4},
    {"indel", 8}, {"indels", 8}, {"other", 16}, {"bnd", 32}, {"overlap", 64},
};

// A quoted word that GT can be compared with, and the loader that makes GT yield such words. The
// comparison remains one of texts, so "ar" has to be replaced by "ra", the form that the loader
// writes.
struct GenotypeClass {
    std::string_view spelling;
    std::string_view word;  // as `load` writes it
    ValueLoader load;
    // Set where "aA" has to be told from "aa", which differs in nothing but case.
    bool exact_case = false;
};

constexpr GenotypeClass kGenotypeClasses[] = {
    {"hom", "hom", filters_set_genotype3},     {"het", "het", filters_set_genotype3},
    {"hap", "hap", filters_set_genotype3},     {"mis", "mis", filters_set_genotype4},
    {"ref", "ref", filters_set_genotype4},     {"alt", "alt", filters_set_genotype4},
    {"rr", "rr", filters_set_genotype2},       {"ra", "ra", filters_set_genotype2},
    {"ar", "ra", filters_set_genotype2},       {"aA", "aA", filters_set_genotype2, true},
    {"Aa", "aA", filters_set_genotype2, true}, {"aa", "aa", filters_set_genotype2},
    {"a", "a", filters_set_genotype2},         {"r", "r", filters_set_genotype2},
};

bool comma_separator_warned = false;

/// The token `offset` places from token `i`. Beyond either end it is one that matches nothing.
const token_t& token_near(const filter_t& filter, size_t i, int offset) {
    // Parentheses are dropped while the program is built, so this kind cannot be mistaken for that
    // of a real token.
    static const token_t none = [] {
        token_t token;
        token.kind = TOK_LPAREN;
        return token;
    }();
    // One test covers both ends: at token 0 an offset of -1 wraps round to the largest size_t,
    // which is not below the size.
    return i + offset < filter.tokens.size() ? filter.tokens[i + offset] : none;
}

// Comparisons group from the right, so 1=QUAL<5 is ordered as 1 QUAL 5 < = and is refused here,
// because `<` stands directly before `=`.
void check_operator_order(const filter_t& filter, size_t i) {
    const TokenKind kind = filter.tokens[i].kind;
    if ((kind == TOK_LT || kind == TOK_GT) && token_near(filter, i, 1).kind == TOK_EQ)
        error("Error parsing the expression: \"%s\"\n", filter.expr.c_str());
}

void check_id_list(const filter_t& filter, size_t i) {
    // In ID=@file the operator follows the list, so the partner is the token before it. In
    // @file=ID the next token is a value, and that is the partner.
    const int side = token_near(filter, i, 1).kind == TOK_VAL ? 1 : -1;
    if (token_near(filter, i, side).compare != filters_cmp_id)
        error(
            "Error: could not parse the expression. Note that the \"@file_name\" syntax can be "
            "currently used with ID column only.\n");
}

bool is_numeric_field(const filter_t& filter, const token_t& token) {
    if (token.load == filters_set_qual) return true;
    if (token.hdr_id < 0 || token.line_type == BCF_HL_FLT || token.is_string) return false;
    const int type = bcf_hdr_id2type(filter.hdr, token.line_type, token.hdr_id);
    return type == BCF_HT_INT || type == BCF_HT_REAL;
}

/// Makes the "." of QUAL="." a number. Token `i` is the operator.
void convert_missing_constant(filter_t& filter, size_t i) {
    if (i < 2) return;
    token_t *text = &filter.tokens[i - 1], *other = &filter.tokens[i - 2];
    // With QUAL="." the text is the nearer operand; with "."=QUAL it is the farther one, and the
    // two pointers trade places.
    if (!text->is_string) std::swap(text, other);
    if (text->literal != "." || !is_numeric_field(filter, *other)) return;
    text->is_string = false;
    text->values = {missing_value()};
}

/// Token `i` is the operator.
void compile_pattern(filter_t& filter, size_t i) {
    if (!token_near(filter, i, -1).literal)
        error("Could not parse the expression, wrong value for regex operator: %s\n",
              filter.expr.c_str());
    token_t& token = filter.tokens[i - 1];
    std::string& pattern = token.str_value;
    // "^rs/i" becomes "^rs" with case ignored. An escaped slash, as in "a\/i", belongs to the
    // pattern, and so does a bare "/i", which would otherwise leave nothing to compile.
    const bool ignore_case =
        pattern.size() > 2 && pattern.ends_with("/i") && !pattern.ends_with("\\/i");
    if (ignore_case) pattern.resize(pattern.size() - 2);

    token.regex = Regex::compile(pattern, ignore_case);
    if (!token.regex)
        error("Could not compile the regex expression \"%s\": %s\n", pattern.c_str(),
              filter.expr.c_str());
}

void warn_of_comma(const filter_t& filter, size_t i) {
    const std::optional<std::string>& literal = filter.tokens[i].literal;
    if (!literal || literal->find(',') == std::string::npos) return;
    // If another text follows, this literal is the left operand and the operator is two places on;
    // otherwise the operator comes next.
    const int op = token_near(filter, i, 1).is_string ? 2 : 1;
    if (!is_equality(token_near(filter, i, op).kind)) return;
    if (std::exchange(comma_separator_warned, true)) return;
    std::fputs(
        "Warning: comma is interpreted as a separator and OR logic is used in string "
        "comparisons.\n         (Search the manual for \"Comma in strings\" to learn more.)\n",
        stderr);
}

/// The test for equality or a match in which token `i` must be an operand.
struct Comparison {
    token_t& other;
    token_t& op;
    size_t op_index;
};

// TYPE="snp" is ordered as TYPE "snp" =, so from TYPE the operator is two places on with the
// partner between them. For "snp"=TYPE the operator comes next and the partner lies before. Any
// other arrangement, such as TYPE>"snp", is fatal.
Comparison comparison_of(filter_t& filter, size_t i) {
    std::vector<token_t>& tokens = filter.tokens;
    const auto compares = [&](int offset) {
        const TokenKind kind = token_near(filter, i, offset).kind;
        return is_equality(kind) || is_match(kind);
    };
    if (i + 1 == tokens.size()) error("Could not parse the expression: %s\n", filter.expr.c_str());
    if (compares(1) && i > 0) return {tokens[i - 1], tokens[i + 1], i + 1};
    if (compares(2) && !compares(1)) return {tokens[i + 1], tokens[i + 2], i + 2};
    error("[%s:%d %s] Could not parse the expression: %s\n", TESSARY_HERE, "filter_init",
          filter.expr.c_str());
}

/// Takes the text out of a quoted word that stands for something else.
const std::string& take_literal(token_t& word) {
    // Without its `literal` the word is passed over by warn_of_comma and convert_missing_constant,
    // which both test for it. The text lives on in `field_name`, to which the returned reference
    // points.
    word.field_name = std::exchange(word.literal, std::nullopt).value_or("");
    return word.field_name;
}

/// Returns the index of the operator.
size_t resolve_variant_class(filter_t& filter, size_t i) {
    const Comparison comparison = comparison_of(filter, i);
    token_t& word = comparison.other;
    if (!word.literal) filter.fail("TYPE can be compared only with a quoted word");
    const std::string& name = take_literal(word);

    const auto* found = std::ranges::find_if(
        kVariantClasses, [&](const auto& known) { return is_word(name, known.first); });
    if (found == std::end(kVariantClasses))
        error("The type \"%s\" not recognised: %s\n", name.c_str(), filter.expr.c_str());
    word.is_string = false;
    word.values = {static_cast<double>(found->second)};
    // The value of TYPE can hold several bits: a record with a SNP and an indel has 2 + 8 = 10,
    // and "snp" has to match it through its bit 2.
    if (is_match(comparison.op.kind)) word.compare = filters_cmp_bit_and;
    return comparison.op_index;
}

void resolve_genotype_class(filter_t& filter, size_t i) {
    token_t& word = comparison_of(filter, i).other;
    if (!word.literal) error("Comparison between samples is not supported, sorry!\n");
    // A word that is not in the table, such as "0/1", changes nothing, so GT keeps the loader it
    // had and is compared by its text.
    for (const GenotypeClass& known : kGenotypeClasses) {
        if (known.exact_case ? word.str_value != known.spelling
                             : !is_word(word.str_value, known.spelling))
            continue;
        word.str_value = known.word;
        filter.tokens[i].load = known.load;
        return;
    }
}

void resolve_filter_name(filter_t& filter, size_t i) {
    const Comparison comparison = comparison_of(filter, i);
    // `~` turns into `=` and `!~` into `!=`. The walk has yet to reach the operator, so
    // compile_pattern is not called for it and the name is not taken for a regular expression.
    comparison.op.kind = is_negated(comparison.op.kind) ? TOK_NE : TOK_EQ;
    if (!comparison.other.literal)
        error("[%s:%d %s] Could not parse the expression, an unquoted string value perhaps? %s\n",
              TESSARY_HERE, "filter_init", filter.expr.c_str());

    const std::string& name = take_literal(comparison.other);
    // "." names no filter of the header, so it skips the lookup, which would be fatal for an
    // unknown name.
    if (name == ".") return;
    const int id = bcf_hdr_id2int(filter.hdr, BCF_DT_ID, name.c_str());
    if (!bcf_hdr_idinfo_exists(filter.hdr, BCF_HL_FLT, id))
        error("The filter \"%s\" not present in the VCF header\n", name.c_str());
    filter.tokens[i].hdr_id = id;
}

}  // namespace

void fix_up_tokens(filter_t& filter) {
    for (size_t i = 0; i < filter.tokens.size(); ++i) {
        const token_t& token = filter.tokens[i];
        check_operator_order(filter, i);
        if (token.id_set) check_id_list(filter, i);
        if (is_equality(token.kind)) convert_missing_constant(filter, i);
        if (is_match(token.kind)) compile_pattern(filter, i);
        warn_of_comma(filter, i);

        if (token.load == filters_set_type)
            i = resolve_variant_class(filter, i);  // its ~ takes no regular expression
        else if (token.load == filters_set_genotype_string)
            resolve_genotype_class(filter, i);
        else if (token.line_type == BCF_HL_FLT)
            resolve_filter_name(filter, i);
    }
}

}  // namespace tessary
