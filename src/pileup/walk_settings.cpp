/*
 * Passes the user's options on to the readers of a walk and words the command's messages. The same
 * region goes to both readers, so variants and reads are limited alike. For a producer the
 * barcodes are loaded first, then the variants if wanted, then the reads.
 */
#include "pileup/walk_settings.h"

#include "framework/Error.h"

namespace tessary {

std::vector<RunInput> WalkOptions::files() const {
    return {{"sam", sam}, {"vcf", vcf}, {"sm-list", sm_list}, {"group-list", group_list}};
}

std::string CommandIdentity::signature() const {
    // For the function "cmdVellDscPileup" this gives "int32_t cmdVellDscPileup(int32_t, char**)".
    return strprintf("int32_t %s(int32_t, char**)", function);
}

std::string CommandIdentity::error_prefix() const {
    return strprintf("[E:%s:%d %s]", unit, line, function);
}

void WalkInputs::load_group_list(const WalkOptions& options) {
    // Without a list the table stays empty, which stands for every barcode.
    if (options.group_list.empty()) return;
    group_barcodes.add_first_column(options.group_list);
    notice("Finished loading %d droplet/cell barcodes to consider", group_barcodes.size());
}

void WalkInputs::open_variants(const WalkOptions& options) {
    variants.bcf_file_name = options.vcf;
    variants.target_region = options.region;
    variants.sample_id_set.insert(options.sm.begin(), options.sm.end());
    variants.sample_list_file_name = options.sm_list;
    variants.progress_interval = options.vcf_verbose;
    variants.init_params();
}

void WalkInputs::open_reads(const WalkOptions& options) {
    reads.sam_file_name = options.sam;
    reads.target_region = options.region;
    reads.exclude_flag = options.excl_flag;
    reads.min_mapq = options.min_mq;
    reads.progress_interval = options.sam_verbose;
    reads.init_params();
}

void WalkInputs::open_for_producer(const WalkOptions& options, bool with_variants,
                                   const std::string& out, const CommandIdentity& command) {
    load_group_list(options);
    if (with_variants) {
        notice("Initializing BCF reader..");
        open_variants(options);
    } else {
        notice("No VCF input file was specified. Skipping reading..");
    }
    notice("Initializing SAM reader..");
    open_reads(options);
    // Tested only after the inputs have been opened; the message carries the full signature,
    // unlike `error_prefix`, which has the bare function name.
    if (out.empty())
        error("[E:%s:%d %s] --out parameter is missing", command.unit, command.line,
              command.signature().c_str());
}

}  // namespace tessary
