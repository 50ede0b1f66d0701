/*
 * Draws a whole experiment from one stream of random numbers. draw_pool makes the genes and
 * variant sites of each contig, then the donors of each cell, and last the reads, which refer to
 * all of these by index and end up sorted by position. Every draw shifts those after it, so
 * adding, dropping or reordering one gives a different pool for the same seed. Reference bases,
 * names and barcodes are computed from indices when needed instead of being stored.
 */
#include "bench/pool.h"

#include <algorithm>
#include <tuple>

namespace tessary {
namespace {

constexpr int kReadLength = 91;
constexpr int kBarcodeLength = 16;
constexpr int kUmiLength = 12;
constexpr int kGeneSpacing = 20000;
constexpr double kMeanAmbientMolecules = 10;

// Takes the lowest two bits first and fills up with A: code 6 at length 3 gives GCA. Bits beyond
// the length are lost.
std::string spell(uint32_t code, int length) {
    std::string text;
    for (; length > 0; --length, code >>= 2) text += kBases[code & 3];
    return text;
}

/// A gene that starts within `kGeneSpacing` bases of `from0` and may reach into the next ones.
Pool::Gene draw_gene(int contig, int from0, Random& random) {
    Pool::Gene gene{contig, random.chance(0.5), {}, 0};
    int pos0 = from0 + random.below(kGeneSpacing);
    // Two to nine exons of at least 100 bases: a read of 91 always fits, and a transcript that
    // lacks the first exon is never empty.
    for (int exons = 2 + random.below(8); exons > 0; --exons) {
        const int length = 100 + random.below(500);
        const int intron = 80 + random.below(3000);
        gene.exons.push_back({pos0, pos0 + length});
        gene.length += length;
        pos0 += length + intron;
    }
    return gene;
}

std::vector<Pool::Site> draw_sites(const Pool& pool, int contig, double spacing, Random& random) {
    std::vector<Pool::Site> sites;
    // Adding at least 1 keeps the positions distinct and rising, which the search in
    // draw_alignment relies on.
    for (int pos0 = 0; (pos0 += 1 + random.exponential(spacing)) < pool.contig_length;) {
        Pool::Site& site = sites.emplace_back();
        site.pos0 = pos0;
        // Steps 1 to 3 letters on from the reference, so ALT always differs from it: T (3) with a
        // draw of 0 gives (3 + 1 + 0) % 4 = 0, an A.
        site.alt = kBases[(reference_base(contig, pos0) + 1 + random.below(3)) % 4];
        site.alt_frequency = 0.05 + 0.85 * std::pow(random.uniform(), 2);
        for (int i = 0; i < 2 * pool.donors; ++i)
            site.haplotypes.push_back(random.chance(site.alt_frequency));
    }
    return sites;
}

Pool::Donors draw_donors(const PoolSettings& settings, Random& random) {
    const int first = random.below(settings.donors);
    // With one donor, the line below would take a remainder by zero.
    if (settings.donors == 1 || !random.chance(settings.doublets)) return {first, first};
    // The step is 1 to donors - 1, so the second donor differs: of 4 donors, first 3 and a draw of
    // 1 give (3 + 1 + 1) % 4 = 1.
    return {first, (first + 1 + random.below(settings.donors - 1)) % settings.donors};
}

/// Expression follows a power law over the genes in a random order.
std::discrete_distribution<int> draw_expression(size_t genes, Random& random) {
    std::vector<double> weights(genes);
    for (size_t rank = 0; rank < genes; ++rank) weights[rank] = 1.0 / (rank + 10);
    std::shuffle(weights.begin(), weights.end(), random.engine);
    return {weights.begin(), weights.end()};
}

/// A molecule is read about twice, near the 3' end of its gene.
void add_molecule(Pool& pool, int droplet, int donor, int gene_index, Random& random) {
    const Pool::Gene& gene = pool.genes[gene_index];
    const uint32_t umi = random.below(1 << 2 * kUmiLength);
    const int haplotype = 2 * donor + random.below(2);
    const int last_offset = gene.length - kReadLength;
    const int anchor = random.exponential(300);
    for (int reads = 1 + random.exponential(1.4); reads > 0; --reads) {
        // The remainder keeps the read inside the exons. In a gene of 500 bases last_offset is
        // 409, so an anchor of 350 plus 100 wraps from 450 to 40.
        const int from_end = (anchor + random.below(150)) % (last_offset + 1);
        // Offsets follow the contig, so the 3' end lies at the last offset of a forward gene and
        // at offset 0 of a reverse one.
        const int offset = gene.forward ? last_offset - from_end : from_end;
        const int pos0 = gene.aligned_blocks(offset).front().beg0;
        pool.reads.push_back({gene.contig, pos0, gene_index, offset, droplet, haplotype, umi});
    }
}

void add_reads(Pool& pool, const PoolSettings& settings, Random& random) {
    std::discrete_distribution<int> expressed = draw_expression(pool.genes.size(), random);
    std::lognormal_distribution<double> cell_size(std::log(settings.umis), 0.5);

    const auto add_cell = [&](int droplet, int donor) {
        for (int n = static_cast<int>(cell_size(random.engine)); n > 0; --n) {
            const int source = random.chance(settings.ambient) ? random.below(pool.donors) : donor;
            add_molecule(pool, droplet, source, expressed(random.engine), random);
        }
    };
    for (int droplet = 0; droplet < settings.cells; ++droplet) {
        const auto [first, second] = pool.cells[droplet];
        add_cell(droplet, first);
        if (second != first) add_cell(droplet, second);
    }
    for (int empty = 0; empty < settings.empties; ++empty) {
        for (int n = 1 + random.exponential(kMeanAmbientMolecules); n > 0; --n) {
            const int gene = expressed(random.engine);
            add_molecule(pool, settings.cells + empty, random.below(pool.donors), gene, random);
        }
    }
    // BAM indexing needs this order. A stable sort keeps reads at one position as they were drawn,
    // so ties do not depend on the sort's implementation.
    std::ranges::stable_sort(pool.reads, [](const Pool::Read& a, const Pool::Read& b) {
        return std::tie(a.contig, a.pos0) < std::tie(b.contig, b.pos0);
    });
}

}  // namespace

std::vector<Span> Pool::Gene::aligned_blocks(int offset) const {
    std::vector<Span> blocks;
    int wanted = kReadLength;
    for (const Span& exon : exons) {
        if (offset < exon.length() && wanted > 0) {
            const int taken = std::min(wanted, exon.length() - offset);
            blocks.push_back({exon.beg0 + offset, exon.beg0 + offset + taken});
            wanted -= taken;
        }
        // Offset 50 in exons of 100 and 200 bases takes 50 from the first, then becomes 0 and
        // takes the other 41 from the second.
        offset = std::max(0, offset - exon.length());
    }
    return blocks;
}

Pool draw_pool(const PoolSettings& settings, Random& random) {
    Pool pool;
    pool.donors = settings.donors;
    // A gene starts less than 20000 bases past its slot and spans at most about 30000, so three
    // spare slots hold the last one. draw_sites reads this length, so it must be set first.
    pool.contig_length = (settings.genes + 3) * kGeneSpacing;
    for (int contig = 0; contig < settings.contigs; ++contig) {
        for (int i = 0; i < settings.genes; ++i)
            pool.genes.push_back(draw_gene(contig, i * kGeneSpacing, random));
        pool.sites.push_back(draw_sites(pool, contig, settings.spacing, random));
    }
    for (int i = 0; i < settings.cells; ++i) pool.cells.push_back(draw_donors(settings, random));
    add_reads(pool, settings, random);
    return pool;
}

int reference_base(int contig, int pos0) {
    const uint64_t place = static_cast<uint64_t>(contig) << 32 | static_cast<uint32_t>(pos0);
    const uint64_t mixed = place * 0x9E3779B97F4A7C15ULL;
    return static_cast<int>((mixed ^ mixed >> 31) * 0xBF58476D1CE4E5B9ULL >> 62);
}

std::string contig_name(int contig) { return "chr" + std::to_string(contig + 1); }

std::string donor_name(int donor) { return "D" + std::to_string(donor); }

std::string gene_number(int gene) { return std::to_string(100000 + gene); }

std::string barcode_of(int droplet) {
    // An odd multiplier permutes the 32-bit codes, so the barcodes are distinct.
    return spell((droplet + 1) * 2654435761U, kBarcodeLength) + "-1";
}

std::string umi_text(uint32_t umi) { return spell(umi, kUmiLength); }

}  // namespace tessary
