#include "hts/output_file.h"

#include "support/support.h"

namespace tessary {
namespace {

constexpr Compression kCompressions[] = {Compression::kNone, Compression::kGzip,
                                         Compression::kBgzf};

TEST(OutputFile, WritesTextOfAnyLengthInTheFormatAskedFor) {
    const TempDir dir;
    const std::string filler(200000, 'x');
    const std::pair<Compression, htsCompression> formats[] = {{Compression::kNone, no_compression},
                                                              {Compression::kGzip, gzip},
                                                              {Compression::kBgzf, bgzf}};
    for (const auto& [asked, detected] : formats) {
        OutputFile file(dir.path("out"), asked);
        hprintf(file, "%d %s\n", 7, filler.c_str());
        file.write("");
        file.write("end\n");
        file.close();
        EXPECT_EQ(dir.read("out"), "7 " + filler + "\nend\n");
        EXPECT_EQ(HtsFile(hts_open(file.name().c_str(), "r"))->format.compression, detected);
    }
}

TEST(OutputFile, EveryFailureNamesTheFile) {
    const TempDir dir;
    for (const Compression compression : kCompressions) {
        EXPECT_THAT(fatal_message([&] { OutputFile(dir.path("no/dir"), compression); }),
                    HasSubstr("Cannot create " + dir.path("no/dir")));
        // One row fails only when the file is closed, many fail on the way.
        for (const int rows : {1, 200000}) {
            const auto write_rows = [&] {
                OutputFile file(dir.full_disk("full"), compression);
                for (int i = 0; i < rows; ++i) hprintf(file, "%d\n", i);
                file.close();
            };
            EXPECT_THAT(fatal_message(write_rows), HasSubstr(dir.path("full") + ": No space left"));
        }
    }
}

}  // namespace
}  // namespace tessary
