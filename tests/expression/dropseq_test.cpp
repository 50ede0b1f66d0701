/*
 * Adds reads to one DropLibrary and checks the count and least value that addRead returns for
 * each.
 */
#include "expression/dropseq.h"

#include "support/support.h"

namespace tessary {
namespace {

TEST(DropLibrary, KeepsCountAndLeastValuePerBarcodeTranscriptAndUmi) {
    const struct {
        const char* barcode;
        int32_t tid;
        const char* umi;
        int32_t value;
        UmiReads expected;
    } reads[] = {{"A", 1, "u", 7, {1, 7}}, {"A", 1, "u", 9, {2, 7}}, {"A", 2, "u", 8, {1, 8}},
                 {"B", 1, "u", 6, {1, 6}}, {"A", 1, "v", 5, {1, 5}}, {"A", 1, "u", -3, {3, -3}}};
    // All reads share this library, so their order matters: A, 1, u goes from {1, 7} through {2,
    // 7} to {3, -3}.
    DropLibrary library;
    for (const auto& read : reads)
        EXPECT_EQ(*library.addRead(read.barcode, read.tid, read.umi, read.value), read.expected);

    EXPECT_EQ(library.getCell("A")->getTranscript(1)->mapUMI.size(), 2U);
    EXPECT_TRUE(library.getCell("C")->mapTranscript.empty());
    // Looking up C has added it beside A and B.
    EXPECT_EQ(library.mapCell.size(), 3U);
}

}  // namespace
}  // namespace tessary
