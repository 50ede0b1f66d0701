/*
 * Formats one row of the call table per droplet, in one of two styles. The factories choose the
 * style: a non-empty list of names means individuals, an empty one means clusters, and the text
 * helpers branch on that alone. The constructor writes the header, so rows can follow at once.
 */
#include "deconvolution/call_file.h"

#include <cinttypes>
#include <cmath>
#include <utility>

#include "framework/Error.h"

namespace tessary {
namespace {

// The twenty columns must keep the order of the hprintf calls in `write`, which fill them in
// groups of 5, 5, 2, 5 and 3.
constexpr std::string_view kHeader =
    "INT_ID\tBARCODE\tNUM.SNPS\tNUM.READS\tDROPLET.TYPE\t"
    "BEST.GUESS\tBEST.LLK\tNEXT.GUESS\tNEXT.LLK\tDIFF.LLK.BEST.NEXT\t"
    "BEST.POSTERIOR\tSNG.POSTERIOR\t"
    "SNG.BEST.GUESS\tSNG.BEST.LLK\tSNG.NEXT.GUESS\tSNG.NEXT.LLK\tSNG.ONLY.POSTERIOR\t"
    "DBL.BEST.GUESS\tDBL.BEST.LLK\tDIFF.LLK.SNG.DBL\n";

const char* label_of(DropletType type) {
    if (type == DropletType::kAmbiguous) return "AMB";
    return type == DropletType::kSinglet ? "SNG" : "DBL";
}

}  // namespace

// `names` must not be empty, or the rows come out in the cluster style.
CallFile CallFile::of_individuals(const std::string& path, std::vector<std::string> names) {
    return {path, Compression::kNone, std::move(names)};
}

CallFile CallFile::of_clusters(const std::string& path) { return {path, Compression::kBgzf, {}}; }

CallFile::CallFile(const std::string& path, Compression compression, std::vector<std::string> names)
    : file_(path, compression), names_(std::move(names)) {
    file_.write(kHeader);
}

std::string CallFile::name_of(int32_t who) const {
    if (!has_names()) return std::to_string(who);
    // kNobody is -1 and must not be used as an index.
    return who == Guess::kNobody ? "." : names_[who];
}

// Individuals A and B with a share of one half give "A,B,0.50"; clusters 2 and 5 give "2,5".
std::string CallFile::text_of(const Guess& guess) const {
    std::string text = name_of(guess.first) + ',' + name_of(guess.second);
    if (!has_names()) return text;
    return guess.first == Guess::kNobody ? "." : catprintf(text, ",%.2lf", guess.share);
}

// For a posterior of 0.9, individuals get "0.9" and clusters get its logarithm, "-0.10536".
std::string CallFile::best_posterior_of(const DropletCall& call) const {
    return has_names() ? strprintf("%.2lg", std::exp(call.log_best_posterior()))
                       : strprintf("%.5lf", call.log_best_posterior());
}

// `int_id` is only printed; `cell` is the index into the library.
void CallFile::write(int32_t int_id, const sc_dropseq_lib_t& library, int32_t cell,
                     const DropletCall& call) {
    const Guess &best = call.best(), &next = call.next(), &doublet = call.doublets().best;
    const Ranking& singlets = call.singlets();
    hprintf(file_, "%d\t%s\t%d\t%" PRId64 "\t%s\t", int_id, library.bcs.c_str(cell),
            library.cell_snps[cell], library.cell_uniq[cell], label_of(call.type()));
    hprintf(file_, "%s\t%.2lf\t%s\t%.2lf\t%.2lf\t", text_of(best).c_str(), best.llk,
            text_of(next).c_str(), next.llk, best.lead_over(next));
    hprintf(file_, "%s\t%.2lg\t", best_posterior_of(call).c_str(), call.singlet_posterior());
    hprintf(file_, "%s\t%.2lf\t%s\t%.2lf\t%.5lf\t", name_of(singlets.best.first).c_str(),
            singlets.best.llk, name_of(singlets.next.first).c_str(), singlets.next.llk,
            call.singlet_only_posterior());
    // Singlet minus doublet, so the last column is negative when the best doublet is the likelier
    // one.
    hprintf(file_, "%s\t%.2lf\t%.2lf\n", text_of(doublet).c_str(), doublet.llk,
            singlets.best.lead_over(doublet));
}

}  // namespace tessary
