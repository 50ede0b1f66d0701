// POSIX basic regular expressions.
#pragma once

#include <regex.h>

#include <memory>
#include <optional>
#include <string>

namespace tessary {

class Regex {
public:
    /// Nothing for a pattern that is invalid, or so involved that the system's matcher could run
    /// out of stack, memory or time on it.
    static std::optional<Regex> compile(const std::string& pattern, bool ignore_case);

    /// Whether the pattern occurs anywhere in `text`.
    bool found_in(const std::string& text) const;

private:
    struct Release {
        void operator()(regex_t* compiled) const noexcept;
    };
    std::unique_ptr<regex_t, Release> compiled_;
};

}  // namespace tessary
