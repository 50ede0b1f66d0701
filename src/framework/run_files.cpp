/*
 * Keeps a run from overwriting its own inputs and clears away what it made if it fails. Outputs
 * are checked against the inputs before they are opened; files and folders are then recorded as
 * they are made, in lists shared by the whole process. The final removal works through those lists
 * and empties them. Nothing here locks them, so concurrent callers must take turns.
 */
#include "framework/run_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "framework/Error.h"
#include "framework/utils.h"

namespace tessary {
namespace {

struct WrittenFile {
    std::string name;  // as the run opened it
    std::string path;  // what to remove: the file itself, where `name` is a link to it
    bool removed = false;
};

// A local static is built on first use, so code that runs during static initialisation can already
// record files.
std::vector<WrittenFile>& written_files() {
    static std::vector<WrittenFile> files;
    return files;
}

std::vector<std::string>& made_folders() {
    static std::vector<std::string> folders;
    return folders;
}

// Device and inode together identify a file, so hard links, symbolic links and different spellings
// of a path all match.
bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

// Must run before the outputs are opened, since opening for writing may already empty an input. An
// output that does not exist yet cannot clash and is passed over.
void refuse_outputs_over_inputs(const std::vector<RunInput>& inputs,
                                const std::vector<std::string>& outputs) {
    struct ExistingInput {
        const RunInput* input;
        struct stat status;
    };
    // Only a regular file can be overwritten. A device, pipe or socket may be both read and
    // written, as /dev/null is by a run that reads an empty list from it and discards an output.
    std::vector<ExistingInput> existing;
    for (const RunInput& input : inputs) {
        struct stat status {};
        if (!input.path.empty() && stat(input.path.c_str(), &status) == 0 &&
            S_ISREG(status.st_mode))
            existing.push_back({&input, status});
    }
    for (const std::string& output : outputs) {
        struct stat status {};
        if (stat(output.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
        for (const ExistingInput& input : existing)
            if (same_file(status, input.status))
                error(
                    "Cannot write %s: it is the --%s file %s. Give --out a prefix whose files are "
                    "not among the inputs",
                    output.c_str(), input.input->option.c_str(), input.input->path.c_str());
    }
}

// Call it once the file exists, as a path that stat cannot find is not recorded. For a link the
// target is resolved now, because unlink on the link itself would leave the written file behind.
void note_written_file(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return;
    struct stat link {};
    if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        char target[PATH_MAX];
        if (!realpath(path.c_str(), target)) return;
        written_files().push_back({path, target});
    } else {
        written_files().push_back({path, path});
    }
}

int make_folder(const std::string& path, mode_t mode) {
    const int result = mkdir(path.c_str(), mode);
    // A folder that was there before makes mkdir fail, so it is not recorded and the cleanup
    // leaves it alone.
    if (result == 0) made_folders().push_back(path);
    return result;
}

void remove_written_file(const std::string& path) {
    // The mark stops the final cleanup from deleting a file made later under the same path. After
    // a failed unlink it stays unset, and the cleanup tries again.
    for (WrittenFile& file : written_files())
        if (!file.removed && file.name == path) file.removed = unlink(file.path.c_str()) == 0;
}

void remove_written_outputs() noexcept {
    size_t files = 0, folders = 0;
    for (WrittenFile& file : written_files()) {
        if (!file.removed) file.removed = unlink(file.path.c_str()) == 0;
        // Files that remove_written_file deleted earlier are counted as well.
        if (file.removed) ++files;
    }
    // The deepest folders were made last.
    std::vector<std::string>& made = made_folders();
    // Files must be gone by now, as rmdir removes only empty folders; one that holds anything else
    // stays. With "a" and then "a/b" made, "a/b" goes first.
    for (size_t k = made.size(); k-- > 0;)
        if (rmdir(made[k].c_str()) == 0) ++folders;
    // Emptying both lists makes a second call do nothing.
    written_files().clear();
    made.clear();

    if (files + folders > 0)
        std::fprintf(stderr,
                     "Removed the %zu file%s and %zu folder%s that this run had made, so that "
                     "no part of a failed run passes for a result\n",
                     files, plural_s(files), folders, plural_s(folders));
}

}  // namespace tessary
