/*
 * Tests how commands are listed, explained and started, first on a `commandList` built here and
 * then on the whole program. `Add` hands over a group of commands, `Status` and `HelpMessage`
 * print them in two layouts, and `Read` runs the command that the first argument names. The tests
 * of the program start it through `TempDir::run` and look at exit status, stdout and stderr
 * separately.
 */
#include "framework/commands.h"

#include "support/support.h"

namespace tessary {
namespace {

using testing::EndsWith;
using testing::StartsWith;

// Shows by its result which `argv` it was given: the count if the first word begins with c, as
// `count` does, and -1 if that word is still the program's name.
int32_t count_arguments(int32_t argc, char** argv) { return argv[0][0] == 'c' ? argc : -1; }

// An entry without a function opens a group, and its third field is a note on that group. The long
// names force a line break, the entry without a description has to print as an empty one, and `%s`
// has to come out as it stands.
std::unique_ptr<longCommands> sample_commands() {
    return std::make_unique<longCommands>(
        "Title", std::vector<longCommandList>{{"First"},
                                              {"count", count_arguments, "Counts 100%s"},
                                              {"a-long-name-of-thirty-letters-", count_arguments},
                                              {"twenty-letters-long-", count_arguments, "x"},
                                              {"wraps", count_arguments, "y"},
                                              {"Two", nullptr, "more"},
                                              {"z", count_arguments, "z"}});
}

// Each name adds two more to the counter than it takes in print: `count` adds 8 for a blank and 5
// letters, and the name of 30 letters adds 34 for a comma, a blank and itself. `wraps` would add 9
// and bring 76 to 85.
TEST(Commands, ListsInWrappedColumns) {
    commandList list;
    list.Add(sample_commands());
    // The counter runs 10, 18, 52, 76, so "wraps" would pass 78.
    EXPECT_EQ(stderr_of([&] { list.Status(); }),
              "\nThe following commands are available:\n"
              "\nTitle:\n\n"
              "The following commands are available. Ones with \"[]\" are in effect:\n"
              "   First : count, a-long-name-of-thirty-letters-, twenty-letters-long-,\n"
              "           wraps\n"
              "     Two : z\n"
              "\nRun with --help for more detailed help messages of each argument.\n\n");
    // The column of names is as wide as the longest name of both groups, here 30, so `z` is padded
    // to it as well. The note `more` appears in this layout only.
    EXPECT_EQ(stderr_of([&] { list.HelpMessage(); }),
              "\nDetailed instructions of commands are available:\n"
              "\nTitle:\n"
              "\n== First ==\n"
              "   - count                          : Counts 100%s\n"
              "   - a-long-name-of-thirty-letters- : \n"
              "   - twenty-letters-long-           : x\n"
              "   - wraps                          : y\n"
              "\n== Two - more ==\n"
              "   - z                              : z\n\n\n");
}

TEST(Commands, HandsTheArgumentsFromItsNameOnToTheCommand) {
    commandList list;
    list.Add(sample_commands());
    char program[] = "tessary", name[] = "count", option[] = "--x";
    // `Read` passes on 2 of the 3 arguments, from `count` onwards, and returns what the command
    // returns. Had the count not been reduced the result would be 3, and had the pointer not moved
    // it would be -1.
    char* argv[] = {program, name, option, nullptr};
    EXPECT_EQ(stderr_of([&] { EXPECT_EQ(list.Read(3, argv), 2); }),
              "[ostrel count] -- Counts 100%s\n\n");
}

TEST(Program, ExplainsItselfWithoutACommand) {
    const TempDir dir;
    const RunResult bare = dir.run({});
    EXPECT_THAT(bare, FailsWith("tessary [command] [options]\nFor detailed instructions, run : "));
    // Whatever is printed between `run : ` and this end is skipped, and the exact comparison
    // starts after it. In the first row the counter runs 25, 35, 49, 59, 77, so `digital-pileup`
    // still fits. The second row starts at 25 again and runs 38, 50, 66 before its last name.
    const std::string usage_end = " --help\n";
    // The heading is 20 long, so the items start at 25; the counter would reach 91 at
    // "dsc-pileup" and 89 at "plp-make-dge-matrix".
    EXPECT_EQ(bare.err.substr(bare.err.find(usage_end) + usage_end.size()),
              "\nThe following commands are available:\n"
              "\nAvailable Commands:\n\n"
              "The following commands are available. Ones with \"[]\" are in effect:\n"
              "   Single cell analysis : sorvane, kithra-old, kithra, digital-pileup,\n"
              "                          dsc-pileup, dsc-dump, dsc-dump2plp,\n"
              "                          plp-make-dge-matrix\n"
              "\nRun with --help for more detailed help messages of each argument.\n\n");
    // This line goes to stdout, while the list goes to stderr.
    EXPECT_EQ(bare.out,
              "[kithra] -- Genotyping-free deconvolution tool for multiplexed single cell "
              "experiment over multiple individuals\n\n");

    // Asking the program for help is a success, and the word after `--help` is ignored.
    const RunResult help = dir.run({"--help", "anything"});
    EXPECT_THAT(help, Succeeds());
    EXPECT_EQ(help.err,
              "\nDetailed instructions of commands are available:\n"
              "\nAvailable Commands:\n"
              "\n== Single cell analysis ==\n"
              "   - sorvane             : Deconvolute sample identify of droplet-based sc-RNAseq\n"
              "   - kithra-old          : Genotype-free deconvolution of sc-RNAseq (deprecated)\n"
              "   - kithra              : Genotype-free deconvolution of sc-RNAseq\n"
              "   - digital-pileup      : Produce pileup of dsc-RNAseq (old version of "
              "dsc-pileup)\n"
              "   - dsc-pileup          : Produce pileup of dsc-RNAseq\n"
              "   - dsc-dump            : Produce a file dump of dsc-RNAseq\n"
              "   - dsc-dump2plp        : Produce a pileup from a dump of dsc-RNAseq\n"
              "   - plp-make-dge-matrix : Make Digital Expression Matrix from Digital Pileups\n"
              "\n\n");
    EXPECT_EQ(help.out, "");
}

// After the name of a command, `--help` belongs to that command. Its answer ends with status 1,
// unlike the help of the program itself.
TEST(Program, LetsACommandAnswerItsOwnHelp) {
    const RunResult help = TempDir().run({"dsc-pileup", "--help"});
    EXPECT_EQ(help.status, 1);
    EXPECT_THAT(help.err, StartsWith("[ostrel dsc-pileup] -- Produce pileup of dsc-RNAseq\n\n"
                                     "\nDetailed instructions of parameters are available."));
    EXPECT_THAT(help.err, EndsWith("\n\nNOTES:\nWhen --help was included in the argument. The "
                                   "program prints the help message but do not actually run\n"));
}

TEST(Program, KnowsCommandsOnlyByTheirWholeName) {
    const TempDir dir;
    // Another case, a mere prefix, the short `-h` and the heading of a group are all unknown
    // names. `%s%n` has to be echoed unchanged, not used as a format.
    for (const std::string name : {"Dsc-Pileup", "dsc", "-h", "Single cell analysis", "%s%n"})
        EXPECT_THAT(dir.run({name}), FailsWith("Cannot recognize the command " + name + ". Run "));
}

}  // namespace
}  // namespace tessary
