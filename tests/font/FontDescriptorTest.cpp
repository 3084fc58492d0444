/*
 * Tests how a font descriptor text becomes tables, and how text is measured with them. The cases
 * follow the data upwards: TokenScanner splits text into words, readKeyValue splits a word into
 * key and number, readDescriptor fills the glyph, kerning and header values, and computeTexCoords
 * turns rectangles into texture coordinates in a later pass. measureAdvance and scaledWidth then
 * work out widths, and nextCharacter decodes the bytes of a text. Table contents are mostly
 * compared as one string made by describe, so its format and the expected strings must change
 * together.
 */
#include <spheres/font/FontDescriptor.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace spheres;

namespace {

// An empty token means the end of the text, so this loop depends on the scanner skipping runs of
// delimiters rather than returning an empty token between them.
std::vector<std::string> allTokens(TokenScanner& scanner) {
    std::vector<std::string> tokens;
    for (std::string token = scanner.nextToken(); !token.empty(); token = scanner.nextToken()) {
        tokens.push_back(token);
    }
    return tokens;
}

using Tokens = std::vector<std::string>;

// Each case is scanned from a new scanner and from one that setText restarts part-way through
// a text split on another set, which must leave nothing of the old text or set behind.
TEST(TokenScanner, SplitsOnItsDelimiterSet) {
    struct Case {
        const char* label;
        std::string text;
        const char* delimiters;  // null: the default whitespace set
        Tokens tokens;
    };
    const Case cases[] = {
        {"runs of whitespace", "  a  b ", nullptr, {"a", "b"}},
        {"an empty text", "", nullptr, {}},
        {"every whitespace character",
         "a\tb\vc\nd\re\ff g",
         nullptr,
         {"a", "b", "c", "d", "e", "f", "g"}},
        {"a set of its own splits only there", "==key==a b=", "=", {"key", "a b"}},
        {"an empty set gives the rest as one token", " a b ", "", {" a b "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TokenScanner fresh =
            c.delimiters ? TokenScanner(c.text, c.delimiters) : TokenScanner(c.text);
        // Left in the middle of a text split on ';'. Had setText kept the old text, "two three"
        // would appear among the tokens; had it kept the old set, "  a  b " would come back whole
        // instead of as a and b.
        TokenScanner restarted("one;two three", ";");
        ASSERT_EQ(restarted.nextToken(), "one");
        if (c.delimiters) {
            restarted.setText(c.text, c.delimiters);
        } else {
            restarted.setText(c.text);
        }
        for (TokenScanner* scanner : {&fresh, &restarted}) {
            EXPECT_EQ(allTokens(*scanner), c.tokens);
            // Past the end it stays there.
            EXPECT_EQ(scanner->nextToken(), "");
        }
    }
}

struct KeyValueCase {
    const char* word;
    const char* key;
    int value;
};

class ReadKeyValue : public ::testing::TestWithParam<KeyValueCase> {};

TEST_P(ReadKeyValue, SplitsAndReadsTheNumber) {
    const KeyValue result = readKeyValue(GetParam().word);
    EXPECT_EQ(result.key, GetParam().key);
    EXPECT_EQ(result.value, GetParam().value);
}

// Runs of '=' are skipped, so "=x=3" gives x and 3, and a third part, as in "a=1=2", is ignored.
// The number is an optional sign and the digits that follow: "12abc" gives 12 and "0,0,0,0" gives
// 0. A missing or unreadable number gives 0, the same as a written zero.
INSTANTIATE_TEST_SUITE_P(
    Words, ReadKeyValue,
    ::testing::Values(
        KeyValueCase{"x=12", "x", 12}, KeyValueCase{"xoffset=-1", "xoffset", -1},
        KeyValueCase{"a=+7", "a", 7}, KeyValueCase{"a=007", "a", 7},
        KeyValueCase{"count=191\"", "count", 191}, KeyValueCase{"padding=0,0,0,0", "padding", 0},
        KeyValueCase{"spacing=1,1", "spacing", 1}, KeyValueCase{"a=12abc", "a", 12},
        KeyValueCase{"a=1=2", "a", 1}, KeyValueCase{"a==7", "a", 7}, KeyValueCase{"=x=3", "x", 3},
        KeyValueCase{"width", "width", 0}, KeyValueCase{"a=", "a", 0}, KeyValueCase{"a=-", "a", 0},
        KeyValueCase{"a=abc", "a", 0}, KeyValueCase{"a=\"Fixed\"", "a", 0},
        KeyValueCase{"a=32767", "a", 32767}, KeyValueCase{"a=-32768", "a", -32768},
        // Out of range values saturate instead of wrapping.
        KeyValueCase{"a=32768", "a", 32767}, KeyValueCase{"a=-32769", "a", -32768},
        KeyValueCase{"a=65536", "a", 32767}, KeyValueCase{"a=99999999999999999999999", "a", 32767},
        KeyValueCase{"a=-99999999999999999999999", "a", -32768}));

// A compact picture of the tables: the header, then every glyph and kerning entry in order.
std::string describe(const FontTables& tables) {
    // Glyph fields come out as x, y, width, height, xoffset, yoffset, xadvance, page. The
    // reciprocals and texture coordinates are left out, so the tests for those read the fields
    // directly.
    std::ostringstream out;
    out << "common " << tables.lineHeight << " " << tables.base << " " << tables.scaleW << " "
        << tables.scaleH;
    for (const auto& entry : tables.glyphs) {
        const Glyph& g = entry.second;
        out << "; char " << entry.first << ": " << g.x << " " << g.y << " " << g.width << " "
            << g.height << " " << g.xoffset << " " << g.yoffset << " " << g.xadvance << " "
            << g.page;
    }
    for (const auto& entry : tables.kerningPairs) {
        out << "; kerning " << entry.first.first << " " << entry.first.second << ": "
            << entry.second;
    }
    return out.str();
}

struct DescriptorCase {
    const char* name;
    const char* text;
    const char* tables;  // as described by describe()
};

// Test names and failures show the case name instead of its bytes.
void PrintTo(const DescriptorCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadDescriptor : public ::testing::TestWithParam<DescriptorCase> {};

TEST_P(ReadDescriptor, FillsTheTables) {
    FontTables tables;
    tables.readDescriptor(GetParam().text);
    EXPECT_EQ(describe(tables), GetParam().tables);
}

// The eight values differ, so two swapped fields would show.
const char* const oneGlyph = "common 0 0 0 0; char 65: 1 2 3 4 5 6 7 8";

// The first word picks the kind of line, and info, page and chars lines are skipped whole. Keys
// apply from left to right to the current id, which starts at 0 on a new line: "char x=7 id=5 y=2"
// puts x in record 0 and y in record 5. Reading an id clears its record, so a repeated id loses
// its earlier fields. A kerning amount is stored when it is read, under the pair known so far, so
// one placed before first and second goes to pair 0 0.
INSTANTIATE_TEST_SUITE_P(
    Descriptors, ReadDescriptor,
    ::testing::Values(
        DescriptorCase{"Empty", "", "common 0 0 0 0"},
        DescriptorCase{"OnlyNewlines", "\n\n\n", "common 0 0 0 0"},
        DescriptorCase{"AllCharKeys",
                       "char id=65 x=1 y=2 width=3 height=4 xoffset=5 yoffset=6 xadvance=7 "
                       "page=8 chnl=15",
                       oneGlyph},
        DescriptorCase{"CommonKeys",
                       "common lineHeight=20 base=15 scaleW=256 scaleH=80 pages=1 packed=0",
                       "common 20 15 256 80"},
        DescriptorCase{"EmptyLinesDoNotEndTheParse",
                       "\ncommon base=15\n\n\nchar id=1 x=2\n\nchar id=3 y=4\n",
                       "common 0 15 0 0; char 1: 2 0 0 0 0 0 0 0; char 3: 0 4 0 0 0 0 0 0"},
        DescriptorCase{"StrayQuoteOnChars", "chars count=191\"\nchar id=1 x=2",
                       "common 0 0 0 0; char 1: 2 0 0 0 0 0 0 0"},
        DescriptorCase{"QuotedSpaceOnInfo",
                       "info face=\"Courier New\" size=20 base=9\npage id=0 data=\"a b\" x=4",
                       "common 0 0 0 0"},
        DescriptorCase{"RepeatedIdReplacesTheRecord",
                       "char id=5 x=1 y=2 width=3\nchar id=5 height=4",
                       "common 0 0 0 0; char 5: 0 0 0 4 0 0 0 0"},
        DescriptorCase{"SecondIdOnOneLineStartsAFreshRecord", "char id=5 x=1 id=6 y=2",
                       "common 0 0 0 0; char 5: 1 0 0 0 0 0 0 0; char 6: 0 2 0 0 0 0 0 0"},
        DescriptorCase{"KeyBeforeIdWritesToIdZero", "char x=7 id=5 y=2",
                       "common 0 0 0 0; char 0: 7 0 0 0 0 0 0 0; char 5: 0 2 0 0 0 0 0 0"},
        DescriptorCase{"NegativeAndSkippedKeys", "char id=9 xoffset=-1 chnl=15 letter=x",
                       "common 0 0 0 0; char 9: 0 0 0 0 -1 0 0 0"},
        DescriptorCase{"Kerning", "kerning first=65 second=86 amount=-2",
                       "common 0 0 0 0; kerning 65 86: -2"},
        DescriptorCase{"KerningAmountBeforeItsPair", "kerning amount=3 first=1 second=2",
                       "common 0 0 0 0; kerning 0 0: 3"},
        DescriptorCase{"KerningPairsOrderedAsSigned",
                       "kerning first=2 second=1 amount=1\nkerning first=-1 second=5 amount=2\n"
                       "kerning first=2 second=-3 amount=3",
                       "common 0 0 0 0; kerning -1 5: 2; kerning 2 -3: 3; kerning 2 1: 1"},
        DescriptorCase{"CrLfLineEndings",
                       "common base=15\r\nchar id=65 x=1 y=2 width=3 height=4 xoffset=5 "
                       "yoffset=6 xadvance=7 page=8\r\n",
                       "common 0 15 0 0; char 65: 1 2 3 4 5 6 7 8"},
        DescriptorCase{"LeadingWhitespace",
                       "   \t char id=65 x=1 y=2 width=3 height=4 xoffset=5 yoffset=6 "
                       "xadvance=7 page=8",
                       oneGlyph},
        DescriptorCase{"KeywordsMatchExactly",
                       "Char id=1 x=1\nchar: id=2 x=2\nchars id=3 x=3\nCOMMON base=4\n"
                       "commons base=5\nkernings amount=6",
                       "common 0 0 0 0"},
        DescriptorCase{"KeysMatchExactly", "char id=1 X=5 widths=6 Width=7 base=8",
                       "common 0 0 0 0; char 1: 0 0 0 0 0 0 0 0"},
        DescriptorCase{"WhitespaceOnlyLine", "  \t \r\nchar id=1 x=2",
                       "common 0 0 0 0; char 1: 2 0 0 0 0 0 0 0"}),
    [](const ::testing::TestParamInfo<DescriptorCase>& info) { return info.param.name; });

TEST(ReadDescriptorText, NullTextChangesNothing) {
    FontTables tables;
    tables.readDescriptor(nullptr);
    EXPECT_EQ(describe(tables), "common 0 0 0 0");
}

TEST(ReadDescriptorText, HeaderValuesTheTextDoesNotSetKeepTheirValues) {
    FontTables tables;
    tables.readDescriptor("common lineHeight=20 base=15 scaleW=256 scaleH=80");
    // A second parse adds to the first: base becomes 12, while the other header values and the
    // reciprocal 1 / 256 stay.
    tables.readDescriptor("common base=12\nchar id=1");
    EXPECT_EQ(describe(tables), "common 20 12 256 80; char 1: 0 0 0 0 0 0 0 0");
    EXPECT_FLOAT_EQ(tables.invScaleW, 1.0f / 256);
}

TEST(TexCoords, CharLinesBeforeTheCommonLineStillGetCoordinates) {
    FontTables tables;
    tables.readDescriptor(
        "char id=65 x=64 y=40 width=32 height=20\ncommon scaleW=256 scaleH=80 lineHeight=20");
    // Coordinates need the atlas size, which may come after the char lines, so they are computed
    // once the text has been read: 64 / 256, 40 / 80, (64 + 32) / 256 and (40 + 20) / 80.
    tables.computeTexCoords();
    const Glyph& a = tables.glyphs.at(65);
    EXPECT_FLOAT_EQ(a.texLeft, 0.25f);
    EXPECT_FLOAT_EQ(a.texTop, 0.5f);
    EXPECT_FLOAT_EQ(a.texRight, 0.375f);
    EXPECT_FLOAT_EQ(a.texBottom, 0.75f);
}

TEST(TexCoords, EdgesPastInt16AreSummedWithoutOverflow) {
    FontTables tables;
    tables.readDescriptor(
        "common scaleW=2 scaleH=2\nchar id=1 x=32767 y=32767 width=32767 "
        "height=1");
    tables.computeTexCoords();
    const Glyph& g = tables.glyphs.at(1);
    // 32767 + 32767 = 65534 would wrap to -2 in 16 bits, so the edge has to be summed in a wider
    // type than the fields have.
    EXPECT_FLOAT_EQ(g.texRight, 65534.0f / 2);
    EXPECT_FLOAT_EQ(g.texBottom, 32768.0f / 2);
}

struct ScaleCase {
    const char* common;
    float invScaleW;
    float invScaleH;
};

class NonPositiveScale : public ::testing::TestWithParam<ScaleCase> {};

// A zero or negative atlas size must not be divided by; its glyphs get zero coordinates.
TEST_P(NonPositiveScale, LeavesTheReciprocalZero) {
    FontTables tables;
    tables.readDescriptor(
        (std::string(GetParam().common) + "\nchar id=1 x=3 y=4 width=5 height=6").c_str());
    tables.computeTexCoords();
    EXPECT_EQ(tables.invScaleW, GetParam().invScaleW);
    EXPECT_EQ(tables.invScaleH, GetParam().invScaleH);
    const Glyph& g = tables.glyphs.at(1);
    // texLeft comes from x = 3 and texBottom from y + height = 10. The axes are independent:
    // scaleW=-256 with scaleH=80 gives a left of 0 and a bottom of 10 / 80 = 0.125.
    EXPECT_EQ(g.texLeft, 3 * GetParam().invScaleW);
    EXPECT_EQ(g.texBottom, 10 * GetParam().invScaleH);
}

INSTANTIATE_TEST_SUITE_P(Scales, NonPositiveScale,
                         ::testing::Values(ScaleCase{"common scaleW=0 scaleH=0", 0, 0},
                                           ScaleCase{"common scaleW=-256 scaleH=80", 0, 1.0f / 80},
                                           ScaleCase{"common scaleW=4 scaleH=-1", 0.25f, 0},
                                           ScaleCase{"common scaleW=abc scaleH=", 0, 0},
                                           ScaleCase{"", 0, 0}));

TEST(TexCoords, AScaleSetToZeroLaterClearsTheReciprocal) {
    FontTables tables;
    tables.readDescriptor("common scaleW=256 scaleH=80\ncommon scaleW=0");
    // computeTexCoords is not called here: readDescriptor itself has to keep the reciprocal in
    // step with the scale, also when the scale goes back to 0.
    EXPECT_EQ(tables.invScaleW, 0.0f);
    EXPECT_FLOAT_EQ(tables.invScaleH, 1.0f / 80);
}

// The widest advance a descriptor can give: 65 538 of them pass the int range.
TEST(MeasureAdvance, SumsKerningAndAdvancesInSixtyFourBits) {
    FontTables tables;
    tables.readDescriptor(
        "char id=65 xadvance=32767\nchar id=66 xadvance=-32768\n"
        "kerning first=65 second=65 amount=1\nkerning first=0 second=66 amount=-5\n");
    // The character before the first counts as 0. "AA" has no pair (0, 65), so it adds 32767, then
    // 1 for the pair (65, 65) and 32767 again. "B" does have a pair (0, 66), so its -5 applies
    // even to a lone character.
    EXPECT_EQ(tables.measureAdvance("AA"), 32767 + 1 + 32767);
    EXPECT_EQ(tables.measureAdvance("B"), -5 - 32768);
    EXPECT_EQ(tables.measureAdvance(""), 0);

    const std::string many(70000, 'A');
    // 70000 advances and the 69999 pairs between them make 2293759999, above the int maximum of
    // 2147483647. Summed in int, it would overflow before scaledWidth could limit it.
    const std::int64_t wide = 70000LL * 32767 + 69999;
    EXPECT_EQ(tables.measureAdvance(many.c_str()), wide);
    EXPECT_EQ(scaledWidth(tables.measureAdvance(many.c_str()), 1.0f),
              std::numeric_limits<int>::max());
    // A missing character or pair is entered as zero, as the text renderer's lookups do.
    EXPECT_EQ(tables.measureAdvance("\t"), 0);
    // This call inserts what it looks up, so measuring can grow both maps. The const call with an
    // encoding, tested further down, does not.
    EXPECT_EQ(tables.glyphs.count(9), 1u);
    EXPECT_EQ(tables.kerningPairs.count(KerningKey(0, 9)), 1u);
}

TEST(ScaledWidth, RoundsByTruncationAndSaturatesAtTheIntRange) {
    struct Case {
        std::int64_t advance;
        float scale;
        int width;
    };
    const int most = std::numeric_limits<int>::max();
    const int least = std::numeric_limits<int>::min();
    // The width is the scaled advance plus 0.5, cut toward zero, so -3 comes out as -2 even at
    // scale 1. The range has to be tested before the conversion, because turning a float outside
    // the int range into an int is undefined. 2147483647 needs that test: its nearest float is
    // 2^31, one past the maximum.
    const Case cases[] = {
        {70, 1.0f, 70},
        {7, 1.5f, 11},   // 10.5 + 0.5
        {-3, 1.0f, -2},  // -2.5 truncated toward zero
        {0, 1.0f, 0},
        {2147483000, 1.0f, 2147483008},  // the float nearest, below 2^31
        {2147483647, 1.0f, most},        // 2^31 as a float
        {-2147483648LL, 1.0f, least},
        {-5000000000LL, 1.0f, least},
        {5000000000LL, -1.0f, least},
        {1, std::numeric_limits<float>::infinity(), most},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.advance);
        EXPECT_EQ(scaledWidth(c.advance, c.scale), c.width);
    }
}

}  // namespace

// Ids are code points: ids past the int16 range stay apart, and so do pairs of them.
TEST(ReadDescriptor, KeepsIdsBeyondSixteenBitsApart) {
    FontTables tables;
    // Ids saturated at 16 bits would fold 40000, 128512 and 32767 into one record, and the count
    // of 3 would fail. The two kerning pairs hold the same ids in opposite order and must stay
    // separate.
    tables.readDescriptor(
        "char id=40000 xadvance=3\nchar id=128512 xadvance=5\nchar id=32767 xadvance=7\n"
        "kerning first=128512 second=40000 amount=-2\n"
        "kerning first=40000 second=128512 amount=4\n");
    ASSERT_EQ(tables.glyphs.size(), 3u);
    EXPECT_EQ(tables.glyphs.at(40000).xadvance, 3);
    EXPECT_EQ(tables.glyphs.at(128512).xadvance, 5);
    EXPECT_EQ(tables.glyphs.at(32767).xadvance, 7);
    EXPECT_EQ(tables.kerningPairs.at(KerningKey(128512, 40000)), -2);
    EXPECT_EQ(tables.kerningPairs.at(KerningKey(40000, 128512)), 4);
    // The fields stay 16-bit; only the ids widen, saturating at the int32 range.
    EXPECT_EQ(readKeyValue("id=99999999999").wideValue, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(readKeyValue("id=-99999999999").wideValue, std::numeric_limits<std::int32_t>::min());
    // The result carries the number in two widths: ids need wideValue, while value stops at the
    // 16-bit limit.
    EXPECT_EQ(readKeyValue("x=40000").value, 32767);
}

// Each case: the bytes, and the characters read from them with where each one ends.
struct Utf8Case {
    const char* name;
    std::string bytes;
    // The second number is the offset just past the character, so a wrong byte count fails even
    // when the character is right.
    std::vector<std::pair<std::int32_t, std::size_t>> characters;
};

class NextCharacter : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(NextCharacter, ReadsUtf8StrictlyAndStaysInsideTheText) {
    const Utf8Case& c = GetParam();
    // A copy in memory of its own, so that a read past the end is the sanitizer's to see.
    const std::unique_ptr<char[]> exact(new char[c.bytes.size()]);
    std::copy(c.bytes.begin(), c.bytes.end(), exact.get());
    const std::string_view text(exact.get(), c.bytes.size());
    std::vector<std::pair<std::int32_t, std::size_t>> read;
    // nextCharacter moves position itself, so the loop has no step of its own. It must advance at
    // least one byte on bad input too, or the loop would not end.
    for (std::size_t position = 0; position < text.size();) {
        const std::int32_t character = nextCharacter(text, position, TextEncoding::utf8);
        read.emplace_back(character, position);
    }
    EXPECT_EQ(read, c.characters) << c.name;
}

constexpr std::int32_t fffd = replacementCharacter;
// A sequence that starts well and is then cut short becomes one replacement: E2 82 before z ends
// at 2, and F0 9F 98 at the end of the text counts once for three bytes. Where the second byte
// cannot follow the lead, as in C0 AF, E0 80, ED A0 or F4 90, the lead is replaced alone and
// reading resumes at the next byte, so ED A0 80 gives three.
INSTANTIATE_TEST_SUITE_P(
    Sequences, NextCharacter,
    ::testing::Values(
        Utf8Case{"Ascii", "Az", {{'A', 1}, {'z', 2}}},
        Utf8Case{"TwoBytes", "\xC3\xA9", {{0xE9, 2}}},
        Utf8Case{"ThreeBytes", "\xE2\x82\xAC", {{0x20AC, 3}}},
        Utf8Case{"FourBytes", "\xF0\x9F\x98\x80", {{0x1F600, 4}}},
        Utf8Case{"Largest", "\xF4\x8F\xBF\xBF", {{0x10FFFF, 4}}},
        Utf8Case{"LoneContinuation", "\x80z", {{fffd, 1}, {'z', 2}}},
        Utf8Case{"OverlongTwo", "\xC0\xAF", {{fffd, 1}, {fffd, 2}}},
        Utf8Case{"OverlongThree", "\xE0\x80\xAF", {{fffd, 1}, {fffd, 2}, {fffd, 3}}},
        Utf8Case{"Surrogate", "\xED\xA0\x80", {{fffd, 1}, {fffd, 2}, {fffd, 3}}},
        Utf8Case{"AboveUnicode", "\xF4\x90\x80\x80", {{fffd, 1}, {fffd, 2}, {fffd, 3}, {fffd, 4}}},
        Utf8Case{"InterruptedByAscii", "\xE2\x82z", {{fffd, 2}, {'z', 3}}},
        Utf8Case{"CutShortAtTheEnd", "a\xF0\x9F\x98", {{'a', 1}, {fffd, 4}}},
        Utf8Case{"LeadAtTheEnd", "\xC3", {{fffd, 1}}},
        Utf8Case{"NeverALead", "\xFF\xFE", {{fffd, 1}, {fffd, 2}}}),
    [](const ::testing::TestParamInfo<Utf8Case>& info) { return std::string(info.param.name); });

TEST(NextCharacter, Latin1IsOneCodePerByte) {
    const std::string_view text("\xC3\xA9");
    std::size_t position = 0;
    // In UTF-8 the same two bytes are the single character U+00E9. Bytes from 0x80 up must come
    // back as positive codes, even where char is signed.
    EXPECT_EQ(nextCharacter(text, position, TextEncoding::latin1), 0xC3);
    EXPECT_EQ(nextCharacter(text, position, TextEncoding::latin1), 0xA9);
    EXPECT_EQ(position, 2u);
}

TEST(MeasureAdvance, Utf8ChangesNothingAndKernsCodePoints) {
    FontTables tables;
    tables.readDescriptor(
        "char id=8364 xadvance=9\nchar id=128512 xadvance=12\nchar id=65533 xadvance=4\n"
        "kerning first=8364 second=128512 amount=-3\n");
    const FontTables before = tables;
    const FontTables& readOnly = tables;
    // Seven bytes make two characters, 8364 and 128512, and the kerning pair is looked up by those
    // code points rather than by bytes: 9 - 3 + 12 = 18.
    EXPECT_EQ(readOnly.measureAdvance("\xE2\x82\xAC\xF0\x9F\x98\x80", TextEncoding::utf8),
              9 - 3 + 12);
    // An invalid byte measures as U+FFFD; a character without a record as nothing.
    EXPECT_EQ(readOnly.measureAdvance("\xFF"
                                      "A",
                                      TextEncoding::utf8),
              4);
    // 'A' has no record here and no pair with U+FFFD, and measuring must not add either. The
    // literal above is split after \xFF because A is a hex digit and would join the escape.
    EXPECT_EQ(describe(tables), describe(before));
}
