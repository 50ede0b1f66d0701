/*
 * Writes one count matrix as three uncompressed text files: the barcodes, the features and the
 * counts in Matrix Market form. The counts refer to the other two files by line number, so the
 * order of barcodes and rows must be the same in all three.
 */
#include "expression/count_matrix.h"

#include "framework/utils.h"
#include "hts/output_file.h"

namespace tessary {
namespace {

OutputFile create(const std::string& path) {
    return {path, Compression::kNone, "Cannot open file " + path + " for writing"};
}

/// A transcript's id; for an exon, which has none, its transcript's id and its place.
std::string id_within_gene(const gtfElement& feature) {
    if (feature.type == kTranscriptType)
        return static_cast<const gtfTranscript&>(feature).transcript_id;
    // Goes up to the transcript, where the recursion ends, so the parent must not be null. An exon
    // of T1 at 100 to 200 on chr1 becomes "T1:chr1:100-200".
    std::string id = id_within_gene(*feature.parent);
    append(id, ':', feature.gene().seqname, ':', feature.locus.start, '-', feature.locus.end);
    return id;
}

/// The feature's id and the name to show for it.
std::string feature_line(const gtfElement& feature) {
    const gtfGene& gene = feature.gene();
    // Genes must be handled here, because `id_within_gene` expects a transcript or something below
    // one.
    if (feature.type == kGeneType) return gene.gene_id + '\t' + gene.gene_name + '\n';
    const std::string id = id_within_gene(feature);
    return id + '\t' + gene.gene_name + ':' + id + '\n';
}

void write_barcodes(OutputFile file, const std::vector<std::string>& barcodes) {
    for (const std::string& barcode : barcodes) file.write(barcode + '\n');
    file.close();
}

void write_features(OutputFile file, const CountMatrix& matrix) {
    for (const CountRow& row : matrix.rows) file.write(feature_line(*row.feature));
    file.close();
}

void write_entries(OutputFile file, const CountMatrix& matrix, size_t columns,
                   const std::function<void()>& before_row) {
    // The size line stands before the entries, so they are counted in a pass of their own.
    size_t entries = 0;
    for (const CountRow& row : matrix.rows) entries += row.entries.size();
    file.write("%%MatrixMarket matrix coordinate integer general\n%\n");
    hprintf(file, "%zu %zu %zu\n", matrix.rows.size(), columns, entries);

    std::string lines;
    for (size_t row = 0; row < matrix.rows.size(); ++row) {
        before_row();
        lines.clear();
        // Matrix Market counts from 1 and the program from 0: row 0, column 4 with count 2 is
        // written as "1 5 2".
        for (const CountEntry& entry : matrix.rows[row].entries)
            append(lines, row + 1, ' ', entry.column + 1, ' ', entry.count, '\n');
        file.write(lines);
    }
    file.close();
}

}  // namespace

void write_count_matrix(const std::string& directory, const CountMatrix& matrix,
                        const std::vector<std::string>& barcodes,
                        const std::function<void()>& before_row) {
    const std::vector<std::string> paths = count_matrix_files(directory);
    // The indexes rely on the order in which `count_matrix_files` lists the paths; change both
    // together.
    write_barcodes(create(paths[0]), barcodes);
    write_features(create(paths[1]), matrix);
    write_entries(create(paths[2]), matrix, barcodes.size(), before_row);
}

std::vector<std::string> count_matrix_files(const std::string& directory) {
    return {directory + "/barcodes.tsv", directory + "/genes.tsv", directory + "/matrix.mtx"};
}

}  // namespace tessary
