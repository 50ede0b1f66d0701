// Owners of htslib's handles and buffers. Nothing else in the program releases one by hand.
#pragma once

#include <htslib/bgzf.h>
#include <htslib/faidx.h>
#include <htslib/hfile.h>
#include <htslib/hts.h>
#include <htslib/kstring.h>
#include <htslib/sam.h>
#include <htslib/tbx.h>
#include <htslib/vcf.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <string_view>
#include <utility>

namespace tessary {

template <auto Release>
struct Releaser {
    template <class T>
    void operator()(T* handle) const noexcept {
        Release(handle);
    }
};

using HtsFile = std::unique_ptr<htsFile, Releaser<hts_close>>;
using RawInput = std::unique_ptr<hFILE, Releaser<hclose_abruptly>>;
using BgzfFile = std::unique_ptr<BGZF, Releaser<bgzf_close>>;
using HtsIndex = std::unique_ptr<hts_idx_t, Releaser<hts_idx_destroy>>;
using HtsIterator = std::unique_ptr<hts_itr_t, Releaser<hts_itr_destroy>>;
using TabixIndex = std::unique_ptr<tbx_t, Releaser<tbx_destroy>>;
using FastaIndex = std::unique_ptr<faidx_t, Releaser<fai_destroy>>;
using SamHeader = std::unique_ptr<sam_hdr_t, Releaser<sam_hdr_destroy>>;
using BamRecord = std::unique_ptr<bam1_t, Releaser<bam_destroy1>>;
using BcfHeader = std::unique_ptr<bcf_hdr_t, Releaser<bcf_hdr_destroy>>;
using BcfRecord = std::unique_ptr<bcf1_t, Releaser<bcf_destroy>>;

/// Memory that a C library allocated and left to its caller.
template <class T>
using Malloced = std::unique_ptr<T, Releaser<::free>>;

/// Passes on the result of a C call that fails only when memory runs out.
template <class T>
T* allocated(T* handle) {
    if (!handle) throw std::bad_alloc();
    return handle;
}

/// htslib's growable text; `&text` is the `kstring_t*` that its functions take.
struct KString : kstring_t {
    KString() : kstring_t{0, 0, nullptr} {}
    KString(KString&& other) noexcept : KString() { *this = std::move(other); }
    KString& operator=(KString&& other) noexcept {
        std::swap<kstring_t>(*this, other);
        return *this;
    }
    ~KString() { ks_free(this); }

    std::string_view view() const { return {s ? s : "", l}; }
};

/// Replaces the content of a caller's growable text.
inline void assign(kstring_t* target, std::string_view text) {
    if (kputsn(text.data(), text.size(), ks_clear(target)) < 0) throw std::bad_alloc();
}

/// An array that htslib grows: `bcf_get_info_float(hdr, rec, "AF", &af.data, &af.capacity)`.
template <class T>
struct HtsBuffer {
    T* data = nullptr;
    int capacity = 0;  // in values

    HtsBuffer() = default;
    HtsBuffer(HtsBuffer&& other) noexcept { *this = std::move(other); }
    HtsBuffer& operator=(HtsBuffer&& other) noexcept {
        std::swap(data, other.data);
        std::swap(capacity, other.capacity);
        return *this;
    }
    ~HtsBuffer() { std::free(data); }

    T& operator[](size_t i) { return data[i]; }
    const T& operator[](size_t i) const { return data[i]; }
};

/// Whether an input is plain, gzip or BGZF. htslib also opens xz, bzip2 and zstd files, but aborts
/// when it is asked to read them.
bool is_decodable(const htsFormat& format);

/// Whether the stream under an input has failed. htslib's line readers can return the part of a
/// line that precedes a failure as if it were whole, so their result alone does not tell.
bool read_failed(const htsFile* file);

/// Whether a BGZF or CRAM input lacks the marker that ends a complete file. One that was cut
/// between two blocks reads without any other error. A pipe shows it only once read to its end.
bool lacks_end_marker(htsFile* file);
bool lacks_end_marker(BGZF* stream);

/// For a reader that stops early. Plain gzip has one checksum, at its very end, so this discards
/// the rest of such a stream and tells whether what was read from it was damaged.
bool gzip_checksum_fails(BGZF* stream);

}  // namespace tessary
