// The art stage's result as the tests read it: its pages decoded to RGBA, frames and boxes by sprite.
#pragma once
#include <png.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

struct Frame {
    int page = 0, x = 0, y = 0, w = 0, h = 0;
};

// The art stage's result: pages as RGBA bytes, frames by sprite, boxes by sprite.
struct BuiltArt {
    std::vector<std::vector<uint8_t>> pages;
    std::map<int, std::vector<Frame>> frames;
    std::map<int, std::vector<int>> boxes;

    bool Load(const std::string& dir)
    {
        std::istringstream index(ReadWholeFile(dir + "/index.txt"));
        size_t pageCount = 0;
        for (std::string line; std::getline(index, line);) {
            std::istringstream in(line);
            std::string kind;
            in >> kind;
            if (kind == "pages")
                in >> pageCount;
            int sprite, frame;
            Frame f;
            if (kind == "frame" && in >> sprite >> frame >> f.page >> f.x >> f.y >> f.w >> f.h)
                frames[sprite].push_back(f);
            std::vector<int> b(4);
            if (kind == "box" && in >> sprite >> b[0] >> b[1] >> b[2] >> b[3])
                boxes[sprite] = b;
        }
        for (size_t p = 0; p < pageCount; p++) {
            const std::string file = ReadWholeFile(dir + "/art_page_" + std::to_string(p) + ".png");
            png_image image{};
            image.version = PNG_IMAGE_VERSION;
            if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
                return false;
            image.format = PNG_FORMAT_RGBA;
            pages.emplace_back(PNG_IMAGE_SIZE(image));
            if (!png_image_finish_read(&image, nullptr, pages.back().data(), 0, nullptr))
                return false;
        }
        return pageCount > 0;
    }
    // RGBA of pixel (x, y) of a frame; coordinates may reach outside the frame onto its page.
    const uint8_t* Pixel(const Frame& f, int x, int y) const
    {
        return &pages[size_t(f.page)][(size_t(f.y + y) * 2048 + size_t(f.x + x)) * 4];
    }
    // Mean relative luminance of the opaque pixels of the rectangle (frame pixels, right and bottom exclusive).
    double Luminance(const Frame& f, int x0, int y0, int x1, int y1) const
    {
        auto linear = [](uint8_t c) {
            const double v = c / 255.0;
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        double sum = 0;
        size_t count = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) {
                const uint8_t* p = Pixel(f, x, y);
                if (p[3] != 255)
                    continue;
                sum += 0.2126 * linear(p[0]) + 0.7152 * linear(p[1]) + 0.0722 * linear(p[2]);
                count++;
            }
        return count ? sum / double(count) : -1;
    }
    bool Same(const Frame& a, const Frame& b) const
    {
        for (int y = 0; y < a.h; y++)
            for (int x = 0; x < a.w; x++)
                if (!std::equal(Pixel(a, x, y), Pixel(a, x, y) + 4, Pixel(b, x, y)))
                    return false;
        return true;
    }
};
