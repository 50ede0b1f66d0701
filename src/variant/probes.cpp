// Probes: the alleles of a variant, each with enough of its surroundings to be recognised.

#include <algorithm>
#include <map>
#include <set>

#include "variant/contig_bases.h"
#include "variant/variant_manip.h"

namespace tessary {
namespace {

using Sequences = std::vector<std::string>;

constexpr size_t kKindsOfBases = 4;
constexpr int kLeftwards = -1, kRightwards = 1;

/// A flank, in the order in which it grows away from the variant.
struct Flank {
    bool is_varied() const { return kinds.size() >= kKindsOfBases; }

    std::string bases;
    std::set<char> kinds;
};

template <class IsComplete>
std::string grow_flank(const ContigBases& contig, int64_t pos0, int step, IsComplete is_complete) {
    Flank flank;
    for (; contig.contains(pos0) && !is_complete(flank); pos0 += step) {
        flank.bases += contig.base(pos0);
        flank.kinds.insert(flank.bases.back());
    }
    if (step == kLeftwards) std::ranges::reverse(flank.bases);
    return flank.bases;
}

/// A variant that is not on its contig must not pass for one whose flanks are merely empty.
ContigBases contig_of_variant(const faidx_t* fai, const char* chrom, int64_t pos0) {
    const ContigBases contig(fai, chrom, "generate_probes");
    contig.base(pos0);
    return contig;
}

/// Knows which of several growing texts are still equal, without comparing them again: inside a
/// repeat, probes can grow for very long before they differ.
class EqualTexts {
public:
    explicit EqualTexts(const Sequences& texts) {
        for (const std::string& text : texts)
            groups_.push_back(std::ranges::find(texts, text) - texts.begin());
    }

    /// Takes the character that each text has gained and gives the number of different texts.
    size_t split_by(const std::string& gained) {
        std::map<std::pair<size_t, char>, size_t> ids;
        for (size_t i = 0; i < groups_.size(); ++i)
            groups_[i] = ids.try_emplace({groups_[i], gained[i]}, ids.size()).first->second;
        return ids.size();
    }

private:
    std::vector<size_t> groups_;
};

/// Base `k` of the allele continued by the reference from `after_ref0`; NUL beyond the contig.
char haplotype_base(const std::string& allele, int64_t k, const ContigBases& contig,
                    int64_t after_ref0) {
    if (k < std::ssize(allele)) return allele[k];
    const int64_t pos0 = after_ref0 + k - std::ssize(allele);
    return contig.contains(pos0) ? contig.base(pos0) : '\0';
}

}  // namespace

void VariantManip::generate_probes(const char* chrom, int pos1, uint32_t, const Sequences& alleles,
                                   Sequences& probes, uint32_t probe_len, int& preamble_len) const {
    probes.assign(alleles.size(), "");
    preamble_len = 0;
    if (alleles.empty()) return;

    const int64_t pos0 = int64_t{pos1} - 1;
    const ContigBases contig = contig_of_variant(fai.get(), chrom, pos0);
    const auto [shortest, longest] = std::ranges::minmax_element(alleles, {}, &std::string::size);
    const auto length_spread = static_cast<uint32_t>(longest->size() - shortest->size());

    std::string left;
    if (length_spread == 0) {
        const auto is_complete = [&](const Flank& flank) {
            return flank.is_varied() && flank.bases.size() >= probe_len;
        };
        left = grow_flank(contig, pos0 - 1, kLeftwards, is_complete);
        const std::string right =
            grow_flank(contig, pos0 + std::ssize(alleles.front()), kRightwards, is_complete);
        for (size_t i = 0; i < alleles.size(); ++i) probes[i] = alleles[i] + right;
    } else {
        left = grow_flank(contig, pos0 - 1, kLeftwards, [&](const Flank& flank) {
            return flank.is_varied() || flank.bases.size() >= probe_len ||
                   flank.bases.ends_with('N');
        });
        uint32_t distinct_count = 0, length = 0;
        generate_probes(chrom, pos1, probe_len, distinct_count, length, length_spread,
                        std::vector<uint32_t>(alleles.size()), alleles, probes);
    }
    for (std::string& probe : probes) probe.insert(0, left);
    preamble_len = static_cast<int>(left.size());
}

void VariantManip::generate_probes(const char* chrom, int pos1, uint32_t probe_len,
                                   uint32_t& distinct_count, uint32_t& length,
                                   uint32_t length_spread, const std::vector<uint32_t>&,
                                   const Sequences& alleles, Sequences& probes) const {
    probes.resize(alleles.size());
    if (alleles.empty()) return;

    const int64_t pos0 = int64_t{pos1} - 1, after_ref0 = pos0 + std::ssize(alleles.front());
    const ContigBases contig = contig_of_variant(fai.get(), chrom, pos0);
    const size_t distinct_alleles = std::set(alleles.begin(), alleles.end()).size();
    const uint64_t length_to_exceed = probe_len + 2 * uint64_t{length_spread};

    EqualTexts equal_probes(probes);
    for (; distinct_count < distinct_alleles || length <= length_to_exceed; ++length) {
        std::string gained;
        for (const std::string& allele : alleles)
            gained += haplotype_base(allele, length, contig, after_ref0);
        if (gained.find_first_not_of('\0') == std::string::npos) break;

        for (size_t i = 0; i < probes.size(); ++i)
            if (gained[i] != '\0') probes[i] += gained[i];
        distinct_count = static_cast<uint32_t>(equal_probes.split_by(gained));
    }
}

}  // namespace tessary
