/*
 * Parses the options, piles up the reads in memory and writes the result as tables.
 * parse_pileup_options fills a PileupOptions through a table of pointers. run_pileup checks the
 * output paths, opens the inputs, lets LibrarySink fill the library and the optional UMI blocks,
 * and hands both to write_pileup. Rows are written only after `fill` has finished and pruned the
 * library, so they show its final state.
 */
#include "pileup/direct_pileup.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "framework/Error.h"
#include "framework/option_rows.h"
#include "pileup/library_sink.h"
#include "pileup/pileup_writer.h"

namespace tessary {
namespace {

/// The pileup of a run, with the names for its two kinds of contig ids.
struct Pileup {
    const sc_dropseq_lib_t& library;
    UmiBlocks* blocks;  // null with --skip-umi
    const bcf_hdr_t* variant_header;
    std::vector<std::string> read_contigs;
};

void write_pileup(const Pileup& pileup, const std::string& out, const CommandIdentity& command) {
    const auto cannot_create = [&](const char* suffix) {
        return strprintf("%s Cannot create %s%s file", command.error_prefix().c_str(), out.c_str(),
                         suffix);
    };
    const sc_dropseq_lib_t& library = pileup.library;
    // All three files are created before any row is written, so a path that cannot be created ends
    // the run before that work. They share one message, with ".*" in place of the suffix.
    OutputFile droplets = create_table(kDropletTable, out, cannot_create(".*"));
    OutputFile snps = create_table(kSnpTable, out, cannot_create(".*"));
    OutputFile bases = create_table(kBaseTable, out, cannot_create(".*"));

    notice("Writing cell information");
    write_droplet_rows(droplets, library, pileup.blocks);
    droplets.close();
    notice("Finished writing cell information");

    notice("Build indices for sparse matrix");
    if (pileup.blocks) {
        OutputFile umis = create_table(kUmiTable, out, cannot_create(kUmiTable.suffix));
        write_umi_rows(umis, library, *pileup.blocks, pileup.read_contigs);
        umis.close();
    }
    // Ids must stay the library's own indices, from 0 to nsnps() - 1, since the base rows name a
    // SNP by its number alone.
    for (int32_t id = 0; id < library.nsnps(); ++id) {
        const sc_snp_t& snp = library.snps[id];
        write_snp_row(snps, id, bcf_hdr_id2name(pileup.variant_header, snp.rid), snp);
    }
    write_base_rows(bases, library);
    bases.close();
    snps.close();
    notice("Finished builing indices for sparse matrix");
}

}  // namespace

PileupOptions parse_pileup_options(int32_t argc, char** argv, PileupOptions defaults) {
    PileupOptions options = std::move(defaults);
    WalkOptions& walk = options.walk;
    // Points into `options`, because `defaults` has been moved from. It is null when there is no
    // default.
    int32_t* const exclude_flag = walk.exclude_flag ? &*walk.exclude_flag : nullptr;
    OptionTable table = {
        kSamHeading,
        kSamOption(&walk.sam),
        kTagGroupOption(&walk.tag_group),
        kTagUmiOption(&walk.tag_umi),
        {"exclude-flag", exclude_flag, "SAM/BAM flag to exclude"},

        kVcfHeading,
        kSitesOption(&walk.vcf),
        kSmOption(&walk.sm),
        kSmListOption(&walk.sm_list),

        kOutputHeading,
        kOutOption(&options.out),
        kSamVerboseOption(&walk.sam_verbose),
        kVcfVerboseOption(&walk.vcf_verbose),
        kSkipUmiOption(&options.skip_umi),

        kSnpReadFilterHeading,
        kCapBqOption(&walk.cap_bq),
        kMinBqOption(&walk.min_bq),
        kMinMqOption(&walk.min_mq),
        kMinTdOption(&walk.min_td),
        kExclFlagOption(&walk.excl_flag),

        kDropletFilterHeading,
        kGroupListOption(&walk.group_list),
        kMinTotalOption(&options.minimums.reads),
        kMinUniqOption(&options.minimums.uniq),
        kMinSnpOption(&options.minimums.snps),
    };
    // Without a default the row holds a null int32_t pointer, and that null is the key to find it
    // by. The row must go before the parsing, or the command line would offer an option with
    // nowhere to store its value.
    if (!exclude_flag)
        table.erase(std::ranges::find(table, OptionVariable(exclude_flag), &longParamList::var));
    parse_command_line(argc, argv, std::move(table));
    warn_if_cap_empties_loaded_pileup(walk.cap_bq);
    return options;
}

void run_pileup(const PileupOptions& options, const WalkRules& rules, UmiBlocks::Strands strands) {
    std::vector<std::string> outputs =
        table_paths(options.out, {&kDropletTable, &kSnpTable, &kBaseTable});
    // The UMI path joins the check only when that file will be written. The check itself comes
    // before the inputs are opened and before any output is created.
    if (!options.skip_umi) outputs.push_back(kUmiTable.path(options.out));
    refuse_outputs_over_inputs(options.walk.files(), outputs);

    WalkInputs inputs;
    inputs.open_for_producer(options.walk, /*with_variants=*/true, options.out, rules.command);

    sc_dropseq_lib_t library;
    UmiBlocks blocks(strands, library.umi_codec);
    const sam_hdr_t* header = inputs.reads.hdr.get();
    // The names of the read contigs are copied, because `fill` closes the reads before
    // write_pileup looks the names up.
    const Pileup pileup{library,
                        options.skip_umi ? nullptr : &blocks,
                        inputs.variants.header(),
                        {header->target_name, header->target_name + header->n_targets}};

    LibrarySink(inputs, library, pileup.blocks).fill(options.walk, rules, options.minimums);
    write_pileup(pileup, options.out, rules.command);
}

}  // namespace tessary
