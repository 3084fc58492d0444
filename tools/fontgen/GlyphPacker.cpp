#include "GlyphPacker.h"

#include <algorithm>
#include <climits>

bool packGlyphBoxes(std::vector<PackBox>& boxes, int atlasWidth, int atlasHeight, int spacing) {
    std::vector<PackBox*> order;
    for (PackBox& box : boxes) {
        order.push_back(&box);
    }
    std::sort(order.begin(), order.end(), [](const PackBox* a, const PackBox* b) {
        if (a->height != b->height) {
            return a->height > b->height;
        }
        if (a->width != b->width) {
            return a->width > b->width;
        }
        return a->id < b->id;
    });

    // The skyline as one height per column: the first free row of that column. Each box
    // reserves its spacing to the right and below; the atlas is widened by the spacing so
    // that a box may touch the right or bottom edge.
    const int areaWidth = atlasWidth + spacing;
    const int areaHeight = atlasHeight + spacing;
    std::vector<int> skyline(static_cast<std::size_t>(areaWidth), 0);
    for (PackBox* box : order) {
        const int w = box->width + spacing;
        const int h = box->height + spacing;
        int bestX = -1;
        int bestY = INT_MAX;
        long bestWaste = LONG_MAX;
        for (int x = 0; x + w <= areaWidth; ++x) {
            const auto first = skyline.begin() + x;
            const int y = *std::max_element(first, first + w);
            if (y + h > areaHeight || y > bestY) {
                continue;
            }
            long waste = 0;
            for (int column = x; column < x + w; ++column) {
                waste += y - skyline[static_cast<std::size_t>(column)];
            }
            if (y < bestY || waste < bestWaste) {
                bestX = x;
                bestY = y;
                bestWaste = waste;
            }
        }
        if (bestX < 0) {
            return false;
        }
        box->x = bestX;
        box->y = bestY;
        std::fill(skyline.begin() + bestX, skyline.begin() + bestX + w, bestY + h);
    }
    return true;
}
