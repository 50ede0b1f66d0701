// Reads a pileup file set back into a droplet library.

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <optional>

#include "droplet/genotype_matcher.h"
#include "droplet/sc_drop_seq.h"
#include "framework/Error.h"
#include "framework/utils.h"
#include "hts/bcf_filtered_reader.h"
#include "hts/pileup_format.h"

namespace tessary {
namespace {

constexpr const char* kSignature =
    "int32_t sc_dropseq_lib_t::load_from_plp(const char*, BCFFilteredReader*, const char*, double, "
    "double, const char*, bool)";

/// One file of the set, past its header.
class TableReader : public tsv_reader {
public:
    /// `article` begins the message about a wrong header, which the files spell differently.
    TableReader(const PileupTable& table, const std::string& prefix, const char* article)
        : tsv_reader(table.path(prefix)), n_columns_(read_first_line(*this)) {
        if (table.is_header(*this)) return;
        std::string expected(table.header.substr(0, table.header.size() - 1));
        std::ranges::replace(expected, '\t', ' ');
        error("%s header line of %s is malformed or outdated. Expecting %s", article,
              filename.c_str(), expected.c_str());
    }

    bool next_row() {
        if (read_line() > n_columns_)
            fail("The row has %d columns, but the header has %d", nfields, n_columns_);
        return nfields > 0;
    }

    /// An id that must be the number of one of the `n_rows` rows of another file.
    int32_t row_id_at(int32_t column, const char* name, size_t n_rows,
                      const PileupTable& table) const {
        const int32_t id = count_field_at(column);
        if (static_cast<size_t>(id) >= n_rows)
            fail("%s %d has no row in the %s file", name, id, table.suffix);
        return id;
    }

private:
    int32_t n_columns_;
};

/// Whether the library's barcode list, if it has one, holds the droplet of the row.
bool is_listed(const sc_dropseq_lib_t& library, const TableReader& row) {
    return library.valid_barcodes.empty() ||
           library.valid_barcodes.contains(row.field_at(DropletTable::kBarcode));
}

/// Nothing for a listed droplet that the library's minimums keep out. The counts of a droplet
/// that is not listed are never read; those of the others are noted in `file`.
std::optional<ListedCounts> admit_droplet(const sc_dropseq_lib_t& library, const TableReader& row,
                                          ListedDroplets& file) {
    const ListedCounts counts = listed_counts(row);
    ++file.listed;
    file.highest.reads = std::max(file.highest.reads, counts.reads);
    file.highest.umis = std::max(file.highest.umis, counts.umis);
    file.highest.umis_with_snp = std::max(file.highest.umis_with_snp, counts.umis_with_snp);
    file.highest.snps = std::max(file.highest.snps, counts.snps);
    file.covering.add(counts.reads, counts.umis,
                      static_cast<int32_t>(std::min<int64_t>(counts.snps, INT32_MAX)));
    if (row.field_at(DropletTable::kUmis) == kSkippedUmiCount) file.umis_uncounted = true;
    const ListedMinimums minimums{library.minRead, library.minUMI, library.minSNP};
    if (!minimums.admit(counts)) return std::nullopt;
    if (counts.snps > 0) file.loaded_covering = true;
    return counts;
}

/// Returns the counts by droplet id.
std::vector<ListedCounts> load_droplets(sc_dropseq_lib_t& library, const std::string& prefix) {
    notice("Reading barcode information from %s..", kDropletTable.path(prefix).c_str());
    std::vector<ListedCounts> listed;
    ListedDroplets& file = library.plp_droplets;
    int32_t skipped = 0;
    for (TableReader row(kDropletTable, prefix, "The"); row.next_row(); ++file.rows) {
        const auto row_number = std::ssize(library.plp_cell_ids);
        const int32_t listed_id = row.count_field_at(DropletTable::kId);
        const bool listed_row = is_listed(library, row);
        // Read as text: the counts of a droplet that is not listed are never parsed.
        if (!listed_row && row.field_at(DropletTable::kReads) != "0") file.unlisted_reads = true;
        const std::optional<ListedCounts> counts =
            listed_row ? admit_droplet(library, row, file) : std::nullopt;
        if (!counts) {
            library.plp_cell_ids.push_back(sc_dropseq_lib_t::kSkipped);
            ++skipped;
            continue;
        }
        const int32_t id = library.add_cell(row.field_at(DropletTable::kBarcode));
        // A barcode listed twice would also pass the first test, but shift the droplets after it.
        if (skipped + id != listed_id || listed_id != row_number)
            error(
                "[E:%s] Observed DROPLET_ID %d is different from expected DROPLET_ID. Did you "
                "modify the digital pileup files by yourself?",
                kSignature, listed_id);
        library.plp_cell_ids.push_back(id);
        listed.resize(library.nbcs());
        listed[id] = *counts;
    }
    // Most often the list writes its barcodes otherwise than the pileup does, say without a suffix.
    if (skipped > 0 && file.listed == 0) {
        const auto n_listed = std::ssize(library.valid_barcodes);
        warning(
            "No droplet of %s has a barcode of the list %s (--group-list): none of its %td "
            "barcode%s is in the BARCODE column. Check that the list writes %s as the pileup "
            "does, a suffix such as -1 included",
            kDropletTable.path(prefix).c_str(), library.valid_barcodes_file.c_str(), n_listed,
            plural_s(n_listed), n_listed == 1 ? "it" : "them");
    }
    notice("Finished loading %d droplets, skipping %d", library.nbcs(), skipped);
    return listed;
}

void load_snps(sc_dropseq_lib_t& library, const std::string& prefix) {
    notice("Reading variant information from %s..", kSnpTable.path(prefix).c_str());
    for (TableReader row(kSnpTable, prefix, "THe"); row.next_row();) {
        const double af = frequency_at(row);
        // The order of the rows gives the ids; a row lost or repeated would shift the SNPs after
        // it.
        const int32_t listed_id = row.count_field_at(SnpTable::kId);
        if (listed_id != library.nsnps())
            row.fail("SNP_ID %d is not the number of its row, %d", listed_id, library.nsnps());
        const int32_t id = library.add_snp(
            library.chroms.add(row.field_at(SnpTable::kChrom)), row.count_field_at(SnpTable::kPos),
            row.field_at(SnpTable::kRef)[0], row.field_at(SnpTable::kAlt)[0], af);
        if (id + 2 != row.nlines)
            error("Expected SNP nID = %" PRId64 " but observed %d", row.nlines - 1, id);
    }
    notice("Finished loading %d variants..", library.nsnps());
}

void check_alleles(const TableReader& row, std::string_view alleles, std::string_view qualities) {
    if (alleles.size() != qualities.size()) row.fail("ALLELES and BASEQS differ in length");
    if (!std::ranges::all_of(alleles, [](char c) { return c >= '0' && c <= '9'; }))
        row.fail("ALLELES holds a character that is not a digit");
}

/// Returns the number of bases loaded. Their running number is their UMI.
int64_t load_bases(sc_dropseq_lib_t& library, const std::string& prefix) {
    notice("Reading pileup information from %s..", kBaseTable.path(prefix).c_str());
    int64_t n_loaded = 0;
    ListedBases& file = library.plp_bases;
    for (TableReader row(kBaseTable, prefix, "THe"); row.next_row();) {
        const int32_t cell = library.plp_cell_ids[row.row_id_at(
            BaseTable::kDroplet, "DROPLET_ID", library.plp_cell_ids.size(), kDropletTable)];
        const int32_t snp = row.row_id_at(BaseTable::kSnp, "SNP_ID", library.nsnps(), kSnpTable);
        const std::string_view alleles = row.field_at(BaseTable::kAlleles);
        const std::string_view qualities = row.field_at(BaseTable::kQualities);
        check_alleles(row, alleles, qualities);
        if (cell == sc_dropseq_lib_t::kSkipped) {
            file.of_droplets_left_out = true;
            continue;
        }

        for (size_t i = 0; i < alleles.size(); ++i) {
            const auto quality = static_cast<int8_t>(qualities[i] - kQualityZero);
            if (quality < library.minBQ) {
                ++file.below_min_bq;
                file.highest_quality = std::max<int32_t>(file.highest_quality, quality);
                continue;
            }
            char umi[2 * sizeof n_loaded];
            const char* end = std::to_chars(umi, umi + sizeof umi, n_loaded++, 16).ptr;
            ++library.cell_reads[cell];
            library.add_unique_read(snp, cell, {umi, end}, alleles[i] - kAlleleZero,
                                    std::min<int32_t>(quality, library.capBQ));
        }
    }
    library.finish();
    notice("Finished loading %" PRId64 " UMIs in total..", n_loaded);
    return n_loaded;
}

/// The listed number of reads holds for a droplet none of whose bases were left out.
void restore_read_counts(sc_dropseq_lib_t& library, const std::vector<ListedCounts>& listed) {
    for (size_t id = 0; id < listed.size(); ++id)
        if (library.cell_uniq[id] == listed[id].umis_with_snp &&
            library.cell_snps[id] == listed[id].snps)
            library.cell_reads[id] = listed[id].reads;
}

}  // namespace

std::vector<RunInput> sc_dropseq_lib_t::plp_files(const std::string& prefix) {
    return table_inputs("plp", prefix, {&kDropletTable, &kSnpTable, &kBaseTable});
}

int64_t sc_dropseq_lib_t::load_from_plp(const std::string& prefix, BCFFilteredReader* vr,
                                        const GenotypeModel& model, bool loadUMI) {
    if (loadUMI) error("[E:%s] loadUMI = true option is not implemented yet", kSignature);
    std::optional<GenotypeSource> genotypes;
    if (vr) {
        vr->required_order = BCFFilteredReader::RecordOrder::kWithinContigs;
        if (!vr->read())
            error("[E:%s Cannot read any single variant from %s]%s", kSignature,
                  vr->bcf_file_name.c_str(), vr->why_no_record_passed().c_str());
        genotypes.emplace(*vr, model, kSignature).check_field();
    }

    notice("Loading pileup information with prefix %s", prefix.c_str());
    const std::vector<ListedCounts> listed = load_droplets(*this, prefix);
    load_snps(*this, prefix);
    std::optional<GenotypeMatcher> matcher;
    if (genotypes) matcher.emplace(*this, *vr, *genotypes).check_first_match();
    const int64_t n_bases = load_bases(*this, prefix);
    restore_read_counts(*this, listed);
    // Last, because most SNPs are covered by no droplet and need no memory for genotypes.
    if (matcher) matcher->attach_genotypes();
    return n_bases;
}

}  // namespace tessary
