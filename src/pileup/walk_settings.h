// What steers a walk over reads and variant sites: the user's options and the command's rules.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "droplet/text_table.h"
#include "framework/run_files.h"
#include "hts/bcf_filtered_reader.h"
#include "hts/sam_filtered_reader.h"

namespace tessary {

struct WalkOptions {
    std::string sam;
    std::string vcf;
    std::string region;             // of both inputs; empty: everything
    std::vector<std::string> sm;    // the VCF's samples to use, with those in `sm_list`
    std::string sm_list;            // neither: all of them
    int32_t sam_verbose = 1000000;  // records between progress notices
    int32_t vcf_verbose = 10000;

    std::string tag_group = "CB";   // empty: all reads are of the droplet "."
    std::string tag_umi = "UB";     // empty: every read gets a random UMI
    std::string group_list;         // file of the barcodes to consider; empty: all
    bool skip_empty_group = false;  // drop a read without the tag instead of calling it "."
    bool skip_empty_umi = false;

    /// Unmapped, secondary, QC-failed, duplicate and supplementary reads.
    int32_t excl_flag = 3844;
    /// A second FLAG mask, whose reads get a count of their own.
    std::optional<int32_t> exclude_flag;
    int32_t min_mq = 20;
    int32_t min_bq = 13;
    int32_t cap_bq = 40;
    int32_t min_td = 0;  // a base needs min_td - 1 others between it and either end of the read

    /// The files that these options name, each with its option.
    std::vector<RunInput> files() const;
};

/// The command on whose behalf shared code speaks: `{TESSARY_HERE, "cmdVellDscPileup"}`.
struct CommandIdentity {
    const char* unit;
    int line;
    const char* function;

    std::string signature() const;

    /// "[E:unit:line function]"
    std::string error_prefix() const;
};

/// Where the commands' walks differ. The defaults are those of dsc-pileup.
struct WalkRules {
    CommandIdentity command;

    /// When the first variant is read, which decides the message for inputs with two faults.
    enum class FirstVariant { kBeforeContigs, kBeforeNoMatchTest, kAfterContigs };
    FirstVariant first_variant = FirstVariant::kAfterContigs;

    /// For which reads it is fatal that the VCF has got to a contig beyond those it shares with
    /// the reads. A command that checks this also advises on mending the VCF's header.
    enum class AbsentContigCheck { kNone, kReadsOnVcfContigs, kEveryRead };
    AbsentContigCheck absent_contig_check = AbsentContigCheck::kEveryRead;

    bool check_contig_order = true;
    /// Mapped reads on a contig that the VCF lacks are dropped before their barcode is taken.
    bool drop_reads_off_vcf_contigs = false;
    bool empty_tag_group_is_missing_tag = false;
    const char* random_umi_prefix = "";
};

/// The inputs of a walk. A command opens them in the order that it wants.
struct WalkInputs {
    TextTable group_barcodes;  // empty: every barcode
    BCFFilteredReader variants;
    SAMFilteredReader reads;

    void load_group_list(const WalkOptions& options);
    void open_variants(const WalkOptions& options);
    void open_reads(const WalkOptions& options);

    /// All three as the pileup producers open them, and the test for their output prefix.
    void open_for_producer(const WalkOptions& options, bool with_variants, const std::string& out,
                           const CommandIdentity& command);
};

}  // namespace tessary
