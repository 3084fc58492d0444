#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// Reads a Windows BMP into one packed, top-down pixel array, in file channel order (pixels) and
// red first (pixelsRgb). (Helper B: document accepted variants and refusals here.)
class BmpReader {
public:
    BmpReader();

    bool load(const std::string& fileName);
    bool load(std::istream& stream);

    int getWidth() const { return width; }
    int getHeight() const { return height; }
    int getBitCount() const { return bitCount; }
    int getDataSize() const { return dataSize; }
    // Null when no image is loaded.
    const unsigned char* getPixels() const;
    const unsigned char* getPixelsRgb() const;
    const std::string& getErrorMessage() const { return errorMessage; }

private:
    int width = 0;
    int height = 0;
    int bitCount = 0;
    int dataSize = 0;
    std::vector<unsigned char> pixels;
    std::vector<unsigned char> pixelsRgb;
    std::string errorMessage;
};

// Exchanges the rows of data top to bottom, in place.
void flipVertical(unsigned char* data, int width, int rows, int bytesPerPixel);
