#pragma once

#include <vector>

struct PackBox {
    int id = 0;
    int width = 0;
    int height = 0;
    int x = -1;  // set by packGlyphBoxes
    int y = -1;
};

// Places the boxes in an atlas of atlasWidth x atlasHeight pixels with `spacing` blank pixels
// between neighbours (none is needed past the right and bottom edges). Boxes are placed in the
// order height descending, width descending, id ascending, each at the lowest free position
// of the skyline, ties broken by the least wasted area below it, then by the leftmost x.
// Returns false if some box does not fit; the result depends only on the input.
bool packGlyphBoxes(std::vector<PackBox>& boxes, int atlasWidth, int atlasHeight, int spacing);
