/*
 * Resolves the shorthand in a list file's path and reads the file's non-empty lines into memory.
 */
#include "filter/list_file.h"

#include <pwd.h>

#include <cstdlib>

#include "framework/Error.h"
#include "framework/tsv_reader.h"

namespace tessary {

std::string expand_path(std::string_view path) {
    if (path.starts_with('$')) {
        // The whole rest of the path is the variable's name, so "$DIR/ids" looks up "DIR/ids". An
        // unset variable leaves the path as it is.
        const char* value = std::getenv(std::string(path.substr(1)).c_str());
        return std::string(value ? value : path);
    }
    if (!path.starts_with('~')) return std::string(path);

    // "~bob/x" gives "bob" and "~/x" gives "". Without a slash, the huge count that npos - 1 makes
    // is cut to the end of the path.
    const std::string user(path.substr(1, path.find('/') - 1));
    const char* home = std::getenv("HOME");
    if (!user.empty()) {
        const passwd* account = getpwnam(user.c_str());
        // An unknown user leaves the path unexpanded.
        if (!account) return std::string(path);
        home = account->pw_dir;
    }
    return std::string(home ? home : "").append(path.substr(1 + user.size()));
}

std::vector<std::string> read_list_file(const std::string& path) {
    // hts_readlist would pass off the beginning of a truncated file as the whole list.
    tsv_reader reader;
    if (!reader.open(path)) error("Could not read: %s\n", path.c_str());
    reader.delimiter = '\n';
    reader.stops_at_empty_line = false;
    std::vector<std::string> lines;
    // A result of 0 is an empty line rather than the end, so reading goes on and the line is
    // skipped.
    while (reader.read_line() > 0 || reader.last_read == 0)
        if (reader.nfields > 0) lines.emplace_back(reader.field_at(0));
    return lines;
}

}  // namespace tessary
