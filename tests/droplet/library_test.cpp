/*
 * Tests how a library stores droplets, barcodes and UMIs, from the text codec up to the per-SNP
 * and per-droplet views. Droplets and SNPs are added first, then reads that refer to them by
 * number, and `finish` comes before the views are read. The last test runs random reads through
 * the library and a plain nested map side by side and expects the same content in the same order.
 */
#include <map>
#include <random>

#include "droplet/sc_drop_seq.h"
#include "support/support.h"

namespace tessary {
namespace {

/// Texts of every form that the codec knows, and those just beyond each.
const std::vector<std::string> kUmis = {"",
                                        ".",
                                        "A",
                                        "AA",
                                        "AC",
                                        "ACGN",
                                        "T",
                                        "acgt",
                                        "ACGU",
                                        "\xE9",
                                        ".7fffff",
                                        "0123456789ab",
                                        "0123456789abc",
                                        "10",
                                        "9",
                                        "f",
                                        std::string(20, 'T'),
                                        std::string(21, 'T'),
                                        std::string(21, 'A'),
                                        std::string(300, 'C')};

TEST(UmiCodec, KeepsEveryTextAndItsOrder) {
    UmiCodec codec;
    for (const std::string& a : kUmis) {
        std::string decoded;
        codec.append_text(decoded, codec.encode(a));
        EXPECT_EQ(decoded, a);
        // Codes must compare as the texts do, for equality and for order, whichever form each text
        // is stored in. `std::string` compares bytes as unsigned, so "\xE9" has to sort behind all
        // the ASCII texts.
        for (const std::string& b : kUmis) {
            EXPECT_EQ(codec.encode(a) == codec.encode(b), a == b) << a << " " << b;
            EXPECT_EQ(codec.less(codec.encode(a), codec.encode(b)), a < b) << a << " " << b;
        }
    }
}

TEST(Library, NumbersDropletsByFirstAppearance) {
    sc_dropseq_lib_t library;
    // The second "T" adds nothing: T, A and G get 0, 1 and 2, which in text order reads 1, 2, 0.
    for (const char* barcode : {"T", "A", "T", "G"}) library.add_cell(barcode);
    EXPECT_EQ(library.bc2id("G"), 2);
    EXPECT_EQ(library.bc2id("C"), TextTable::kAbsent);
    EXPECT_THAT(library.bcs.ids_in_text_order(), ElementsAre(1, 2, 0));

    const TempDir dir;
    // Only the first column counts, the repeated A is not counted again, and reading ends at the
    // blank line, which leaves A and B. The second list adds to the first: B is known, C makes 3.
    EXPECT_EQ(library.load_valid_barcodes(dir.write("one", "A x\nB\nA\n\nunread\n")), 2);
    EXPECT_EQ(library.load_valid_barcodes(dir.write("two", "B\nC\n")), 3);
}

TEST(Library, RepeatsAndQualitiesStayInTheirBits) {
    sc_dropseq_lib_t library;
    library.add_cell("A");
    library.add_snp(0, 1, 'A', 'C', 0.5);
    // More repeats than the count can hold: it must stop at 65535 and neither wrap round nor spill
    // into the quality or allele stored in the same word.
    for (int i = 0; i < 70000; ++i) library.add_read(0, 0, "A", kAltAllele, 30);
    library.add_read(0, 0, "C", kRefAllele, 300);
    library.add_read(0, 0, "G", kRefAllele, -5);
    library.finish();

    std::vector<std::tuple<int, int, int>> words;
    for (const umi_word word : library.umis(library.snp_umis(0)[0]))
        words.emplace_back(word.allele(), word.quality(), word.count());
    EXPECT_EQ(words, (decltype(words){{1, 30, 65535}, {0, 127, 1}, {0, 0, 1}}));
    // Observations count every read, 70000 + 2, and so are not limited by the count in the word;
    // unique UMIs are just A, C and G.
    EXPECT_EQ(library.cell_snp_obs[0], 70002);
    EXPECT_EQ(library.cell_uniq[0], 3);
}

TEST(Library, AgreesWithNestedMapsWhileSnpsAreClosedBehindIt) {
    constexpr int kSnps = 300, kCells = 20, kWindow = 5;
    sc_dropseq_lib_t library;
    for (int cell = 0; cell < kCells; ++cell) library.add_cell(std::to_string(cell));
    for (int snp = 0; snp < kSnps + kWindow; ++snp) library.add_snp(0, snp, 'A', 'C', 0.5);

    // The key order of SNP, droplet and UMI text is also the order expected of the library, so
    // both sides can be compared as flat lists without sorting.
    std::map<std::tuple<int, int, std::string>, int> first_quality;
    std::mt19937 random(1);
    for (int first_open = 0; first_open < kSnps; ++first_open) {
        // From here on reads may only name SNPs from `first_open` on. The window below keeps to
        // that: it reaches at most 299 + 4 = 303, within the 305 SNPs added.
        library.close_snps_before(first_open);
        for (int i = 0; i < 200; ++i) {
            const int snp = first_open + random() % kWindow, cell = random() % kCells;
            const std::string& umi = kUmis[random() % kUmis.size()];
            const int quality = random() % 100;
            // `try_emplace` leaves an existing entry alone, so the map keeps the quality of the
            // first read, and `second` is true just for a new UMI, as `add_read` must report.
            ASSERT_EQ(library.add_read(snp, cell, umi, kRefAllele, quality),
                      first_quality.try_emplace({snp, cell, umi}, quality).second);
        }
    }
    library.finish();

    using Flat = std::vector<std::tuple<int, int, int>>;
    const auto flatten = [&](std::span<const Coverage> pairs) {
        Flat flat;
        for (const Coverage& pair : pairs)
            for (const umi_word word : library.umis(pair))
                flat.emplace_back(pair.snp, pair.cell, word.quality());
        return flat;
    };
    Flat all, of_cell_7;
    for (const auto& [key, quality] : first_quality) {
        all.emplace_back(std::get<0>(key), std::get<1>(key), quality);
        if (std::get<1>(key) == 7) of_cell_7.push_back(all.back());
    }
    EXPECT_EQ(flatten(library.snp_umis()), all);
    EXPECT_EQ(flatten(library.cell_umis(7)), of_cell_7);
    // A UMI seen at two SNPs counts twice here, since the SNP is part of the key.
    EXPECT_EQ(library.cell_uniq[7], std::ssize(of_cell_7));
}

}  // namespace
}  // namespace tessary
