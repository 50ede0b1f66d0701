/*
 * Scores a deconvolution by joining the truth and the results on the barcode. score_calls passes
 * one map through three steps whose order matters: read_truth creates the entries, read_calls
 * fills in the calls of barcodes that are already there, and name_clusters needs both the donors
 * and the guesses to turn cluster numbers into names. The completed droplets are then tallied
 * apart for true singlets and true doublets, and describe prints each count as a share of its own
 * group.
 */
#include "bench/call_accuracy.h"

#include <algorithm>
#include <cinttypes>
#include <map>
#include <string_view>

#include "framework/Error.h"
#include "framework/tsv_reader.h"
#include "framework/utils.h"

namespace tessary {
namespace {

// kAbsent is the state before a row is read; call_at never returns it, so read_calls can also use
// it to detect a second row.
enum class Call { kAbsent, kSinglet, kDoublet, kAmbiguous };

struct Droplet {
    std::string true_donor;  // empty for a doublet
    Call call = Call::kAbsent;
    std::string best_singlet;  // a donor's name or a cluster's number

    bool is_true_singlet() const { return !true_donor.empty(); }
};

using DropletsByBarcode = std::map<std::string, Droplet, std::less<>>;

DropletsByBarcode read_truth(const std::string& path) {
    DropletsByBarcode droplets;
    for (tsv_reader reader(path); reader.read_line() > 0;) {
        if (reader.nfields != 3) reader.fail("Expected a barcode and two donors");
        Droplet& droplet = droplets[reader.str_field_at(0)];
        // D3 twice makes a true singlet of D3; D3 and D5 leave the donor empty, but the entry
        // exists either way.
        if (reader.field_at(1) == reader.field_at(2)) droplet.true_donor = reader.field_at(1);
    }
    return droplets;
}

int32_t column_of(const tsv_reader& header, const char* name) {
    for (int32_t column = 0; column < header.nfields; ++column)
        if (header.field_at(column) == name) return column;
    error("%s has no column %s", header.filename.c_str(), name);
}

Call call_at(const tsv_reader& reader, int32_t column) {
    const std::string_view type = reader.field_at(column);
    if (type == "SNG") return Call::kSinglet;
    if (type == "DBL") return Call::kDoublet;
    if (type == "AMB") return Call::kAmbiguous;
    reader.fail("Unknown droplet type %s", reader.str_field_at(column));
}

void read_calls(const std::string& path, DropletsByBarcode& droplets) {
    tsv_reader reader(path);
    reader.read_line();
    // The columns are looked up by name while the heading is still the current line, so their
    // order in the file is free.
    const int32_t barcode = column_of(reader, "BARCODE");
    const int32_t type = column_of(reader, "DROPLET.TYPE");
    const int32_t best_singlet = column_of(reader, "SNG.BEST.GUESS");
    while (reader.read_line() > 0) {
        const auto found = droplets.find(reader.field_at(barcode));
        // Barcodes outside the truth belong to droplets without cells.
        if (found == droplets.end()) continue;
        Droplet& droplet = found->second;
        if (droplet.call != Call::kAbsent) reader.fail("A second row for %s", found->first.c_str());
        droplet.call = call_at(reader, type);
        droplet.best_singlet = reader.field_at(best_singlet);
    }
}

/// Replaces cluster numbers by donors. A guess that is a name stays, so that a mix-up of the names
/// shows as wrong.
void name_clusters(DropletsByBarcode& droplets) {
    using Votes = std::map<std::string, int64_t>;  // by donor
    std::map<std::string, Votes> clusters;
    // Only true singlets vote. If cluster 4 holds 30 of D1 and 5 of D2, it becomes D1, and the 5
    // then count as wrong guesses.
    for (const auto& [barcode, droplet] : droplets)
        if (droplet.is_true_singlet() && parse_number<uint32_t>(droplet.best_singlet))
            ++clusters[droplet.best_singlet][droplet.true_donor];
    // A second pass, since the votes must be complete before a number is overwritten. Doublets are
    // renamed too; a cluster without a vote keeps its number.
    for (auto& [barcode, droplet] : droplets) {
        const auto cluster = clusters.find(droplet.best_singlet);
        if (cluster == clusters.end()) continue;
        // On a tie the first maximum wins, that is the donor whose name sorts first.
        droplet.best_singlet =
            std::ranges::max_element(cluster->second, {}, &Votes::value_type::second)->first;
    }
}

void count(Call call, CallCounts& counts) {
    counts.singlet += call == Call::kSinglet;
    counts.doublet += call == Call::kDoublet;
    counts.ambiguous += call == Call::kAmbiguous;
    counts.absent += call == Call::kAbsent;
}

}  // namespace

CallAccuracy score_calls(const std::string& truth_path, const std::string& results_path) {
    DropletsByBarcode droplets = read_truth(truth_path);
    read_calls(results_path, droplets);
    name_clusters(droplets);

    CallAccuracy accuracy;
    for (const auto& [barcode, droplet] : droplets) {
        const bool singlet = droplet.is_true_singlet();
        count(droplet.call, singlet ? accuracy.true_singlets : accuracy.true_doublets);
        if (!singlet || droplet.best_singlet != droplet.true_donor) continue;
        ++accuracy.right_best_guess;
        // A subset of the right guesses and of the singlet calls, so wrong_donor() cannot fall
        // below zero.
        accuracy.right_donor += droplet.call == Call::kSinglet;
    }
    return accuracy;
}

std::string describe(const CallAccuracy& accuracy) {
    std::string text;
    const auto add_line = [&](const char* label, int64_t part, const CallCounts& whole) {
        // The lower bound of 1 avoids dividing by zero: an empty group shows 0.0%, while 45 of 50
        // shows 90.0%.
        const double percent = 100.0 * part / std::max<int64_t>(whole.total(), 1);
        catprintf(text, "  %-30s %6" PRId64 " %5.1f%%\n", label, part, percent);
    };
    const CallCounts& singlets = accuracy.true_singlets;
    append(text, singlets.total(), " true singlets\n");
    add_line("called singlet, right donor", accuracy.right_donor, singlets);
    add_line("called singlet, wrong donor", accuracy.wrong_donor(), singlets);
    add_line("called doublet", singlets.doublet, singlets);
    add_line("called ambiguous", singlets.ambiguous, singlets);
    if (singlets.absent > 0) add_line("not in the results", singlets.absent, singlets);
    // Overlaps the lines above, which together make up 100%.
    add_line("best singlet guess is right", accuracy.right_best_guess, singlets);

    const CallCounts& doublets = accuracy.true_doublets;
    append(text, doublets.total(), " true doublets\n");
    add_line("called doublet", doublets.doublet, doublets);
    add_line("called singlet", doublets.singlet, doublets);
    add_line("called ambiguous", doublets.ambiguous, doublets);
    if (doublets.absent > 0) add_line("not in the results", doublets.absent, doublets);
    return text;
}

}  // namespace tessary
