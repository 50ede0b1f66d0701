// What a simulated pool is made of.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessary {

/// The defaults are the standard pool, to which the speed and memory targets refer.
struct PoolSettings {
    int32_t seed = 1;
    int32_t donors = 8;
    int32_t cells = 4000;     // droplets that hold cells
    int32_t empties = 20000;  // droplets that hold only ambient RNA
    double umis = 1000;       // median molecules per cell
    double doublets = 0.08;   // share of the cell droplets that hold two donors
    double ambient = 0.03;    // share of a cell's molecules that come from a random donor
    int32_t contigs = 10;
    int32_t genes = 1000;  // per contig
    double spacing = 400;  // mean distance between variant sites

    bool operator==(const PoolSettings&) const = default;
};

/// Reads arguments of the form "name=value"; of two with one name the later holds. An unknown name
/// or an unusable value is fatal.
PoolSettings parse_pool_settings(const std::vector<std::string>& arguments);

}  // namespace tessary
