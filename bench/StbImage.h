#pragma once

// stb_image behind two plain functions, so that only StbImage.c sees its implementation.
#ifdef __cplusplus
extern "C" {
#endif

unsigned char* loadWithStb(const char* path, int* width, int* height, int* channels);
void freeStbImage(unsigned char* image);

#ifdef __cplusplus
}
#endif
