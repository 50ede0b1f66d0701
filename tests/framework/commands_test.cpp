#include "framework/commands.h"

#include "support/support.h"

namespace tessary {
namespace {

int32_t count_arguments(int32_t argc, char** argv) { return argv[0][0] == 'c' ? argc : -1; }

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
    char* argv[] = {program, name, option, nullptr};
    EXPECT_EQ(stderr_of([&] { EXPECT_EQ(list.Read(3, argv), 2); }),
              "[ostrel count] -- Counts 100%s\n\n");
}

TEST(Program, ExplainsItselfWithoutACommand) {
    const TempDir dir;
    const RunResult bare = dir.run({});
    EXPECT_THAT(bare, FailsWith("tessary [command] [options]\nFor detailed instructions, run : "));
    EXPECT_THAT(
        bare.err,
        HasSubstr("\n   Single cell analysis : sorvane, kithra-old, kithra, digital-pileup,\n"
                  "                          dsc-pileup, dsc-dump, dsc-dump2plp,\n"
                  "                          plp-make-dge-matrix\n\nRun with --help"));
    EXPECT_EQ(bare.out,
              "[kithra] -- Genotyping-free deconvolution tool for multiplexed single cell "
              "experiment over multiple individuals\n\n");

    const RunResult help = dir.run({"--help", "anything"});
    EXPECT_THAT(help, Succeeds());
    EXPECT_THAT(help.err, HasSubstr("== Single cell analysis ==\n"));
}

TEST(Program, KnowsCommandsOnlyByTheirWholeName) {
    const TempDir dir;
    for (const std::string name : {"Dsc-Pileup", "dsc", "-h", "Single cell analysis", "%s%n"})
        EXPECT_THAT(dir.run({name}), FailsWith("Cannot recognize the command " + name + ". Run "));
}

}  // namespace
}  // namespace tessary
