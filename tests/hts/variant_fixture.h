// What the tests of the variant reader share.
#pragma once

#include <memory>
#include <string>

#include "hts/bcf_filtered_reader.h"
#include "support/genomic_files.h"

namespace tessary {

/// A VCF whose header declares the contigs 1, 2, X, Y and MT and the usual tags. Blanks separate
/// the columns of `records` and the names of `samples`.
inline std::string vcf_of(const std::string& records, const std::string& samples = "") {
    std::string text = "##fileformat=VCFv4.2\n##FILTER=<ID=low,Description=\"\">\n";
    for (const std::string contig : {"1", "2", "X", "Y", "MT"})
        text += "##contig=<ID=" + contig + ">\n";
    for (const std::string tag :
         {"INFO=<ID=AF,Number=A,Type=Float", "INFO=<ID=AC,Number=A,Type=Integer",
          "INFO=<ID=AN,Number=1,Type=Integer", "FORMAT=<ID=GT,Number=1,Type=String",
          "FORMAT=<ID=GP,Number=G,Type=Float", "FORMAT=<ID=PL,Number=G,Type=Integer",
          "FORMAT=<ID=DS,Number=A,Type=Float", "FORMAT=<ID=DP,Number=1,Type=Integer",
          "FORMAT=<ID=GQ,Number=1,Type=Integer", "FORMAT=<ID=FT,Number=1,Type=String"})
        text += "##" + tag + ",Description=\"\">\n";
    text +=
        "#CHROM POS ID REF ALT QUAL FILTER INFO" + (samples.empty() ? "" : " FORMAT " + samples);
    return tabs(text + "\n" + records);
}

/// The IDs of the records that are still to come, in one text.
inline std::string rest_of(BCFFilteredReader& reader) {
    std::string ids;
    while (const bcf1_t* record = reader.read()) ids += record->d.id;
    return ids;
}

struct VariantFixture : testing::Test {
    using Settings = std::function<void(BCFFilteredReader&)>;

    /// Sets `reader` up afresh.
    BCFFilteredReader& open(const std::string& path, const Settings& configure = {}) {
        reader = std::make_unique<BCFFilteredReader>();
        reader->bcf_file_name = path;
        if (configure) configure(*reader);
        reader->init_params();
        return *reader;
    }

    /// Settings with a target file of these lines; none for an empty text.
    Settings with_targets(const std::string& lines) const {
        const std::string path = lines.empty() ? "" : dir.write("targets", lines);
        return [path](BCFFilteredReader& r) { r.target_file_name = path; };
    }

    TempDir dir;
    std::unique_ptr<BCFFilteredReader> reader;
};

}  // namespace tessary
