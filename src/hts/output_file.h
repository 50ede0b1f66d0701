// The one way in which commands write a text file.
#pragma once

#include <string>
#include <string_view>

#include "framework/hts_handles.h"

namespace tessary {

enum class Compression {
    kNone,
    kGzip,  // one gzip stream, tuned for speed
    kBgzf,  // in blocks, so that the file can be indexed
};

/// A buffered text output. A failure to create, write or close it is fatal and names the file.
/// Every file that a run writes is noted, so that a failed run can take all of them back.
class OutputFile {
public:
    /// `create_failure`, when given, is the command's own wording for a file it cannot create.
    OutputFile(std::string name, Compression compression, const std::string& create_failure = {});
    OutputFile(OutputFile&&) = default;
    OutputFile& operator=(OutputFile&&) = default;
    /// A file that was never closed belongs to a run that has failed: it is removed first, so
    /// that closing it cannot make it look whole.
    ~OutputFile();

    void write(std::string_view text);

    /// Writes what is still buffered. Call it before reporting success.
    void close();

    const std::string& name() const { return name_; }

private:
    std::string name_;
    HtsFile file_;
};

/// Writes formatted text of any length.
[[gnu::format(printf, 2, 3)]] void hprintf(OutputFile& file, const char* format, ...);

}  // namespace tessary
