#pragma once

// Internal to the image library (not installed): the byte order of the host and the red/blue
// exchange of packed rows, here so that the tests can run both of its paths.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace spheres {
namespace detail {

// Internal linkage: a test builds the reader again with the compiler's byte-order macro
// undefined, and these must not merge with the library's copies.
namespace {

// Where hostIsLittleEndian takes its answer from. GCC and Clang name the byte order; MSVC does
// not, but targets only little-endian machines; elsewhere a stored word is looked at.
enum class ByteOrderSource { compiler, windows, bytes };
#if defined(__BYTE_ORDER__) && defined(__ORDER_LITTLE_ENDIAN__)
constexpr ByteOrderSource byteOrderSource = ByteOrderSource::compiler;
#elif defined(_WIN32)
constexpr ByteOrderSource byteOrderSource = ByteOrderSource::windows;
#else
constexpr ByteOrderSource byteOrderSource = ByteOrderSource::bytes;
#endif

inline bool littleEndianByBytes() {
    const std::uint16_t word = 1;
    unsigned char first = 0;
    std::memcpy(&first, &word, 1);
    return first == 1;
}

inline bool hostIsLittleEndian() {
#if defined(__BYTE_ORDER__) && defined(__ORDER_LITTLE_ENDIAN__)
    return __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
#elif defined(_WIN32)
    return true;
#else
    return littleEndianByBytes();
#endif
}

}  // namespace

// Copies rowBytes bytes of pixels of 3 or 4 bytes from in to out, exchanging the first and
// third byte of each. With wordSteps, two pixels go at a time in 64-bit words (which needs a
// little-endian host); the rest, and every pixel without wordSteps, byte by byte. in and out
// must not overlap.
void exchangeRedBlue(const unsigned char* in, std::size_t rowBytes, std::size_t bytesPerPixel,
                     unsigned char* out, bool wordSteps);

}  // namespace detail
}  // namespace spheres
