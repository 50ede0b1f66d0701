#include "support/pipe_feed.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>

namespace tessary {

std::string make_pipe(const TempDir& dir, const std::string& name) {
    const std::string path = dir.path(name);
    if (mkfifo(path.c_str(), 0600) != 0) ADD_FAILURE() << "Cannot make the pipe " << path;
    return path;
}

PipeFeed::PipeFeed(std::string path, std::string text)
    : path_(std::move(path)), text_(std::move(text)), writer_([this] { write_all(); }) {}

PipeFeed::~PipeFeed() {
    // A reader that comes and goes frees a writer that waits for one; its writes then fail.
    while (!done_) {
        const int reader = open(path_.c_str(), O_RDONLY | O_NONBLOCK);
        if (reader >= 0) close(reader);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    writer_.join();
}

void PipeFeed::write_all() {
    // A program that stops reading must not end the test with SIGPIPE.
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);

    const int pipe = open(path_.c_str(), O_WRONLY);
    for (size_t written = 0; pipe >= 0 && written < text_.size();) {
        const ssize_t n = write(pipe, text_.data() + written, text_.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    if (pipe >= 0) close(pipe);
    done_ = true;
}

}  // namespace tessary
