/*
 * Runs sibling programs as child processes and measures their wall time and peak memory. Both
 * Workspace methods build a word list and hand it to run_child, which forks, lets execute replace
 * the child's image, and turns the exit status into an Outcome. A failed simulation ends the
 * benchmark, while a failed command is only added to the shared failure list.
 */
#include "bench/workspace.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "framework/Error.h"
#include "framework/utils.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

// The status a shell also gives for a command it cannot find.
constexpr int kCannotExecute = 127;
// Linux reports ru_maxrss in units of 1024 bytes, so 1,000,000 of them are 1024 megabytes.
constexpr double kMegabytesPerKibibyte = 1024 / 1e6;

struct Outcome {
    Cost cost;
    std::string failure;  // empty after status 0
};

[[noreturn]] void execute(std::vector<std::string> words, const fs::path& dir,
                          const std::string& log) {
    // execv needs a null pointer after the last argument, hence the extra element. The pointers
    // lead into `words`, which must stay alive until then.
    std::vector<char*> argv(words.size() + 1, nullptr);
    std::ranges::transform(words, argv.begin(), [](std::string& word) { return word.data(); });
    // Opened before chdir, so that a relative log path still refers to the parent's directory. The
    // copies made by dup2 survive execv; the original descriptor does not.
    const int log_fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (log_fd >= 0 && dup2(log_fd, STDOUT_FILENO) >= 0 && dup2(log_fd, STDERR_FILENO) >= 0 &&
        chdir(dir.c_str()) == 0)
        execv(argv[0], argv.data());
    std::perror(argv[0]);
    // Unlike exit, this does not flush stdio buffers copied from the parent, whose text would
    // otherwise appear twice.
    _exit(kCannotExecute);
}

/// The first word names the program.
Outcome run_child(std::vector<std::string> words, const fs::path& dir, const std::string& log) {
    words[0] = fs::read_symlink("/proc/self/exe").replace_filename(words[0]);
    const Stopwatch stopwatch;
    // Not posix_spawn: its child would report the most that the parent ever held as its own peak.
    const pid_t child = fork();
    if (child == 0) execute(std::move(words), dir, log);

    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child)
        error("Cannot run %s: %s", words[0].c_str(), std::strerror(errno));
    Outcome outcome{{stopwatch.seconds(), usage.ru_maxrss * kMegabytesPerKibibyte}, ""};
    if (WIFSIGNALED(status))
        append(outcome.failure, "was ended by signal ", WTERMSIG(status), "; see ", log);
    else if (WEXITSTATUS(status) != 0)
        append(outcome.failure, "ended with status ", WEXITSTATUS(status), "; see ", log);
    return outcome;
}

}  // namespace

Workspace::Workspace(fs::path dir, std::vector<std::string>& failures)
    : dir_(std::move(dir)), failures_(failures) {
    fs::remove_all(dir_ / "out");
    fs::create_directories(dir_ / "out");
}

void Workspace::simulate_pool(std::vector<std::string> settings) const {
    settings.insert(settings.begin(), {"simulate_pool", "."});
    const Outcome outcome = run_child(std::move(settings), dir_, path("out/simulate_pool.log"));
    if (!outcome.failure.empty()) error("simulate_pool %s", outcome.failure.c_str());
}

std::optional<Cost> Workspace::run(const std::string& name, const std::string& command) const {
    std::vector<std::string> words;
    split(words, " ", "tessary " + command + " --out out/" + name);
    // No shell is involved, so the quotes would otherwise reach the program as two characters.
    std::ranges::replace(words, "''", "");
    const Outcome outcome = run_child(std::move(words), dir_, path("out/" + name + ".log"));
    if (outcome.failure.empty()) return outcome.cost;
    failures_.push_back("`" + command + "` " + outcome.failure);
    return std::nullopt;
}

}  // namespace tessary
