// The game-data builder's command: reads and checks the manifest, runs one stage, and renames what it
// wrote into place only when everything succeeded.
#include "gamebuild/gamebuild.h"

#include <cstdio>
#include <filesystem>

#include "gamebuild/assemble.h"
#include "gamebuild/check.h"
#include "gamebuild/manifest.h"
#include "gamebuild/stages.h"

namespace {

// Turns the command line into one run of the builder. GameBuild_Main picks the stage from the
// first argument, reads the manifest and the function list, and collects the problems of all the
// checks before any stage starts. The art, sounds and fonts stages each make one result and store
// it as a folder through SaveStage; assemble and contact load those three folders again and write
// finished files through WriteInPlace. The stage folders must therefore exist before either of the
// last two is run.
const char* const USAGE =
    "usage: gamebuild art <manifest> <game functions> <out dir>\n"
    "       gamebuild fonts <manifest> <game functions> <font dir> <out dir>\n"
    "       gamebuild sounds <manifest> <game functions> <out dir>\n"
    "       gamebuild assemble <manifest> <game functions> <stages dir> <out dir>\n"
    "       gamebuild contact <manifest> <game functions> <stages dir> <out dir>\n";

// Gives the exit status of a failed run; wrong usage returns 2 instead and never comes here.
int Refuse(const std::vector<GBProblem>& problems)
{
    for (const GBProblem& p : problems)
        std::fprintf(stderr, "%s\n", GB_ProblemText(p).c_str());
    return 1;
}

// Writes every file beside its final name, then renames them all into place.
bool WriteInPlace(const std::string& dir, const std::vector<GBOutputFile>& files, std::vector<GBProblem>& problems)
{
    // All the data goes to ".part" files first, so a write that fails, on a full disk for
    // instance, leaves the files under their final names untouched.
    for (const GBOutputFile& f : files)
        if (!Stage_WriteFile(dir + "/" + f.name + ".part", f.bytes.data(), f.bytes.size())) {
            problems.push_back({dir + "/" + f.name, 0, "cannot be written"});
            return false;
        }
    for (const GBOutputFile& f : files) {
        std::error_code error;
        std::filesystem::rename(dir + "/" + f.name + ".part", dir + "/" + f.name, error);
        if (error) {
            problems.push_back({dir + "/" + f.name, 0, "cannot be renamed into place"});
            return false;
        }
    }
    return true;
}

// A stage folder is written as "<dir>.part" and renamed over the old one.
template <typename Save, typename Result>
bool SaveStage(const std::string& dir, const Result& result, Save save, std::vector<GBProblem>& problems)
{
    const std::string part = dir + ".part";
    std::error_code ignored;
    // Clears what an interrupted run may have left, so that old files do not end up in the new
    // folder. A folder that does not exist is no error.
    std::filesystem::remove_all(part, ignored);
    if (!save(result, part, problems))
        return false;
    // The old folder goes only after the new one has been saved in full. It has to go before the
    // rename, which cannot replace a folder that still holds files.
    std::filesystem::remove_all(dir, ignored);
    std::error_code error;
    std::filesystem::rename(part, dir, error);
    if (error) {
        problems.push_back({dir, 0, "cannot be renamed into place"});
        return false;
    }
    return true;
}

} // namespace

int GameBuild_Main(const std::vector<std::string>& args)
{
    // The counts include the stage name itself: "art" takes a manifest, a function list and an
    // output folder, which makes 4. An unknown stage gives 0 and ends in the usage text.
    const size_t want = args.empty() ? 0
        : args[0] == "art" || args[0] == "sounds" ? 4
        : args[0] == "fonts" || args[0] == "assemble" || args[0] == "contact" ? 5
        : 0;
    if (want == 0 || args.size() != want) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    std::vector<GBProblem> problems;
    const std::string& manifestPath = args[1];
    const std::string& functionsPath = args[2];
    std::string manifestText, functionsText;
    // Both files are tried before giving up, so one run can report both as unreadable.
    if (!Stage_ReadFile(manifestPath, manifestText))
        problems.push_back({manifestPath, 0, "cannot be read"});
    if (!Stage_ReadFile(functionsPath, functionsText))
        problems.push_back({functionsPath, 0, "cannot be read"});
    if (!problems.empty())
        return Refuse(problems);

    const std::filesystem::path path(manifestPath);
    // Problems are reported under the bare file name, while the directory is kept for finding the
    // files the manifest names.
    GBManifest m = Manifest_Read(path.filename().string(), path.parent_path().string(), manifestText, problems);
    GBFunctions functions = Functions_Read(std::filesystem::path(functionsPath).filename().string(), functionsText,
        problems);
    // Runs even when reading found problems, so that one run shows as many as possible.
    GameBuild_Check(m, functions, problems);
    std::vector<GBShaderSource> shaders = Assemble_ReadShaders(m, problems);
    if (!problems.empty())
        return Refuse(problems);

    // The output folder is the last argument in every form of the command, whatever the count.
    const std::string& out = args.back();
    bool ok = false;
    if (args[0] == "art") {
        GBArt art = Stage_Art(m, problems);
        ok = problems.empty() && SaveStage(out, art, Stage_SaveArt, problems);
    }
    else if (args[0] == "sounds") {
        GBSounds sounds = Stage_Sounds(m, problems);
        ok = problems.empty() && SaveStage(out, sounds, Stage_SaveSounds, problems);
    }
    else if (args[0] == "fonts") {
        GBFonts fonts = Stage_Fonts(m, args[3], problems);
        ok = problems.empty() && SaveStage(out, fonts, Stage_SaveFonts, problems);
    } else {
        GBArt art;
        GBFonts fonts;
        GBSounds sounds;
        const std::string& stages = args[3];
        // The && chain stops at the first folder that fails to load, so nothing is assembled from
        // partial results.
        ok = Stage_LoadArt(art, stages + "/art", problems) && Stage_LoadFonts(fonts, stages + "/fonts", problems) &&
            Stage_LoadSounds(sounds, stages + "/sounds", problems) &&
            WriteInPlace(out, args[0] == "contact" ? std::vector<GBOutputFile>{GameBuild_ContactGame(m, functions,
                shaders, art, fonts, sounds)} : GameBuild_Assemble(m, functions, shaders, art, fonts, sounds), problems);
    }
    return ok ? 0 : Refuse(problems);
}
