// Checks of the manifest against itself and against the game-function list.
#pragma once
#include <string>
#include <vector>

#include "gamebuild/manifest.h"

// The game-function list: one name a line, in code order.
struct GBFunctions {
    std::string file;
    std::vector<std::string> names;
    int32_t Find(const std::string& name) const;
};
GBFunctions Functions_Read(const std::string& file, const std::string& text, std::vector<GBProblem>& problems);

// The compiled names the manifest's entries run.
std::string GameBuild_HandlerName(const std::string& object, const std::string& suffix);
std::string GameBuild_ScriptName(const std::string& script);

// MurmurHash3 (x86, 32-bit, seed 0) of the name, bit 31 cleared: what the runtime finds sprites by.
uint32_t GameBuild_NameHash(const std::string& name);

void GameBuild_Check(const GBManifest& m, const GBFunctions& functions, std::vector<GBProblem>& problems);
