// Inputs on which a careless algorithm takes quadratic time, or does work that the result does not
// need. The benchmark runs each at two sizes.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "bench/workspace.h"

namespace tessary {

struct ScalingCase {
    const char* name;  // of its directories
    const char* label;
    int32_t full_size;

    /// Writes an input of this size and runs the command on it.
    std::optional<Cost> (*measure)(const Workspace& workspace, int32_t size);
};

std::vector<ScalingCase> scaling_cases();

}  // namespace tessary
