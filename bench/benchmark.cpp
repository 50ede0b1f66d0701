// Measures every command on a simulated pool and prints the figures as Markdown.
//
//   benchmark DIR [name=value ...]        (the names are those of PoolSettings)
//
// Times are also given as multiples of the floor, the time that htslib needs merely to read the
// pool's BAM file, so that they can be compared between machines. The status is 1 if a command
// fails; a missed target is only marked.

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <limits>

#include "bench/call_accuracy.h"
#include "bench/pool_settings.h"
#include "bench/scaling_cases.h"
#include "bench/workspace.h"
#include "framework/Error.h"
#include "framework/tsv_reader.h"
#include "hts/pileup_format.h"

namespace tessary {
namespace {

// measure_floor keeps the fastest of these runs. A first run that finds the BAM file outside the
// page cache would otherwise raise the floor and so lower every multiple in the table.
constexpr int kFloorRuns = 3;
constexpr int kManyDonors = 32;

// These fragments are appended straight to a command, so each must keep its leading space.
const std::string kReadsAndSites = " --sam pool.bam --vcf sites.vcf.gz";
const std::string kCellsOnly = " --group-list barcodes.tsv";

/// The most that a command may take on the standard pool; 0 for no limit.
struct Target {
    double floors = 0;
    double megabytes = 0;
};

/// The table of commands. Each row is printed as soon as it is measured.
class CostTable {
public:
    // Prints the heading at once, so the machine and pool lines must already be out. Until the
    // last row is added nothing else may go to stdout, or the Markdown table would end early; that
    // is why the measuring functions return their remarks as text.
    CostTable(double floor_seconds, bool with_targets)
        : floor_seconds_(floor_seconds), with_targets_(with_targets) {
        std::puts("\n| command | seconds | x floor | target | peak MB | target |");
        std::puts("|---|--:|--:|--:|--:|--:|");
        std::printf("| floor: reading pool.bam | %.2f | 1.00 | | | |\n", floor_seconds);
    }

    /// Returns whether the command succeeded.
    bool add(const std::string& label, const std::optional<Cost>& cost, Target target = {}) const {
        if (!cost) {
            std::printf("| %s | **failed** | | | | |\n", label.c_str());
            return false;
        }
        // With a floor of 2 s, a command that takes 9 s shows 4.50, which misses a target of 4
        // floors.
        const double floors = cost->seconds / floor_seconds_;
        std::printf("| %s | %.2f | %.2f | %s | %.0f | %s |\n", label.c_str(), cost->seconds, floors,
                    target_text(floors, target.floors).c_str(), cost->megabytes,
                    target_text(cost->megabytes, target.megabytes).c_str());
        return true;
    }

private:
    std::string target_text(double measured, double limit) const {
        // The cell stays empty on a pool other than the standard one, as the limits are set for
        // that pool. A figure equal to its limit still meets it.
        if (!with_targets_ || limit == 0) return "";
        return strprintf("%g%s", limit, measured > limit ? " **missed**" : "");
    }

    double floor_seconds_;
    bool with_targets_;
};

std::string processor_model() {
    std::ifstream info("/proc/cpuinfo");
    for (std::string line; std::getline(info, line);) {
        const size_t colon = line.find(": ");
        if (line.starts_with("model name") && colon != std::string::npos)
            return line.substr(colon + 2);
    }
    // Reached as well where /proc/cpuinfo does not exist, since getline then fails at once.
    return "unknown processor";
}

struct Floor {
    double seconds = std::numeric_limits<double>::infinity();
    int64_t reads = 0;
};

int64_t read_every_record(const std::string& path) {
    const HtsFile file(sam_open(path.c_str(), "r"));
    // A file that did not open leaves the header null too, so the one check below covers both.
    const SamHeader header(file ? sam_hdr_read(file.get()) : nullptr);
    if (!header) error("Cannot open %s", path.c_str());
    const BamRecord record(allocated(bam_init1()));
    int64_t reads = 0;
    int status = 0;
    while ((status = sam_read1(file.get(), header.get(), record.get())) >= 0) ++reads;
    // sam_read1 returns -1 at the end of the file and less for a truncated or damaged one, whose
    // short reading time must not pass as the floor.
    if (status != -1) error("Cannot read %s to its end", path.c_str());
    return reads;
}

Floor measure_floor(const Workspace& pool) {
    Floor floor;
    for (int i = 0; i < kFloorRuns; ++i) {
        const Stopwatch stopwatch;
        floor.reads = read_every_record(pool.path("pool.bam"));
        floor.seconds = std::min(floor.seconds, stopwatch.seconds());
    }
    return floor;
}

std::string describe_memory(const Workspace& pool, const Cost& pileup) {
    // Sums the UMI column of the droplet table, below its heading line. A pileup with 3,000,000
    // UMIs and a peak of 450 MB gives 150 MB per million.
    tsv_reader reader(kDropletTable.path(pool.path("out/pileup")));
    reader.read_line();
    int64_t umis = 0;
    while (reader.read_line() > 0) umis += reader.int_field_at(DropletTable::kUmis);
    return strprintf("\nThe pileup holds %" PRId64 " UMIs; dsc-pileup took %.0f MB per million.\n",
                     umis, pileup.megabytes / (umis / 1e6));
}

/// Leaves the pileup in out/pileup. Returns the text to print below the table.
std::string measure_producers(const Workspace& pool, const CostTable& table) {
    // The first argument of run also names the output under out/, so the commands of measure_calls
    // and measure_pool find this result as out/pileup. The --skip-umi run has another name and so
    // leaves it alone.
    const std::optional<Cost> pileup = pool.run("pileup", "dsc-pileup" + kReadsAndSites);
    table.add("dsc-pileup", pileup, {4, 450});
    table.add("digital-pileup", pool.run("digital", "digital-pileup" + kReadsAndSites), {4, 450});
    table.add("dsc-pileup --skip-umi",
              pool.run("skip-umi", "dsc-pileup --skip-umi" + kReadsAndSites), {2, 200});
    table.add("dsc-dump", pool.run("dump", "dsc-dump" + kReadsAndSites), {5, 150});
    // Needs the output of dsc-dump from the row above.
    table.add("dsc-dump2plp", pool.run("dump2plp", "dsc-dump2plp --in out/dump"), {4, 150});
    return pileup ? describe_memory(pool, *pileup) : "";
}

/// Runs sorvane and kithra on out/pileup. Returns their accuracy, to print below the table.
std::string measure_calls(const Workspace& pool, int donors, const CostTable& table,
                          Target sorvane_target = {}, Target kithra_target = {}) {
    std::string text;
    // Called only after a command has succeeded, because score_calls ends the whole benchmark on a
    // results file that it cannot use.
    const auto score = [&](const std::string& label, const char* results) {
        const CallAccuracy accuracy = score_calls(pool.path("truth.tsv"), pool.path(results));
        text += "\nCalls of " + label + ":\n\n```\n" + describe(accuracy) + "```\n";
    };
    const std::string input = " --plp out/pileup" + kCellsOnly;

    const std::string sorvane = strprintf("sorvane --plp, %d donors", donors);
    if (table.add(sorvane, pool.run("sorvane", "sorvane --vcf donors.vcf.gz" + input),
                  sorvane_target))
        score(sorvane, "out/sorvane.best");

    const std::string kithra = strprintf("kithra --nsample %d", donors);
    if (table.add(kithra, pool.run("kithra", kithra + " --seed 1" + input), kithra_target))
        score(kithra, "out/kithra.clust1.samples.gz");
    return text;
}

std::string measure_pool(const Workspace& pool, int donors, const CostTable& table) {
    std::string text = measure_producers(pool, table);
    text += measure_calls(pool, donors, table, {1, 350}, {1.5, 350});
    table.add("sorvane --sam",
              pool.run("sorvane-sam", "sorvane --sam pool.bam --vcf donors.vcf.gz" + kCellsOnly));
    // It ignores --group-list, so the empty droplets are among those that it compares.
    const std::string kithra_old = strprintf("kithra-old --nsample %d", donors);
    table.add(kithra_old + ", all droplets",
              pool.run("kithra-old", kithra_old + " --plp out/pileup"));
    table.add("plp-make-dge-matrix",
              pool.run("matrix", "plp-make-dge-matrix --plp out/pileup --gtf genes.gtf"), {3, 500});
    return text;
}

std::string measure_many_donors(const Workspace& pool, std::vector<std::string> settings,
                                const CostTable& table) {
    // parse_pool_settings lets the last setting of a name win, so donors=8 from the command line
    // followed by donors=32 gives 32.
    settings.push_back(strprintf("donors=%d", kManyDonors));
    pool.simulate_pool(settings);
    // Gets no row, as it only provides the input of measure_calls.
    pool.run("pileup", "dsc-pileup --skip-umi" + kReadsAndSites);
    return measure_calls(pool, kManyDonors, table);
}

/// The cases shrink with a pool that is smaller than the standard one, to allow a quick run.
void measure_scaling(const std::filesystem::path& dir, const PoolSettings& settings,
                     std::vector<std::string>& failures) {
    const PoolSettings standard;
    // A pool of half the standard cells at the same UMIs halves each case: a full size of 1000
    // becomes 500, with 250 for the half. A larger pool does not enlarge them.
    const double scale =
        std::min(1.0, settings.cells * settings.umis / (standard.cells * standard.umis));
    std::puts("\nTime in proportion to the size gives a ratio of 2, quadratic time one of 4.");
    std::puts("\n| case | size | seconds | peak MB | seconds at half the size | ratio |");
    std::puts("|---|--:|--:|--:|--:|--:|");
    for (const ScalingCase& each : scaling_cases()) {
        // At least 2, so that the half size is at least 1 even if the pool has no cells.
        const int32_t size = std::max(2, static_cast<int32_t>(each.full_size * scale));
        const auto half = each.measure({dir / each.name / "half", failures}, size / 2);
        const auto full = each.measure({dir / each.name / "full", failures}, size);
        if (half && full)
            std::printf("| %s | %d | %.2f | %.0f | %.2f | %.1f |\n", each.label, size,
                        full->seconds, full->megabytes, half->seconds,
                        full->seconds / half->seconds);
        else
            std::printf("| %s | %d | **failed** | | | |\n", each.label, size);
    }
}

int run(int argc, char** argv) {
    if (argc < 2 || argv[1][0] == '-') error("usage: benchmark DIR [name=value ...]");
    const std::filesystem::path dir = argv[1];
    const std::vector<std::string> arguments(argv + 2, argv + argc);
    // Parsed before anything is simulated, so a misspelt name stops the run at once.
    const PoolSettings settings = parse_pool_settings(arguments);
    // Line buffering lets each row appear as soon as it is printed even if stdout is a file or a
    // pipe. setvbuf must come before the first output to the stream.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("Machine: %s, htslib %s.\n", processor_model().c_str(), hts_version());

    std::vector<std::string> failures;
    const Workspace pool(dir / "pool", failures);
    pool.simulate_pool(arguments);
    const Floor floor = measure_floor(pool);
    // Compares values, not arguments: a setting given at its default still counts as standard.
    const bool is_standard = settings == PoolSettings{};
    std::printf("%s: %" PRId64 " reads, %d donors, %d droplets with cells and %d without.\n",
                is_standard ? "The standard pool" : "A pool to which no targets apply", floor.reads,
                settings.donors, settings.cells, settings.empties);

    const CostTable table(floor.seconds, is_standard);
    std::string notes = measure_pool(pool, settings.donors, table);
    // The rows join the same table, so their multiples refer to the floor of the first pool.
    notes += measure_many_donors({dir / "many-donors", failures}, arguments, table);
    std::fputs(notes.c_str(), stdout);
    measure_scaling(dir / "scaling", settings, failures);

    if (!failures.empty()) std::puts("\nCommands that failed:\n");
    for (const std::string& failure : failures) std::printf("- %s\n", failure.c_str());
    // Catches output lost to, say, a full disk, which would otherwise end with the status of a
    // complete report.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) error("Cannot write the report");
    return failures.empty() ? 0 : 1;
}

}  // namespace
}  // namespace tessary

int main(int argc, char** argv) { return tessary::exit_status_of(tessary::run, argc, argv); }
