// The producers against a plain pileup that spells out every read base by base.

#include <algorithm>
#include <map>
#include <random>

#include "pileup/experiment.h"

namespace tessary {
namespace {

/// In the order of the files' headers, and in the order in which blocks are written.
const std::vector<std::string> kContigs = {"X", "10", "HLA-A*01:01", "2"};
// Indexed like kContigs: X has rank 3 and "2" has rank 0, so sorted blocks run 2, 10,
// HLA-A\*01:01, X.
constexpr int kBlockRank[] = {3, 1, 2, 0};
// Bounds only where sites and reads start; a read that starts at 399 can run past it.
constexpr int kContigLength = 400;

struct Site {
    int contig, pos1;
};

// The defaulted comparison follows the order of the members: forward strand first, then rank, then
// start. Both ends are 1-based and inclusive.
struct Block {
    bool reverse;
    int rank, contig, beg1, end1;
    auto operator<=>(const Block&) const = default;
};

// Draws random sites and reads, writes them as input, and records while drawing what each read
// must contribute, so that the expected texts never depend on parsing a CIGAR.
class RandomExperiment : public Experiment {
public:
    // The sites must all be drawn before the first read, because observe() looks each base up in
    // sites_ at once.
    explicit RandomExperiment(unsigned seed) : random_(seed) {
        std::string sites, reads;
        for (int contig = 0; contig < std::ssize(kContigs); ++contig) {
            // Steps of 0 repeat a site, and long REF alleles reach past the sites after them.
            for (int pos1 = 1 + below(9); pos1 < kContigLength; pos1 += below(25)) {
                // Only the first base of REF counts as the site, so a read that covers just the T
                // tail adds nothing.
                sites_.push_back({contig, pos1});
                sites += site_line(kContigs[contig], pos1, "A" + std::string(below(3) * 20, 'T'));
            }
        }
        for (int contig = 0; contig < std::ssize(kContigs); ++contig)
            for (int pos1 = 1; pos1 < kContigLength; pos1 += below(3))
                reads += draw_read(contig, pos1);
        write_sites(kContigs, sites);
        write_reads(kContigs, reads);
    }

    // Rows come out by SNP, then droplet, though the droplet is printed first. Within a row the
    // alleles follow the byte order of their UMIs.
    std::string expected_bases() const {
        std::string text;
        for (const auto& [pair, umis] : alleles_) {
            append(text, pair.second, '\t', pair.first, '\t');
            for (const auto& umi : umis) text += umi.second;
            append(text, '\t', std::string(umis.size(), '?'), '\n');
        }
        return text;
    }

    std::string expected_umis() {
        std::string text;
        for (auto& [key, blocks] : blocks_) {
            std::ranges::sort(blocks);
            std::string fields;
            int bases[2] = {};
            for (size_t i = 0; i < blocks.size();) {
                Block merged = blocks[i];
                // Blocks merge only if they share a position: 5-7 and 7-9 become 5-9, while 5-7
                // and 8-9 stay apart. The first pass compares a block with itself, so i always
                // advances.
                for (; i < blocks.size() && blocks[i].reverse == merged.reverse &&
                       blocks[i].contig == merged.contig && blocks[i].beg1 <= merged.end1;
                     ++i)
                    merged.end1 = std::max(merged.end1, blocks[i].end1);
                const int length = merged.end1 - merged.beg1 + 1;
                bases[merged.reverse] += length;
                append(fields, '\t', kContigs[merged.contig], ':', merged.beg1, ':', length,
                       merged.reverse ? ":-" : ":+");
            }
            append(text, key.first, '\t', key.second, '\t', bases[0], '\t', bases[1], fields, '\n');
        }
        return text;
    }

private:
    // Gives 0 to n - 1; n must be positive.
    int below(int n) { return static_cast<int>(random_() % n); }

    std::string draw_read(int contig, int start1) {
        const std::string barcode = "cell" + std::to_string(below(5));
        // The size is taken before the insertion, so barcodes are numbered from 0 by first
        // appearance, even if their reads cover no site.
        const int droplet = droplets_.try_emplace(barcode, droplets_.size()).first->second;
        const std::string umi = std::string(1 + below(2), "ACTaf9Z-"[below(8)]) + "ACf"[below(3)];
        const bool reverse = below(2) != 0;

        std::string cigar, bases;
        std::vector<Block>& blocks = blocks_[{droplet, umi}];
        int pos1 = start1;
        char previous = 'S';
        for (int i = 0, operations = 1 + below(5); i < operations; ++i) {
            // The first operation always aligns bases, so start1 is covered and a block exists
            // before blocks.back() is used.
            const char kind = i == 0 ? "M=X"[below(3)] : "MM==XXIDN"[below(9)];
            const int length = 1 + below(kind == 'N' ? 60 : 6);
            append(cigar, length, kind);
            if (kind == 'I') {
                bases.append(length, 'C');
            } else if (kind == 'D' || kind == 'N') {
                pos1 += length;
            } else {
                // A run of = and X is one block, but M always opens its own: 3=2X gives one block,
                // 3=2M two.
                if (kind == 'M' || (previous != '=' && previous != 'X'))
                    blocks.push_back({reverse, kBlockRank[contig], contig, pos1, 0});
                for (const int end = pos1 + length; pos1 < end; ++pos1) {
                    bases += "ACGN"[below(4)];
                    observe({contig, pos1}, droplet, umi, bases.back());
                }
                blocks.back().end1 = pos1 - 1;
            }
            previous = kind;
        }
        // Clipped and inserted bases are C, a base that would count as allele 1 if a producer
        // wrongly placed them on a site.
        return read_line(reverse ? 16 : 0, kContigs[contig], start1, "2S" + cigar, "CC" + bases,
                         "CB:Z:" + barcode + " UB:Z:" + umi);
    }

    void observe(Site at, int droplet, const std::string& umi, char base) {
        // Scans every site, since repeated positions are separate SNPs. The first base other than
        // N decides a UMI's allele; try_emplace ignores later ones.
        for (size_t snp = 0; snp < sites_.size(); ++snp)
            if (base != 'N' && sites_[snp].contig == at.contig && sites_[snp].pos1 == at.pos1)
                alleles_[{snp, droplet}].try_emplace(umi, "012"[std::string("ACG").find(base)]);
    }

    std::mt19937 random_;
    std::vector<Site> sites_;
    std::map<std::string, int> droplets_;
    std::map<std::pair<int, int>, std::map<std::string, char>> alleles_;  // by SNP and droplet
    std::map<std::pair<int, std::string>, std::vector<Block>> blocks_;    // by droplet and UMI
};

TEST(RandomWalk, EveryReadIsRecordedAtExactlyTheSitesThatItCovers) {
    for (const unsigned seed : {1, 2, 3}) {
        RandomExperiment e(seed);
        ASSERT_THAT(e.produce("digital-pileup"), Succeeds());
        EXPECT_EQ(e.body("out.plp.gz"), e.expected_bases());
        ASSERT_THAT(e.produce("dsc-pileup"), Succeeds());
        EXPECT_EQ(e.body("out.plp.gz"), e.expected_bases());
        EXPECT_EQ(e.read("out.umi.gz"), e.expected_umis());

        // One chunk keeps the droplets' numbers.
        ASSERT_THAT(e.produce("dsc-dump", {"--chunks", "1"}), Succeeds());
        ASSERT_THAT(e.run({"dsc-dump2plp", "--in", "out", "--out", "dumped"}), Succeeds());
        EXPECT_EQ(e.read("dumped.umi.gz"), e.expected_umis());
    }
}

}  // namespace
}  // namespace tessary
