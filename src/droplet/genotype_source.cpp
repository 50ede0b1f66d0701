#include "droplet/genotype_source.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <utility>

#include "droplet/likelihoods.h"
#include "framework/Error.h"
#include "hts/bcf_filtered_reader.h"
#include "hts/hts_utils.h"

namespace tessary {
namespace {

constexpr double kHighestErrorRate = 0.999;

ByGenotype pooled_frequencies(std::span<const double> gps) {
    // The small start keeps a genotype possible that nobody in the pool has.
    ByGenotype pooled = {1e-10, 1e-10, 1e-10};
    for (size_t i = 0; i < gps.size(); ++i) pooled[i % kGenotypes] += gps[i];
    const double sum = pooled[0] + pooled[1] + pooled[2];
    for (double& frequency : pooled) frequency /= sum;
    return pooled;
}

}  // namespace

GenotypeSource::GenotypeSource(BCFFilteredReader& reader, GenotypeModel model, std::string caller)
    : reader_(reader), model_(std::move(model)), caller_(std::move(caller)) {}

void GenotypeSource::parse(double err) {
    gps_.clear();
    bcf1_t* record = reader_.cursor();
    if (record->n_allele != 2) return;
    if (!reader_.parse_posteriors(reader_.header(), record, model_.field.c_str(), err))
        error("[E:%s] Cannot parse posterior probability at %s", caller_.c_str(),
              position_label(reader_.header(), record).c_str());
    for (const size_t sample : reader_.sample_indices)
        for (int g = 0; g < kGenotypes; ++g)
            gps_.push_back(reader_.gp_buf.at(kGenotypes * sample + g));
}

std::span<const double> GenotypeSource::probabilities(const char* chrom, double err) {
    parse(err);
    if (gps_.empty()) return {};
    const double e = std::min(error_rate(chrom), kHighestErrorRate);
    if (e > 0) {
        const ByGenotype pooled = pooled_frequencies(gps_);
        for (size_t i = 0; i < gps_.size(); ++i)
            gps_[i] = pooled[i % kGenotypes] * e + gps_[i] * (1 - e);
    }
    return gps_;
}

double GenotypeSource::error_rate(const char* chrom) {
    if (model_.coeff <= 0) return model_.offset;
    bcf1_t* record = reader_.cursor();
    const int n_values = bcf_get_info_float(reader_.header(), record, model_.r2info.c_str(),
                                            &r2_.data, &r2_.capacity);
    if (n_values != 1 || std::isnan(r2_[0]))
        error("Cannot extract %s (1 float value) from INFO field at %s:%" PRId64
              ". Cannot use --geno-error-coeff",
              model_.r2info.c_str(), chrom, record->pos + 1);
    const float unexplained = 1 - r2_[0];
    return unexplained * (1 - model_.offset) * model_.coeff + model_.offset;
}

}  // namespace tessary
