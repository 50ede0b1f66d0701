// The commands that tell whose cell each droplet holds, and which droplets hold two.
#pragma once

#include <cstdint>

namespace tessary {

/// sorvane: by comparing the droplets with the individuals' known genotypes.
int32_t cmdVellSorvane(int32_t argc, char** argv);

/// kithra: without genotypes, by clustering the droplets.
int32_t cmdVellKith2(int32_t argc, char** argv);

/// kithra-old: its older form, which finds the first clusters by comparing all pairs of droplets.
int32_t cmdVellKithra(int32_t argc, char** argv);

}  // namespace tessary
