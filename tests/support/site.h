// One variant record in memory, for functions that take a header and a record.
#pragma once

#include <stdexcept>
#include <string>

#include "framework/Error.h"
#include "framework/hts_handles.h"

namespace tessary {

/// The contig is chr1 or chr2. As after reading a file, the record is not unpacked yet.
class Site {
public:
    Site(const char* chrom, int pos1, const std::string& ref, const std::string& alts) {
        bcf_hdr_append(header(), "##contig=<ID=chr1>");
        bcf_hdr_append(header(), "##contig=<ID=chr2>");
        KString line;
        assign(&line,
               strprintf("%s\t%d\t.\t%s\t%s\t.\t.\t.", chrom, pos1, ref.c_str(), alts.c_str()));
        if (bcf_hdr_sync(header()) != 0 || vcf_parse(&line, header(), record()) != 0)
            throw std::runtime_error("the test cannot make the site " + ref + ">" + alts);
    }

    bcf_hdr_t* header() const { return header_.get(); }
    bcf1_t* record() const { return record_.get(); }

private:
    BcfHeader header_{bcf_hdr_init("w")};
    BcfRecord record_{bcf_init()};
};

}  // namespace tessary
