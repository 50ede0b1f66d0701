/*
 * Resets, compares and prints the record of a repeat tract, which holds an exact and a fuzzy
 * reading side by side. The two are not treated alike: comparison looks at the exact one, and a
 * reset keeps the fuzzy one.
 */
#include "variant/vntr.h"

#include <iostream>
#include <utility>

namespace tessary {
namespace {

void print_tract(const char* heading, const RepeatTract& tract) {
    std::cerr << '\n'
              << heading << '\n'
              << "repeat_tract                    : " << tract.repeat_tract << '\n'
              << "position                        : [" << tract.beg1 << ',' << tract.end1 << "]\n"
              << "reference repeat unit length    : " << tract.reference_repeat_unit_length << '\n'
              << "longest allele length           : " << tract.longest_allele_length << '\n'
              << "motif_concordance               : " << tract.motif_concordance << '\n'
              << "repeat units                    : " << tract.reference_repeat_unit_length << '\n'
              << "exact repeat units              : " << tract.exact_repeat_units << '\n'
              << "total no. of repeat units       : " << tract.total_repeat_units << '\n';
}

}  // namespace

// Starts from a fresh object, so a field added to the class is reset unless it is carried over
// here by name.
void VNTR::clear() {
    VNTR cleared;
    cleared.rid = -1;
    cleared.exact.longest_allele_length = exact.longest_allele_length;
    // Has to be moved out before the assignment below, which overwrites all fields.
    cleared.fuzzy = std::move(fuzzy);
    *this = std::move(cleared);
}

// The fuzzy tracts and `ru` may differ between records that count as equal.
bool VNTR::equals(const VNTR& other) const {
    return rid == other.rid && exact.beg1 == other.exact.beg1 && exact.end1 == other.exact.end1 &&
           motif == other.motif;
}

void VNTR::print() const {
    const std::string rule = std::string(46, 'x') + '\n';
    std::cerr << rule << "VNTR Summary\n"
              << "rid          : " << rid << '\n'
              << "motif        : " << motif << '\n'
              << "ru           : " << ru << '\n';
    print_tract("Exact", exact);
    print_tract("Fuzzy", fuzzy);
    std::cerr << rule;
}

}  // namespace tessary
