// Prints how the calls of sorvane or kithra compare with the true answer of a simulated pool.
//
//   score_calls truth.tsv RESULTS        (a .best or a .clust1.samples.gz file)

#include "bench/call_accuracy.h"
#include "framework/Error.h"
#include "hts/output_file.h"

namespace tessary {
namespace {

int run(int argc, char** argv) {
    if (argc != 3) error("usage: score_calls truth.tsv RESULTS");
    OutputFile standard_output("-", Compression::kNone);
    standard_output.write(describe(score_calls(argv[1], argv[2])));
    standard_output.close();
    return 0;
}

}  // namespace
}  // namespace tessary

int main(int argc, char** argv) { return tessary::exit_status_of(tessary::run, argc, argv); }
