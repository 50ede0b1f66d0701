/*
 * Builds small genomic files by letting htslib do the encoding: the given text goes to disk first,
 * is read back through htslib and is written again in the binary format. Plain and BGZF-compressed
 * text skip that detour. A failed step throws, so a test does not go on with a half-made file. An
 * index is built last, because the builder reads the finished file from its path.
 */
#include "support/genomic_files.h"

#include <stdexcept>

#include "framework/hts_handles.h"

namespace tessary {
namespace {

void require(bool ok, const std::string& path) {
    if (!ok) throw std::runtime_error("the test cannot make " + path);
}

void convert_to_bcf(const std::string& source, const std::string& path) {
    const HtsFile in(hts_open(source.c_str(), "r"));
    HtsFile out(hts_open(path.c_str(), "wb"));
    require(in && out, path);
    const BcfHeader header(bcf_hdr_read(in.get()));
    require(header && bcf_hdr_write(out.get(), header.get()) == 0, path);
    const BcfRecord record(bcf_init());
    int status = 0;
    while ((status = bcf_read(in.get(), header.get(), record.get())) == 0)
        require(bcf_write(out.get(), header.get(), record.get()) == 0, path);
    // bcf_read gives -1 at the end of the input and a lower value on an error, so a bad record
    // throws here. Closing flushes the last blocks, and only an explicit hts_close can report that
    // this failed; release() keeps the wrapper from closing a second time.
    require(status == -1 && hts_close(out.release()) == 0, path);
}

void convert_reads(const std::string& source, const std::string& path,
                   const std::string& reference) {
    const bool is_cram = path.ends_with(".cram");
    const HtsFile in(hts_open(source.c_str(), "r"));
    HtsFile out(hts_open(path.c_str(), is_cram ? "wc" : "wb"));
    require(in && out, path);
    // A CRAM encoder expects a reference unless told otherwise. Either setting has to be in place
    // before the header and the records are written.
    if (is_cram && reference.empty())
        require(hts_set_opt(out.get(), CRAM_OPT_NO_REF, 1) == 0, path);
    if (!reference.empty()) require(hts_set_fai_filename(out.get(), reference.c_str()) == 0, path);

    const SamHeader header(sam_hdr_read(in.get()));
    require(header && sam_hdr_write(out.get(), header.get()) == 0, path);
    const BamRecord record(bam_init1());
    int status = 0;
    // sam_read1 reports success with any value from 0 up, where bcf_read gives exactly 0.
    while ((status = sam_read1(in.get(), header.get(), record.get())) >= 0)
        require(sam_write1(out.get(), header.get(), record.get()) >= 0, path);
    require(status == -1 && hts_close(out.release()) == 0, path);
}

}  // namespace

std::string write_variants(const TempDir& dir, const std::string& name, const std::string& vcf,
                           Index index) {
    // The shift selects the kind of index: 0 makes a tabix index for BGZF-compressed VCF, while
    // BCF needs a CSI index, here with smallest bins of 2^14 = 16384 bases.
    constexpr int kCsiShift = 14, kTabixShift = 0;
    const std::string path = dir.path(name);
    const bool is_bcf = name.ends_with(".bcf");
    if (is_bcf)
        convert_to_bcf(dir.write(name + ".text", vcf), path);
    else if (name.ends_with(".gz"))
        dir.write_bgzf(name, vcf);
    else
        dir.write(name, vcf);
    if (index == Index::kWith)
        require(bcf_index_build(path.c_str(), is_bcf ? kCsiShift : kTabixShift) == 0, path);
    return path;
}

std::string write_reads(const TempDir& dir, const std::string& name, const std::string& sam,
                        Index index, const std::string& reference) {
    const std::string path = dir.path(name);
    if (name.ends_with(".sam"))
        dir.write(name, sam);
    else
        convert_reads(dir.write(name + ".text", sam), path, reference);
    if (index == Index::kWith) require(sam_index_build(path.c_str(), 0) == 0, path);
    return path;
}

std::string write_fasta(const TempDir& dir, const std::string& name, const std::string& fasta) {
    const std::string path = dir.write(name, fasta);
    require(fai_build(path.c_str()) == 0, path);
    return path;
}

}  // namespace tessary
