/*
 * Keeps the two best singlets and doublets of a droplet and derives its type from their leads.
 * Each added guess updates a ranking and running log sums; the type and the best and next guesses
 * are computed on request, so they are final only after the last guess.
 */
#include "deconvolution/calling.h"

#include <utility>

#include "droplet/likelihoods.h"

namespace tessary {
namespace {

/// Lead, in natural-log units, that a hypothesis needs over its rival to be called.
constexpr double kCallMargin = 2.0;

bool clearly_leads(const Guess& guess, const Guess& rival) {
    return guess.llk > rival.llk + kCallMargin;
}

}  // namespace

double Guess::lead_over(const Guess& rival) const {
    // Two impossible guesses tie as well and give 0.
    return exceeds(llk, rival.llk) || exceeds(rival.llk, llk) ? llk - rival.llk : 0;
}

void Ranking::offer(const Guess& guess) {
    if (exceeds(guess.llk, best.llk))
        next = std::exchange(best, guess);
    else if (exceeds(guess.llk, next.llk))
        next = guess;
}

void DropletCall::add_singlet(const Guess& guess) {
    singlets_.offer(guess);
    total_ = logAdd(total_, guess.log_prior + guess.llk);
    singlet_total_ = logAdd(singlet_total_, guess.log_prior + guess.llk);
    singlet_llk_total_ = logAdd(singlet_llk_total_, guess.llk);
}

void DropletCall::add_doublet(const Guess& guess) {
    doublets_.offer(guess);
    total_ = logAdd(total_, guess.log_prior + guess.llk);
}

DropletType DropletCall::type() const {
    // A doublet at -99 against singlets at -100 and -110 lacks the margin of 2, so the droplet is
    // still a singlet.
    if (clearly_leads(doublets_.best, singlets_.best)) return DropletType::kDoublet;
    return clearly_leads(singlets_.best, singlets_.next) ? DropletType::kSinglet
                                                         : DropletType::kAmbiguous;
}

const Guess& DropletCall::best() const {
    return type() == DropletType::kDoublet ? doublets_.best : singlets_.best;
}

const Guess& DropletCall::next() const {
    const bool is_doublet = type() == DropletType::kDoublet;
    const Guess& doublet = is_doublet ? doublets_.next : doublets_.best;
    const Guess& singlet = is_doublet ? singlets_.best : singlets_.next;
    // The runner-up may be of either kind, but a doublet must lead the singlet by the margin: -101
    // beats -110, while -109 does not.
    return clearly_leads(doublet, singlet) ? doublet : singlet;
}

}  // namespace tessary
