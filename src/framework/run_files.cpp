#include "framework/run_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace tessary {
namespace {

struct WrittenFile {
    std::string name;  // as the run opened it
    std::string path;  // what to remove: the file itself, where `name` is a link to it
    bool removed = false;
};

std::vector<WrittenFile>& written_files() {
    static std::vector<WrittenFile> files;
    return files;
}

std::vector<std::string>& made_folders() {
    static std::vector<std::string> folders;
    return folders;
}

const char* plural(size_t count) { return count == 1 ? "" : "s"; }

}  // namespace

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
    if (result == 0) made_folders().push_back(path);
    return result;
}

void remove_written_file(const std::string& path) {
    for (WrittenFile& file : written_files())
        if (!file.removed && file.name == path) file.removed = unlink(file.path.c_str()) == 0;
}

void remove_written_outputs() noexcept {
    size_t files = 0, folders = 0;
    for (WrittenFile& file : written_files()) {
        if (!file.removed) file.removed = unlink(file.path.c_str()) == 0;
        if (file.removed) ++files;
    }
    // The deepest folders were made last.
    std::vector<std::string>& made = made_folders();
    for (size_t k = made.size(); k-- > 0;)
        if (rmdir(made[k].c_str()) == 0) ++folders;
    written_files().clear();
    made.clear();

    if (files + folders > 0)
        std::fprintf(stderr,
                     "Removed the %zu file%s and %zu folder%s that this run had made, so that "
                     "no part of a failed run passes for a result\n",
                     files, plural(files), folders, plural(folders));
}

}  // namespace tessary
