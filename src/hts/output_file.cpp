/*
 * Writes plain, gzip or BGZF text through htslib and ends the run on a failure. The constructor
 * opens the file and notes its name, `write` hands bytes to the stream, and `close` finishes it.
 * Until `close` has given up the handle, the destructor takes the file for incomplete and removes
 * it.
 */
#include "hts/output_file.h"

#include <htslib/hfile.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "framework/Error.h"
#include "framework/run_files.h"

namespace tessary {
namespace {

const char* mode_of(Compression compression) {
    switch (compression) {
        case Compression::kGzip:
            // The default level takes five times as long for files that are a sixth smaller.
            return "wg1";
        case Compression::kBgzf:
            return "wz";
        case Compression::kNone:
            break;
    }
    return "w";
}

/// Level 1 tries four earlier matches. Trying two saves a quarter of the time for 2% in size.
void shorten_match_search(z_stream* stream) {
    constexpr int kGoodLength = 4, kMaxLazy = 4, kNiceLength = 8, kMaxChain = 2;
    deflateTune(stream, kGoodLength, kMaxLazy, kNiceLength, kMaxChain);
}

}  // namespace

OutputFile::OutputFile(std::string name, Compression compression, const std::string& create_failure)
    : name_(std::move(name)), file_(hts_open(name_.c_str(), mode_of(compression))) {
    if (!file_) {
        // Read at once, before another call can change `errno`.
        const char* reason = std::strerror(errno);
        if (create_failure.empty()) error("Cannot create %s: %s", name_.c_str(), reason);
        error("%s (%s: %s)", create_failure.c_str(), name_.c_str(), reason);
    }
    // Noted only once the open has succeeded, so a file that could not be opened is not listed as
    // written by this run.
    note_written_file(name_);
    if (compression == Compression::kGzip) shorten_match_search(file_->fp.bgzf->gz_stream);
}

OutputFile::~OutputFile() {
    if (file_) remove_written_file(name_);
}

void OutputFile::write(std::string_view text) {
    // The handles share a union, so `is_bgzf` must decide which member is read.
    const ssize_t written = file_->is_bgzf ? bgzf_write(file_->fp.bgzf, text.data(), text.size())
                                           : hwrite(file_->fp.hfile, text.data(), text.size());
    // A short count is as fatal as -1.
    if (written != static_cast<ssize_t>(text.size()))
        error("[E:%s:%d %s] [E:%s:%d %s] hprintf failed. Aborting.. (%s: %s)", TESSARY_HERE,
              "hprintf", TESSARY_HERE, "hprintf", name_.c_str(), std::strerror(errno));
}

void OutputFile::close() {
    // Releasing the handle first makes a second `close` do nothing and tells the destructor to
    // leave the file alone.
    if (file_ && hts_close(file_.release()) != 0)
        error("Cannot finish writing %s: %s", name_.c_str(), std::strerror(errno));
}

void hprintf(OutputFile& file, const char* format, ...) {
    std::string text;
    va_list args;
    va_start(args, format);
    vcatprintf(text, format, args);
    va_end(args);
    file.write(text);
}

}  // namespace tessary
