// A text sent through a named pipe, as `cat FILE | program /dev/stdin` sends it.
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "support/support.h"

namespace tessary {

/// Makes a named pipe in `dir` and returns its path.
std::string make_pipe(const TempDir& dir, const std::string& name);

/// Writes `text` into the pipe at `path` from a thread of its own, for the one program that opens
/// the pipe next. The end waits until that program has read it, and lets the text go when no
/// program came to read it, so that a failed run cannot leave the test waiting.
class PipeFeed {
public:
    PipeFeed(std::string path, std::string text);
    PipeFeed(const PipeFeed&) = delete;
    PipeFeed& operator=(const PipeFeed&) = delete;
    ~PipeFeed();

private:
    void write_all();

    std::string path_;
    std::string text_;
    std::atomic<bool> done_ = false;
    std::thread writer_;  // last, so that it starts when the rest is there
};

}  // namespace tessary
