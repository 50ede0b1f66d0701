// Runs and measures the programs that lie beside the benchmark's own executable.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tessary {

class Stopwatch {
public:
    double seconds() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point start_ = Clock::now();
};

/// What a run took. A child's peak begins at what its parent holds when it starts, so the benchmark
/// itself must never hold a pool or any other large input.
struct Cost {
    double seconds;    // by the wall clock
    double megabytes;  // peak resident memory, in millions of bytes
};

/// A directory of inputs in which programs run. Their results and logs go to its folder "out",
/// which starts empty.
class Workspace {
public:
    /// `failures` receives a line, with the log's path, for every command that fails.
    Workspace(std::filesystem::path dir, std::vector<std::string>& failures);

    std::string path(const std::string& name) const { return dir_ / name; }

    /// Draws a pool into the directory; failure is fatal.
    void simulate_pool(std::vector<std::string> settings) const;

    /// Runs "tessary `command` --out out/`name`"; nothing if that fails. The command is cut at its
    /// blanks, and '' stands for an empty argument.
    std::optional<Cost> run(const std::string& name, const std::string& command) const;

private:
    std::filesystem::path dir_;
    std::vector<std::string>& failures_;
};

}  // namespace tessary
