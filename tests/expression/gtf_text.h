// GTF fixtures in few words.
#pragma once

#include <algorithm>
#include <string>

#include "support/support.h"

namespace tessary {

/// Expands lines of "contig feature start end strand frame|attributes", in which ' stands for a
/// double quote. A line without a bar is left as it is.
inline std::string gtf_text(const std::string& brief) {
    std::string text;
    for (const auto& halves : rows_of(brief, '|')) {
        if (halves.size() == 1) {
            text += halves[0] + '\n';
            continue;
        }
        const auto f = rows_of(halves[0], ' ').at(0);
        text += tabs(f[0] + " test " + f[1] + ' ' + f[2] + ' ' + f[3] + " . " + f[4] + ' ' + f[5]);
        text += '\t' + halves[1] + '\n';
    }
    std::ranges::replace(text, '\'', '"');
    return text;
}

}  // namespace tessary
