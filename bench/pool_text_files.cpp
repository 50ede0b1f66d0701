// The variant sites, the gene annotation and the true answer of a simulated pool.

#include "bench/pool_files.h"
#include "framework/Error.h"
#include "framework/utils.h"
#include "hts/output_file.h"

namespace tessary {
namespace {

// With no samples the header stops at the INFO column. The FORMAT definitions, the FORMAT column
// and the donor columns depend on the same count that vcf_row gets, so both must be called with
// one value or the columns no longer match.
std::string vcf_header(const Pool& pool, int samples) {
    std::string text = "##fileformat=VCFv4.2\n";
    for (int contig = 0; contig < pool.contigs(); ++contig)
        append(text, "##contig=<ID=", contig_name(contig), ",length=", pool.contig_length, ">\n");
    text += "##INFO=<ID=AF,Number=A,Type=Float,Description=\"ALT frequency\">\n";
    if (samples > 0)
        text +=
            "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
            "##FORMAT=<ID=GP,Number=G,Type=Float,Description=\"Posterior\">\n";
    text += "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO";
    if (samples > 0) text += "\tFORMAT";
    for (int donor = 0; donor < samples; ++donor) append(text, '\t', donor_name(donor));
    return text + '\n';
}

// Pool positions count from 0 and VCF positions from 1, so pos0 999 is written as 1000.
std::string vcf_row(int contig, const Pool::Site& site, int samples) {
    // Indexed by the number of ALT haplotypes, so each haplotype entry must be 0 or 1. Donor 3
    // owns entries 6 and 7; the values 1 and 0 there add up to 1 and select the "0/1" call.
    constexpr const char* kCalls[] = {"0/0:0.98,0.02,0", "0/1:0.01,0.98,0.01", "1/1:0,0.02,0.98"};
    std::string row =
        strprintf("%s\t%d\t.\t%c\t%c\t.\tPASS\tAF=%f", contig_name(contig).c_str(), site.pos0 + 1,
                  kBases[reference_base(contig, site.pos0)], site.alt, site.alt_frequency);
    if (samples > 0) row += "\tGT:GP";
    for (int donor = 0; donor < samples; ++donor)
        append(row, '\t', kCalls[site.haplotypes[2 * donor] + site.haplotypes[2 * donor + 1]]);
    return row + '\n';
}

void write_vcf(const std::string& path, const Pool& pool, int samples) {
    OutputFile file(path, Compression::kBgzf);
    file.write(vcf_header(pool, samples));
    for (int contig = 0; contig < pool.contigs(); ++contig)
        for (const Pool::Site& site : pool.sites[contig])
            file.write(vcf_row(contig, site, samples));
    // The indexer reads the finished file from disk, so the file must be closed first. It also
    // needs BGZF blocks and ascending positions within a contig.
    file.close();
    if (tbx_index_build(path.c_str(), 0, &tbx_conf_vcf) != 0)
        error("Cannot write the index of %s", path.c_str());
}

// Gives a gene two transcripts, so it must have at least two exons, in ascending order: the gene's
// span runs from the front exon's start to the back exon's end.
std::string gtf_lines(const Pool::Gene& gene, const std::string& number) {
    std::string text;
    // GTF ranges count from 1 and include their end. A half-open span of 100 to 200 therefore
    // becomes 101 to 200: only the start moves.
    const auto add_line = [&](const char* feature, Span span, const std::string& more) {
        append(text, contig_name(gene.contig), "\tsim\t", feature, '\t', span.beg0 + 1, '\t',
               span.end0, "\t.\t", gene.forward ? '+' : '-', "\t.\tgene_id \"G", number,
               "\"; gene_name \"Gene", number, "\"; gene_type \"protein_coding\";", more, '\n');
    };
    const int end0 = gene.exons.back().end0;
    add_line("gene", {gene.exons.front().beg0, end0}, "");
    // The second transcript leaves out the first exon. Of three exons, T.0 lists all and T.1 the
    // last two, and both end where the gene ends.
    for (const size_t first : {0, 1}) {
        const std::string id = strprintf(" transcript_id \"T%s.%zu\";", number.c_str(), first);
        add_line("transcript", {gene.exons[first].beg0, end0}, id);
        for (size_t i = first; i < gene.exons.size(); ++i) add_line("exon", gene.exons[i], id);
    }
    return text;
}

}  // namespace

void write_sites_vcf(const std::string& path, const Pool& pool) { write_vcf(path, pool, 0); }

void write_donors_vcf(const std::string& path, const Pool& pool) {
    write_vcf(path, pool, pool.donors);
}

void write_genes_gtf(const std::string& path, const Pool& pool) {
    OutputFile file(path, Compression::kNone);
    for (int gene = 0; gene < std::ssize(pool.genes); ++gene)
        file.write(gtf_lines(pool.genes[gene], gene_number(gene)));
    file.close();
}

void write_cell_barcodes(const std::string& path, const Pool& pool) {
    OutputFile file(path, Compression::kNone);
    for (int droplet = 0; droplet < std::ssize(pool.cells); ++droplet)
        file.write(barcode_of(droplet) + '\n');
    file.close();
}

// Walks pool.cells by the same index as write_cell_barcodes, so row n of both files is the same
// droplet. Both donor names are printed even if they are equal.
void write_truth(const std::string& path, const Pool& pool) {
    OutputFile file(path, Compression::kNone);
    for (int droplet = 0; droplet < std::ssize(pool.cells); ++droplet) {
        const auto [first, second] = pool.cells[droplet];
        hprintf(file, "%s\t%s\t%s\n", barcode_of(droplet).c_str(), donor_name(first).c_str(),
                donor_name(second).c_str());
    }
    file.close();
}

}  // namespace tessary
