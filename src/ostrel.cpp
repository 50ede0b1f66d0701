// The program's entry point and its table of commands.

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "deconvolution/deconvolution_commands.h"
#include "expression/cmd_plp_make_dge_matrix.h"
#include "framework/Error.h"
#include "framework/commands.h"
#include "pileup/pileup_commands.h"

namespace tessary {
namespace {

// A row with a text alone is a heading. The others hold the word the user types, the function it
// runs and its help text. The function names can mislead: `kithra` runs cmdVellKith2, and
// cmdVellKithra belongs to `kithra-old`.
std::vector<longCommandList> command_table() {
    return {
        {"Single cell analysis"},
        {"sorvane", cmdVellSorvane, "Deconvolute sample identify of droplet-based sc-RNAseq"},
        {"kithra-old", cmdVellKithra, "Genotype-free deconvolution of sc-RNAseq (deprecated)"},
        {"kithra", cmdVellKith2, "Genotype-free deconvolution of sc-RNAseq"},
        {"digital-pileup", cmdVellDigitalPileup,
         "Produce pileup of dsc-RNAseq (old version of dsc-pileup)"},
        {"dsc-pileup", cmdVellDscPileup, "Produce pileup of dsc-RNAseq"},
        {"dsc-dump", cmdVellDscDump, "Produce a file dump of dsc-RNAseq"},
        {"dsc-dump2plp", cmdVellDscDump2Pileup, "Produce a pileup from a dump of dsc-RNAseq"},
        {"plp-make-dge-matrix", cmdPlpMakeDGEMatrix,
         "Make Digital Expression Matrix from Digital Pileups"},
    };
}

int run(int argc, char** argv) {
    commandList commands;
    commands.Add(std::make_unique<longCommands>("Available Commands", command_table()));

    // This must precede the comparison below, because `argv[1]` is a null pointer when no command
    // is given.
    if (argc < 2) {
        std::puts(
            "[kithra] -- Genotyping-free deconvolution tool for multiplexed single cell "
            "experiment over multiple individuals\n");
        // `argv[0]` is null when `argc` is 0, and a null pointer must not reach `%s`.
        const char* program = or_null(argv[0]);
        std::fprintf(stderr, "To run a specific command      : %s [command] [options]\n", program);
        std::fprintf(stderr, "For detailed instructions, run : %s --help\n", program);
        commands.Status();
        return 1;
    }
    // Only the first argument is tested here. A `--help` behind a command goes to `Read` with the
    // other arguments.
    if (std::strcmp(argv[1], "--help") == 0) {
        commands.HelpMessage();
        return 0;
    }
    return commands.Read(argc, argv);
}

}  // namespace
}  // namespace tessary

// `run` is handed over rather than called, so its result reaches the system by way of
// `exit_status_of`.
int main(int argc, char** argv) { return tessary::exit_status_of(tessary::run, argc, argv); }
