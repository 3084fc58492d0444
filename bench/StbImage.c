// The peer the BMP reader is compared with. The header sits in a system folder, so its own
// code is compiled without the project's warnings.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#include <stb_image.h>

#include "StbImage.h"

unsigned char* loadWithStb(const char* path, int* width, int* height, int* channels) {
    return stbi_load(path, width, height, channels, 0);
}

void freeStbImage(unsigned char* image) {
    stbi_image_free(image);
}
