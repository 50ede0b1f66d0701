/*
 * Files a read by handing it down nested maps, from barcode to transcript id to UMI; each level
 * creates the entry it lacks, and the caller gets a pointer to the tally at the bottom.
 */
#include "expression/dropseq.h"

#include <algorithm>
#include <cstdlib>

#include "framework/Error.h"

namespace tessary {

UmiReads* DropTranscript::addRead(const std::string& umi, int32_t value) {
    // A new UMI starts with 0 reads, so the increment below serves new and known ones alike:
    // values 7 and then 4 leave {2, 4}.
    UmiReads& reads = mapUMI.try_emplace(umi, 0, value).first->second;
    ++reads.first;
    reads.second = std::min(reads.second, value);
    return &reads;
}

UmiReads* DropCell::addRead(int32_t tid, const std::string& umi, int32_t value) {
    return getTranscript(tid)->addRead(umi, value);
}

UmiReads* DropLibrary::addRead(const std::string& barcode, int32_t tid, const std::string& umi,
                               int32_t value) {
    constexpr int kReadsPerNotice = 10000000;
    if (std::rand() % kReadsPerNotice == 0)
        notice("DropLibrary::addRead() - printing randomly every 10M reads mapCell.size() = %zu",
               mapCell.size());
    return getCell(barcode)->addRead(tid, umi, value);
}

}  // namespace tessary
