/*
 * Checks lists that a filter expression reads from files, as IDs to compare with or as samples to
 * select, and how the path of a list is expanded. The lists are written to a `TempDir` and named
 * after `@` in an expression, which is then judged by its verdicts or by its fatal message. The
 * last test calls `expand_path` directly.
 */
#include "filter/list_file.h"

#include <pwd.h>

#include <cstdlib>

#include "filter/fixture.h"

namespace tessary {
namespace {

// The ID list holds a remark, a blank line and `rs1` twice, none of which may disturb the
// verdicts.
TEST(FilterLists, NameVariantsAndSamples) {
    const TempDir dir;
    const std::string ids = dir.write_gzip("ids", "rs1 a remark\n\nrs2\nrs5\nrs1\n");
    // The list names C before A, yet the verdicts read `AC`. A path may itself end in `:1`: there
    // is no file `with`, so the B can only come from `with:1`.
    const std::string samples = dir.write("samples", "C\nA\n");
    expect_verdicts({
        {"ID=@" + ids, "1 5"},
        {"@" + ids + "!=ID", "2 3 4"},
        {"ID=@" + ids + " && QUAL<60", "1"},
        {"AD[@" + samples + "]>5", "1:A 2:AC"},
        {"AD[@" + samples + ":1]>4", "1:C 2:C"},
        {"GT[@" + dir.write("with:1", "B\n") + "]='het'", "1:B 2:B"},
    });
}

TEST(FilterLists, ProblemsAreFatal) {
    const TempDir dir;
    // The blank in `Z Z` belongs to the name: the message below quotes the whole line.
    const std::string list = dir.write_bgzf("list", "A\nZ Z\n"), absent = dir.path("absent");
    // A BGZF file ends in an empty block of 28 bytes. Without it the text is still whole, but the
    // list counts as truncated.
    const std::string bytes = dir.read_bytes("list");
    const std::pair<std::string, std::string> cases[] = {
        {"ID=@" + absent, "Could not read: " + absent + "\n"},
        {"ID=@" + dir.write("cut", bytes.substr(0, bytes.size() - 28)), "truncated"},
        {"REF=@" + list, "can be currently used with ID column only"},
        {"@" + list, "can be currently used with ID column only"},
        {"AD[@" + absent + ":0]>1", "Could not read: " + absent + "\n"},
        {"AD[@" + list + ":x]>1", "Could not parse the index: @" + list + ":x"},
        {"AD[@" + list + "]>1", "No such sample in the VCF: \"Z Z\""},
    };
    const Variants variants;
    for (const auto& c : cases)
        EXPECT_THAT(fatal_message([&] { variants.passing(c.first); }), HasSubstr(c.second));
}

// A tilde counts only at the start and a variable only as the whole path. Otherwise, as for an
// unknown user, the path stays as written.
TEST(FilterLists, PathsMayBeginWithAHomeOrBeAVariable) {
    setenv("HOME", "/home/me", 1);
    setenv("TESSARY_LIST", "/data/ids", 1);
    const std::pair<std::string, std::string> cases[] = {
        {"~", "/home/me"},
        {"~/ids", "/home/me/ids"},
        {"~root/ids", getpwnam("root")->pw_dir + std::string("/ids")},
        {"~no such user/ids", "~no such user/ids"},
        {"$TESSARY_LIST", "/data/ids"},
        {"$TESSARY_LIST/x", "$TESSARY_LIST/x"},
        {"a/~", "a/~"},
    };
    for (const auto& [path, expanded] : cases) EXPECT_EQ(expand_path(path), expanded);
    // An unset HOME counts as empty, so only the tilde disappears.
    unsetenv("HOME");
    EXPECT_EQ(expand_path("~/ids"), "/ids");
}

}  // namespace
}  // namespace tessary
