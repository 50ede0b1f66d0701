/*
 * Checks the texts of errors, notices, warnings and verbose messages, the formatting of strings,
 * and how an exception becomes an exit status. Headings that carry the time are matched by a
 * pattern, the others as fixed text.
 */
#include <stdexcept>

#include "framework/Error.h"
#include "support/support.h"

namespace tessary {
namespace {

using testing::MatchesRegex;

TEST(Messages, HaveTheirHeadings) {
    const std::string stamp = R"( \[[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\] - )";
    EXPECT_EQ(fatal_message([] { error("no %d", 5); }), "\nFATAL ERROR - \nno 5\n\n");
    EXPECT_THAT(stderr_of([] { notice("n%d", 1); }), MatchesRegex("NOTICE" + stamp + "n1\n"));
    EXPECT_THAT(stderr_of([] { warning("w%d", 2); }), MatchesRegex("\aWARNING" + stamp + "w2\n"));
    // Level 101 is printed, while 100 below is not.
    EXPECT_THAT(stderr_of([] { verbose(101, "v"); }),
                MatchesRegex("VERBOSE_MESSAGE_101" + stamp + "v\n"));
    EXPECT_EQ(stderr_of([] { verbose(100, "v"); }), "");
    EXPECT_EXIT(numerror("%d", 3), testing::ExitedWithCode(1), "\nFATAL NUMERIC ERROR - 3\n\n");
}

TEST(Messages, NameTheSourceUnitWithoutItsPath) {
    // `TESSARY_HERE` fills both `%s` and `%d`. The pattern has to match the whole text, so a
    // directory in front would fail.
    EXPECT_THAT(strprintf("%s:%d", TESSARY_HERE), MatchesRegex("messages_test.cpp:[0-9]+"));
}

TEST(Messages, FormatTextsOfAnyLength) {
    // With the `!` added the texts are 511, 512, 513 and 10001 long, so they lie on both sides of
    // 512.
    for (const size_t length : {510, 511, 512, 10000}) {
        const std::string filler(length, 'x');
        std::string text = "old";
        EXPECT_EQ(catprintf(text, "%s!", filler.c_str()), "old" + filler + "!");
    }
}

TEST(Messages, TurnEveryExceptionIntoStatusOne) {
    const struct {
        int (*body)(int, char**);
        const char* reason;
    } cases[] = {
        {[](int, char**) -> int { error("said once"); }, "said once"},
        {[](int, char**) -> int { throw std::bad_alloc(); }, "Out of memory"},
        {[](int, char**) -> int { throw std::length_error("too long"); }, "too long"},
        {[](int, char**) -> int { throw 7; }, "Unknown failure"},
    };
    // The whole of stderr is compared, so a text that `error` and the handler both printed would
    // fail.
    for (const auto& c : cases)
        EXPECT_EQ(stderr_of([&] { EXPECT_EQ(exit_status_of(c.body, 0, nullptr), 1); }),
                  strprintf("\nFATAL ERROR - \n%s\n\n", c.reason));
}

}  // namespace
}  // namespace tessary
