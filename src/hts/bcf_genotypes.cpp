// The functions of `BCFFilteredReader` that read a record's genotypes and allele frequencies.

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstring>
#include <numeric>
#include <span>

#include "framework/Error.h"
#include "framework/PhredHelper.h"
#include "framework/utils.h"
#include "hts/bcf_filtered_reader.h"
#include "hts/hts_utils.h"

namespace tessary {
namespace {

constexpr const char* kParseGenotypes =
    "bool BCFFilteredReader::parse_genotypes(bcf_hdr_t*, bcf1_t*)";

/// The allele that a GT value calls; negative for a missing allele and for padding.
int32_t called_allele(int32_t gt) { return gt > 1 ? bcf_gt_allele(gt) : -1; }

/// The genotype proportions that the allele frequencies imply. A haploid has only the homozygous
/// genotypes, and ploidy 0 has none.
template <class Number>
void hardy_weinberg(std::span<const double> frequencies, int ploidy, std::span<Number> genotypes) {
    std::ranges::fill(genotypes, 0);
    for (size_t k = 0; k < frequencies.size(); ++k) {
        if (ploidy == 1) genotypes[diploid_index(k, k)] = frequencies[k];
        if (ploidy != 2) continue;
        for (size_t j = 0; j <= k; ++j)
            genotypes[diploid_index(j, k)] = frequencies[j] * frequencies[k] * (j == k ? 1 : 2);
    }
}

/// Scales the values to sum 1; false when their sum is 0 or no finite number.
template <class Number>
bool normalise(std::span<Number> values) {
    const double sum = std::accumulate(values.begin(), values.end(), 0.0);
    if (sum == 0 || !std::isfinite(sum)) return false;
    for (Number& value : values) value /= sum;
    return true;
}

/// What a sample's values of a probability field amount to.
enum class RowKind { kProbabilities, kMissing, kShort, kRefused };

/// `given` holds the values that the record gives a sample, up to one per genotype. A value left
/// out (".") makes the row missing; a row cut short is `kShort`, which only a diploid sample may
/// not have. `problem` tells why a row is refused.
RowKind classify(std::span<const float> given, size_t n_genotypes, std::string& problem) {
    if (given.empty()) return RowKind::kMissing;
    for (const float value : given) {
        if (bcf_float_is_missing(value)) continue;
        if (!std::isfinite(value)) problem = "which are no probabilities";
        // Logarithms, which scaling to sum 1 would turn upside down.
        if (value < 0) problem = "which holds a negative value, as logarithms do";
        if (!problem.empty()) return RowKind::kRefused;
    }
    if (std::ranges::any_of(given, [](float value) { return bcf_float_is_missing(value); }))
        return RowKind::kMissing;
    if (given.size() < n_genotypes) return RowKind::kShort;
    if (std::ranges::all_of(given, [](float value) { return value == 0; })) {
        problem = "which are no probabilities";
        return RowKind::kRefused;
    }
    return RowKind::kProbabilities;
}

/// Copies the values that a header sample has into `row`, at most one for each genotype, and
/// returns them.
std::span<const float> copy_given(const FormatValues<float>& values, int32_t sample,
                                  std::span<float> row) {
    const size_t n_stored = std::min(row.size(), values.width());
    size_t n_given = 0;
    for (; n_given < n_stored && !bcf_float_is_vector_end(values.at(sample, n_given)); ++n_given)
        row[n_given] = values.at(sample, n_given);
    return row.first(n_given);
}

/// Whether the header declares an INFO field Number=R: its values start with the REF allele's.
bool is_per_allele(const bcf_hdr_t* hdr, const char* tag) {
    const int id = bcf_hdr_id2int(hdr, BCF_DT_ID, tag);
    return bcf_hdr_idinfo_exists(hdr, BCF_HL_INFO, id) &&
           bcf_hdr_id2length(hdr, BCF_HL_INFO, id) == BCF_VL_R;
}

/// The index of the first ALT allele's value among those of the INFO field `tag`. Fatal when the
/// field has more values than the record has ALT alleles, or alleles for Number=R. htslib splits
/// the values at every comma, so a decimal comma makes AF=0,5 the values 0 and 5. For Number=R, a
/// field that gives a value but not one for each allele is fatal too: its one value may be the
/// ALT's, which the REF's place would hide. A lone '.' is a missing field.
int first_alt_value(const char* tag, int n_values, bool first_given, const std::string& vcf,
                    const bcf_hdr_t* hdr, const bcf1_t* rec) {
    const int n_alt = rec->n_allele - 1;
    const bool per_allele = is_per_allele(hdr, tag);
    const int n_expected = per_allele ? n_alt + 1 : n_alt;
    if (n_values > n_expected)
        error(
            "The INFO field %s at %s of %s has %d values, more than the %d %s of the record. Give "
            "one value for each %s, and decimals with a point (AF=0.5, not AF=0,5)",
            tag, position_label(hdr, rec).c_str(), vcf.c_str(), n_values, n_expected,
            per_allele ? "alleles" : (n_alt == 1 ? "ALT allele" : "ALT alleles"),
            per_allele ? "allele, REF first, as its header's Number=R says" : "ALT allele");
    if (per_allele && n_values > 0 && n_values < n_expected && first_given)
        error(
            "The INFO field %s at %s of %s has %d value%s, fewer than the %d alleles of the "
            "record: its header declares %s Number=R, which gives the REF allele's value first "
            "and then one for each ALT allele. Give a value for each allele, REF first, or "
            "declare %s Number=A in the header if the values are the ALT alleles' alone",
            tag, position_label(hdr, rec).c_str(), vcf.c_str(), n_values, n_values == 1 ? "" : "s",
            n_expected, tag, tag);
    return per_allele ? 1 : 0;
}

std::string values_text(std::span<const float> values) {
    std::string text;
    for (const float value : values) {
        if (!text.empty()) text += ',';
        text += bcf_float_is_missing(value) ? "." : strprintf("%g", value);
    }
    return text;
}

/// A missing value counts as the least likely, so a sample without any says nothing.
double likelihood_of(int32_t pl) {
    const bool in_table = pl >= 0 && pl <= phredConverter::kMaxScore;
    return phredConv.phred2ErrRaw[in_table ? pl : phredConverter::kMaxScore];
}

void add_expected_alleles(std::span<const double> posteriors, int ploidy,
                          std::span<double> counts) {
    for (size_t k = 0; k < counts.size(); ++k) {
        for (size_t j = 0; j <= k; ++j) {
            counts[j] += posteriors[diploid_index(j, k)];
            if (ploidy == 2) counts[k] += posteriors[diploid_index(j, k)];
        }
    }
}

/// `gp_buf` for one record, zeroed, as a row for each header sample.
class ProbabilityRows {
public:
    ProbabilityRows(std::vector<float>& buffer, const bcf_hdr_t* header, const bcf1_t* record)
        : buffer_(buffer), width_(bcf_ap2g(record->n_allele, 2)) {
        buffer_.assign(bcf_hdr_nsamples(header) * width_, 0);
    }

    size_t width() const { return width_; }
    std::span<float> operator[](size_t sample) const { return {&buffer_[sample * width_], width_}; }

private:
    std::vector<float>& buffer_;
    size_t width_;
};

/// Whether the header gives the field one value per sample or per ALT allele, as for a dosage: such
/// values are no genotype probabilities, though each sample's row would look merely incomplete.
bool declares_no_genotypes(const bcf_hdr_t* hdr, const char* field) {
    const int id = bcf_hdr_id2int(hdr, BCF_DT_ID, field);
    if (!bcf_hdr_idinfo_exists(hdr, BCF_HL_FMT, id)) return false;
    const uint32_t length = bcf_hdr_id2length(hdr, BCF_HL_FMT, id);
    return length == BCF_VL_A ||
           (length == BCF_VL_FIXED && bcf_hdr_id2number(hdr, BCF_HL_FMT, id) == 1);
}

}  // namespace

bool BCFFilteredReader::parse_genotypes(bcf_hdr_t* hdr, bcf1_t* rec) {
    default_to_newest(hdr, rec);
    const int32_t n_alleles = rec->n_allele;
    if (!gt_buf.fetch(hdr, rec, "GT")) {
        unpack(rec, BCF_UN_STR);
        notice("Failed to parsing genotypes at %s:%s:%s", position_label(hdr, rec).c_str(),
               n_alleles > 0 ? rec->d.allele[0] : ".", n_alleles > 1 ? rec->d.allele[1] : ".");
        return false;
    }
    mask_calls_below(gfilter.min_dp, "DP", hdr, rec);
    mask_calls_below(gfilter.min_gq, "GQ", hdr, rec);

    allele_counts.assign(n_alleles, 0);
    allele_number = 0;
    for (size_t i = 0; i < sample_indices.size(); ++i) {
        for (size_t copy = 0; copy < gt_buf.width(); ++copy) {
            const int32_t allele = called_allele(gt_buf.at(sample_indices[i], copy));
            if (allele >= n_alleles)
                error("The genotype of %s at %s has allele %d, which the record does not list",
                      sample_names[i].c_str(), position_label(hdr, rec).c_str(), allele);
            if (allele < 0 || static_cast<int>(copy) >= ploidies[i]) continue;
            ++allele_counts[allele];
            ++allele_number;
        }
    }
    return true;
}

void BCFFilteredReader::mask_calls_below(int32_t minimum, const char* field, bcf_hdr_t* hdr,
                                         bcf1_t* rec) {
    if (minimum <= 0) return;
    if (!parse_int_fields(field, hdr, rec))
        error("[E:%s:%d %s] Cannot find the field %s from the VCF file at position %s",
              TESSARY_HERE, kParseGenotypes, field, position_label(hdr, rec).c_str());
    // A missing value is stored as a negative number, so it fails too.
    for (int32_t sample = 0; sample < bcf_hdr_nsamples(hdr); ++sample)
        if (field_buf.ints.at(sample, 0) < minimum) gt_buf.fill(sample, bcf_gt_missing);
}

bool BCFFilteredReader::parse_posteriors(bcf_hdr_t* hdr, bcf1_t* rec, const char* field,
                                         double err) {
    default_to_newest(hdr, rec);
    posterior_problem.clear();
    has_genotype.assign(sample_indices.size(), false);
    n_with_genotypes = 0;
    bool parsed = false;
    if (std::strcmp(field, "GT") == 0)
        parsed = posteriors_from_calls(hdr, rec, err);
    else if (std::strcmp(field, "PL") == 0)
        parsed = parse_likelihoods(hdr, rec, field);
    else
        parsed = posteriors_from_probabilities(hdr, rec, field, err);
    if (!parsed && posterior_problem.empty())
        posterior_problem = strprintf("the record has no FORMAT field %s", field);
    return parsed;
}

bool BCFFilteredReader::posteriors_from_calls(bcf_hdr_t* hdr, bcf1_t* rec, double err) {
    if (!parse_genotypes(hdr, rec)) return false;
    frequencies_ = allele_counts;
    for (double& frequency : frequencies_)
        frequency = (frequency + 1.0 / rec->n_allele) / (allele_number + 1);

    const ProbabilityRows rows(gp_buf, hdr, rec);
    const double error_share = rows.width() > 1 ? err / (rows.width() - 1) : 0;
    for (size_t i = 0; i < sample_indices.size(); ++i) {
        const int32_t sample = sample_indices[i];
        const int32_t a = called_allele(gt_buf.at(sample, 0));
        const int32_t b = called_allele(gt_buf.at(sample, 1));
        if (a < 0 || b < 0) {
            hardy_weinberg(frequencies_, ploidies[i], rows[sample]);
        } else {
            std::ranges::fill(rows[sample], error_share);
            rows[sample][diploid_index(std::min(a, b), std::max(a, b))] = 1 - err;
            note_genotype_of(i);
        }
    }
    return true;
}

bool BCFFilteredReader::posteriors_from_probabilities(bcf_hdr_t* hdr, bcf1_t* rec,
                                                      const char* field, double err) {
    if (declares_no_genotypes(hdr, field)) {
        posterior_problem =
            strprintf("the header gives %s one value per sample or per ALT allele", field);
        return false;
    }
    if (!parse_float_fields(field, hdr, rec)) return false;
    const ProbabilityRows rows(gp_buf, hdr, rec);

    // The mean includes one imagined sample from a population with equally frequent alleles.
    std::vector<double>& mean = weights_;
    mean.resize(rows.width());
    frequencies_.assign(rec->n_allele, 1.0 / rec->n_allele);
    hardy_weinberg<double>(frequencies_, 2, mean);
    for (size_t i = 0; i < sample_indices.size(); ++i) {
        const std::span<float> row = rows[sample_indices[i]];
        const std::span<const float> given = copy_given(field_buf.floats, sample_indices[i], row);
        std::string problem;
        RowKind kind = classify(given, row.size(), problem);
        // A haploid has a value for each allele only, and no diploid genotype to say it for.
        if (kind == RowKind::kShort && is_diploid(hdr, rec, i)) {
            problem =
                strprintf("fewer values than the %zu genotypes of a diploid sample", row.size());
            kind = RowKind::kRefused;
        }
        if (kind == RowKind::kRefused) {
            posterior_problem =
                strprintf("%s of sample %s is %s, %s", field, sample_names[i].c_str(),
                          values_text(given).c_str(), problem.c_str());
            return false;
        }
        if (kind == RowKind::kProbabilities) {
            normalise(row);
            for (size_t g = 0; g < row.size(); ++g) mean[g] += row[g];
            note_genotype_of(i);
        } else {
            std::ranges::fill(row, NAN);
        }
    }
    for (double& value : mean) value /= n_with_genotypes + 1;

    for (const int32_t sample : sample_indices) {
        const std::span<float> row = rows[sample];
        for (size_t g = 0; g < row.size(); ++g)
            row[g] = is_present(row[g]) ? mean[g] * err + row[g] * (1 - err) : mean[g];
    }
    return true;
}

bool BCFFilteredReader::is_diploid(bcf_hdr_t* hdr, bcf1_t* rec, size_t i) {
    if (ploidies[i] != 2) return false;
    if (!calls_.fetch(hdr, rec, "GT")) return true;
    return calls_.width() >= 2 && calls_.at(sample_indices[i], 1) != bcf_int32_vector_end;
}

bool BCFFilteredReader::parse_likelihoods(bcf_hdr_t* hdr, bcf1_t* rec, const char* field) {
    constexpr int kIterations = 10;
    default_to_newest(hdr, rec);
    has_genotype.assign(sample_indices.size(), false);
    n_with_genotypes = 0;
    if (!pl_buf.fetch(hdr, rec, field)) return false;
    const ProbabilityRows rows(gp_buf, hdr, rec);
    weights_.resize(rows.width());
    const std::span<double> posteriors = weights_;

    frequencies_.assign(rec->n_allele, 1.0 / rec->n_allele);
    for (int iteration = 1; iteration <= kIterations; ++iteration) {
        allele_counts.assign(rec->n_allele, 0);
        allele_number = 0;
        for (size_t i = 0; i < sample_indices.size(); ++i) {
            hardy_weinberg(frequencies_, ploidies[i], posteriors);
            for (size_t g = 0; g < posteriors.size(); ++g)
                posteriors[g] *= likelihood_of(pl_buf.at(sample_indices[i], g));
            if (!normalise(posteriors)) continue;  // ploidy 0
            add_expected_alleles(posteriors, ploidies[i], allele_counts);
            allele_number += ploidies[i];
            if (iteration != kIterations) continue;
            std::ranges::copy(posteriors, rows[sample_indices[i]].begin());
            bool has_likelihoods = false;
            for (size_t g = 0; g < posteriors.size() && !has_likelihoods; ++g)
                has_likelihoods = is_present(pl_buf.at(sample_indices[i], g));
            if (has_likelihoods) note_genotype_of(i);
        }
        if (allele_number == 0) break;
        for (size_t a = 0; a < frequencies_.size(); ++a)
            frequencies_[a] = allele_counts[a] / allele_number;
    }
    return true;
}

double BCFFilteredReader::calculate_af(bool use_info, bcf_hdr_t* hdr, bcf1_t* rec) {
    default_to_newest(hdr, rec);
    const bool has_alt = rec->n_allele > 1;
    if (use_info && !af_from_genotypes(hdr)) {
        const double af = has_alt ? af_from_info(hdr, rec) : 0;
        // The pileup would carry it on, and every later command refuse it.
        if (!(af >= 0 && af <= 1))
            error("The allele frequency at %s is %g, not a number from 0 to 1",
                  position_label(hdr, rec).c_str(), af);
        return af;
    }

    if (!parse_genotypes(hdr, rec))
        error("[E:%s:%d %s] Cannot find the field GT from the VCF file at position %s",
              TESSARY_HERE, "calculate_af", position_label(hdr, rec).c_str());
    return has_alt && allele_number > 0 ? allele_counts[1] / allele_number : 0;
}

double BCFFilteredReader::af_from_info(bcf_hdr_t* hdr, bcf1_t* rec) {
    const int n_af = bcf_get_info_float(hdr, rec, "AF", &info_floats_.data, &info_floats_.capacity);
    const int alt_af = first_alt_value("AF", n_af, n_af > 0 && is_present(info_floats_[0]),
                                       bcf_file_name, hdr, rec);
    if (n_af > alt_af && is_present(info_floats_[alt_af])) return info_floats_[alt_af];

    notice(
        "WARNING: Cannot find AF field from INFO field in VCF file, now calculate AF from AC/AN");
    const auto required_count = [&](const char* tag, bool per_alt) {
        const int n_values =
            bcf_get_info_int32(hdr, rec, tag, &info_ints_.data, &info_ints_.capacity);
        const bool first_given = n_values > 0 && is_present(info_ints_[0]);
        const int used =
            per_alt ? first_alt_value(tag, n_values, first_given, bcf_file_name, hdr, rec) : 0;
        if (n_values > used && is_present(info_ints_[used])) return info_ints_[used];
        unpack(rec, BCF_UN_STR);
        error("Cannot find %s field from INFO field at %s:%" PRId64, tag,
              contig_label(hdr, rec->rid),
              rec->pos + static_cast<int64_t>(std::strlen(rec->d.allele[0])));
    };
    const double ac = required_count("AC", true);
    const double an = required_count("AN", false);
    return an == 0 ? 0 : ac / an;
}

bool BCFFilteredReader::parse_dosages(bcf_hdr_t* hdr, bcf1_t* rec, const char* field) {
    default_to_newest(hdr, rec);
    if (!ds_buf.fetch(hdr, rec, field)) return false;
    allele_counts.assign(rec->n_allele, 0);
    allele_number = 0;
    for (const int32_t sample : sample_indices) {
        bool complete = true;
        for (size_t allele = 1; allele < allele_counts.size(); ++allele) {
            const float dosage = ds_buf.at(sample, allele - 1);
            if (is_present(dosage)) allele_counts[allele] += dosage;
            complete &= is_present(dosage);
        }
        if (complete) allele_number += 2;
    }
    allele_counts[0] =
        allele_number - std::accumulate(allele_counts.begin(), allele_counts.end(), 0.0);
    return true;
}

bool BCFFilteredReader::parse_int_fields(const char* field, bcf_hdr_t* hdr, bcf1_t* rec) {
    default_to_newest(hdr, rec);
    return field_buf.ints.fetch(hdr, rec, field);
}

bool BCFFilteredReader::parse_float_fields(const char* field, bcf_hdr_t* hdr, bcf1_t* rec) {
    default_to_newest(hdr, rec);
    return field_buf.floats.fetch(hdr, rec, field);
}

bool BCFFilteredReader::set_ploidies_by_sex(const bcf1_t* rec) {
    if (!rec) rec = cursor();
    std::array<int8_t, 2> by_sex{2, 2};  // female, male
    if (rec->rid == x_rid) {
        if (x_nonpar_beg <= rec->pos + 1 && rec->pos + 1 <= x_nonpar_end) by_sex = {2, 1};
    } else if (rec->rid == y_rid) {
        by_sex = {0, 1};
    } else if (rec->rid == mt_rid) {
        by_sex = {1, 1};
    }
    if (by_sex == ploidy_state) return false;

    ploidy_state = by_sex;
    for (size_t i = 0; i < ploidies.size(); ++i) ploidies[i] = by_sex[sample_sexes[i] == kMale];
    return true;
}

const std::string& BCFFilteredReader::get_var_ID(bcf_hdr_t* hdr, bcf1_t* rec) {
    default_to_newest(hdr, rec);
    unpack(rec, BCF_UN_STR);
    var_id.clear();
    append(var_id, contig_label(header(), rec->rid), ':', rec->pos);
    for (uint32_t i = 0; i < rec->n_allele; ++i)
        append(var_id, i == 0 ? ':' : '_', rec->d.allele[i]);
    return var_id;
}

}  // namespace tessary
