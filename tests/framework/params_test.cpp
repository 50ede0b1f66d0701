/*
 * Tests the parser of command lines. `Read` walks through the words of `argv` and stores values
 * through the pointers in an option table, and `Status` and `HelpMessage` print the result.
 * Mistakes are collected while reading and end the program later, in one fatal error, so a test of
 * them has to call `Status` or ask for help. The last tests cover helpers that work with the names
 * of the options given: one collects them, one warns of those without effect, and one demands
 * those that are required.
 */
#include "framework/params.h"

#include "framework/utils.h"
#include "support/support.h"

namespace tessary {
namespace {

/// A parser with one option of every kind.
struct Parser {
    // `right` starts switched on, for the tests of a flag whose default is ON.
    bool flag = false, left = false, right = true;
    int32_t count = 0;
    // Appears as `NaN` in the help as long as no value is given.
    double rate = kUnsetReal;
    std::string name;
    std::vector<int32_t> ints;
    std::vector<double> reals;
    std::vector<std::string> texts;
    paramList list;

    // Owns the characters that `argv` points to, so it must not change once the pointers are
    // taken.
    std::vector<std::string> words;
    std::vector<char*> argv;

    // The line is cut at blanks, so a value cannot contain one. `command` takes the place of the
    // program's name, which makes the first real word #1 in messages. The table holds pointers to
    // the members of this object, so a copy would still have its options stored in the original.
    explicit Parser(const std::string& command_line) {
        split(words, " ", "command " + command_line);
        for (std::string& word : words) argv.push_back(word.data());
        // An entry with only a name, or with an empty target, opens a group. The final `true`
        // marks `left` and `right` as exclusive neighbors, of which a command line may use one.
        list.Add(std::make_unique<longParams>("Title", OptionTable{
                                                           {"Single"},
                                                           {"flag", &flag, "A flag"},
                                                           {"count", &count, "A count"},
                                                           {"rate", &rate},
                                                           {"name", &name, "A name"},
                                                           {"left", &left, "Or", true},
                                                           {"right", &right, nullptr, true},
                                                           {"Lists", {}, "repeatable"},
                                                           {"ints", &ints, "i"},
                                                           {"reals", &reals, "r"},
                                                           {"texts", &texts, "t"},
                                                       }));
    }

    // Returns the object so that a test can build, read and inspect a parser in a single
    // expression.
    Parser& read() {
        list.Read(static_cast<int32_t>(argv.size()), argv.data());
        return *this;
    }
};

TEST(Options, SetTheirVariablesAndListThem) {
    // `--name` takes the next word whatever it looks like, so the first `--ints` is its value and
    // not an option. Repeated list options append in the order given, hence `2, 1`.
    Parser parser(
        "--flag --count -3 --rate 12.3456 --name --ints --left --reals 0 --reals .005 --reals -1 "
        "--ints 2 --ints 1 --texts %s%n");
    parser.read();
    // The listing rounds to `12.35`, but the variable keeps every digit. In the counter below, the
    // 11 characters of `--flag [ON]` and a blank are added to the 11 of the heading, which gives
    // 23. Later items also count a comma: `--count [-3]` adds 14 and gives 37.
    EXPECT_EQ(parser.rate, 12.3456);
    // The first line's counter runs 11, 23, 37, 53, 70; "left [ON]" would take it to 83.
    // The last line's runs 11, 25, 60, 76.
    EXPECT_EQ(stderr_of([&] { parser.list.Status(); }),
              "\nTitle\n\n"
              "The following parameters are available. Ones with \"[]\" are in effect:\n"
              "   Single : --flag [ON], --count [-3], --rate [12.35], --name [--ints],\n"
              "            --left [ON], --right\n"
              "    Lists : --ints [2, 1], --reals [0.00, 5.0e-03, -1.0e+00], --texts [%s%n]\n"
              "\nRun with --help for more detailed help messages of each argument.\n\n");
}

TEST(Options, HelpShowsTypesAndValues) {
    EXPECT_EQ(stderr_of([] { Parser("--ints 4 --ints 5").read().list.HelpMessage(); }),
              "\nDetailed instructions of parameters are available. Ones with \"[]\" are in "
              "effect:\n"
              "\nTitle:\n"
              "\n== Single ==\n"
              "   --flag  [FLG: OFF]          : A flag\n"
              "   --count [INT: 0]            : A count\n"
              "   --rate  [FLT: NaN]          : \n"
              "   --name  [STR: ]             : A name\n"
              "   --left  [FLG: OFF]          : Or (EXCLUSIVE PARAMETER)\n"
              "   --right [FLG: ON]           : (EXCLUSIVE PARAMETER)\n"
              "\n== Lists - repeatable ==\n"
              "   --ints  [V_INT: 4, 5]       : i\n"
              "   --reals [V_FLT: ]           : r\n"
              "   --texts [V_STR: ]           : t\n\n\n");
    // A request for help prints the options and ends the program with status 1 from within `read`.
    // Values read before it are shown, hence the 7, and the unknown word after it does not prevent
    // the help.
    for (const char* request : {"--count 7 -h", "--count 7 --help --nonsense"})
        EXPECT_EXIT(Parser(request).read(), testing::ExitedWithCode(1),
                    "INT: 7.*NOTES:\nWhen --help was included in the argument");
}

TEST(Options, ProblemsEndInOneFatalError) {
    // The number after # is the position of a word. In `--name --count %s%n` the name takes
    // `--count`, which leaves `%s%n` as word 3 without an option. 2147483648 is one more than an
    // int32_t can hold, and 1e999 is too large for a double. The case with `-H` expects its three
    // problems together and in order. `--Single` names a group, not an option, and as it comes
    // before `-h` the request for help ends in the fatal error.
    const struct {
        const char *command_line, *message;
    } cases[] = {
        {"--count 5 --count 6", "Redundant use of option --count is not allowed"},
        {"--flag --flag", "Redundant use of option --flag or its exclusive neighbor is not"},
        {"--left --right", "Redundant use of option --right or its exclusive neighbor is not"},
        {"--count 2.5", "Invalid argument --count 2.5. Integer was expected"},
        {"--count 2147483648", "Invalid argument --count 2147483648. Integer was expected"},
        {"--ints -99999999999", "Invalid argument --ints -99999999999. Integer was expected"},
        {"--reals 1e999", "Invalid argument --reals 1e999. Double was expected"},
        {"--reals 1e", "Invalid argument --reals 1e. Double was expected"},
        {"--name", "Invalid argument --name (null). String was expected"},
        {"--ints", "Invalid argument --ints (null). Integer was expected"},
        {"--name --count %s%n", "correspond command line parameter %s%n (#3) to any of the"},
        {"- -H --count=1",
         "Cannot correspond command line parameter - (#1) to any of the options\n"
         "Command line parameter -H (#2) not recognized\n"
         "Command line parameter --count=1 (#3) not recognized\n"},
        {"--Single -h", "HelpMessage] Problems encountered parsing command line:\n\nCommand"},
    };
    for (const auto& c : cases)
        EXPECT_THAT(fatal_message([&] { Parser(c.command_line).read().list.Status(); }),
                    HasSubstr(c.message));
    // Reading alone does not fail: the second `--count` is noted as a mistake and the first value
    // stays.
    EXPECT_EQ(Parser("--count 5 --count 6").read().count, 5);
    // As the value of an option, `-h` is not a request for help.
    EXPECT_EQ(Parser("--name -h").read().name, "-h");
}

TEST(Options, AFlagThatIsAlreadyOnIsOnlyANote) {
    // The note goes to stdout and is captured separately from the listing on stderr. It is not an
    // error, so `Status` returns normally.
    testing::internal::CaptureStdout();
    stderr_of([] { Parser("--right").read().list.Status(); });
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "NOTES:\nOption --right specified when it is [ON] by default. The argument has no "
              "effect and the variable will be still [ON]\n");
}

TEST(Options, RecogniseNumbers) {
    // Only the form is judged here, and a sign without digits passes.
    for (const char* text : {"7", "-", "+12"}) EXPECT_TRUE(param::CheckInteger(text)) << text;
    for (const char* text : {"", "1.0", "1e3", "--1"})
        EXPECT_FALSE(param::CheckInteger(text)) << text;
    // A sign or a point is enough before the exponent and a sign is enough after it, while `e5`
    // and `1e` in the next list lack even that.
    for (const char* text : {"1e+", ".", "-", "+e5", ".e5", "-1.5E-3"})
        EXPECT_TRUE(param::CheckDouble(text)) << text;
    for (const char* text : {"", "1e", "1.2.3", "1e5.0", "e5", "nan"})
        EXPECT_FALSE(param::CheckDouble(text)) << text;
    // The magnitude of this value is one more than the largest int32_t, so it cannot be read as a
    // positive number and then negated.
    EXPECT_EQ(Parser("--count -2147483648").read().count, INT32_MIN);
}

TEST(Options, LeaveTrailingOperandsToTheCaller) {
    Parser parser("--flag stray --count 4 first second");
    // The words are `command` at 0, `--flag` at 1, `stray` at 2, `--count` at 3, its value at 4,
    // and the operands at 5 and 6. The result is the index of the last word used, so the operands
    // begin one after it. `stray` has an option behind it, so it is not an operand and is noted as
    // ignored.
    EXPECT_EQ(parser.list.ReadWithTrailer(7, parser.argv.data()), 4);
    EXPECT_EQ(parser.count, 4);
    EXPECT_EQ(parser.list.errors, "Command line parameter stray (#2) ignored\n");
}

TEST(Options, TellWhichTheCommandLineGave) {
    // These variables are shared by the calls of `given` below and are not reset between them.
    // Only the returned names are compared.
    std::string name = "default";
    int32_t count = 0;
    std::vector<int32_t> ints;
    bool flag = false;
    const auto given = [&](const std::string& command_line) {
        std::vector<std::string> words;
        split(words, " ", "command " + command_line);
        std::vector<char*> argv;
        argv.reserve(words.size());
        for (std::string& word : words) argv.push_back(word.data());
        GivenOptions names;
        // Whatever the parser prints to stderr is captured and dropped.
        stderr_of([&] {
            names = parse_command_line(
                static_cast<int32_t>(argv.size()), argv.data(),
                {{"name", &name}, {"count", &count}, {"ints", &ints}, {"flag", &flag}});
        });
        return names;
    };
    // In the order of the table, a list once however often it is used, a value given as the
    // default all the same.
    EXPECT_THAT(given("--flag --ints 1 --count 0 --ints 2"), ElementsAre("count", "ints", "flag"));
    EXPECT_THAT(given("--name default"), ElementsAre("name"));
    EXPECT_THAT(given(""), testing::IsEmpty());
}

// The names follow the order of `options`, not of `given`, hence e, c, b. One name takes the
// singular and several the plural, and with none there is no message at all. Comparing only the
// end leaves out the heading with its time.
TEST(Options, NameThoseWithoutEffectInOneWarning) {
    const GivenOptions given = {"b", "c", "e"};
    const auto warned = [&](const std::vector<std::string_view>& options) {
        return stderr_of([&] { warn_of_options_without_effect(given, options, "cmd", "Note"); });
    };
    EXPECT_EQ(warned({"a", "d"}), "");
    EXPECT_THAT(warned({"a", "c"}),
                testing::EndsWith("] - --c has no effect in cmd, which lists it but does not "
                                  "apply it. Note\n"));
    EXPECT_THAT(warned({"e", "c", "b"}),
                testing::EndsWith("] - --e, --c and --b have no effect in cmd, which lists them "
                                  "but does not apply them. Note\n"));
}

// The bool of a `RequiredOption` tells that its value is missing. If it is true, `given` decides
// between "not given" and "given but empty or 0". If it is false the option passes even when it
// was not given, like `in` in the last case.
TEST(Options, SayWhichRequiredOnesAreMissing) {
    const GivenOptions given = {"out", "n"};
    const std::pair<std::vector<RequiredOption>, const char*> cases[] = {
        {{{"in", true}, {"out", false}, {"n", false}}, "Needed. Not given: --in"},
        {{{"in", true}, {"out", true}, {"n", true}},
         "Needed. Not given: --in; given but empty or 0: --out, --n"},
        {{{"in", false}, {"out", false}, {"n", true}}, "Needed. Given but empty or 0: --n"},
    };
    for (const auto& c : cases)
        EXPECT_THAT(fatal_message([&] { require_options("Needed", given, c.first); }),
                    HasSubstr(std::string(c.second) + "\n"))
            << c.second;
    // Has to return: no value is missing, although `in` was not given.
    require_options("Needed", given, {{"in", false}, {"out", false}});
}

}  // namespace
}  // namespace tessary
