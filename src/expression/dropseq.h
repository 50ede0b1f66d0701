// Counts reads per droplet, transcript and UMI. What the functions return stays valid for as long
// as the object that owns it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace tessary {

/// The number of a UMI's reads, and the least of the values that came with them.
using UmiReads = std::pair<int32_t, int32_t>;

/// One transcript within one droplet.
class DropTranscript {
public:
    UmiReads* addRead(const std::string& umi, int32_t value);

    std::map<std::string, UmiReads> mapUMI;
};

/// One droplet.
class DropCell {
public:
    /// An id that is new gets an empty transcript.
    DropTranscript* getTranscript(int32_t tid) { return &mapTranscript[tid]; }
    UmiReads* addRead(int32_t tid, const std::string& umi, int32_t value);

    std::map<int32_t, DropTranscript> mapTranscript;
};

/// All droplets, by barcode.
class DropLibrary {
public:
    /// A barcode that is new gets an empty droplet.
    DropCell* getCell(const std::string& barcode) { return &mapCell[barcode]; }

    /// Draws from `rand` to give a progress notice now and then.
    UmiReads* addRead(const std::string& barcode, int32_t tid, const std::string& umi,
                      int32_t value);

    std::map<std::string, DropCell> mapCell;
};

}  // namespace tessary
