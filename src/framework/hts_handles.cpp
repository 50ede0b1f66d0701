#include "framework/hts_handles.h"

#include <htslib/cram.h>
#include <htslib/hfile.h>

namespace tessary {

bool read_failed(const htsFile* file) {
    if (file->is_cram) return false;
    if (!file->is_bgzf) return herrno(file->fp.hfile) != 0;
    // htslib takes a gzip file that ends within its header for uncompressed data.
    const bool cut_in_header = file->format.compression != no_compression &&
                               !static_cast<bool>(file->fp.bgzf->is_compressed);
    return cut_in_header || file->fp.bgzf->errcode != 0;
}

bool lacks_end_marker(htsFile* file) {
    constexpr int kMarkerAbsent = 0, kCramEndedWithoutMarker = 2;
    if (file->is_cram && cram_eof(file->fp.cram) == kCramEndedWithoutMarker) return true;
    if (file->format.compression == bgzf && file->fp.bgzf->no_eof_block) return true;
    return hts_check_EOF(file) == kMarkerAbsent;
}

}  // namespace tessary
