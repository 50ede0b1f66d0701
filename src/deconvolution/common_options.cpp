/*
 * Holds the checks, filters and explanations that the deconvolution commands share. The filters
 * are copied into a library before it loads a pileup, and the same library is examined afterwards
 * if no droplet can be called. That examination goes from the droplet file to the bases and then
 * to the SNPs, and stops at the first cause that fits, so the user gets one piece of advice. The
 * messages about minimums set each limit beside the highest value found, with the highest values
 * taken from the droplets that the message is about.
 */
#include "deconvolution/common_options.h"

#include <cinttypes>

#include "framework/Error.h"
#include "framework/utils.h"

namespace tessary {

void require_probability(const char* option, double value) {
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // too. Both 0 and 1 are accepted.
    if (!(value >= 0 && value <= 1)) error("--%s must be from 0 to 1, but is %g", option, value);
}

// Nothing is filtered yet: the limits are stored for a later load, so this must come before
// load_from_plp.
sc_dropseq_lib_t filtering_library(const PileupFilters& filters) {
    sc_dropseq_lib_t library;
    library.minRead = filters.minimums.reads;
    library.minUMI = filters.minimums.uniq;
    library.minSNP = filters.minimums.snps;
    library.minBQ = filters.min_bq;
    library.capBQ = filters.cap_bq;
    // Without a list valid_barcodes stays empty, which warn_of_empty_pileup reads as no
    // restriction.
    if (!filters.group_list.empty()) library.load_valid_barcodes(filters.group_list);
    return library;
}

namespace {

/// "--min-umi", as a user types it.
std::string typed(const SharedOption& option) { return std::string("--") + option.name; }

/// For a droplet file of which the library's minimums kept no listed droplet.
void warn_of_minimums(const sc_dropseq_lib_t& library, const std::string& cel) {
    const ListedDroplets& file = library.plp_droplets;
    const std::string umi_option = typed(kMinUmiOption);
    // Uncounted UMIs meet no minimum above 0, so the general advice to lower the value would
    // mislead. With a minimum of 0 the UMIs cannot be the cause, and the message below applies.
    if (file.umis_uncounted && library.minUMI > 0) {
        warning(
            "%s %d keeps none of the %d droplet%s of %s: their NUM.UMI is \".\", which means that "
            "the UMIs were not counted (the pileup was made with --skip-umi). Leave out %s, or "
            "make the pileup again without --skip-umi",
            umi_option.c_str(), library.minUMI, file.listed, plural_s(file.listed), cel.c_str(),
            umi_option.c_str());
        return;
    }
    const std::string total_option = typed(kMinTotalOption), snp_option = typed(kMinSnpOption);
    // Each row sets a minimum beside the highest value among the listed droplets: a --min-total of
    // 500 next to a highest NUM.READ of 320 explains by itself why none was kept.
    const std::string why = why_no_droplet_kept(
        file.listed, {{total_option, library.minRead, file.highest.reads, "NUM.READ"},
                      {umi_option, library.minUMI, file.highest.umis, "NUM.UMI"},
                      {snp_option, library.minSNP, file.highest.snps, "NUM.SNP"}});
    warning("%s (%s), so no droplet is left. Give lower values, or leave the filters out",
            why.c_str(), cel.c_str());
}

/// For a droplet file some of whose listed droplets cover a SNP, though the library's minimums
/// kept only droplets that cover none.
void warn_of_minimums_on_covering(const sc_dropseq_lib_t& library, const std::string& cel) {
    // The highest values are those of droplets that cover a SNP. Over all droplets they could hide
    // the cause: one with 900 reads but no SNP passes a minimum of 500, while the covering ones
    // may reach just 300.
    const CoveringDroplets& covering = library.plp_droplets.covering;
    const std::string total_option = typed(kMinTotalOption), umi_option = typed(kMinUmiOption),
                      snp_option = typed(kMinSnpOption);
    const std::string why = why_no_droplet_kept(
        covering.count, {{total_option, library.minRead, covering.reads, "NUM.READ"},
                         {umi_option, library.minUMI, covering.uniq, "NUM.UMI"},
                         {snp_option, library.minSNP, covering.snps, "NUM.SNP"}});
    warning(
        "%s (counting the droplets of %s that cover a SNP), so no droplet can be called. Give "
        "lower values, or leave the filters out",
        why.c_str(), cel.c_str());
}

}  // namespace

// Returns true if the pileup leaves nothing to call and the reason has been told, here or by the
// loader; false if there are observations or covering droplets. The order of the tests matters, as
// each message relies on the earlier causes being ruled out.
bool warn_of_empty_pileup(const sc_dropseq_lib_t& library, const std::string& prefix) {
    const ListedDroplets& file = library.plp_droplets;
    const std::string cel = kDropletTable.path(prefix);
    if (file.rows == 0) {
        warning(
            "The pileup holds no observation: %s lists 0 droplets, so no droplet can be called. "
            "The command that made the pileup kept none, and its warnings tell why",
            cel.c_str());
        return true;
    }
    if (file.listed == 0) return true;  // the loader has warned of the list
    // Some droplets were listed but none was loaded, so the minimums are to blame.
    if (library.nbcs() == 0) {
        warn_of_minimums(library, cel);
        return true;
    }
    // One loaded observation is enough to work with, and no warning is due.
    if (!library.snp_umis().empty()) return false;
    const ListedBases& bases = library.plp_bases;
    // Droplets were kept, but their bases fell to the quality limit. With --min-BQ 20 and a
    // highest dropped quality of 12, the advice is 12 or lower, the first limit that lets a base
    // through.
    if (bases.below_min_bq > 0) {
        const std::string dropped =
            strprintf("%" PRId64 " base%s", bases.below_min_bq, plural_s(bases.below_min_bq));
        warning(
            "No base of %s passed --min-BQ %d: the droplets loaded have %s, none of a quality "
            "above %d, so no droplet can be called. Give --min-BQ %d or lower",
            kBaseTable.path(prefix).c_str(), library.minBQ, dropped.c_str(), bases.highest_quality,
            bases.highest_quality);
        return true;
    }
    // The droplet file alone would do, but a pileup written by hand may leave NUM.SNP at 0.
    if (file.loaded_covering) return false;
    // Droplets that cover a SNP are in the file, yet none of them was loaded, so the minimums kept
    // just the wrong ones.
    if (file.covering.count > 0) {
        warn_of_minimums_on_covering(library, cel);
        return true;
    }
    // Only where droplets outside the list cover a SNP is the list to blame.
    if (!library.valid_barcodes.empty() && bases.of_droplets_left_out) {
        // Counts the listed droplets, whereas the last warning below counts all rows of the file.
        warning(
            "No droplet that --group-list names covers a SNP: none of the %d droplet%s of %s in "
            "the list has a NUM.SNP above 0, so no droplet can be called. Check that the list %s "
            "names the droplets of cells",
            file.listed, plural_s(file.listed), cel.c_str(), library.valid_barcodes_file.c_str());
        return true;
    }
    // A dump whose reads were all dropped still lists their barcodes, each with no read.
    const char* cause =
        file.highest.reads == 0 && !file.unlisted_reads
            ? "Its droplets have no reads (NUM.READ is 0 in every row): the command that made the "
              "pileup kept none, and its warnings tell why"
        : file.highest.umis_with_snp > 0
            ? "Its droplets have UMIs at SNPs (NUM.UMIwSNP is above 0) but no SNP, which is what "
              "the droplet minimum of the command that made the pileup leaves when it keeps no "
              "droplet (--min-total, --min-uniq or --min-snp of dsc-pileup or digital-pileup): "
              "its warnings tell which, and a lower minimum keeps the droplets' bases"
            : "Its reads cover none of its sites: the VCF and the reads may be on different "
              "builds, and the warnings of the command that made the pileup tell more";
    // By now neither minimums, base quality nor the list explains the lack, so the cause lies in
    // how the pileup was made. The causes are tried in turn: no reads at all, then UMIs at SNPs
    // without a SNP count, then sites that the reads miss. A highest NUM.READ of 500 with no UMI
    // at a SNP gives the last one.
    warning(
        "The pileup holds no observation: none of the %d droplet%s of %s covers a SNP (NUM.SNP is "
        "0 in every row), so no droplet can be called. %s",
        file.rows, plural_s(file.rows), cel.c_str(), cause);
    return true;
}

std::string why_no_covering_droplet_kept(const sc_dropseq_lib_t& library,
                                         const DropletMinimums& minimums) {
    // Taken from the droplets in the library, not from a droplet file, so it also serves a run on
    // alignments.
    const CoveringDroplets covering = library.covering_droplets();
    const std::string total_option = typed(kMinTotalOption), umi_option = typed(kMinUmiOption),
                      snp_option = typed(kMinSnpOption);
    // The values are described in words, not by column names such as NUM.READ, since there may be
    // no droplet file to look them up in.
    return why_no_droplet_kept(
        covering.count, {{total_option, minimums.reads, covering.reads, "number of reads"},
                         {umi_option, minimums.uniq, covering.uniq, "number of UMIs at SNPs"},
                         {snp_option, minimums.snps, covering.snps, "number of SNPs covered"}});
}

}  // namespace tessary
