// A tiny experiment, written as SAM and VCF text, on which the producers are run.
#pragma once

#include <string>
#include <vector>

#include "framework/Error.h"
#include "framework/utils.h"
#include "support/support.h"

namespace tessary {

using Arguments = std::vector<std::string>;

/// A SAM line. Blanks separate the `tags`; every base has quality 30 unless `qualities` is given.
inline std::string read_line(int flag, const std::string& chrom, int pos1, const std::string& cigar,
                             const std::string& bases, const std::string& tags,
                             const std::string& qualities = "") {
    return tabs(strprintf("r %d %s %d 60 %s * 0 0 %s %s%s%s\n", flag, chrom.c_str(), pos1,
                          cigar.c_str(), bases.c_str(),
                          (qualities.empty() ? std::string(bases.size(), '?') : qualities).c_str(),
                          tags.empty() ? "" : " ", tags.c_str()));
}

/// A VCF line with the frequency 0.25.
inline std::string site_line(const std::string& chrom, int pos1, const std::string& ref = "A",
                             const std::string& alt = "C") {
    return tabs(
        strprintf("%s %d . %s %s . . AF=0.25\n", chrom.c_str(), pos1, ref.c_str(), alt.c_str()));
}

struct Experiment : TempDir {
    void write_reads(const std::vector<std::string>& contigs, const std::string& lines) const {
        std::string header;
        for (const std::string& contig : contigs) append(header, "@SQ\tSN:", contig, "\tLN:9999\n");
        write("in.sam", header + lines);
    }

    void write_sites(const std::vector<std::string>& contigs, const std::string& lines) const {
        std::string header = "##fileformat=VCFv4.2\n";
        for (const std::string& contig : contigs) append(header, "##contig=<ID=", contig, ">\n");
        append(header, "##INFO=<ID=AF,Number=A,Type=Float,Description=\"\">\n",
               tabs("#CHROM POS ID REF ALT QUAL FILTER INFO\n"));
        write("in.vcf", header + lines);
    }

    /// Runs a command on the two files, with the output prefix "out".
    RunResult produce(const std::string& command, const Arguments& more = {}) const {
        Arguments arguments = {command, "--sam", "in.sam", "--vcf", "in.vcf", "--out", "out"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return run(arguments);
    }

    /// An output's rows, without a header that starts with '#'.
    std::string body(const std::string& name) const {
        const std::string text = read(name);
        return text.starts_with('#') ? text.substr(text.find('\n') + 1) : text;
    }
};

}  // namespace tessary
