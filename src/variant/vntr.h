// A tract of tandem repeats whose number varies between individuals.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tessary {

/// Where a tract lies and how well it repeats its motif.
struct RepeatTract {
    /// The tract as an allele: "CACACA:<VNTR>".
    std::string allele_text() const { return repeat_tract + ":<VNTR>"; }

    std::string repeat_tract;
    int32_t beg1 = 0;
    int32_t end1 = 0;
    float reference_repeat_unit_length = 0;
    float longest_allele_length = 0;
    float motif_concordance = 0;
    int32_t exact_repeat_units = 0;
    int32_t total_repeat_units = 0;
    std::array<std::string, 2> spare_texts;  // for the caller's own use
};

class VNTR {
public:
    /// Sets `rid` to -1 and resets the rest, but for `exact.longest_allele_length` and `fuzzy`.
    void clear();

    /// Whether both have the same contig, exact position and motif.
    bool equals(const VNTR& other) const;

    /// Replaces `s` with the exact tract as an allele.
    void get_vntr_allele_string(std::string& s) const { s = exact.allele_text(); }

    /// Writes to standard error.
    void print() const;

    int32_t rid = 0;  // contig id
    std::string motif;
    std::string ru;                          // repeat unit
    std::array<int32_t, 2> spare_numbers{};  // for the caller's own use
    RepeatTract exact;
    RepeatTract fuzzy;
    bool spare_flag = false;  // for the caller's own use
};

}  // namespace tessary
