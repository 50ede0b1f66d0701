/*
 * Turns the reader's newest record into three probabilities per selected individual and mixes in
 * the pool's mean genotypes by the error rate. Each call to `probabilities` also settles whether
 * the record held real genotypes, and the note functions rely on that, so they must follow it
 * before the next record is read. At the end the notes are held against the SNPs that droplets
 * cover. If individuals lack genotypes there while others have some, the VCF may be read anew to
 * find a FORMAT field that would serve them, and the run ends with an error.
 */
#include "droplet/genotype_source.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <set>
#include <tuple>
#include <utility>

#include "droplet/likelihoods.h"
#include "droplet/sc_drop_seq.h"
#include "framework/Error.h"
#include "framework/utils.h"
#include "hts/bcf_filtered_reader.h"
#include "hts/hts_utils.h"

namespace tessary {
namespace {

// Below 1, so that an individual's own probabilities keep some weight. At 1 all individuals would
// get the same mixture and could not be told apart.
constexpr double kHighestErrorRate = 0.999;

// Adds up each genotype over the individuals and divides by the total: {1, 0, 0} and {0, 1, 0}
// give 0.5, 0.5 and about 5e-11.
ByGenotype pooled_frequencies(std::span<const double> gps) {
    // The small start keeps a genotype possible that nobody in the pool has.
    ByGenotype pooled = {1e-10, 1e-10, 1e-10};
    for (size_t i = 0; i < gps.size(); ++i) pooled[i % kGenotypes] += gps[i];
    const double sum = pooled[0] + pooled[1] + pooled[2];
    for (double& frequency : pooled) frequency /= sum;
    return pooled;
}

const char* other_fields(const std::string& field) {
    if (field == "GT") return "--field PL or --field GP reads another field";
    if (field == "PL") return "--field GT or --field GP reads another field";
    return "--field GT or --field PL reads another field";
}

}  // namespace

GenotypeSource::GenotypeSource(BCFFilteredReader& reader, GenotypeModel model, std::string caller)
    : reader_(reader), model_(std::move(model)), caller_(std::move(caller)) {}

// Clears the old values first, so that a record without exactly two alleles leaves none behind
// from the record before.
void GenotypeSource::parse(double err) {
    gps_.clear();
    bcf1_t* record = reader_.cursor();
    if (record->n_allele != 2) return;
    if (!reader_.parse_posteriors(reader_.header(), record, model_.field.c_str(), err))
        error("[E:%s] Cannot parse posterior probability at %s (%s, --field %s: %s; %s)",
              caller_.c_str(), position_label(reader_.header(), record).c_str(),
              reader_.bcf_file_name.c_str(), model_.field.c_str(),
              reader_.posterior_problem.c_str(), other_fields(model_.field));
    // The buffer is indexed by the sample's own number, the result by its place in the selection:
    // sample 4 is read from 12 to 14, wherever it lands in `gps_`.
    for (const size_t sample : reader_.sample_indices)
        for (int g = 0; g < kGenotypes; ++g)
            gps_.push_back(reader_.gp_buf.at(kGenotypes * sample + g));
}

std::span<const double> GenotypeSource::probabilities(const char* chrom, double err) {
    parse(err);
    // Set before the early return, so that a skipped record cannot pass for one with genotypes
    // when the SNP is noted.
    has_genotypes_ = !gps_.empty() && reader_.n_with_genotypes > 0;
    if (gps_.empty()) return {};
    const double e = std::min(error_rate(chrom), kHighestErrorRate);
    if (e > 0) {
        // Taken before the loop, which overwrites the values it is computed from. With e = 0.1,
        // {1, 0, 0} in a pool with {0, 1, 0} becomes about {0.95, 0.05, 0}.
        const ByGenotype pooled = pooled_frequencies(gps_);
        for (size_t i = 0; i < gps_.size(); ++i)
            gps_[i] = pooled[i % kGenotypes] * e + gps_[i] * (1 - e);
    }
    return gps_;
}

// Without a coefficient the INFO field is not read, so the VCF need not have it. An offset of 0.1,
// a coefficient of 0.5 and an r2 of 0.8 give 0.2 * 0.9 * 0.5 + 0.1 = 0.19. A large coefficient can
// carry the result past 1; the caller caps it.
double GenotypeSource::error_rate(const char* chrom) {
    if (model_.coeff <= 0) return model_.offset;
    bcf1_t* record = reader_.cursor();
    const int n_values = bcf_get_info_float(reader_.header(), record, model_.r2info.c_str(),
                                            &r2_.data, &r2_.capacity);
    // An absent key gives a negative count, and a missing value is stored as a NaN, so both tests
    // are needed.
    if (n_values != 1 || std::isnan(r2_[0]))
        error("Cannot extract %s (1 float value) from INFO field at %s:%" PRId64
              ". Cannot use --geno-error-coeff",
              model_.r2info.c_str(), chrom, record->pos + 1);
    const float unexplained = 1 - r2_[0];
    return unexplained * (1 - model_.offset) * model_.coeff + model_.offset;
}

void GenotypeSource::note_genotypes_of(int32_t snp) {
    if (!has_genotypes_) return;
    if (std::cmp_greater_equal(snp, with_genotypes_.size())) with_genotypes_.resize(snp + 1);
    with_genotypes_[snp] = true;
    const size_t n_individuals = reader_.has_genotype.size();
    // One flat table with a row per SNP: with three individuals, SNP 2 has the entries 6 to 8.
    // Rows that are skipped while it grows read as untyped.
    const size_t row = static_cast<size_t>(snp) * n_individuals;
    if (typed_at_.size() < row + n_individuals) typed_at_.resize(row + n_individuals);
    for (size_t i = 0; i < n_individuals; ++i) typed_at_[row + i] = reader_.has_genotype[i];
}

void GenotypeSource::note_genotypes_of_covered(int32_t snp) {
    if (!has_genotypes_) return;
    if (std::cmp_greater_equal(snp, with_genotypes_.size())) with_genotypes_.resize(snp + 1);
    with_genotypes_[snp] = true;
    // One flag per individual serves all these SNPs, so flags are only ever set here, never
    // cleared by a later SNP.
    typed_at_covered_.resize(reader_.has_genotype.size());
    for (size_t i = 0; i < typed_at_covered_.size(); ++i)
        if (reader_.has_genotype[i]) typed_at_covered_[i] = true;
}

void GenotypeSource::require_genotypes(const sc_dropseq_lib_t& library) const {
    const auto has_genotypes = [&](int32_t snp) {
        // The vector reaches only as far as the highest SNP noted, so an id beyond its end means
        // no genotypes.
        return std::cmp_less(snp, with_genotypes_.size()) && with_genotypes_[snp];
    };
    const std::span<const Coverage> covered = library.snp_umis();
    // Without any covered SNP no droplet is called, and the VCF is not to blame.
    if (!covered.empty() && !std::ranges::any_of(covered, has_genotypes, &Coverage::snp))
        error(
            "None of the SNPs that the droplets cover has genotypes in %s (--field %s), so no "
            "droplet could be told apart from another. Check that its contig names, positions and "
            "alleles are those of the droplets' sites, and that the field holds the individuals' "
            "genotypes",
            reader_.bcf_file_name.c_str(), model_.field.c_str());
    require_every_individual_typed(library);
}

void GenotypeSource::require_every_individual_typed(const sc_dropseq_lib_t& library) const {
    const size_t n_individuals = reader_.sample_indices.size();
    std::vector<bool> typed = typed_at_covered_;
    // Still empty if no SNP was noted as covered, hence the resize before the rows are added.
    typed.resize(n_individuals);
    // The step must equal the row length used when the SNPs were noted, which is the size of the
    // reader's `has_genotype`.
    for (size_t row = 0; row < typed_at_.size(); row += n_individuals)
        if (!library.snp_umis(static_cast<int32_t>(row / n_individuals)).empty())
            for (size_t i = 0; i < n_individuals; ++i)
                if (typed_at_[row + i]) typed[i] = true;
    std::vector<std::string> untyped;
    for (size_t i = 0; i < n_individuals; ++i)
        if (!typed[i]) untyped.push_back(reader_.sample_names[i]);
    // Where nobody has a genotype, the VCF does not fit the pileup, and no individual is to blame.
    if (untyped.empty() || untyped.size() == n_individuals) return;
    const auto count = std::ssize(untyped);
    const bool one = count == 1;
    // Leaving out a member of the pool gets its cells called as others, so a field that holds
    // its genotypes is the better cure.
    const std::string other_field = other_field_cure(library, untyped);
    // The cure is a clause that the message goes on from: "Its GT holds genotypes there, so give
    // --field GT, or leave it out of --sm/--sm-list".
    const std::string leave = other_field.empty() ? "Leave" : other_field + ", or leave";
    error(
        "%s %s no genotype in %s (--field %s) at any site that the droplets cover: every value of "
        "the field is missing there, so %s would take the pool's mean genotypes, and droplets of "
        "people outside the pool would be called %s singlets. %s %s out of --sm/--sm-list, "
        "naming the individuals of the pool there",
        first_names(count, count, [&](int64_t i) { return untyped[i]; }).c_str(),
        one ? "has" : "have", reader_.bcf_file_name.c_str(), model_.field.c_str(),
        one ? "it" : "they", one ? "its" : "their", leave.c_str(), one ? "it" : "them");
}

std::string GenotypeSource::other_field_cure(const sc_dropseq_lib_t& library,
                                             const std::vector<std::string>& untyped) const {
    // A stream has been read once and cannot be read again for the other field.
    if (reader_.reads_a_stream()) return "";
    // The first field that helps anybody wins, even if the next would help more individuals. Each
    // try reads the whole VCF again, which is affordable only because the run is about to end.
    for (const char* field : {"GT", "GP"}) {
        if (model_.field == field) continue;
        const std::vector<std::string> typed = typed_in_field(field, library, untyped);
        if (typed.empty()) continue;
        const auto count = std::ssize(typed);
        if (typed.size() == untyped.size())
            return strprintf("%s %s holds genotypes there, so give --field %s",
                             count == 1 ? "Its" : "Their", field, field);
        return strprintf("The %s of %s holds genotypes there, so give --field %s", field,
                         first_names(count, count, [&](int64_t i) { return typed[i]; }).c_str(),
                         field);
    }
    return "";
}

// Collects the covered sites by contig name, position and alleles, then reads the VCF a second
// time for these individuals alone and marks who has a genotype at such a site.
std::vector<std::string> GenotypeSource::typed_in_field(
    const char* field, const sc_dropseq_lib_t& library,
    const std::vector<std::string>& individuals) const {
    // A pileup names its own contigs; the SNPs of a walk carry the VCF's contig ids.
    const bool named = !library.chroms.empty();
    using Site = std::tuple<std::string, int32_t, char, char>;
    std::set<Site> covered;
    for (const Coverage& coverage : library.snp_umis()) {
        const sc_snp_t& snp = library.snps[coverage.snp];
        const char* contig =
            named ? library.chroms.c_str(snp.rid) : contig_label(reader_.header(), snp.rid);
        covered.emplace(contig, snp.pos, upper_base(snp.ref), upper_base(snp.alt));
    }
    const auto is_covered = [&](const std::string& contig, const sc_snp_t& site) {
        for (const std::string& name : {contig, other_contig_spelling(contig)})
            if (covered.contains({name, site.pos, site.ref, site.alt})) return true;
        return false;
    };

    // The first reading is past these records, so the file is read again.
    BCFFilteredReader again;
    again.bcf_file_name = reader_.bcf_file_name;
    again.sample_id_set.insert(individuals.begin(), individuals.end());
    again.progress_interval = 0;
    again.init_params();
    std::vector<bool> typed(again.sample_names.size());
    while (bcf1_t* record = again.read()) {
        if (record->n_allele != 2) continue;
        if (!is_covered(contig_label(again.header(), record->rid), site_of(record))) continue;
        // Unlike in `parse`, a record without the field is passed over: this is only a search for
        // a better field, and other records may have it.
        if (!again.parse_posteriors(again.header(), record, field, 0)) continue;
        for (size_t i = 0; i < typed.size(); ++i)
            if (again.has_genotype[i]) typed[i] = true;
    }
    std::vector<std::string> names;
    for (const std::string& name : individuals) {
        // The new reader may list the samples in another order, so each is looked up by name. A
        // name it lacks gives the end position, at which `at` throws.
        const auto at = std::ranges::find(again.sample_names, name) - again.sample_names.begin();
        if (typed.at(at)) names.push_back(name);
    }
    return names;
}

}  // namespace tessary
