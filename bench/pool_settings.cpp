/*
 * Turns name=value arguments into a PoolSettings, starting from the defaults. parse_pool_settings
 * offers each argument to take under one name after another until one accepts it. Arguments are
 * handled in order, so a repeated name keeps its last value. An unknown name or a value outside
 * its limits is fatal, so the caller never receives a setting that was refused.
 */
#include "bench/pool_settings.h"

#include <string_view>
#include <type_traits>

#include "framework/Error.h"
#include "framework/utils.h"

namespace tessary {
namespace {

// The limits keep ids and positions within 32 bits, and a contig within reach of a BAM index.
constexpr double kMaxCount = 1e7;
constexpr double kMaxContigs = 1e4;
// draw_pool gives a contig (genes + 3) * 20000 bases, here 500,060,000, just below the 2^29 that a
// BAI index can address.
constexpr double kMaxGenes = 25000;

/// Stores the value of `argument` in `field` if the argument bears this name.
template <class Number>
bool take(const std::string& argument, const std::string& name, Number& field, double min,
          double max) {
    // The = belongs to the match, so that one name cannot pass for another that begins alike.
    if (!argument.starts_with(name + '=')) return false;
    const auto value = parse_number<Number>(std::string_view(argument).substr(name.size() + 1));
    // The negated range test also refuses NaN, for which both comparisons are false.
    if (!(value && *value >= min && *value <= max))
        error("Cannot use %s: the value must be a %s from %.0f to %.0f", argument.c_str(),
              std::is_integral_v<Number> ? "whole number" : "number", min, max);
    field = *value;
    return true;
}

}  // namespace

PoolSettings parse_pool_settings(const std::vector<std::string>& arguments) {
    PoolSettings settings;
    for (const std::string& argument : arguments) {
        const bool known = take(argument, "seed", settings.seed, 0, INT32_MAX) ||
                           take(argument, "donors", settings.donors, 1, kMaxCount) ||
                           take(argument, "cells", settings.cells, 0, kMaxCount) ||
                           take(argument, "empties", settings.empties, 0, kMaxCount) ||
                           take(argument, "umis", settings.umis, 1, kMaxCount) ||
                           take(argument, "doublets", settings.doublets, 0, 1) ||
                           take(argument, "ambient", settings.ambient, 0, 1) ||
                           take(argument, "contigs", settings.contigs, 1, kMaxContigs) ||
                           take(argument, "genes", settings.genes, 1, kMaxGenes) ||
                           take(argument, "spacing", settings.spacing, 1, kMaxCount);
        if (!known)
            error(
                "Cannot use %s: a setting is name=value, and the names are seed, donors, cells, "
                "empties, umis, doublets, ambient, contigs, genes and spacing",
                argument.c_str());
    }
    return settings;
}

}  // namespace tessary
