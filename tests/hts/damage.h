// Ways in which a transfer or a full disk damages a file.
#pragma once

#include <unistd.h>

#include <stdexcept>
#include <string>

#include "support/support.h"

namespace tessary {

/// The lengths of the markers that end a complete file.
constexpr size_t kBgzfEndMarker = 28, kCramEndMarker = 38;

/// Takes bytes off the end of a file and returns its path.
inline std::string cut_off(const TempDir& dir, const std::string& name, size_t n_bytes) {
    const std::string bytes = dir.read_bytes(name);
    return dir.write(name, bytes.substr(0, bytes.size() - n_bytes));
}

/// An input that cannot seek. The bytes must fit a pipe's buffer.
class Pipe {
public:
    explicit Pipe(const std::string& bytes) {
        if (pipe(ends_) != 0 || write(ends_[1], bytes.data(), bytes.size()) != std::ssize(bytes))
            throw std::runtime_error("the test cannot fill a pipe");
        close(ends_[1]);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    ~Pipe() { close(ends_[0]); }

    std::string path() const { return "/dev/fd/" + std::to_string(ends_[0]); }

private:
    int ends_[2];
};

/// The start of an xz file that holds `text` in an uncompressed chunk: enough for htslib to
/// recognise both the compression and the format. Older releases cannot open it at all, so the
/// wording of the refusal varies.
inline std::string xz_start(const std::string& text) {
    using namespace std::string_literals;
    const std::string headers =
        "\xfd\x37\x7a\x58\x5a\x00\x00\x04\xe6\xd6\xb4\x46"
        "\x02\x00\x21\x01\x16\x00\x00\x00\x74\x2f\xe5\xa3"s;
    const size_t last = text.size() - 1;
    return headers + '\x01' + static_cast<char>(last >> 8) + static_cast<char>(last & 0xff) + text;
}

}  // namespace tessary
