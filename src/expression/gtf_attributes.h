// The last column of a GTF line: gene_id "G1"; gene_name "ABC"; level 2;
#pragma once

#include <boost/container/small_vector.hpp>

#include <string>
#include <string_view>
#include <utility>

namespace tessary {

/// A space ends a key and a semicolon ends its value, except between double quotes. What follows
/// the last semicolon is ignored, and a value without a key is kept under the empty key.
class gtfEntryParser {
public:
    /// `text` must outlive the parser.
    explicit gtfEntryParser(std::string_view text);

    /// The last value given for the key, without its quotes; empty when there is none.
    std::string get(std::string_view key) const;

    /// Whether the text ended between quotes, so that its attributes cannot be trusted.
    bool unclosed_quote = false;

private:
    static constexpr size_t kUsualAttributes = 32;

    using Attribute = std::pair<std::string_view, std::string_view>;
    boost::container::small_vector<Attribute, kUsualAttributes> attrs;
};

}  // namespace tessary
