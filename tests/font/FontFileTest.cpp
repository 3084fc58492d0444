// A reuser's own font: the parse entry point with the info and page lines and its refusals,
// and the GL-free measure.
#include <spheres/font/FontFile.h>

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include <spheres/font/EmbeddedFont.h>

using namespace spheres;

namespace {

using spheres::FontError;
using spheres::FontFile;
using spheres::measureText;
using spheres::parseFont;

// The page lines are deliberately awkward: id 1 comes before id 0, one id is 300, and one line has
// no id at all. The quoted names contain spaces, so a parser that splits on blanks without minding
// quotes would cut them short, and the lines end in CRLF.
const char* const twoPages =
    "info face=\"Deja Vu Sans\" size=-24 bold=0\r\n"
    "common lineHeight=28 base=22 scaleW=64 scaleH=32 pages=2\r\n"
    "page id=1 file=\"second page.png\"\r\n"
    "page id=0 file=first.png\r\n"
    "page id=300 file=\"too far.png\"\r\n"
    "page file=\"no id.png\"\r\n"
    "char id=65 x=8 y=4 width=16 height=8 xoffset=1 yoffset=2 xadvance=18 page=1\r\n"
    "kerning first=65 second=65 amount=-3\r\n";

TEST(ParseFont, ReadsTheInfoAndPageLinesWithTheirQuotes) {
    const FontFile font = parseFont(twoPages);
    ASSERT_TRUE(font.ok()) << font.errorMessage;
    EXPECT_EQ(font.errorMessage, "No error.");
    EXPECT_EQ(font.face, "Deja Vu Sans");
    EXPECT_EQ(font.size, -24);
    // The index comes from the id, not from the order of the lines: "second page.png" stands first
    // in the text yet lands at index 1. The lines with id 300 and without an id leave no entry and
    // do not make the font fail.
    EXPECT_EQ(font.pages, (std::vector<std::string>{"first.png", "second page.png"}));
    EXPECT_EQ(font.tables.lineHeight, 28);
    EXPECT_EQ(font.tables.base, 22);
    // An ASSERT, because at(65) below would throw if the glyph were absent.
    ASSERT_EQ(font.tables.glyphs.count(65), 1u);
    const Glyph& a = font.tables.glyphs.at(65);
    EXPECT_EQ(a.page, 1);
    EXPECT_EQ(a.xadvance, 18);
    // Texture coordinates are ready: 8/64 to 24/64 across, 4/32 to 12/32 down.
    EXPECT_FLOAT_EQ(a.texLeft, 0.125f);
    EXPECT_FLOAT_EQ(a.texRight, 0.375f);
    EXPECT_FLOAT_EQ(a.texTop, 0.125f);
    EXPECT_FLOAT_EQ(a.texBottom, 0.375f);
    EXPECT_EQ(font.tables.kerningPairs.at(KerningKey(65, 65)), -3);
}

// The embedded font names its atlas with "data"; its tables are what readDescriptor gives.
TEST(ParseFont, EmbeddedDescriptorGivesTheRenderersTables) {
    const FontFile font = parseFont(embeddedFontDescriptor);
    ASSERT_TRUE(font.ok()) << font.errorMessage;
    EXPECT_EQ(font.face, "Courier New");
    EXPECT_EQ(font.size, 20);
    EXPECT_EQ(font.pages, std::vector<std::string>{"bitmapCourier20"});
    // The same two steps by hand: readDescriptor fills the records, then computeTexCoords derives
    // the texture edges from them. parseFont must have done both for the comparisons below to
    // hold.
    FontTables expected;
    expected.readDescriptor(embeddedFontDescriptor);
    expected.computeTexCoords();
    // Equal sizes, together with finding each expected id through at(), mean that both tables hold
    // the same ids.
    ASSERT_EQ(font.tables.glyphs.size(), expected.glyphs.size());
    for (const auto& entry : expected.glyphs) {
        const Glyph& glyph = font.tables.glyphs.at(entry.first);
        EXPECT_EQ(glyph.x, entry.second.x) << entry.first;
        EXPECT_EQ(glyph.width, entry.second.width) << entry.first;
        // Exact float equality is meant here: both sides should come from the same arithmetic on
        // the same integers, so no tolerance is needed.
        EXPECT_EQ(glyph.texRight, entry.second.texRight) << entry.first;
        EXPECT_EQ(glyph.texBottom, entry.second.texBottom) << entry.first;
    }
}

// The text is a std::string and not a C string because two of the cases contain NUL bytes, which
// would end a C string early.
struct RefusedText {
    const char* name;
    std::string text;
    FontError error;
};

TEST(ParseFont, SaysWhenTheTextIsNoTextDescriptor) {
    // The cases with NUL bytes pass their length explicitly: 20 characters, the NUL and 10 more
    // make 31. The last case has the word "common" only as a key on another line, which must not
    // count as a common line.
    const RefusedText cases[] = {
        {"empty", "", FontError::empty},
        {"whitespace", " \r\n\t\n", FontError::empty},
        {"xml", "<?xml version=\"1.0\"?>\n<font>\n<common lineHeight=\"20\"/>\n</font>\n",
         FontError::xml},
        {"xmlAfterBlankLines", "\n\n  <font><common lineHeight=\"20\"/></font>", FontError::xml},
        {"binary", std::string("BMF\x03\x01\x10\x00\x00\x00", 9), FontError::binary},
        {"nulInText", std::string("common lineHeight=20\0char id=1\n", 31), FontError::binary},
        {"noCommonLine", "info face=x size=9\nchar id=65 xadvance=9\n", FontError::notDescriptor},
        {"commonOnlyAsAKey", "info common=1\n", FontError::notDescriptor},
    };
    for (const RefusedText& c : cases) {
        const FontFile font = parseFont(c.text);
        EXPECT_EQ(font.error, c.error) << c.name;
        EXPECT_FALSE(font.ok()) << c.name;
        EXPECT_NE(font.errorMessage, "No error.") << c.name;
        // A refusal leaves nothing half read: the noCommonLine text has a valid char line, yet no
        // glyph may remain.
        EXPECT_TRUE(font.tables.glyphs.empty()) << c.name;
        EXPECT_TRUE(font.pages.empty()) << c.name;
    }
}

TEST(ParseFont, QuoteLeftOpenRunsToTheEndOfTheLine) {
    // The open quote swallows size=3 into the face, so size keeps its 0. The newline still ends
    // the quote; otherwise the common line would be lost and the font refused.
    const FontFile font = parseFont("info face=\"Open size=3\ncommon base=1\n");
    ASSERT_TRUE(font.ok());
    EXPECT_EQ(font.face, "Open size=3");
    EXPECT_EQ(font.size, 0);
}

// --- measureText ---

FontTables oneGlyph(std::int32_t id, std::int16_t advance) {
    FontTables tables;
    tables.glyphs[id].xadvance = advance;
    return tables;
}

TEST(MeasureText, SumsAdvancesAndKerning) {
    FontTables embedded;
    embedded.readDescriptor(embeddedFontDescriptor);
    EXPECT_EQ(measureText(embedded, "0.0 FPS"), 70);
    EXPECT_EQ(measureText(embedded, ""), 0);
    EXPECT_EQ(measureText(embedded, nullptr), 0);

    // The first character is kerned against a previous id of 0, so "AA" gives 10 - 4 = 6 for the
    // first A and 10 + 2 = 12 for the second.
    FontTables kerned = oneGlyph('A', 10);
    kerned.kerningPairs[KerningKey(0, 'A')] = -4;
    kerned.kerningPairs[KerningKey('A', 'A')] = 2;
    EXPECT_EQ(measureText(kerned, "AA"), 6 + 12);
    // 18 * 1.25 + 0.5 = 23, truncated; 18 * 0.5 + 0.5 = 9.5 gives 9.
    EXPECT_EQ(measureText(kerned, "AA", 1.25f), 23);
    EXPECT_EQ(measureText(kerned, "AA", 0.5f), 9);
}

TEST(MeasureText, ConstTablesStayUnchanged) {
    // Since the object is const, this compiles only if measureText does not ask for tables it may
    // modify.
    const FontTables tables = oneGlyph('A', 10);
    const FontTables before = tables;
    // A tab has no record and no pair: it counts as zero and adds nothing to the tables.
    EXPECT_EQ(measureText(tables, "A\tA"), 20);
    // A lone E9 is the start of a UTF-8 sequence that is cut off by the end of the text. It adds
    // no width, which leaves the 10 of the A.
    EXPECT_EQ(measureText(tables, "A\xE9", TextEncoding::utf8), 10);
    EXPECT_EQ(tables.glyphs.size(), before.glyphs.size());
    EXPECT_TRUE(tables.kerningPairs.empty());
}

TEST(MeasureText, BytesAboveAsciiAreLatin1UnlessUtf8) {
    FontTables tables = oneGlyph(0xE9, 7);  // e with acute
    tables.glyphs[0xC3].xadvance = 100;     // the first byte of its UTF-8 form
    tables.glyphs[0x20AC].xadvance = 9;     // the euro sign
    // Where char is signed this byte is negative, so the glyph is found only if the byte is taken
    // as unsigned before the lookup.
    EXPECT_EQ(measureText(tables, "\xE9"), 7);
    // Read as Latin-1 these are two characters: C3 counts 100 and A9 has no record, so it counts
    // zero. As UTF-8 they form the single id E9, with advance 7.
    EXPECT_EQ(measureText(tables, "\xC3\xA9"), 100);
    EXPECT_EQ(measureText(tables, "\xC3\xA9", TextEncoding::utf8), 7);
    // E2 82 AC decodes to 20AC with advance 9, and C3 A9 to E9 with 7.
    EXPECT_EQ(measureText(tables, "\xE2\x82\xAC\xC3\xA9", TextEncoding::utf8), 16);
}

TEST(MeasureText, StopsAtTheIntRange) {
    const std::string many(70000, 'W');  // 70 000 * 32 767 is past 2^31
    FontTables wide = oneGlyph('W', 32767);
    EXPECT_EQ(measureText(wide, many.c_str()), INT_MAX);
    FontTables backwards = oneGlyph('W', -32768);
    EXPECT_EQ(measureText(backwards, many.c_str()), INT_MIN);
    // The sum itself does not stop: later characters that bring it back count (-70 000, and
    // -70 000 + 0.5 truncates to -69 999).
    FontTables both = oneGlyph('W', 32767);
    both.glyphs['b'].xadvance = -32768;
    EXPECT_EQ(measureText(both, (many + std::string(70000, 'b')).c_str()), -69999);
    FontTables small = oneGlyph('W', 10);
    // 20 * 3e9 is far outside int, and converting such a float to int is undefined in C++, so the
    // limit has to be applied before the conversion.
    EXPECT_EQ(measureText(small, "WW", 3e9f), INT_MAX);
    EXPECT_EQ(measureText(small, "WW", -3e9f), INT_MIN);
}

}  // namespace
