// A small skeleton: two bones, two slots, two skins, two animations and one keyed event, with an atlas of
// one page, as texts and as files in a scratch bundle.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "gpu/image.h"
#include "support/temp_dir.h"

// Supplies a skeleton as JSON, its atlas as text, and the atlas page as PNG bytes made on demand,
// plus a helper that puts such texts into a scratch directory. The names tie the parts together:
// slot "body" starts with attachment "torso", which is also the atlas region. In "walk" the last
// keys lie at 0.5, in "idle" at 2, and "step" fires twice in "walk" although it is defined once.
inline const std::string SKELETON_JSON = R"({
  "skeleton": {"spine": "3.8"},
  "bones": [{"name": "root"}, {"name": "arm", "parent": "root"}],
  "slots": [
    {"name": "body", "bone": "root", "attachment": "torso", "color": "ff800040"},
    {"name": "hand", "bone": "arm"}
  ],
  "skins": [
    {"name": "default", "attachments": {"body": {"torso": {}}, "hand": {"fist": {}, "open": {}}}},
    {"name": "gold", "attachments": {}}
  ],
  "events": {"step": {"int": 1}},
  "animations": {
    "walk": {
      "bones": {"arm": {"rotate": [{"time": 0}, {"time": 0.5, "angle": 30}]}},
      "events": [{"time": 0.25, "name": "step"}, {"time": 0.5, "name": "step"}]
    },
    "idle": {"slots": {"body": {"color": [{"time": 2, "color": "ffffffff"}]}}}
  }
})";

// The region starts at 1, 2 and is 2 by 2, so it covers columns 1 to 2 and rows 2 to 3 and just
// fits the 4 by 4 page.
inline const std::string SKELETON_ATLAS = "\nhero.png\nsize: 4,4\nformat: RGBA8888\nfilter: Linear,Linear\n"
                                          "repeat: none\ntorso\n  rotate: false\n  xy: 1, 2\n  size: 2, 2\n"
                                          "  orig: 2, 2\n  offset: 0, 0\n  index: -1\n";

// A 4 × 4 PNG page.
inline std::vector<uint8_t> Skeleton_PagePng()
{
    TempDir dir;
    std::vector<uint32_t> pixels(16, 0xFF00FF00u);
    CBitmap32 b;
    b.InitFromPixels32(reinterpret_cast<const uint8_t*>(pixels.data()), 4, 4, false, false);
    write_png_file(&b, dir.File("p.png").c_str());
    // The bytes must be read before return, when dir deletes the file.
    std::string bytes = ReadWholeFile(dir.File("p.png"));
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

inline void Skeleton_WriteFile(const TempDir& dir, const char* name, const std::string& text)
{
    FILE* f = std::fopen(dir.File(name).c_str(), "wb");
    if (!f)
        return;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}
