// Assembling the game file and the audio-group files from the manifest and the stages' results.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gamebuild/check.h"
#include "gamebuild/manifest.h"
#include "gamebuild/stages.h"

struct GBOutputFile {
    std::string name; // "game.unx", "audiogroup1.dat", ...
    std::vector<uint8_t> bytes;
};

// The shader sources the manifest names, read from its directory; problems for a missing file.
struct GBShaderSource {
    std::string vertex, fragment;
};
std::vector<GBShaderSource> Assemble_ReadShaders(const GBManifest& m, std::vector<GBProblem>& problems);

// The files of the build, game.unx first. The manifest must have passed the checks.
std::vector<GBOutputFile> GameBuild_Assemble(const GBManifest& m, const GBFunctions& functions,
    const std::vector<GBShaderSource>& shaders, const GBArt& art, const GBFonts& fonts, const GBSounds& sounds);

// The contact-sheet game ("game.unx"): the same pages, sprites, fonts and sounds, no objects, and one room
// whose assets layer shows the frames of CONTACT_ELEMENTS on grey.
GBOutputFile GameBuild_ContactGame(const GBManifest& m, const GBFunctions& functions,
    const std::vector<GBShaderSource>& shaders, const GBArt& art, const GBFonts& fonts, const GBSounds& sounds);
