// Skeleton texts for the reader, pose and instance tests: a skeleton using every kind the reader
// knows, its two-page atlas, and a timing skeleton whose animations have chosen lengths and events.
#pragma once
#include <string>

// Three bones, a region, a plain mesh, a weighted mesh, a linked mesh, a bounding box and a clipping
// polygon; two skins; two events; two animations with every timeline kind and both curve forms.
inline const std::string RICH_JSON = R"({
  "skeleton": {"spine": "3.8"},
  "bones": [
    {"name": "root"},
    {"name": "hip", "parent": "root", "length": 10, "x": 5, "y": 2, "rotation": 30, "scaleX": 2, "scaleY": 0.5,
     "shearX": 4, "shearY": -3},
    {"name": "hand", "parent": "hip", "x": 8, "rotation": -45}
  ],
  "slots": [
    {"name": "body", "bone": "hip", "attachment": "torso", "color": "ff800040", "dark": "102030", "blend": "additive"},
    {"name": "skin", "bone": "hand", "attachment": "cloth", "blend": "screen"},
    {"name": "hit", "bone": "root", "attachment": "box", "blend": "multiply"},
    {"name": "mask", "bone": "root", "attachment": "clip"}
  ],
  "ik": [{"name": "reach", "bones": ["hip", "hand"], "target": "root", "compress": true, "stretch": true, "uniform": false}],
  "transform": [{"name": "follow", "bones": ["hand"], "target": "hip"}],
  "path": [{"name": "along", "bones": ["hand"], "target": "mask"}],
  "skins": [
    {"name": "default", "attachments": {
      "body": {"torso": {"x": 1, "y": 2, "rotation": 90, "width": 20, "height": 10}},
      "skin": {
        "cloth": {"type": "mesh", "uvs": [0, 0, 1, 0, 1, 1, 0, 1], "triangles": [0, 1, 2, 2, 3, 0],
                  "vertices": [0, 0, 10, 0, 10, 10, 0, 10], "hull": 4},
        "weighted": {"type": "mesh", "uvs": [0, 0, 1, 0, 1, 1], "triangles": [0, 1, 2], "hull": 3,
                     "vertices": [1, 0, 1, 2, 1, 2, 0, 3, 4, 0.5, 2, 5, 6, 0.5, 1, 1, 7, 8, 1]},
        "linked": {"type": "linkedmesh", "parent": "cloth", "path": "torso"}
      },
      "hit": {"box": {"type": "boundingbox", "vertexCount": 3, "vertices": [0, 0, 10, 0, 0, 10]}},
      "mask": {"clip": {"type": "clipping", "end": "skin", "vertexCount": 3, "vertices": [0, 0, 5, 0, 0, 5]}}
    }},
    {"name": "gold", "attachments": {"body": {"torso": {"width": 4, "height": 4}}}}
  ],
  "events": {"step": {"int": 3, "float": 0.5, "string": "left", "audio": "step.ogg", "volume": 0.8, "balance": -0.25},
             "land": {}},
  "animations": {
    "walk": {
      "bones": {"hip": {
        "rotate": [{"time": 0, "angle": 0, "curve": [0.25, 0, 0.75, 1]}, {"time": 1, "angle": 90}],
        "translate": [{"time": 0, "x": 0, "y": 0, "curve": "stepped"}, {"time": 0.5, "x": 4, "y": -2}],
        "scale": [{"time": 0, "x": 1, "y": 1, "curve": 0.1, "c2": 0.2, "c3": 0.3, "c4": 0.9}, {"time": 1, "x": 2, "y": 3}],
        "shear": [{"time": 0.25, "x": 5, "y": 6}]}},
      "slots": {"body": {
        "attachment": [{"time": 0.5, "name": null}],
        "color": [{"time": 0, "color": "ffffffff"}, {"time": 1, "color": "00000000"}],
        "twoColor": [{"time": 0, "light": "ff0000ff", "dark": "00ff00"}]}},
      "deform": {"default": {"skin": {"cloth": [{"time": 0}, {"time": 1, "offset": 2, "vertices": [1, 1]}]}}},
      "drawOrder": [{"time": 0.5, "offsets": [{"slot": "body", "offset": 2}]}],
      "events": [{"time": 0, "name": "step"}, {"time": 0.75, "name": "land", "string": "soft"}]
    },
    "idle": {"bones": {"hand": {"rotate": [{"time": 0, "angle": 0}, {"time": 2, "angle": 180}]}}}
  }
})";

// Two pages in text order; the second region is rotated.
inline const std::string RICH_ATLAS = "\nhero.png\nsize: 64,32\nformat: RGBA8888\nfilter: Linear,Nearest\nrepeat: none\n"
                                      "torso\n  rotate: false\n  xy: 2, 4\n  size: 20, 10\n  orig: 24, 12\n"
                                      "  offset: 1, 2\n  index: -1\ncloth\n  rotate: true\n  xy: 30, 0\n"
                                      "  size: 8, 16\n  orig: 8, 16\n  offset: 0, 0\n  index: 3\n\n"
                                      "extra.png\nsize: 16,16\nformat: RGBA4444\nfilter: Linear,Linear\nrepeat: xy\n"
                                      "spare\n  xy: 0, 0\n  size: 16, 16\n";

// Animations of chosen lengths: "one" (1 s, "beat" at 0.25 and 0.75 s, "tick" at 0.5 s), "short" (0.51 s), "third" (1/3 s),
// "turn0" and "turn90" (the arm at 0° and 90°), "still" (no keys, 0 s), "far" (the arm at 170° / −170°).
inline const std::string TIMING_JSON = R"({
  "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "x": 3}],
  "slots": [{"name": "hand", "bone": "arm", "attachment": "fist"}],
  "skins": {"default": {"hand": {"fist": {"width": 2, "height": 2}}}, "other": {"hand": {"fist": {"width": 8, "height": 8}}}},
  "events": {"beat": {"int": 7, "float": 1.5, "string": "data"}, "tick": {}},
  "animations": {
    "one": {"bones": {"arm": {"rotate": [{"time": 0}, {"time": 1, "angle": 40}]}},
            "events": [{"time": 0.25, "name": "beat"}, {"time": 0.5, "name": "tick"}, {"time": 0.75, "name": "beat", "string": "own"}]},
    "short": {"bones": {"arm": {"translate": [{"time": 0.51, "x": 1}]}}},
    "third": {"bones": {"arm": {"rotate": [{"time": 0}, {"time": 0.33333334, "angle": 10}]}},
              "events": [{"time": 0, "name": "tick"}]},
    "turn0": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 0}]}}},
    "turn90": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 90}, {"time": 1, "angle": 90}]}}},
    "far": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 170}, {"time": 1, "angle": -170}]}}},
    "still": {}
  }
})";

inline const std::string TIMING_ATLAS = "\nhero.png\nsize: 4,4\nfist\n  xy: 0, 0\n  size: 2, 2\n";
