#include "hts/index_check.h"

#include <htslib/hts_endian.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string_view>

#include "framework/Error.h"
#include "framework/hts_handles.h"

namespace tessary {
namespace {

/// The first index that exists, in the order in which htslib looks for them.
class IndexFile {
public:
    IndexFile(const std::string& file_name, std::initializer_list<const char*> suffixes) {
        for (const char* suffix : suffixes) {
            const std::string replaced = std::filesystem::path(file_name).replace_extension(suffix);
            for (const std::string& name : {file_name + suffix, replaced}) {
                if (access(name.c_str(), F_OK) != 0) continue;
                name_ = name;
                stream.reset(bgzf_open(name.c_str(), "r"));
                return;
            }
        }
    }

    void require(bool sound) const {
        if (!sound) error("The index %s is truncated or damaged. Make it again", name_.c_str());
    }

    /// The next 32-bit number, which must lie from 0 to `most`.
    int64_t number(int64_t most = INT32_MAX) {
        uint8_t bytes[sizeof(uint32_t)];
        require(bgzf_read(stream.get(), bytes, sizeof bytes) == sizeof bytes);
        require(le_to_u32(bytes) <= most);
        return le_to_u32(bytes);
    }

    void skip(int64_t n_bytes) {
        for (char unused[4096]; n_bytes > 0; n_bytes -= sizeof unused) {
            const int64_t part = std::min<int64_t>(n_bytes, sizeof unused);
            require(bgzf_read(stream.get(), unused, part) == part);
        }
    }

    BgzfFile stream;  // null when there is nothing to check

private:
    std::string name_;
};

constexpr int64_t kOffsetBytes = 8, kChunkBytes = 2 * kOffsetBytes;

/// Reads how a CSI index divides a contig: bins and positions must fit htslib's integers.
void check_csi_scheme(IndexFile& index) {
    constexpr int kPositionBits = 62, kBitsPerLevel = 3, kMostLevels = 9;
    const int64_t leaf_bits = index.number(), levels = index.number(kMostLevels);
    index.require(leaf_bits + kBitsPerLevel * levels <= kPositionBits);
}

void check_contig(IndexFile& index, bool is_csi) {
    for (int64_t bins = index.number(); bins > 0; --bins) {
        index.number();  // the bin's own
        if (is_csi) index.skip(kOffsetBytes);
        index.skip(index.number() * kChunkBytes);
    }
    if (!is_csi) index.skip(index.number() * kOffsetBytes);
}

}  // namespace

void check_binning_index(const std::string& file_name, const char* suffix) {
    IndexFile index(file_name, {".csi", suffix});
    char bytes[4];
    if (!index.stream || bgzf_read(index.stream.get(), bytes, sizeof bytes) != sizeof bytes) return;
    const std::string_view magic(bytes, sizeof bytes);
    const bool is_csi = magic == "CSI\1", is_tabix = magic == "TBI\1";
    if (!is_csi && !is_tabix && magic != "BAI\1") return;

    if (is_csi) {
        check_csi_scheme(index);
        index.skip(index.number());  // the contigs' names, if any
    }
    const int64_t contigs = index.number();
    if (is_tabix) {
        constexpr int64_t kColumnSettingBytes = 24;
        index.skip(kColumnSettingBytes);
        index.skip(index.number());  // the contigs' names
    }
    for (int64_t contig = 0; contig < contigs; ++contig) check_contig(index, is_csi);
}

void check_cram_index(const std::string& file_name, int n_contigs) {
    const IndexFile index(file_name, {".crai"});
    if (!index.stream) return;
    // Each line begins with a contig's id.
    for (KString line; bgzf_getline(index.stream.get(), '\n', &line) > 0;)
        index.require(std::strtoll(line.s, nullptr, 10) < n_contigs);
}

}  // namespace tessary
