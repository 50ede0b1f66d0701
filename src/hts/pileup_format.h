// The layout of the pileup file set: four gzip-compressed, tab-separated files under one prefix.
// Everything that writes or reads them takes names, columns and block texts from here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/run_files.h"
#include "framework/tsv_reader.h"

namespace tessary {

/// One file of the set.
struct PileupTable {
    const char* suffix;
    std::string_view header;  // the whole first line; empty for a file without one

    std::string path(const std::string& prefix) const { return prefix + suffix; }

    /// Whether the reader's current line is the header.
    bool is_header(const tsv_reader& reader) const;
};

/// One row per droplet.
struct DropletTable : PileupTable {
    enum Column { kId, kBarcode, kReads, kUmis, kUmisWithSnp, kSnps };
};
constexpr DropletTable kDropletTable{
    {".cel.gz", "#DROPLET_ID\tBARCODE\tNUM.READ\tNUM.UMI\tNUM.UMIwSNP\tNUM.SNP\n"}};

/// NUM.UMI of every droplet when the producer was told to skip the UMI file.
constexpr const char* kSkippedUmiCount = ".";

/// The same file without NUM.UMIwSNP: nothing writes this form, but the matrix command reads it.
struct ShortDropletTable : PileupTable {
    enum Column { kId, kBarcode, kReads, kUmis, kSnps };
};
constexpr ShortDropletTable kShortDropletTable{
    {".cel.gz", "#DROPLET_ID\tBARCODE\tNUM.READ\tNUM.UMI\tNUM.SNP\n"}};

/// What a row of the droplet file lists of its droplet.
struct ListedCounts {
    int64_t reads = 0;
    int64_t umis = 0;
    int64_t umis_with_snp = 0;  // 0 in the short form, which lacks the column
    int64_t snps = 0;
};

/// The counts of the reader's current row of the droplet file, in its short form or the full one.
/// A missing column is fatal.
ListedCounts listed_counts(const tsv_reader& row, bool short_form = false);

/// The least that the droplet file must list of a droplet for a reader to take it in.
struct ListedMinimums {
    int32_t reads = 0;
    int32_t umis = 0;  // NUM.UMI, every UMI of the droplet
    int32_t snps = 0;

    bool admit(const ListedCounts& counts) const {
        return counts.reads >= reads && counts.umis >= umis && counts.snps >= snps;
    }
};

/// One row per SNP.
struct SnpTable : PileupTable {
    enum Column { kId, kChrom, kPos, kRef, kAlt, kAf };
};
constexpr SnpTable kSnpTable{{".var.gz", "#SNP_ID\tCHROM\tPOS\tREF\tALT\tAF\n"}};

/// The AF of the current row of a SNP table: a number from 0 to 1, or fatal.
double frequency_at(const tsv_reader& row);

/// One row per SNP and droplet that covers it, with one allele and one quality character per UMI.
struct BaseTable : PileupTable {
    enum Column { kDroplet, kSnp, kAlleles, kQualities };
};
constexpr BaseTable kBaseTable{{".plp.gz", "#DROPLET_ID\tSNP_ID\tALLELES\tBASEQS\n"}};

/// One row per droplet and UMI, with the stretches of the reference that its reads cover. The
/// columns are those of the stranded form; the unstranded one has a single total of bases.
struct UmiTable : PileupTable {
    enum Column { kDroplet, kUmi, kForwardBases, kReverseBases, kFirstBlock };
};
constexpr UmiTable kUmiTable{{".umi.gz", ""}};

/// The paths of these files under one prefix, and the same as the inputs of an option.
std::vector<std::string> table_paths(const std::string& prefix,
                                     std::initializer_list<const PileupTable*> tables);
std::vector<RunInput> table_inputs(const char* option, const std::string& prefix,
                                   std::initializer_list<const PileupTable*> tables);

/// Reads the first line of a file of the set, or of a dump, and returns its number of fields: a
/// file without one is fatal.
int32_t read_first_line(tsv_reader& reader);

/// For the files without a header line. Even one without rows is written with a gzip header, so a
/// file of no bytes is what a killed run left behind, and fatal.
void require_written(const std::string& path);

/// The characters that stand for allele 0 and for quality 0.
constexpr char kAlleleZero = '0';
constexpr char kQualityZero = '!';

/// A stretch of the reference. The contig's name may itself hold colons.
struct BlockText {
    std::string_view contig;
    int32_t beg1;
    int32_t length;

    int32_t end1() const { return beg1 + (length - 1); }
};

struct StrandedBlockText : BlockText {
    bool reverse;
};

/// Each appends a tab and the block: "contig:start:length", the same with ":+" or ":-", and
/// "contig:start-end".
void append_block(std::string& row, const BlockText& block);
void append_stranded_block(std::string& row, const StrandedBlockText& block);
void append_unstranded_block(std::string& row, const BlockText& block);

/// Read the first two of those forms. Nothing for a malformed text or an end beyond 32 bits.
std::optional<BlockText> parse_block(std::string_view text);
std::optional<StrandedBlockText> parse_stranded_block(std::string_view text);

/// Whether the text has the third form.
bool is_unstranded_block(std::string_view text);

}  // namespace tessary
