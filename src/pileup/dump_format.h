// The layout of a dump: what dsc-dump writes under its prefix and dsc-dump2plp reads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/tsv_reader.h"
#include "hts/pileup_format.h"
#include "pileup/walk_sink.h"

namespace tessary {

constexpr int32_t kMostChunks = 99999;

/// One row per barcode, with the chunk that holds all of its reads.
struct DumpBarcodeTable : PileupTable {
    enum Column { kId, kBarcode, kChunk, kColumns };
};
constexpr DumpBarcodeTable kDumpBarcodeTable{{".barcodes.tsv.gz", "ID\tBARCODE\tCHUNK\n"}};

/// One row per distinct site, with the columns of a pileup's SNP file.
constexpr SnpTable kDumpVariantTable{{".variants.tsv.gz", "ID\tCHROM\tPOS\tREF\tALT\tAF\n"}};

std::string chunk_directory(const std::string& prefix);
std::string chunk_path(const std::string& prefix, int32_t chunk);

/// Appends a read's row of a chunk file; its droplet is the id of its barcode.
void append_chunk_row(std::string& row, const WalkedRead& read, std::string_view contig);

/// Such a row as it is read back. The texts point into the reader's line.
struct ChunkRow {
    int32_t barcode_id = 0;
    std::string_view umi;
    bool reverse = false;
    std::vector<BlockText> blocks;
    std::vector<SiteBase> bases;

    /// Takes the reader's current line. A malformed one, or a site that is not among the dump's
    /// `n_variants`, is fatal.
    void parse(const tsv_reader& reader, int32_t n_variants);
};

}  // namespace tessary
