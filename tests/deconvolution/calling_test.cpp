/*
 * Feeds log likelihoods of singlets and doublets to a call and checks its type, best guess and
 * next guess, with leads just above, at and below the limit.
 */
#include "deconvolution/calling.h"

#include "support/support.h"

namespace tessary {
namespace {

TEST(Calling, NeedsALeadOfMoreThanTwo) {
    using enum DropletType;
    // A lead of exactly 2 is too small: -7 against -9 stays a singlet in the third case, and
    // singlets at -9 and -11 are ambiguous in the fifth. In the first case doublet 3 leads singlet
    // 0 by 2.5 and is next; in the second, doublet 2 leads singlet 1 by just 2, and the singlet is
    // next.
    const struct {
        double llks[4];  // of the singlets 0 and 1 and the doublets 2 and 3
        DropletType type;
        int best, next;
    } cases[] = {
        {{-9, -20, -6, -6.5}, kDoublet, 2, 3},
        {{-20, -9, -7, -6}, kDoublet, 3, 1},
        {{-9, -20, -7, -30}, kSinglet, 0, 2},
        {{-9, -11.5, -9.5, -30}, kSinglet, 0, 1},
        {{-9, -11, -30, -8}, kAmbiguous, 0, 3},
        {{-9, -9 + 1e-9, -30, -30}, kAmbiguous, 1, 0},
        {{-9, -9 + 1e-14, -30, -30}, kAmbiguous, 0, 1},  // equal but for rounding
    };
    for (const auto& c : cases) {
        DropletCall call;
        for (const int i : {0, 1}) call.add_singlet({i, i, 0, c.llks[i]});
        for (const int i : {2, 3}) call.add_doublet({i, 0, 0.5, c.llks[i]});
        EXPECT_EQ(std::tuple(call.type(), call.best().first, call.next().first),
                  std::tuple(c.type, c.best, c.next))
            << "case " << &c - cases;
    }
}

TEST(Calling, EqualGuessesHaveNoLeadOfEitherSign) {
    const double lead = Guess{.llk = -9}.lead_over({.llk = -9 + 1e-14});
    // Negative zero equals 0, so the sign bit needs a test of its own; printed, it would show as
    // -0.00.
    EXPECT_TRUE(lead == 0 && !std::signbit(lead));
}

}  // namespace
}  // namespace tessary
