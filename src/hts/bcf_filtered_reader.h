// The source of variants: the VCF/BCF records that pass a site filter, and the genotypes of the
// selected samples. Set-up and reading are in bcf_filtered_reader.cpp, the genotype functions in
// bcf_genotypes.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "framework/hts_handles.h"
#include "hts/bcf_chunked_reader.h"
#include "hts/bcf_filter_arg.h"
#include "hts/format_values.h"
#include "hts/genomeLoci.h"
#include "hts/record_ring.h"
#include "hts/sex_map.h"
#include "hts/variant_key.h"

namespace tessary {

/// Assign the settings, call `init_params` once, then `read` until it returns null. Every failure
/// is fatal. Wherever a function takes `hdr` and `rec`, null means `header()` and `cursor()`.
class BCFFilteredReader : public RecordRing<BcfRecord, bcf_init> {
public:
    /// Opens the input, sets the filter up and selects the samples.
    void init_params();

    /// The header of the file being read. A VCF's grows when a record uses an undeclared contig.
    bcf_hdr_t* header() const { return cdr.hdr; }

    /// The next record that passes the site filter, or null at the end, when `cursor()` remains the
    /// last one returned. Its contig is one of the header's and its alleles are unpacked; there is
    /// at least REF.
    bcf1_t* read();

    /// The record `i` places after the newest one, counted from 0, among those that pass the site
    /// filter: read from the input now, and returned by `read` in its turn. Null where the input
    /// ends before it. A stream, which cannot be read twice, can be looked into so.
    const bcf1_t* look_ahead(size_t i);

    /// Where the next record of the input lies, whatever the site filter would say of it. Nothing
    /// else of it is decoded, and it takes no place in the ring. Nothing at the end.
    std::optional<RecordPlace> read_place();

    /// Gives the header, once, the contigs that the records use and that neither its lines nor an
    /// index declare, as an index would have. Only a single VCF read without an index may lack
    /// them; others have their contigs already. Tells whether it added any.
    bool add_undeclared_contigs();

    /// Whether the VCF comes through a pipe or another stream that can be read only once, and so
    /// cannot be read ahead for the contigs of its records.
    bool reads_a_stream() const;

    /// Ends the run: the VCF has come to the record at `record` on a contig that its header does
    /// not declare, or that the paired reads lack, or both. The message names `shown` first, and
    /// ends with `cure` when it is given; without one, a contig that the reads lack too gets the
    /// cure of leaving its records out.
    [[noreturn]] void fail_absent_contig(const char* shown, RecordPlace record,
                                         const std::string& cure = {}) const;

    /// The number of records that the ring holds; 0 lets it grow without limit.
    int32_t set_buffer_size(int32_t buffer_size);

    /// Drops the oldest buffered records that end before a position, and returns how many. A null
    /// `chrom` means the start of the newest record.
    int32_t clear_buffer_before(const char* chrom, int32_t pos1);

    /// The site filter that `read` applies.
    bool passed_vfilter(bcf_hdr_t* hdr = nullptr, bcf1_t* rec = nullptr);

    /// After a first `read` that found nothing: " (...)", naming the genotype tests that rejected
    /// every record; empty where they rejected none.
    std::string why_no_record_passed() const {
        return skipped_by.why_none_passed(vfilter, bcf_file_name, n_read, sample_indices.size());
    }

    /// Moves to the first record that ends at or after a position; a null `chrom` means the newest
    /// record's contig. When it gets there by reading on (see `jump_threshold`), that record is the
    /// newest one; through the index it is the next.
    bool jump_to(const char* chrom, int32_t pos1);

    /// Lists a variant and tells whether it is new. From now on `read` returns only the listed
    /// variants, in the order of their keys, each found through the index.
    bool add_variant_to_extract(const bcf_hdr_t* hdr, bcf1_t* rec);

    /// Counts the called alleles of the selected samples into `allele_counts` and `allele_number`.
    /// A record without GT gives a notice and false.
    bool parse_genotypes(bcf_hdr_t* hdr = nullptr, bcf1_t* rec = nullptr);

    /// Fills `gp_buf` from a FORMAT field; false, with the reason in `posterior_problem`, when the
    /// record lacks it.
    ///  - "GT": the called genotype gets 1 - `err` and the others share `err`. A sample without a
    ///    full call gets the Hardy-Weinberg proportions of the site.
    ///  - "PL": as `parse_likelihoods`.
    ///  - any other name: the field's probabilities, scaled to sum 1 and mixed with the samples'
    ///    mean in the proportion `err`. A sample that lacks a value gets the mean, and so does a
    ///    haploid one. Also false for values that are no probabilities: negative, not finite, all
    ///    0, or fewer than a diploid sample's genotypes.
    bool parse_posteriors(bcf_hdr_t* hdr, bcf1_t* rec, const char* field, double err);

    /// Estimates the allele frequencies from phred-scaled likelihoods by EM. Leaves the posteriors
    /// in `gp_buf` and the expected counts in `allele_counts`.
    bool parse_likelihoods(bcf_hdr_t* hdr, bcf1_t* rec, const char* field);

    /// The frequency of the first ALT allele: with `use_info` and all samples selected from INFO
    /// AF, or else AC / AN; otherwise from GT. 0 without an ALT allele or without called alleles.
    double calculate_af(bool use_info, bcf_hdr_t* hdr = nullptr, bcf1_t* rec = nullptr);

    /// Whether `calculate_af` with `use_info` counts the frequency from GT: when the selected
    /// samples are not all of the header's.
    bool af_from_genotypes(const bcf_hdr_t* hdr = nullptr) const {
        return bcf_hdr_nsamples(hdr ? hdr : header()) != std::ssize(sample_indices);
    }

    /// Sums the selected samples' ALT dosages into `allele_counts` and `allele_number`.
    bool parse_dosages(bcf_hdr_t* hdr, bcf1_t* rec, const char* field);

    /// Each fetches a FORMAT field of all samples into its half of `field_buf`; false when absent.
    bool parse_int_fields(const char* field, bcf_hdr_t* hdr = nullptr, bcf1_t* rec = nullptr);
    bool parse_float_fields(const char* field, bcf_hdr_t* hdr = nullptr, bcf1_t* rec = nullptr);

    /// Sets `ploidies` for the record's place and tells whether they changed. Only the extract
    /// mode calls it; otherwise every sample counts as diploid.
    bool set_ploidies_by_sex(const bcf1_t* rec = nullptr);

    /// "chrom:pos0:REF_ALT1_ALT2", valid until the next call.
    const std::string& get_var_ID(bcf_hdr_t* hdr = nullptr, bcf1_t* rec = nullptr);

    // Settings: the input.
    std::string bcf_file_name;       // a file, or a pattern of chunk files (see `genomeChunk`)
    std::string ref_file_name;       // FASTA file whose contigs give the chunks
    std::string interval_file_name;  // or a list of the chunks
    int32_t chunk_unit = kMaxPosition;
    std::string target_region;     // chrom:beg-end
    std::string target_file_name;  // contig, first and last position on each line
    int32_t jump_threshold = 0;    // shorter jumps are made by reading on; `kMaxPosition` for all
    int32_t progress_interval = 10000;  // records between notices; 0 for none

    /// The order that each record must keep to those before it, checked for every record that
    /// `read` and `read_place` take from the input, also those that the site filter drops; one
    /// that breaks it is fatal. For reading in file order: jumps and the extract mode skip about.
    enum class RecordOrder {
        kAny,
        kWithinContigs,  // a record is not below an earlier one of its contig
        kByHeader,       // by the header's contig ids, then by position
    };
    RecordOrder required_order = RecordOrder::kAny;

    /// The reads that the VCF is walked with, if any: a record on a contig that they lack too
    /// cannot be mended in the header, only left out.
    struct PairedReads {
        std::string file_name;
        std::function<bool(const char* contig)> has_contig;
    } paired_reads;

    // Settings: the filters.
    bcf_vfilter_arg vfilter;
    bcf_gfilter_arg gfilter;
    double keep_fraction = 1.0;  // below 1, the chance that a record is kept

    // Settings: the samples, all of them when none is named, and their ploidies.
    std::set<std::string> sample_id_set;
    std::string sample_list_file_name;  // more IDs, in its first column
    std::string sex_map_file_name;
    SexMap sex_map;
    std::string x_label = "X";
    std::string y_label = "Y";
    std::string mt_label = "MT";
    int32_t x_nonpar_beg = 2699520;  // where males have one X: 1-based, inclusive
    int32_t x_nonpar_end = 154931044;

    // The reading.
    BCFChunkedReader cdr;
    genomeLoci target_loci;
    bool extract_mode = false;
    std::set<variantKeyS> variants_to_extract;
    int64_t n_read = 0;     // taken from the input, accepted or not
    int64_t n_skipped = 0;  // rejected by the site filter
    SiteFilterTally skipped_by;
    int64_t n_missing = 0;  // listed variants that were not found
    bool eof = false;

    // The selected samples: in the header's order when all are, else in the order of their names.
    std::vector<std::string> sample_names;
    std::vector<int32_t> sample_indices;  // in the header
    std::vector<int8_t> sample_sexes;
    std::vector<int8_t> ploidies;
    std::array<int8_t, 2> ploidy_state{2, 2};  // by sex
    int32_t x_rid = -1;
    int32_t y_rid = -1;
    int32_t mt_rid = -1;

    // What the genotype functions found in the record they last saw.
    std::vector<double> allele_counts;  // REF first
    int32_t allele_number = 0;
    /// Genotype g of header sample s is at s x G + g, in VCF order. G = n(n + 1)/2 for the record's
    /// n alleles, so it is 3 only at a site with exactly one ALT. Other samples than the selected
    /// ones have zeros.
    std::vector<float> gp_buf;
    FormatValues<int32_t> gt_buf;
    FormatValues<int32_t> pl_buf;
    FormatValues<float> ds_buf;
    struct {
        FormatValues<int32_t> ints;
        FormatValues<float> floats;
    } field_buf;
    std::string var_id;
    /// Of the last `parse_posteriors`: the selected samples that had a genotype of their own rather
    /// than the site's prior, their number, and why it returned false.
    std::vector<bool> has_genotype;  // by selected sample
    int32_t n_with_genotypes = 0;
    std::string posterior_problem;

private:
    void note_genotype_of(size_t i) {
        has_genotype[i] = true;
        ++n_with_genotypes;
    }
    void default_to_newest(bcf_hdr_t*& hdr, bcf1_t*& rec) const {
        if (!hdr) hdr = header();
        if (!rec) rec = cursor();
    }

    void open_input();
    void select_samples();
    void look_up_header_ids();
    bool fetch(bcf1_t* rec);
    void check_order(RecordPlace place);
    [[noreturn]] void fail_contig_out_of_order(RecordPlace place) const;
    bool reads_lack(const char* contig) const;
    [[noreturn]] void fail_unsorted(RecordPlace later, RecordPlace earlier) const;
    bool fetch_accepted(bcf1_t* rec);
    bool fetch_listed(bcf1_t* rec);
    bool find(const variantKeyS& key, bcf1_t* rec);

    void mask_calls_below(int32_t minimum, const char* field, bcf_hdr_t* hdr, bcf1_t* rec);
    bool posteriors_from_calls(bcf_hdr_t* hdr, bcf1_t* rec, double err);
    bool posteriors_from_probabilities(bcf_hdr_t* hdr, bcf1_t* rec, const char* field, double err);
    bool is_diploid(bcf_hdr_t* hdr, bcf1_t* rec, size_t i);
    double af_from_info(bcf_hdr_t* hdr, bcf1_t* rec);

    std::deque<BcfRecord> ahead_;                 // read by `look_ahead`, and not yet by `read`
    mutable std::optional<bool> reads_a_stream_;  // once asked
    int64_t header_changes_seen_ = 0;
    bool undeclared_contigs_added_ = false;
    RecordPlace last_place_{-1, 0};             // of the last record taken from the input
    RecordPlace contig_start_{-1, 0};           // the first record of that one's contig
    RecordPlace last_declared_place_{-1, 0};    // the same on a contig that the header declares
    std::vector<bool> contigs_left_;            // by id: a later record lay on another contig
    std::vector<int64_t> last_pos1_by_contig_;  // the same for each contig, or 0

    // Kept from record to record for their memory.
    HtsBuffer<float> info_floats_;
    HtsBuffer<int32_t> info_ints_;
    std::vector<double> frequencies_;  // by allele
    std::vector<double> weights_;      // by genotype
    FormatValues<int32_t> calls_;      // GT, which tells a haploid sample
};

}  // namespace tessary
