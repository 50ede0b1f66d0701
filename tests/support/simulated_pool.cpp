/*
 * Runs the simulator inside the test's directory, passed to it as ".", and throws with its
 * messages when it fails.
 */
#include "support/simulated_pool.h"

#include <stdexcept>
#include <utility>

namespace tessary {

void simulate_pool(const TempDir& dir, std::vector<std::string> settings) {
    settings.insert(settings.begin(), ".");
    const RunResult run = dir.run_program(TESSARY_SIMULATOR, std::move(settings));
    if (run.status != 0) throw std::runtime_error("the test cannot draw a pool: " + run.err);
}

}  // namespace tessary
