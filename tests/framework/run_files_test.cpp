/*
 * Checks two rules for the files of a run: an output may not be written over an input, and a run
 * that ends in a fatal error removes what it had made. The first rule is tested on
 * refuse_outputs_over_inputs directly and then through whole command lines run in a temporary
 * folder. For the second, write_like_a_run creates and notes files, an exit is triggered, and the
 * folder is compared with its earlier state. The record of noted files belongs to the process and
 * not to a TempDir, so it has to be emptied before the next case starts.
 */
#include "framework/run_files.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "framework/Error.h"
#include "support/support.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

TEST(RunFiles, AnOutputThatIsAnInputIsFatalWhateverThePathThatLeadsThere) {
    const TempDir dir;
    const std::string input = dir.write("in.vcf", "text\n");
    dir.write("copy.vcf", "text\n");
    fs::create_symlink(input, dir.path("link.vcf"));
    fs::create_hard_link(input, dir.path("hard.vcf"));
    // hard.vcf has a path of its own that no link resolution leads back to in.vcf, so comparing
    // resolved paths would miss it. copy.vcf holds the same bytes in another file, so comparing
    // contents would refuse too much.
    const struct {
        const char* output;
        bool refused;
    } cases[] = {{"in.vcf", true},   {"./in.vcf", true},  {"link.vcf", true},
                 {"hard.vcf", true}, {"copy.vcf", false}, {"missing.vcf", false}};
    for (const auto& c : cases) {
        const auto check = [&] {
            // An input that does not exist and one with no path stand on both sides of the real
            // one. Neither may end the search or count as a match for other.gz, which does not
            // exist either.
            refuse_outputs_over_inputs(
                {{"sam", dir.path("missing.sam")}, {"vcf", input}, {"sm-list", ""}},
                {dir.path("other.gz"), dir.path(c.output)});
        };
        if (c.refused)
            EXPECT_THAT(fatal_message(check),
                        HasSubstr("Cannot write " + dir.path(c.output) + ": it is the --vcf file " +
                                  input + ". Give --out"));
        else
            EXPECT_EQ(stderr_of(check), "") << c.output;
    }
    // A refusal has to come before the output is opened, since opening it for writing would
    // already empty the input.
    EXPECT_EQ(dir.read("in.vcf"), "text\n");

    // A device or a pipe cannot be overwritten, so it may be read and written alike.
    ASSERT_EQ(mkfifo(dir.path("pipe").c_str(), 0600), 0);
    // The output reaches the device through a link, so the exemption has to look at what the link
    // leads to and not at the link itself.
    fs::create_symlink("/dev/null", dir.path("null.gz"));
    for (const std::string& special : {std::string("/dev/null"), dir.path("pipe")})
        EXPECT_EQ(stderr_of([&] {
                      refuse_outputs_over_inputs({{"group-list", special}},
                                                 {special, dir.path("null.gz")});
                  }),
                  "")
            << special;
}

/// A run that wrote two files, one of them in a folder that it made, beside a file and a folder
/// that were there before, and a device that it wrote to through a link.
void write_like_a_run(const TempDir& dir) {
    // old and old/kept are made without make_folder or note_written_file, so they stand for what
    // the run found in place.
    fs::create_directory(dir.path("old"));
    dir.write("old/kept", "");
    ASSERT_EQ(make_folder(dir.path("made"), 0775), 0);
    ASSERT_EQ(make_folder(dir.path("made/deeper"), 0775), 0);
    // make_folder fails on a folder that exists, and old must not enter the record through that
    // call: the report counts 2 folders, made and made/deeper.
    ASSERT_NE(make_folder(dir.path("old"), 0775), 0);
    // A folder must be empty before it can go, so a has to be removed before deeper, and deeper
    // before made.
    note_written_file(dir.write("made/deeper/a", "a"));
    note_written_file(dir.write("old/b", "b"));
    fs::create_symlink("/dev/null", dir.path("device"));
    // The device is noted like the other outputs but is neither counted nor removed: the 2 files
    // of the report are a and b, and the link is still there afterwards.
    note_written_file(dir.path("device"));
}

void expect_only_what_was_there_before(const TempDir& dir) {
    EXPECT_FALSE(dir.exists("made"));
    EXPECT_FALSE(dir.exists("old/b"));
    EXPECT_TRUE(dir.exists("old/kept"));
    EXPECT_TRUE(fs::is_symlink(dir.path("device")));
}

constexpr const char* kReport =
    "Removed the 2 files and 2 folders that this run had made, so that no part of a failed run "
    "passes for a result\n";

TEST(RunFiles, EveryWayOutAfterAFatalErrorRemovesWhatTheRunMade) {
    {
        const TempDir dir;
        write_like_a_run(dir);
        // The whole text is compared, so the report has to follow the error message and appear
        // once.
        EXPECT_EQ(fatal_message([] { error("no"); }),
                  std::string("\nFATAL ERROR - \nno\n\n") + kReport);
        expect_only_what_was_there_before(dir);
    }
    // The exits happen in a child process, whose removals the parent then sees.
    const struct {
        const char* name;
        void (*fail)();
    } exits[] = {{"numerror", [] { numerror("no"); }},
                 {"print_and_exit", [] { print_and_exit("no\n"); }}};
    for (const auto& c : exits) {
        const TempDir dir;
        write_like_a_run(dir);
        // The child begins with the record that write_like_a_run left and works on the same
        // folder. The last argument is a regular expression searched for in what the child prints
        // to stderr.
        EXPECT_EXIT(c.fail(), testing::ExitedWithCode(1), kReport) << c.name;
        expect_only_what_was_there_before(dir);
        // The child emptied only its own copy of the record, as the two processes share no memory.
        // The next round expects a report of exactly 2 files and 2 folders.
        remove_written_outputs();  // forgets them here too
    }
}

/// How a case lays out its files: each is a few bytes, a link to another, or a second name of it.
struct Layout {
    enum Kind { kFile, kLink, kHardLink } kind;
    const char* name;
    // Relative to the test's folder, like name. The target of a hard link has to come earlier in
    // the list, because the link can be made only to a file that exists.
    const char* target = "";  // of a link
};

void lay_out(const TempDir& dir, const std::vector<Layout>& files) {
    for (const Layout& file : files) {
        fs::create_directories(fs::path(dir.path(file.name)).parent_path());
        // The content of a file is its own name, which lets the test tell later whether it was
        // overwritten.
        if (file.kind == Layout::kFile) dir.write(file.name, file.name);
        if (file.kind == Layout::kLink)
            fs::create_symlink(dir.path(file.target), dir.path(file.name));
        if (file.kind == Layout::kHardLink)
            fs::create_hard_link(dir.path(file.target), dir.path(file.name));
    }
}

TEST(RunFiles, NoCommandWritesOverOneOfItsInputs) {
    using enum Layout::Kind;
    const struct {
        std::string line;
        std::vector<Layout> files;
        // A part of the message. It names the file that an option leads to, which may differ from
        // the option's value: --plp p is reported as p.var.gz or p.plp.gz.
        std::string message;
    } cases[] = {
        {"dsc-pileup --sam r.sam --vcf x.var.gz --out x",
         {{kFile, "r.sam"}, {kFile, "x.var.gz"}},
         "Cannot write x.var.gz: it is the --vcf file x.var.gz"},
        {"dsc-pileup --sam r.sam --vcf ./x.var.gz --out x",
         {{kFile, "r.sam"}, {kFile, "x.var.gz"}},
         "Cannot write x.var.gz: it is the --vcf file ./x.var.gz"},
        {"digital-pileup --sam r.sam --vcf v.vcf --sm-list x.umi.gz --out x",
         {{kFile, "r.sam"}, {kFile, "v.vcf"}, {kFile, "x.umi.gz"}},
         "--sm-list file x.umi.gz"},
        {"sorvane --sam r.sam --vcf k.best --out k",
         {{kFile, "r.sam"}, {kFile, "k.best"}},
         "Cannot write k.best: it is the --vcf file k.best"},
        {"sorvane --plp p --vcf v.vcf --out k",
         {{kFile, "p.var.gz"}, {kLink, "k.best", "p.var.gz"}},
         "Cannot write k.best: it is the --plp file p.var.gz"},
        {"kithra --plp p --init-cluster u.lmix --out u --nsample 2",
         {{kFile, "u.lmix"}},
         "Cannot write u.lmix: it is the --init-cluster file u.lmix"},
        {"kithra-old --plp p --out q --nsample 2 --aux-files",
         {{kFile, "p.plp.gz"}, {kHardLink, "q.ldist.gz", "p.plp.gz"}},
         "Cannot write q.ldist.gz: it is the --plp file p.plp.gz"},
        {"dsc-dump --sam r.sam --group-list o.barcodes.tsv.gz --out o",
         {{kFile, "r.sam"}, {kFile, "o.barcodes.tsv.gz"}},
         "Cannot write o.barcodes.tsv.gz: it is the --group-list file o.barcodes.tsv.gz"},
        {"dsc-dump --sam o.tmp/chunk.00003.tsv.gz --out o",
         {{kFile, "o.tmp/chunk.00003.tsv.gz"}},
         "Cannot write o.tmp/chunk.00003.tsv.gz: it is the --sam file"},
        {"dsc-dump2plp --in d --out p",
         {{kFile, "d.tmp/chunk.00000.tsv.gz"}, {kLink, "p.umi.gz", "d.tmp/chunk.00000.tsv.gz"}},
         "Cannot write p.umi.gz: it is the --in file d.tmp/chunk.00000.tsv.gz"},
        {"plp-make-dge-matrix --plp p --gtf m/gene/genes.tsv --out m",
         {{kFile, "m/gene/genes.tsv"}},
         "Cannot write m/gene/genes.tsv: it is the --gtf file m/gene/genes.tsv"},
    };
    for (const auto& c : cases) {
        const TempDir dir;
        lay_out(dir, c.files);
        // A dump is read as far as its barcodes before anything is written.
        dir.write_gzip("d.barcodes.tsv.gz", tabs("ID BARCODE CHUNK\n0 AAA 0\n"));
        // The files hold just their names and are no valid SAM or VCF, and the kithra case has no
        // file for --plp p at all. The refusal therefore has to come before the inputs are parsed.
        EXPECT_THAT(dir.run_line(c.line), FailsWith(c.message)) << c.line;
        for (const Layout& file : c.files) {
            // Links are left out because a write through one would show in its target, which is
            // listed as a file of its own.
            if (file.kind == kFile) {
                EXPECT_EQ(dir.read_bytes(file.name), file.name) << c.line;
            }
        }
    }
}

}  // namespace
}  // namespace tessary
