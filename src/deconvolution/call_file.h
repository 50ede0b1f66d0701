// The table of calls, one row per droplet, that all three commands write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "deconvolution/calling.h"
#include "droplet/sc_drop_seq.h"
#include "hts/output_file.h"

namespace tessary {

class CallFile {
public:
    /// A plain file. A guess is two names and a share, or "." where there is none, and
    /// BEST.POSTERIOR is a probability.
    static CallFile of_individuals(const std::string& path, std::vector<std::string> names);

    /// A compressed file. A guess is two cluster numbers, -1 where there is none, and
    /// BEST.POSTERIOR is a logarithm.
    static CallFile of_clusters(const std::string& path);

    void write(int32_t int_id, const sc_dropseq_lib_t& library, int32_t cell,
               const DropletCall& call);
    void close() { file_.close(); }

private:
    CallFile(const std::string& path, Compression compression, std::vector<std::string> names);

    bool has_names() const { return !names_.empty(); }
    std::string name_of(int32_t who) const;
    std::string text_of(const Guess& guess) const;
    std::string best_posterior_of(const DropletCall& call) const;

    OutputFile file_;
    std::vector<std::string> names_;
};

}  // namespace tessary
