// A sparse matrix of UMI counts, features by droplets, and the files that hold it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "expression/gtf_elements.h"

namespace tessary {

struct CountEntry {
    int32_t column;  // 0-based
    uint32_t count;  // above 0
};

struct CountRow {
    const gtfElement* feature;
    std::vector<CountEntry> entries;  // by ascending column
};

/// The counts of the genes, of the transcripts or of the exons.
struct CountMatrix {
    std::string_view type;
    std::vector<CountRow> rows;
};

/// Writes three files into an existing directory: barcodes.tsv names the columns, genes.tsv names
/// the rows, and matrix.mtx holds the counts in MatrixMarket coordinate format. `before_row` is
/// called once for each row of the last.
void write_count_matrix(const std::string& directory, const CountMatrix& matrix,
                        const std::vector<std::string>& barcodes,
                        const std::function<void()>& before_row);

/// The paths of those three files.
std::vector<std::string> count_matrix_files(const std::string& directory);

}  // namespace tessary
