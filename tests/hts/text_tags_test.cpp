/*
 * Searches hand-made tag bytes for a barcode and a UMI, and prints both as one text so that
 * absent, empty and malformed tags can be told apart.
 */
#include "hts/text_tags.h"

#include "support/support.h"

namespace tessary {
namespace {

using namespace std::string_literals;

/// The two texts as "barcode|UMI", with "-" for an absent one.
std::string found_in(const std::string& tag_bytes, const TagNames& names = {"CB", "UB"}) {
    std::vector<uint8_t> data(tag_bytes.begin(), tag_bytes.end());
    // With all lengths zero, the tags start at the first byte of `data`.
    bam1_t read{};
    read.data = data.data();
    read.l_data = static_cast<int>(data.size());
    TagTexts texts;
    if (!find_text_tags(&read, names, texts)) return "malformed";
    return std::string(texts[0].value_or("-")) + "|" + std::string(texts[1].value_or("-"));
}

TEST(TextTags, AreFoundBehindTagsOfEveryType) {
    // One tag of each type, to be stepped over by its width. The array hh holds the bytes "CBZx",
    // which must not be taken for a barcode.
    const std::string others =
        "aaAxbbc1ccS22ddi4444eef4444ffd88888888ggHAB\0hhBs\2\0\0\0CBZxiiZa\tb\0"s;
    const struct {
        // The first tag of a name counts, even if it is no text, and the search stops once both
        // are found. Lengths or counts that run past the end are malformed.
        std::string bytes, found;
    } cases[] = {
        {others + "UBZ\xE9-sixteen-bytes.\0CBZ\0"s, "|\xE9-sixteen-bytes."},
        {"CBZone\0CBZtwo\0"s, "one|-"},
        {"CBC1CBZlate\0UBZ\1\0"s, "-|\1"},
        {"CBZa\0UBZb\0never looked at"s, "a|b"},
        {"", "-|-"},
        {"CBZno end", "malformed"},
        {"CBZlong enough\tfor a word\0"s, "malformed"},
        {"UBZ\n\0"s, "malformed"},
        {"xx?1", "malformed"},
        {"xxi44", "malformed"},
        {"xxBi\xFF\xFF\xFF\xFF", "malformed"},
        {"xxc1y", "malformed"},
    };
    for (const auto& c : cases) EXPECT_EQ(found_in(c.bytes), c.found) << c.bytes;
    EXPECT_EQ(found_in("CBZa\0"s, {"CB", "CB"}), "a|a");
    EXPECT_EQ(found_in("CBZa\0"s, {"", "CB"}), "-|a");
}

}  // namespace
}  // namespace tessary
