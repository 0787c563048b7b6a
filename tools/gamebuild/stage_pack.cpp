// Packing images onto texture pages, shelf by shelf.
#include <algorithm>
#include <numeric>

#include "gamebuild/stages.h"

// Sorts indices instead of the sizes themselves, so each place lands at its image's position in
// the caller's list. Shelves fill from left to right, and the tallest-first order lets a shelf's
// first image set its height. The caller must ensure that every image fits a page with its
// borders.
std::vector<GBPlace> Stage_Pack(const std::vector<std::pair<int32_t, int32_t>>& sizes, int32_t& pageCount)
{
    std::vector<size_t> order(sizes.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (sizes[a].second != sizes[b].second)
            return sizes[a].second > sizes[b].second;
        return sizes[a].first > sizes[b].first;
    });
    std::vector<GBPlace> places(sizes.size());
    int32_t page = 0, x = 0, y = 0, shelf = 0;
    bool any = false;
    for (size_t i : order) {
        const int32_t w = sizes[i].first + 2 * GB_PAGE_BORDER, h = sizes[i].second + 2 * GB_PAGE_BORDER;
        if (x + w > GB_PAGE_SIZE) { // next shelf
            x = 0;
            y += shelf;
            shelf = 0;
        }
        if (y + h > GB_PAGE_SIZE) { // next page
            page++;
            x = y = shelf = 0;
        }
        places[i] = {page, x + GB_PAGE_BORDER, y + GB_PAGE_BORDER, sizes[i].first, sizes[i].second};
        x += w;
        shelf = std::max(shelf, h);
        any = true;
    }
    // Pages count from 0, hence the + 1; an empty list needs no page.
    pageCount = any ? page + 1 : 0;
    return places;
}
