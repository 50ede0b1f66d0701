/*
 * Turns the text of one operand into a token that holds either a constant or a loader to run on
 * each record. filters_init1 tries a quoted string, a list file, a keyword and at last a tag,
 * which is looked up in the header and, if unknown there, taken for a computed tag or a number. On
 * the way, `filter.max_unpack` gathers the parts of a record that the chosen loaders need. The
 * loaders rely on what is set here: `is_string`, `idxs`, `usmpl` and `hdr_id`.
 */
#include "filter/operands.h"

#include <cerrno>
#include <cstdlib>

#include "filter/comparisons.h"
#include "filter/genotype_loaders.h"
#include "filter/list_file.h"
#include "filter/loaders.h"
#include "filter/tokenizer.h"
#include "framework/Error.h"

namespace tessary {
namespace {

// `load` stays null for names that need no loader: FILTER is handled by its comparison and
// N_SAMPLES is a constant. `unpack` is a mask of BCF_UN_ bits or kUnpackCounts.
struct Keyword {
    std::string_view name;
    ValueLoader load = nullptr;
    int unpack = 0;
    std::string_view percent_form{};
};

/// Any beginning of a keyword stands for it, and the first row that fits wins.
constexpr Keyword kKeywords[] = {
    {"QUAL", filters_set_qual, 0, "%QUAL"},
    {"TYPE", filters_set_type, 0, "%TYPE"},
    {"FILTER", nullptr, BCF_UN_FLT, "%FILTER"},
    {"ID", filters_set_id, 0, "%ID"},
    {"CHROM", filters_set_chrom},
    {"POS", filters_set_pos},
    {"REF", filters_set_ref_string},
    {"ALT", filters_set_alt_string},
    {"N_ALT", filters_set_nalt},
    {"N_SAMPLES"},
    {"N_MISSING", filters_set_nmissing, BCF_UN_FMT},
    {"F_MISSING", filters_set_nmissing, BCF_UN_FMT},
};

/// INFO when the header defines AC and AN there, else FORMAT.
constexpr int kUnpackCounts = -1;

/// What these names mean when the header does not define them.
constexpr Keyword kComputedTags[] = {
    {"ALT", filters_set_alt_string},
    {"AN", filters_set_an, BCF_UN_FMT},
    {"AC", filters_set_ac, BCF_UN_FMT},
    {"MAC", filters_set_mac, kUnpackCounts},
    {"AF", filters_set_af, kUnpackCounts},
    {"MAF", filters_set_maf, kUnpackCounts},
    {"ILEN", filters_set_ilen, BCF_UN_STR, "%ILEN"},
};

// INFO, FORMAT and FILTER share one dictionary of IDs in the header, so a valid ID does not tell
// where the tag is defined; that has to be asked for each line type.
bool defines(const filter_t& filter, int line_type, int id) {
    return bcf_hdr_idinfo_exists(filter.hdr, line_type, id);
}

bool defines_info(const filter_t& filter, const char* name) {
    return defines(filter, BCF_HL_INFO, bcf_hdr_id2int(filter.hdr, BCF_DT_ID, name));
}

void use_keyword(filter_t& filter, const Keyword& keyword, token_t& token) {
    token.field_name = keyword.name;
    token.load = keyword.load;
    // The loaders of REF and ALT do not set `is_string` themselves, whereas those of CHROM and ID
    // do so through set_text.
    token.is_string = keyword.name == "REF" || keyword.name == "ALT";
    // kUnpackCounts is -1, which has every bit set, so it must not be merged into the mask. It
    // stands for a choice that depends on the header, as count_alleles prefers INFO/AC and INFO/AN
    // to the genotypes.
    if (keyword.unpack != kUnpackCounts)
        filter.max_unpack |= keyword.unpack;
    else if (defines_info(filter, "AC") && defines_info(filter, "AN"))
        filter.max_unpack |= BCF_UN_INFO;
    else
        filter.max_unpack |= BCF_UN_FMT;
}

token_t string_constant(const filter_t& filter, std::string_view quoted) {
    // The size test rejects a lone quote, which would otherwise match itself as both the opening
    // and the closing one.
    if (quoted.size() < 2 || quoted.back() != quoted.front())
        error("TODO: [%s]\n", filter.expr.c_str());
    token_t token;
    token.str_value = quoted.substr(1, quoted.size() - 2);
    token.literal = token.str_value;
    token.is_string = true;
    return token;
}

token_t id_list(std::string_view text) {
    token_t token;
    token.field_name = text;
    auto& ids = token.id_set.emplace();
    // Only the first word of a line is the ID; a line without white space is taken whole, because
    // npos as a length means the rest.
    for (const std::string& line : read_list_file(expand_path(text.substr(1))))
        ids.insert(line.substr(0, line.find_first_of(kWhiteSpace)));
    return token;
}

// `text` must not be empty, or it would count as a beginning of the first keyword. Order decides
// between names that share a beginning: "F" is FILTER, as that row precedes F_MISSING.
const Keyword* find_keyword(std::string_view text) {
    for (const Keyword& keyword : kKeywords)
        if (starts_with_word(keyword.name, text) || keyword.percent_form.starts_with(text) ||
            (keyword.name == "ID" && starts_with_word(keyword.percent_form, text)))
            return &keyword;
    return nullptr;
}

token_t keyword_operand(filter_t& filter, const Keyword& keyword) {
    token_t token;
    use_keyword(filter, keyword, token);
    if (keyword.name == "FILTER") {
        token.compare = filters_cmp_filter;
        token.line_type = BCF_HL_FLT;
    } else if (keyword.name == "ID") {
        token.compare = filters_cmp_id;
    } else if (keyword.name == "ALT") {
        // The bare keyword means all ALT alleles. ALT[0] is no beginning of a keyword, so it goes
        // through tag_operand and keeps its own subscript.
        token.idxs = IndexList::all();
    } else if (keyword.name == "N_SAMPLES") {
        // The number of samples is fixed by the header, so it is stored once here and no loader
        // runs.
        token.values = {static_cast<double>(bcf_hdr_nsamples(filter.hdr))};
    }
    return token;
}

/// Whether a tag without a prefix belongs to INFO or to FORMAT.
int side_of(const filter_t& filter, const token_t& tag) {
    // A name that neither side defines also lands on INFO; tag_operand then passes it to
    // bind_undefined_name by its negative ID.
    if (!defines(filter, BCF_HL_FMT, tag.hdr_id)) return BCF_HL_INFO;
    if (defines(filter, BCF_HL_INFO, tag.hdr_id))
        error("Both INFO/%s and FORMAT/%s exist, which one do you want?\n", tag.field_name.c_str(),
              tag.field_name.c_str());
    return BCF_HL_FMT;
}

[[noreturn]] void fail_on_tag_type() { error("[%s:%d %s] FIXME\n", TESSARY_HERE, "filters_init1"); }

void bind_format_tag(const filter_t& filter, token_t& tag, bool has_subscript) {
    // GT is declared as a string but stored as integers, so it needs its own loader and must be
    // handled before the declared type is used.
    if (tag.field_name == "GT") {
        tag.is_string = true;
        tag.load = filters_set_genotype_string;
        return;
    }
    if (!defines(filter, BCF_HL_FMT, tag.hdr_id))
        error("No such FORMAT field: %s\n", tag.field_name.c_str());
    // Without a subscript, a tag that can hold several values, such as one of Number=R, offers all
    // of them.
    if (!has_subscript && bcf_hdr_id2number(filter.hdr, BCF_HL_FMT, tag.hdr_id) != 1)
        tag.idxs = IndexList::all();

    const int type = bcf_hdr_id2type(filter.hdr, BCF_HL_FMT, tag.hdr_id);
    if (type != BCF_HT_INT && type != BCF_HT_REAL && type != BCF_HT_STR) fail_on_tag_type();
    tag.is_string = type == BCF_HT_STR;
    tag.load = tag.is_string ? filters_set_format_string : filters_set_format_numbers;
}

void bind_info_tag(filter_t& filter, token_t& tag, bool has_subscript) {
    if (!defines(filter, BCF_HL_INFO, tag.hdr_id))
        error("No such INFO field: %s\n", tag.field_name.c_str());
    filter.max_unpack |= BCF_UN_INFO;

    const int type = bcf_hdr_id2type(filter.hdr, BCF_HL_INFO, tag.hdr_id);
    tag.is_string = type == BCF_HT_STR;
    // The loaders for a flag and for a tag of Number 1 do not read `idxs`, so only the last branch
    // has to set it.
    if (type == BCF_HT_FLAG) {
        tag.load = filters_set_info_flag;
    } else if (type != BCF_HT_INT && type != BCF_HT_REAL && type != BCF_HT_STR) {
        fail_on_tag_type();
    } else if (bcf_hdr_id2number(filter.hdr, BCF_HL_INFO, tag.hdr_id) == 1) {
        tag.load = filters_set_info;
    } else {
        tag.load = tag.is_string ? filters_set_info_string : filters_set_info_numbers;
        if (!has_subscript) tag.idxs = IndexList::all();
    }
}

// The whole name has to be a number: "1e-5" passes, while "12ab" stops at "a" and "1e999" sets
// errno for its range. An empty name needs its own test, because there `*end` is the terminator as
// well.
double number_from(const std::string& name) {
    char* end = nullptr;
    // strtod sets errno on failure but does not clear it on success, so an old value would look
    // like an error.
    errno = 0;
    const double number = std::strtod(name.c_str(), &end);
    if (errno != 0 || name.empty() || *end != '\0')
        error("[%s:%d %s] Error: the tag \"%s\" is not defined in the VCF header\n", TESSARY_HERE,
              "filters_init1", name.c_str());
    return number;
}

/// A name that the header does not know is a computed tag or a number.
void bind_undefined_name(filter_t& filter, token_t& token) {
    token.usmpl.clear();  // both belong to the site, whatever their prefix
    for (const Keyword& computed : kComputedTags) {
        // A subscript parsed earlier survives in `idxs`, so AC[0] gives the count of the first ALT
        // allele. use_keyword also replaces a name such as "%ILEN" by "ILEN".
        if (is_word(token.field_name, computed.name) ||
            (!computed.percent_form.empty() && is_word(token.field_name, computed.percent_form)))
            return use_keyword(filter, computed, token);
    }
    token.values = {number_from(token.field_name)};
}

// For "FORMAT/AD[0]" the prefix sets `line_type` and is cut off, the name becomes "AD" and the
// subscript "0". Without a prefix `line_type` is still negative, and side_of decides.
token_t tag_operand(filter_t& filter, std::string_view text) {
    token_t tag;
    if (skip_word(text, "FMT/") || skip_word(text, "FORMAT/"))
        tag.line_type = BCF_HL_FMT;
    else if (skip_word(text, "INFO/"))
        tag.line_type = BCF_HL_INFO;

    // Only a bracket that closes at the very end starts a subscript; in other text it stays part
    // of the name.
    const size_t bracket = text.ends_with(']') ? text.find('[') : std::string_view::npos;
    const bool has_subscript = bracket != std::string_view::npos;
    tag.field_name = text.substr(0, bracket);
    tag.hdr_id = bcf_hdr_id2int(filter.hdr, BCF_DT_ID, tag.field_name.c_str());
    if (tag.line_type < 0) tag.line_type = side_of(filter, tag);
    if (tag.line_type == BCF_HL_FMT) {
        // All samples are selected at first. This precedes parse_tag_idx, which gets the tag with
        // its side and samples already set.
        tag.usmpl.assign(bcf_hdr_nsamples(filter.hdr), 1);
        filter.max_unpack |= BCF_UN_FMT;
    }
    if (has_subscript)
        parse_tag_idx(filter, std::string(text.begin() + bracket + 1, text.end() - 1), tag);

    // The negative ID is tested first because the two binding functions treat a name without a
    // definition as fatal, which would shut out numbers and computed tags.
    if (tag.hdr_id < 0)
        bind_undefined_name(filter, tag);
    else if (tag.line_type == BCF_HL_FMT)
        bind_format_tag(filter, tag, has_subscript);
    else
        bind_info_tag(filter, tag, has_subscript);
    return tag;
}

}  // namespace

token_t filters_init1(filter_t& filter, std::string_view text) {
    // The tests below read the first character, so empty text has to be turned away first.
    if (text.empty()) filter.fail("An operand is missing");
    if (text.front() == '"' || text.front() == '\'') return string_constant(filter, text);
    if (text.front() == '@') return id_list(text);
    // Keywords win over header tags of the same name; a prefix such as INFO/ keeps the text from
    // matching a keyword and so reaches the tag.
    if (const Keyword* keyword = find_keyword(text)) return keyword_operand(filter, *keyword);
    return tag_operand(filter, text);
}

}  // namespace tessary
