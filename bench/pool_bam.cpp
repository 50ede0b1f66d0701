// Sequences the reads of a simulated pool into a BAM file.

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "bench/pool_files.h"
#include "framework/Error.h"
#include "framework/hts_handles.h"
#include "framework/utils.h"

namespace tessary {
namespace {

constexpr int kCompressionThreads = 4;
// Room reserved in each record for the tags of add_tags, about 145 bytes with a six-digit gene
// number, so that adding them does not make the record grow.
constexpr size_t kTagBytes = 160;
constexpr double kSecondaryShare = 0.02;
constexpr double kMultimappedShare = 0.04;
constexpr uint8_t kMultimappedQuality = 3, kUniqueQuality = 255;

/// One of the few base qualities that a sequencer reports.
struct QualityBin {
    // The plain number, not the printable character with 33 added, as bam_set1 expects.
    char quality;
    double miscall_rate;
};

QualityBin draw_quality(Random& random) {
    const double draw = random.uniform();
    if (draw < 0.92) return {37, 0.001};
    if (draw < 0.97) return {25, 0.004};
    return {11, 0.1};
}

struct Alignment {
    std::vector<uint32_t> cigar;
    std::string bases, qualities;
};

Alignment draw_alignment(const Pool& pool, const Pool::Read& read, Random& random) {
    const std::vector<Pool::Site>& sites = pool.sites[read.contig];
    Alignment alignment;
    int previous_end0 = read.pos0;
    for (const Span& block : pool.genes[read.gene].aligned_blocks(read.offset)) {
        // Blocks 1000-1050 and 3000-3041 give 50M1950N41M. No skip comes first, because read.pos0
        // is the start of the first block.
        if (block.beg0 > previous_end0)
            alignment.cigar.push_back(bam_cigar_gen(block.beg0 - previous_end0, BAM_CREF_SKIP));
        alignment.cigar.push_back(bam_cigar_gen(block.length(), BAM_CMATCH));
        previous_end0 = block.end0;

        // Searched anew for each block to pass the sites inside introns; within a block the
        // iterator keeps step with pos0. Both need the sites sorted with one per position, as
        // draw_sites makes them.
        auto site = std::ranges::lower_bound(sites, block.beg0, {}, &Pool::Site::pos0);
        for (int pos0 = block.beg0; pos0 < block.end0; ++pos0) {
            char base = kBases[reference_base(read.contig, pos0)];
            if (site != sites.end() && site->pos0 == pos0) {
                if (site->haplotypes[read.haplotype]) base = site->alt;
                ++site;
            }
            const QualityBin bin = draw_quality(random);
            // A miscall picks among all four letters and so may hit the right one: at a rate of
            // 0.1, about 7.5% of the bases really differ.
            alignment.bases += random.chance(bin.miscall_rate) ? kBases[random.below(4)] : base;
            alignment.qualities += bin.quality;
        }
    }
    return alignment;
}

/// A sequencer names a read by its place on the flow cell.
std::string draw_name(Random& random) {
    // Each number is drawn in a statement of its own, since the order in which the arguments of
    // append are evaluated is not fixed.
    const int y = random.below(36000);
    const int x = random.below(32000);
    const int tile = 1101 + random.below(1500);
    const int lane = 1 + random.below(4);
    std::string name;
    append(name, "A00001:1:HXXXXXXXX:", lane, ':', tile, ':', x, ':', y);
    return name;
}

/// The tags of a usual droplet pipeline, the corrected barcode and UMI late among them.
void add_tags(bam1_t* record, const Pool::Read& read) {
    const auto add = [&](const char* key, const std::string& value) {
        if (bam_aux_update_str(record, key, static_cast<int>(value.size()), value.c_str()) != 0)
            error("Cannot give a read its %s tag: %s", key, std::strerror(errno));
    };
    const std::string barcode = barcode_of(read.droplet);
    const std::string raw_barcode = barcode.substr(0, barcode.find('-'));
    const std::string umi = umi_text(read.umi);
    add("RG", "pool:0:1:HXXXXXXXX:1");
    add("GX", "G" + gene_number(read.gene));
    add("CR", raw_barcode);
    // These tags are text, so here the quality is a printable character: F is 37 + 33.
    add("CY", std::string(raw_barcode.size(), 'F'));
    add("CB", barcode);
    add("UR", umi);
    add("UY", std::string(umi.size(), 'F'));
    add("UB", umi);
}

void fill_record(bam1_t* record, const Pool& pool, const Pool::Read& read, Random& random) {
    const auto [cigar, bases, qualities] = draw_alignment(pool, read, random);
    const std::string name = draw_name(random);
    // SAM stores the bases of a reverse read along the forward strand, so draw_alignment does not
    // complement them and only the flag tells.
    uint16_t flag = pool.genes[read.gene].forward ? 0 : BAM_FREVERSE;
    if (random.chance(kSecondaryShare)) flag |= BAM_FSECONDARY;
    const uint8_t mapq = random.chance(kMultimappedShare) ? kMultimappedQuality : kUniqueQuality;
    // Overwrites the whole record, which lets write_pool_bam reuse one for all reads; the tags
    // must therefore follow. The -1, -1 and 0 say that there is no mate.
    if (bam_set1(record, name.size(), name.c_str(), flag, read.contig, read.pos0, mapq,
                 cigar.size(), cigar.data(), -1, -1, 0, bases.size(), bases.c_str(),
                 qualities.c_str(), kTagBytes) < 0)
        error("Cannot make a read: %s", std::strerror(errno));
    add_tags(record, read);
}

SamHeader make_header(const Pool& pool) {
    std::string text = "@HD\tVN:1.6\tSO:coordinate\n";
    // Contigs are listed in index order, so that read.contig serves as the reference id of a
    // record.
    for (int contig = 0; contig < pool.contigs(); ++contig)
        append(text, "@SQ\tSN:", contig_name(contig), "\tLN:", pool.contig_length, '\n');
    return SamHeader(allocated(sam_hdr_parse(text.size(), text.c_str())));
}

}  // namespace

void write_pool_bam(const std::string& path, const Pool& pool, Random& random) {
    const auto require = [&](bool ok) {
        if (!ok) error("Cannot write %s", path.c_str());
    };
    const SamHeader header = make_header(pool);
    HtsFile file(sam_open(path.c_str(), "wb"));
    require(file && sam_hdr_write(file.get(), header.get()) == 0);
    require(hts_set_threads(file.get(), kCompressionThreads) == 0);

    const BamRecord record(allocated(bam_init1()));
    for (const Pool::Read& read : pool.reads) {
        fill_record(record.get(), pool, read, random);
        require(sam_write1(file.get(), header.get(), record.get()) >= 0);
    }
    // Closing writes out the last blocks and can still fail, which a destructor could not report.
    // release() keeps the handle from closing the file twice, and the index needs the finished
    // file.
    require(hts_close(file.release()) == 0);
    if (sam_index_build3(path.c_str(), nullptr, 0, kCompressionThreads) != 0)
        error("Cannot write the index of %s", path.c_str());
}

}  // namespace tessary
