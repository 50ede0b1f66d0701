/*
 * Answers whether an htslib input can be read, has failed, or was cut short, choosing the check by
 * whether the handle holds CRAM, BGZF or a raw stream.
 */
#include "framework/hts_handles.h"

#include <htslib/cram.h>

namespace tessary {
namespace {

// Only this answer means a missing marker; htslib gives other values when it cannot tell, as for a
// pipe.
constexpr int kMarkerAbsent = 0;

}  // namespace

bool is_decodable(const htsFormat& format) {
    return format.compression == no_compression || format.compression == gzip ||
           format.compression == bgzf;
}

bool read_failed(const htsFile* file) {
    if (file->is_cram) return false;
    return file->is_bgzf ? file->fp.bgzf->errcode != 0 : herrno(file->fp.hfile) != 0;
}

bool lacks_end_marker(htsFile* file) {
    constexpr int kCramEndedWithoutMarker = 2;
    if (!file->is_cram) return file->is_bgzf && lacks_end_marker(file->fp.bgzf);
    return cram_eof(file->fp.cram) == kCramEndedWithoutMarker ||
           hts_check_EOF(file) == kMarkerAbsent;
}

bool lacks_end_marker(BGZF* stream) {
    // A stream that has gone on into an ordinary gzip member counts as gzip, which needs no marker.
    return bgzf_compression(stream) == bgzf &&
           (stream->no_eof_block || bgzf_check_EOF(stream) == kMarkerAbsent);
}

bool gzip_checksum_fails(BGZF* stream) {
    if (bgzf_compression(stream) != gzip) return false;
    char discarded[1 << 14];
    ssize_t length = 0;
    do {
        // The checksum is compared only when the end is reached, so everything must be read.
        length = bgzf_read(stream, discarded, sizeof discarded);
    } while (length > 0);
    return length < 0;
}

}  // namespace tessary
