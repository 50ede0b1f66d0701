// The pileup of a run in memory: its droplets, its SNPs, and the UMIs that each droplet showed at
// each SNP.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "droplet/genotype_source.h"
#include "droplet/likelihoods.h"
#include "droplet/observation_store.h"
#include "droplet/text_table.h"
#include "droplet/umi_codec.h"
#include "framework/hts_handles.h"
#include "framework/run_files.h"
#include "hts/pileup_format.h"

namespace tessary {

struct sc_snp_t {
    int32_t rid;  // contig id
    int32_t pos;  // 1-based
    char ref;
    char alt;
    double af = 0;  // frequency of ALT
    /// P(0/0), P(0/1) and P(1/1) of each individual in turn, or null. The library owns them.
    const double* gps = nullptr;
};

/// A base in upper case. VCF alleles may be written in either case, and read bases are upper case.
constexpr char upper_base(char base) {
    return base >= 'a' && base <= 'z' ? static_cast<char>(base - 'a' + 'A') : base;
}

/// "1" for "chr1" and "chr1" for "1": a pileup and a VCF may spell the contigs either way.
inline std::string other_contig_spelling(const std::string& contig) {
    return contig.starts_with("chr") ? contig.substr(3) : "chr" + contig;
}

/// Whether two SNPs have the same alleles, whatever their case.
inline bool same_alleles(const sc_snp_t& a, const sc_snp_t& b) {
    return upper_base(a.ref) == upper_base(b.ref) && upper_base(a.alt) == upper_base(b.alt);
}

/// A variant record as a SNP: the first bases of REF and of the first ALT allele in upper case,
/// '.' for an allele that it lacks. A position beyond 32 bits is fatal.
sc_snp_t site_of(bcf1_t* record);

/// What a droplet needs to be kept, in the counts that the library has recorded of it. A pileup's
/// own counts of its droplets are tested against `ListedMinimums`.
struct DropletMinimums {
    int32_t reads = 0;
    int32_t uniq = 0;  // UMIs at SNPs
    int32_t snps = 0;
};

/// Of the droplets that cover a SNP: how many there are, and the most that any has of each count.
struct CoveringDroplets {
    int32_t count = 0;
    int64_t reads = 0;
    int64_t uniq = 0;
    int32_t snps = 0;

    /// Counts a droplet, if it covers a SNP.
    void add(int64_t droplet_reads, int64_t droplet_uniq, int32_t droplet_snps);
};

/// What `load_from_plp` found in the droplet file, for telling why it loaded no droplet.
struct ListedDroplets {
    int32_t rows = 0;
    int32_t listed = 0;         // rows of barcodes in `valid_barcodes`, or all rows without a list
    ListedCounts highest;       // the most that any listed row gives of each count
    CoveringDroplets covering;  // the listed rows whose NUM.SNP is above 0, by NUM.UMI for uniq
    bool loaded_covering = false;  // the minimums let in a row whose NUM.SNP is above 0
    bool umis_uncounted = false;   // a listed row's NUM.UMI is ".": the UMIs were not counted
    bool unlisted_reads = false;   // a row left out by the list has a NUM.READ other than 0
};

/// What `load_from_plp` found in the base file, for telling why it loaded no base.
struct ListedBases {
    bool of_droplets_left_out = false;  // a row is of a droplet that the list or minimums left out
    int64_t below_min_bq = 0;           // bases of the droplets loaded that --min-BQ left out
    int32_t highest_quality = 0;        // the best of those
};

/// Filled through the `add_` functions; after `finish` the observations can be read.
/// Droplet ("cell") and SNP ids count from 0 in the order of adding.
class sc_dropseq_lib_t {
public:
    /// The droplet's id; a barcode that is known keeps its own.
    int32_t add_cell(std::string_view barcode);

    /// A new SNP's id, also for a site that is there already. `gps` is copied.
    int32_t add_snp(int32_t rid, int32_t pos, char ref, char alt, double af,
                    std::span<const double> gps = {});

    /// Gives a SNP a copy of these genotype probabilities.
    void set_gps(int32_t snpid, std::span<const double> gps);

    /// Records one base; true when the UMI is new for this SNP and droplet. A repeat keeps the
    /// allele and quality of the first. Counting the read in `cell_reads` is up to the caller.
    bool add_read(int32_t snpid, int32_t cellid, UmiKey umi, int allele, int bq);
    bool add_read(int32_t snpid, int32_t cellid, std::string_view umi, int allele, int bq) {
        return add_read(snpid, cellid, umi_codec.encode(umi), allele, bq);
    }

    /// The same, faster, where no UMI is given twice for a SNP and droplet.
    void add_unique_read(int32_t snpid, int32_t cellid, std::string_view umi, int allele, int bq);

    /// Promises that the SNPs below `snpid` get no more reads, which saves most of their memory.
    void close_snps_before(int32_t snpid) { observations_.close_before(snpid, umi_codec); }

    /// Ends the adding of reads.
    void finish();

    /// Takes the observations from each droplet that misses a minimum, and returns the number of
    /// such droplets. They keep their ids, barcodes and counts of reads and UMIs.
    int32_t prune_cells(const DropletMinimums& minimums);
    bool meets(int32_t cellid, const DropletMinimums& minimums) const;

    /// Those droplets that cover a SNP, also the ones that `prune_cells` has emptied.
    CoveringDroplets covering_droplets() const;

    /// Forgets the droplets and their observations but keeps the SNPs, ready for other droplets.
    void clear_cells();

    /// Adds the first column of a file to `valid_barcodes` and returns the size of that set.
    int32_t load_valid_barcodes(const std::string& filename);

    /// Fills and finishes a fresh library from a pileup file set, and returns the number of bases
    /// loaded, each of which is a UMI of its own. With a reader, set up but not yet read from, the
    /// SNPs that a loaded droplet covers get the genotype probabilities of their VCF records.
    /// Malformed files are fatal, and so are `loadUMI` and a VCF that gives no covered SNP the
    /// genotype of any individual.
    int64_t load_from_plp(const std::string& prefix, BCFFilteredReader* vr = nullptr,
                          const GenotypeModel& model = {}, bool loadUMI = false);

    /// The files under the prefix that `load_from_plp` reads, as inputs of the option --plp.
    static std::vector<RunInput> plp_files(const std::string& prefix);

    /// Whether a droplet and a cluster are of one individual, given the SNPs' frequencies.
    dropD calculate_droplet_clust_distance(std::span<const SnpPileup> droplet,
                                           const ClusterPileups& cluster) const;

    int32_t nbcs() const { return bcs.size(); }
    int32_t nsnps() const { return static_cast<int32_t>(snps.size()); }

    /// The id of the barcode's droplet, or `TextTable::kAbsent`.
    int32_t bc2id(std::string_view barcode) const { return bcs.find(barcode); }

    /// The same for a contig that `load_from_plp` has met.
    int32_t chrom2id(std::string_view name) const { return chroms.find(name); }

    /// The covered (SNP, droplet) pairs by SNP and then droplet: all, or those of one SNP.
    std::span<const Coverage> snp_umis() const { return observations_.coverage(); }
    std::span<const Coverage> snp_umis(int32_t snpid) const;

    /// Those of one droplet, by SNP.
    std::span<const Coverage> cell_umis(int32_t cellid) const;

    umi_map umis(const Coverage& pair) const { return observations_.umis(pair); }

    // What `load_from_plp` lets in.
    int32_t minUMI = 0;
    int32_t minSNP = 0;
    int32_t minRead = 0;
    int32_t minBQ = 1;
    int32_t capBQ = 60;
    TextTable valid_barcodes;  // empty: every barcode
    std::string valid_barcodes_file;

    ListedDroplets plp_droplets;  // of the droplet file that `load_from_plp` read
    ListedBases plp_bases;        // of its base file

    /// By row of the loaded droplet file: the droplet's id, or `kSkipped`.
    std::vector<int32_t> plp_cell_ids;
    static constexpr int32_t kSkipped = -1;

    TextTable chroms;  // contig names by `sc_snp_t::rid`
    std::vector<sc_snp_t> snps;
    UmiCodec umi_codec;

    // By droplet id.
    TextTable bcs;
    std::vector<int64_t> cell_reads;
    std::vector<int64_t> cell_snp_obs;  // bases recorded, repeats included
    std::vector<int64_t> cell_uniq;     // (SNP, UMI) pairs
    std::vector<int32_t> cell_snps;     // covered SNPs; set by `finish`
    std::vector<double> cell_scores;    // for the genotype-free deconvolution to fill

private:
    void resize_cell_vectors();
    void index_by_cell() const;

    std::vector<std::unique_ptr<double[]>> probabilities_;
    CoveringDroplets pruned_covering_;  // the droplets that `prune_cells` took from
    ObservationStore observations_;

    // Built at the first `cell_umis`, which the producers of pileups never call.
    mutable std::vector<Coverage> by_cell_;
    mutable std::vector<size_t> cell_starts_;
};

/// Orders droplet ids by falling `cell_scores`, with NaN last and the larger id first among equals.
struct sc_drop_comp_t {
    const sc_dropseq_lib_t* lib;

    bool operator()(int32_t i, int32_t j) const;
};

}  // namespace tessary
