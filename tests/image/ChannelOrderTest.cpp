// The host's byte order and both paths of the red/blue exchange: the word steps and the
// byte-wise loop that a host of unknown or big-endian order runs for whole rows. Built twice:
// once as the library is, once with the reader compiled without the compiler's byte-order
// macro, as MSVC and other compilers see it: the Windows branch under mingw, the look at a
// stored word elsewhere.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "BmpTestFile.h"
#include "ChannelOrder.h"

namespace {

using spheres::detail::exchangeRedBlue;
using Bytes = std::vector<unsigned char>;

// The host's order as its memory shows it, found here without the library's checks: where the
// bytes of a known 32-bit word lie.
bool hostStoresLowByteFirst() {
    const std::uint32_t word = 0x04030201u;
    unsigned char bytes[4] = {};
    std::memcpy(bytes, &word, sizeof bytes);
    const bool little = bytes[0] == 1 && bytes[1] == 2 && bytes[2] == 3 && bytes[3] == 4;
    const bool big = bytes[0] == 4 && bytes[1] == 3 && bytes[2] == 2 && bytes[3] == 1;
    EXPECT_TRUE(little || big) << "a mixed byte order";
    return little;
}

TEST(ByteOrder, EveryCheckGivesTheHostsOrder) {
    const bool little = hostStoresLowByteFirst();
#if defined(__BYTE_ORDER__) && defined(__ORDER_LITTLE_ENDIAN__)
    EXPECT_EQ(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, little);
#endif
    EXPECT_EQ(spheres::detail::littleEndianByBytes(), little);
    EXPECT_EQ(spheres::detail::hostIsLittleEndian(), little);
#if defined(SPHERES_BYTE_ORDER_FALLBACK) && defined(_WIN32)
    EXPECT_EQ(spheres::detail::byteOrderSource, spheres::detail::ByteOrderSource::windows);
#elif defined(SPHERES_BYTE_ORDER_FALLBACK)
    EXPECT_EQ(spheres::detail::byteOrderSource, spheres::detail::ByteOrderSource::bytes);
#endif
}

// The reader of this build (see above) exchanges the channels of whole images.
TEST(ByteOrder, ReaderGivesRedFirstRows) {
    struct Case {
        int bitCount;
        Bytes stored;  // one row of three pixels, padded
        Bytes rgb;
    };
    const Case cases[] = {
        {24, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0}, {3, 2, 1, 6, 5, 4, 9, 8, 7}},
        {32, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {3, 2, 1, 4, 7, 6, 5, 8, 11, 10, 9, 12}},
    };
    for (const Case& c : cases) {
        bmptest::BmpFile file;
        file.width = 3;
        file.bitCount = static_cast<std::int16_t>(c.bitCount);
        file.pixelData = c.stored;
        spheres::BmpReader reader;
        ASSERT_TRUE(bmptest::loadBytes(reader, file.bytes())) << reader.getErrorMessage();
        EXPECT_EQ(Bytes(reader.getPixelsRgb(), reader.getPixelsRgb() + reader.getDataSize()), c.rgb)
            << c.bitCount;
    }
}

Bytes expectedExchange(const Bytes& in, std::size_t bytesPerPixel) {
    Bytes out = in;
    for (std::size_t i = 0; i + bytesPerPixel <= in.size(); i += bytesPerPixel) {
        out[i] = in[i + 2];
        out[i + 2] = in[i];
    }
    return out;
}

// Row lengths on both sides of every word-step boundary (8 bytes, then steps of 6 or 8).
TEST(ExchangeRedBlue, WordStepsAndByteLoopGiveTheSameRow) {
    const bool wordSteps = spheres::detail::hostIsLittleEndian();
    for (std::size_t bytesPerPixel : {3u, 4u}) {
        for (std::size_t pixels = 0; pixels <= 9; ++pixels) {
            Bytes in(pixels * bytesPerPixel);
            for (std::size_t i = 0; i < in.size(); ++i) {
                in[i] = static_cast<unsigned char>(7 * i + 1);
            }
            const Bytes expected = expectedExchange(in, bytesPerPixel);
            for (bool words : {false, wordSteps}) {
                // One guard byte past the row shows a write beyond it.
                Bytes out(in.size() + 1, 0xEE);
                exchangeRedBlue(in.data(), in.size(), bytesPerPixel, out.data(), words);
                EXPECT_EQ(Bytes(out.begin(), out.end() - 1), expected)
                    << bytesPerPixel << " bytes, " << pixels << " pixels, words " << words;
                EXPECT_EQ(out.back(), 0xEE) << bytesPerPixel << " bytes, " << pixels << " pixels";
            }
        }
    }
}

}  // namespace
