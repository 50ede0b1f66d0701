// The files that one run has written, so that a run that fails leaves nothing behind that could
// pass for a result.
#pragma once

#include <sys/types.h>

#include <string>

namespace tessary {

/// Notes a file that the run has just opened for writing. Only regular files are noted: a device
/// or a pipe is never taken away.
void note_written_file(const std::string& path);

/// `mkdir`, which notes the folder when it makes it. The result and `errno` are those of `mkdir`.
int make_folder(const std::string& path, mode_t mode);

/// Removes a noted file at once: for an output that is still open when its run fails, so that
/// closing it cannot give it the clean end of a whole file.
void remove_written_file(const std::string& path);

/// Removes every file that the run has written, finished or not, and then the folders that it
/// made and that are empty then, and says so in one line. Every way out after a fatal error
/// calls it; it allocates nothing.
void remove_written_outputs() noexcept;

}  // namespace tessary
