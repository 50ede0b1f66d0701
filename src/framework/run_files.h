// The files of one run: the check that no output is one of its inputs, and the list of what it
// has written, so that a run that fails leaves nothing behind that could pass for a result.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tessary {

/// A file that a run reads, and the option that names it ("vcf" for --vcf).
struct RunInput {
    std::string option;
    std::string path;
};

/// Fatal, before anything is written, when one of the outputs is one of the inputs: the same
/// regular file, whatever link or spelling of the path leads there. Outputs and inputs that do
/// not exist yet pass, and so do devices, pipes and sockets.
void refuse_outputs_over_inputs(const std::vector<RunInput>& inputs,
                                const std::vector<std::string>& outputs);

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
