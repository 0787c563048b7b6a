// The gamebuild command on small manifests: every refusal on its own line with nothing written, and the
// files it writes when the manifest holds together.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "built_art.h"
#include "support/temp_dir.h"

namespace {

// A manifest that holds together, over the function list below. Line numbers matter to the cases.
const std::vector<std::string> kManifest = {
    "# a small game",                                                              // 1
    "game 0 GAME size=640x480 flags=0x8000 last_instance=5",                       // 2
    "order 0 rooms r0,r1",                                                         // 3
    "options 0 options flags=0x14",                                                // 4
    "audiogroup 0 audiogroup_default",                                             // 5
    "audiogroup 1 audiogroup_sfx",                                                 // 6
    "sprite 0 spr_a size=16x16 origin=8,8",                                        // 7
    "sprite 2 spr_b size=8x4 frames=3 speed=1 per=step",                           // 8
    "sound 0 snd_shot group=1 length=0.01",                                        // 9
    "font 1 fnt_a face=DejaVuSans size=10",                                        // 10
    "shader 0 shd_a vertex=a.vsh fragment=a.fsh",                                  // 11
    "object 0 oA sprite=spr_a events=PreCreate_0,Create_0,Draw_64",                // 12
    "object 1 oB parent=oA events=PreCreate_0,Collision_oA,KeyPress_32",           // 13
    "layer 0 Instances depth=0 type=instances",                                    // 14
    "layer 1 Back depth=100 type=background sprite=spr_b",                         // 15
    "layer 2 Seq depth=-10 type=assets",                                           // 16
    "sequence 0 seq_a length=60",                                                  // 17
    "  track 0 t sprite=spr_b from=0 to=30",                                       // 18
    "  moment 10 go",                                                              // 19
    "  event 0 go",                                                                // 20
    "room 0 r0 layers=Back,Instances,Seq code=qsl_Room_r0_Create",                 // 21
    "  instance oA x=10 y=20",                                                     // 22
    "  instance oB scale=2x3 code=qsl_RoomCC_r0_0_Create",                         // 23
    "  sequence seq_a layer=Seq",                                                  // 24
    "room 1 r1 layers=Instances",                                                  // 25
    "  instance oB",                                                               // 26
};

const char kFunctions[] = "qsl_Script_go\n"
                          "qsl_Object_oA_PreCreate_0\n"
                          "qsl_Object_oA_Create_0\n"
                          "qsl_Object_oA_Draw_64\n"
                          "qsl_Object_oB_PreCreate_0\n"
                          "qsl_Object_oB_Collision_oA\n"
                          "qsl_Object_oB_KeyPress_32\n"
                          "qsl_Room_r0_Create\n"
                          "qsl_RoomCC_r0_0_Create\n"
                          "qsl_GlobalScript_go\n"
                          "qsl_GlobalScript_0\n";

// The art of the manifest's two sprites: spr_a's box is x 3-10, y 4-9; spr_b's frames together cover x 0-7.
const char kPalette[] = "# colours\nink #0b0d1a\nred #e8343a\n";
// The rectangle starts at x 3 and is 8 wide, so its last column is 3 + 8 - 1 = 10; in the same way
// its last row is 4 + 6 - 1 = 9.
const char kSpriteA[] = R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16">
  <rect x="3" y="4" width="8" height="6" fill="#e8343a"/>
</svg>)";
// A strip of three 8-pixel frames side by side. The first rectangle fills x 0-1 of frame 0; the
// second, at x 21-23, falls in frame 2, which begins at 16, so there it covers x 5-7. Frame 1
// stays clear, and the full box appears only when the frames are joined.
const char kSpriteB[] = R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="4">
  <rect x="0" y="0" width="2" height="4" style="fill: #0b0d1a"/><rect x="21" y="1" width="3" height="2" fill="#e8343a"/>
</svg>)";

// A face in the manifest is looked up here as its name plus .ttf, so the font tests need the
// DejaVu fonts installed in this folder.
const char kFontDir[] = "/usr/share/fonts/truetype/dejavu";

// What one run of gamebuild leaves to check: its exit code and its whole error output.
struct RunResult {
    // Stays at -1 when the program did not exit by itself, for instance when a signal ended it, so
    // it equals none of the codes the tests expect.
    int status = -1;
    std::string err;
};

// A scratch folder holding a manifest, its function list and shader files, where gamebuild runs.
class Workspace {
public:
    // Writes a full set of sources that passes the checks when given kManifest and the default
    // list. A test then replaces or removes the one file it wants to spoil, after construction and
    // before the run.
    explicit Workspace(const std::vector<std::string>& lines, const std::string& functions = kFunctions)
    {
        std::string text;
        // Each entry becomes one line, so entry i of the vector is manifest line i + 1, which is
        // how the tests below get from an index to the line number in a message.
        for (const std::string& line : lines)
            text += line + "\n";
        Write("game.manifest", text);
        Write("game_functions.txt", functions);
        Write("a.vsh", "void main() { gl_Position = vec4(0.0); }\n");
        Write("a.fsh", "void main() { gl_FragColor = vec4(1.0); }\n");
        // An output stream creates no folders, so this one must exist before the three writes into
        // it.
        std::filesystem::create_directories(m_dir.File("art"));
        Write("art/palette.txt", kPalette);
        Write("art/spr_a.svg", kSpriteA);
        Write("art/spr_b.svg", kSpriteB);
    }
    // Replaces the file when it exists already, which is how tests swap a source for a bad one.
    // The folder part of the name must be there beforehand.
    void Write(const std::string& name, const std::string& text)
    {
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before gamebuild is started.
        std::ofstream(m_dir.File(name), std::ios::binary) << text;
    }
    std::string File(const std::string& name) const { return m_dir.File(name); }

    // Runs the program through the shell and waits for it. Arguments are put in single quotes, so
    // spaces and the like pass unchanged, but an argument must not itself hold a single quote.
    RunResult Gamebuild(const std::vector<std::string>& args)
    {
        std::string command = GAMEBUILD_EXECUTABLE;
        for (const std::string& a : args)
            command += " '" + a + "'";
        // Both outputs go to files in the scratch folder, and a later run in the same workspace
        // overwrites them; the caller's RunResult keeps its own copy of the errors.
        command += " >" + m_dir.File("out.txt") + " 2>" + m_dir.File("err.txt");
        RunResult r;
        int status = std::system(command.c_str());
        // std::system returns a wait status, not the exit code: on Linux an exit with 1 arrives as
        // 256. The code may be taken out only after WIFEXITED says the program ended normally.
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.err = ReadWholeFile(m_dir.File("err.txt"));
        return r;
    }
    // Builds the argument list in the order the command takes it: stage, manifest, function list,
    // then the stage's extra input folder if it has one, and the output folder last.
    RunResult Stage(const std::string& stage, const std::string& out)
    {
        std::vector<std::string> args = {stage, File("game.manifest"), File("game_functions.txt")};
        if (stage == "fonts")
            args.push_back(kFontDir);
        // The assembly reads what the other stages wrote. All() fills this folder; a test that
        // calls this stage directly runs without it.
        if (stage == "assemble")
            args.push_back(File("stages"));
        args.push_back(out);
        return Gamebuild(args);
    }
    // Every stage; the status of the first that fails, or 0.
    RunResult All(const std::string& out)
    {
        // The assembly takes the results of these three, so they run first, each into its own
        // folder under stages/. A failure returns at once with that stage's messages, and the
        // assembly is not tried.
        for (const char* stage : {"art", "fonts", "sounds"}) {
            RunResult r = Stage(stage, File(std::string("stages/") + stage));
            if (r.status != 0)
                return r;
        }
        // Made after the three stages have succeeded, so a failure in one of them leaves no output
        // folder behind.
        std::filesystem::create_directories(out);
        return Stage("assemble", out);
    }

private:
    TempDir m_dir;
};

// Splits output into lines for comparing with an expected list. A newline at the very end adds no
// empty entry, and empty text gives an empty list, but a blank line in the middle is kept and
// would fail a comparison.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The caller must make sure that four bytes follow the offset; nothing is checked here.
uint32_t ReadU32At(const std::string& b, size_t at)
{
    uint32_t v;
    // Copied rather than read through a pointer, since the offset in the string need not be
    // aligned for a 32-bit value.
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// The chunk ids of a FORM file in order, with each chunk's data offset.
std::vector<std::pair<std::string, size_t>> Chunks(const std::string& file)
{
    std::vector<std::pair<std::string, size_t>> chunks;
    // The walk starts after the 8 bytes of FORM and its length. Each chunk is a 4-byte id, a
    // 4-byte length and its data: one at 8 with length 20 has its data at 16 and is followed by
    // the next at 8 + 8 + 20 = 36. The loop ends when no full chunk header is left.
    for (size_t at = 8; at + 8 <= file.size(); at += 8 + ReadU32At(file, at + 4))
        chunks.emplace_back(file.substr(at, 4), at + 8);
    return chunks;
}

} // namespace

// One line changed (or added at the end): the problems gamebuild prints, all of them, in order.
TEST(Gamebuild, RefusesEachProblemOnItsOwnLineAndWritesNothing)
{
    // One spoiled manifest and what must be printed for it. kManifest has 26 lines, so an appended
    // line is number 27 in the messages.
    struct Case {
        int line; // 1-based line to replace; 0 appends
        std::string text;
        // The complete error output in order. Problems with a manifest line come first and those
        // of the function list after them, so a change that also leaves a function unused has two
        // entries.
        std::vector<std::string> problems;
    };
    // A replaced line keeps everything else the other lines refer to, or the extra problems must
    // be listed too: dropping Draw_64 from oA, for example, leaves its function without a user.
    // Some values probe number reading: 4294967297 is 2^32 + 1 and would pass as 1 if it were cut
    // to 32 bits, and "nan" is reported both as no number and as outside the length's range.
    const std::vector<Case> cases = {
        {22, "  instance oAA x=10 y=20", {"game.manifest:22: room r0: instance 1: no object \"oAA\""}},
        {2, "game 0 GAME size=640x480 flags=0x8000 last_instance=5 icon=spr_zz",
            {"game.manifest:2: game GAME: icon: no sprite \"spr_zz\""}},
        {12, "object 0 oA sprite=spr_a events=PreCreate_0,Create_0,Draw_64,Step_0",
            {"game.manifest:12: object oA: event Step_0: no game function qsl_Object_oA_Step_0"}},
        {12, "object 0 oA sprite=spr_a events=PreCreate_0,Create_0",
            {"game functions: qsl_Object_oA_Draw_64 is used by no entry"}},
        {0, "sprite 0 spr_c size=4x4", {"game.manifest:27: sprite spr_c: index 0 is already spr_a (line 7)"}},
        {0, "sprite 3 spr_a size=4x4", {"game.manifest:27: sprite spr_a: name already used by index 0 (line 7)"}},
        {0, "object 2 oA", {"game.manifest:27: object oA: name already used by index 0 (line 12)"}},
        {13, "object 1 oB parent=oA events=PreCreate_0,Collision_oA,KeyPress_32,Step_1",
            {"game.manifest:13: object oB: unknown event \"Step_1\""}},
        {13, "object 1 oB parent=oA events=PreCreate_0,Collision_oZ,KeyPress_32",
            {"game.manifest:13: object oB: unknown event \"Collision_oZ\"",
                "game functions: qsl_Object_oB_Collision_oA is used by no entry"}},
        {13, "object 1 oB parent=oQ events=PreCreate_0,Collision_oA,KeyPress_32",
            {"game.manifest:13: object oB: parent: no object \"oQ\""}},
        {12, "object 0 oA sprite=spr_a parent=oB events=PreCreate_0,Create_0,Draw_64",
            {"game.manifest:12: object oA: its parents form a cycle through oA",
                "game.manifest:13: object oB: its parents form a cycle through oB"}},
        {13, "object 1 oB parent=oA events=Collision_oA,KeyPress_32",
            {"game.manifest:13: object oB: no PreCreate_0",
                "game functions: qsl_Object_oB_PreCreate_0 is used by no entry"}},
        {12, "object 0 oA sprite=spr_a visible=0 events=PreCreate_0,Create_0,Draw_64",
            {"game.manifest:12: object oA: event Draw_64 on an invisible object never runs"}},
        {22, "  instance oA layer=Text", {"game.manifest:22: room r0: instance 1: room has no layer \"Text\""}},
        {22, "  instance oA layer=Back", {"game.manifest:22: room r0: instance 1: layer \"Back\" is no instance layer"}},
        {24, "  sequence seq_a layer=Instances",
            {"game.manifest:24: room r0: sequence 1: layer \"Instances\" is no assets layer"}},
        {21, "room 0 r0 layers=Back,Instances,Seq code=qsl_Room_r9_Create",
            {"game.manifest:21: room r0: code: no game function qsl_Room_r9_Create",
                "game functions: qsl_Room_r0_Create is used by no entry"}},
        {19, "  moment 10 stop", {"game.manifest:19: sequence seq_a: moment 10: no game function qsl_Script_stop"}},
        {20, "  event 0 qsl_Script_go",
            {"game.manifest:20: sequence seq_a: event 0: no game function qsl_Script_qsl_Script_go"}},
        {12, "object 0 oA sprite=spr_z events=PreCreate_0,Create_0,Draw_64",
            {"game.manifest:12: object oA: sprite: no sprite \"spr_z\""}},
        {15, "layer 1 Back depth=100 type=background sprite=spr_q",
            {"game.manifest:15: layer Back: sprite: no sprite \"spr_q\""}},
        {24, "  sequence seq_z layer=Seq", {"game.manifest:24: room r0: sequence 1: no sequence \"seq_z\""}},
        {3, "order 0 rooms r0,r9", {"game.manifest:3: order: no room \"r9\""}},
        // The runtime finds sprites by a 31-bit hash of the name: these two share one.
        {0, "sprite 5 spr_64232 size=4x4", {}},
        {25, "room 1 r1 size=9000x480 layers=Instances",
            {"game.manifest:25: room r1: size must be 1 to 8192 pixels each way (view 0's port is the whole room)"}},
        {0, "texture 0 t", {"game.manifest:27: unknown kind \"texture\""}},
        {25, "room 1 r1 size=1e20x480 layers=Instances", {"game.manifest:25: room r1: size: out of range: \"1e20x480\""}},
        {9, "sound 0 snd_shot group=1 length=nan",
            {"game.manifest:9: sound snd_shot: length: not a number: \"nan\"",
                "game.manifest:9: sound snd_shot: length must be above 0 and at most 600 seconds"}},
        {8, "sprite 2 spr_b size=8x4 frames=4294967297",
            {"game.manifest:8: sprite spr_b: frames: not a whole number: \"4294967297\""}},
        {1, "  instance oA", {"game.manifest:1: indented \"instance\" belongs to no room or sequence"}},
        {9, "sound 0 snd_shot group=3 length=0.01", {"game.manifest:9: sound snd_shot: no audio group 3"}},
        {7, "sprite 0 spr_a size=16x16 origin=8,8 colour=red", {"game.manifest:7: sprite spr_a: unknown field \"colour\""}},
        {11, "shader 0 shd_a vertex=a.vsh fragment=b.fsh", {"game.manifest:11: shader shd_a: no file b.fsh"}},
    };
    for (size_t i = 0; i < cases.size(); i++) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.text);
        // A fresh copy for each case, so one case's change does not reach the next.
        std::vector<std::string> lines = kManifest;
        std::vector<std::string> expected = c.problems;
        if (c.line > 0)
            lines[size_t(c.line - 1)] = c.text;
        else
            lines.push_back(c.text);
        if (c.text == "sprite 5 spr_64232 size=4x4") {
            lines.push_back("sprite 6 spr_73307 size=4x4");
            expected = {"game.manifest:28: sprite spr_73307: its name hashes like sprite spr_64232's, so the runtime "
                        "could not tell them apart"};
        }
        Workspace w(lines);
        // No stage has run in this workspace, yet no expected list names a missing stage result.
        // The manifest's problems therefore have to end the run before the assembly looks for its
        // inputs.
        RunResult r = w.Stage("assemble", w.File("out"));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(Lines(r.err), expected);
        // The folder itself must be absent, which is stricter than finding it empty: a refused run
        // may not even create it.
        EXPECT_FALSE(std::filesystem::exists(w.File("out")));
    }
}

TEST(Gamebuild, RefusesAFunctionListWithDuplicatesOrAMisplacedLastInitialiser)
{
    Workspace twice(kManifest, std::string(kFunctions) + "qsl_Script_go\n");
    RunResult r = twice.Stage("art", twice.File("art_out"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Lines(r.err), std::vector<std::string>{"game_functions.txt:12: qsl_Script_go is listed twice (first on line 1)"});
    EXPECT_FALSE(std::filesystem::exists(twice.File("art_out")));

    // Moves the last name to the front by cutting it off the end, newline included. The list keeps
    // the same eleven names without a duplicate, so their order is the one thing left to refuse.
    Workspace misplaced(kManifest, std::string("qsl_GlobalScript_0\n") +
        std::string(kFunctions).substr(0, std::strlen(kFunctions) - std::strlen("qsl_GlobalScript_0\n")));
    r = misplaced.Stage("sounds", misplaced.File("sounds"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Lines(r.err), std::vector<std::string>{"game_functions.txt: qsl_GlobalScript_0 must be the last game function"});
}

TEST(Gamebuild, UnusableArgumentsAndFilesAreReported)
{
    Workspace w(kManifest);
    // Exit code 2 stands for a command line that cannot be used, here no arguments at all and then
    // an unknown stage name; bad or unreadable files give 1.
    EXPECT_EQ(w.Gamebuild({}).status, 2);
    EXPECT_EQ(w.Gamebuild({"bake", "a", "b", "c"}).status, 2);
    // A manifest that cannot be opened is named by the path as it was given, whereas problems
    // inside a manifest carry just its file name.
    RunResult r = w.Gamebuild({"art", w.File("none.manifest"), w.File("game_functions.txt"), w.File("art")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Lines(r.err), std::vector<std::string>{w.File("none.manifest") + ": cannot be read"});
    // The assembly needs the stages' results.
    r = w.Stage("assemble", w.File("out"));
    EXPECT_EQ(r.status, 1);
    // The comparison is exact, so the run must stop at the first missing result, the art index,
    // and not go on to list those of the fonts and sounds.
    EXPECT_EQ(Lines(r.err), std::vector<std::string>{w.File("stages") + "/art/index.txt: cannot be read"});
    EXPECT_FALSE(std::filesystem::exists(w.File("out/game.unx")));
}

TEST(Gamebuild, WritesTheGameFileAndGroupFilesTheSameEveryTime)
{
    Workspace w(kManifest);
    RunResult r = w.All(w.File("out"));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string game = ReadWholeFile(w.File("out/game.unx"));
    // snd_shot is in audio group 1, so its data belongs in this separate file and not in game.unx.
    const std::string group = ReadWholeFile(w.File("out/audiogroup1.dat"));
    // Checked with ASSERT because the lines below cut pieces out of the file and walk its chunks,
    // which needs more than the 8-byte header.
    ASSERT_GT(game.size(), 8u);
    EXPECT_EQ(game.substr(0, 4), "FORM");
    EXPECT_EQ(group.substr(8, 4), "AUDO");
    // The group file's first chunk has its id at 8 and its length at 12; a length of 0 would mean
    // that the sound's data was left out.
    EXPECT_NE(ReadU32At(group, 12), 0u);

    // The chunks the loader's main pass knows, in the order it needs (SEQN before ROOM, TPAG before TXTR).
    std::vector<std::string> ids;
    for (auto& [id, at] : Chunks(game))
        ids.push_back(id);
    // The whole list is compared, so a chunk that is missing, added or moved fails, not just a
    // wrong pair.
    EXPECT_EQ(ids, (std::vector<std::string>{"GEN8", "OPTN", "SOND", "AGRP", "SPRT", "SCPT", "GLOB", "GMEN", "SHDR",
                       "FONT", "SEQN", "OBJT", "ROOM", "TPAG", "CODE", "STRG", "TXTR", "AUDO"}));
    // The first chunk is GEN8, and the offsets below count from the start of its data, after its
    // id and length.
    size_t header = Chunks(game)[0].second;
    EXPECT_EQ(uint8_t(game[header + 1]), 17u);
    // Three room instances from 100001: the last instance id is raised above the manifest's 5.
    EXPECT_EQ(ReadU32At(game, header + 12), 100003u);
    // The flags of the manifest's game line reach the file unchanged.
    EXPECT_EQ(ReadU32At(game, header + 68), 0x8000u);

    // A second build from scratch writes the same bytes.
    Workspace again(kManifest);
    // The second workspace is a different folder, so a path that found its way into the output
    // would show up as a difference as well.
    ASSERT_EQ(again.All(again.File("out")).status, 0);
    // Compared inside EXPECT_TRUE so that a failure does not print two whole binary files, as
    // EXPECT_EQ would.
    EXPECT_TRUE(ReadWholeFile(again.File("out/game.unx")) == game);
    EXPECT_TRUE(ReadWholeFile(again.File("out/audiogroup1.dat")) == group);
}

TEST(Gamebuild, AMissingFontFaceIsRefused)
{
    std::vector<std::string> lines = kManifest;
    lines[9] = "font 1 fnt_a face=NoSuchFace size=10";
    Workspace w(lines);
    RunResult r = w.Stage("fonts", w.File("fonts"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Lines(r.err), std::vector<std::string>{
        std::string("game.manifest:10: font fnt_a: face: no font file ") + kFontDir + "/NoSuchFace.ttf"});
    EXPECT_FALSE(std::filesystem::exists(w.File("fonts")));
}

// The repository's own manifest and function list hold together, and a second run of its art and sound stages
// writes the bytes the build wrote: fixed seeds and serial numbers, no time or text in the files.
TEST(Gamebuild, TheGameManifestPassesItsChecksAndBuildsTheSameBytesAgain)
{
    TempDir dir;
    // The fonts stage and the assembly are not repeated here. Each stage writes into its own
    // subfolder, which keeps the two file lists apart for the comparison.
    for (const char* stage : {"art", "sounds"}) {
        SCOPED_TRACE(stage);
        std::string command = std::string(GAMEBUILD_EXECUTABLE) + " " + stage + " " + VANTREL_GAME_DATA_DIR +
            "/game.manifest " + VANTREL_GAME_DATA_DIR + "/game_functions.txt " + dir.File(stage) + " 2>" +
            dir.File("err.txt");
        int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadWholeFile(dir.File("err.txt"));
        size_t files = 0;
        // Goes through the files of the new run and looks up each one by name in the build's
        // folder for the same stage.
        for (const auto& entry : std::filesystem::directory_iterator(dir.File(stage))) {
            const std::string name = entry.path().filename().string();
            const std::string built = std::string(VANTREL_BUILT_STAGES) + "/" + stage + "/" + name;
            EXPECT_TRUE(ReadWholeFile(entry.path().string()) == ReadWholeFile(built)) << name;
            files++;
        }
        // Without this the loop would pass on an empty folder. At least three files must have been
        // compared for each stage.
        EXPECT_GT(files, 2u);
    }
}

// An SVG holds flat shapes in the palette's colours and nothing from outside; its strip matches the manifest.
TEST(GamebuildArt, RefusesWhatAnSvgMayNotHoldAndWritesNothing)
{
    // One version of spr_a.svg, with the other sources left as they are, so the problems listed
    // come from this file alone.
    struct Case {
        std::string body;                   // inside <svg>; empty for no file at all
        std::string size;                   // the strip's width and height
        std::vector<std::string> problems;
    };
    const std::string notAllowed = " is not allowed (no text, image, style sheet or declaration)";
    // The cases that need care: "red" is a name in the palette, yet as an SVG colour it is
    // refused, since names are not looked up. A 32x16 strip is a whole number of frames but the
    // wrong number, 32 / 16 = 2, while a height of 12 fits no 16x16 frame at all. A shape with no
    // fill is valid SVG, but it leaves the frame clear, and that is reported on the sprite's
    // manifest line.
    const std::vector<Case> cases = {
        {"<rect width=\"4\" height=\"4\" fill=\"#123456\"/>", "16x16",
            {"art/spr_a.svg: colour \"#123456\" is not in the palette"}},
        {"<rect width=\"4\" height=\"4\" style=\"fill:#e8343a; stroke: red\"/>", "16x16",
            {"art/spr_a.svg: colour \"red\" is not in the palette"}},
        {"<text x=\"1\" y=\"9\" fill=\"#e8343a\">A</text>", "16x16", {"art/spr_a.svg: <text>" + notAllowed}},
        {"<image href=\"face.png\" width=\"16\" height=\"16\"/>", "16x16",
            {"art/spr_a.svg: <image>" + notAllowed, "art/spr_a.svg: external reference \"face.png\""}},
        {"<use xlink:href=\"other.svg#ship\"/>", "16x16", {"art/spr_a.svg: external reference \"other.svg#ship\""}},
        {"<rect width=\"4\" height=\"4\" fill=\"url(file:///tmp/p.svg#g)\"/>", "16x16",
            {"art/spr_a.svg: external reference \"url(file:///tmp/p.svg#g)\""}},
        {"<style>rect { fill: #e8343a }</style>", "16x16", {"art/spr_a.svg: <style>" + notAllowed}},
        {"<rect width=\"4\" height=\"4\" fill=\"#e8343a\"/>", "32x16",
            {"art/spr_a.svg: strip holds 2 frames, the manifest says 1 frame of 16x16"}},
        {"<rect width=\"4\" height=\"4\" fill=\"#e8343a\"/>", "16x12",
            {"art/spr_a.svg: strip is not 1 frame of 16x16 side by side (width and height in pixels)"}},
        {"<rect width=\"4\" height=\"4\" fill=\"none\"/>", "16x16", {"game.manifest:7: sprite spr_a: every frame is clear"}},
        {"", "", {"game.manifest:7: sprite spr_a: no file art/spr_a.svg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        Workspace w(kManifest);
        // The constructor has already written a good spr_a.svg, so the case without a file must
        // delete it and the others overwrite it.
        if (c.body.empty())
            std::filesystem::remove(w.File("art/spr_a.svg"));
        else {
            // "32x16" splits into width 32 and height 16. A case with a body must therefore give a
            // size with an x in it.
            const size_t x = c.size.find('x');
            w.Write("art/spr_a.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + c.size.substr(0, x) +
                "\" height=\"" + c.size.substr(x + 1) + "\">" + c.body + "</svg>\n");
        }
        RunResult r = w.Stage("art", w.File("art_out"));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(Lines(r.err), c.problems);
        EXPECT_FALSE(std::filesystem::exists(w.File("art_out")));
    }
    // A declaration could pull in any file through an entity.
    Workspace w(kManifest);
    // The svg element here is empty, so further problems may be printed beside the declaration;
    // the check below looks for its message within the output and does not compare the full list.
    w.Write("art/spr_a.svg", "<!DOCTYPE svg [<!ENTITY e SYSTEM \"file:///etc/hostname\">]>\n"
                             "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\"/>\n");
    RunResult r = w.Stage("art", w.File("art_out"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("art/spr_a.svg: <!DOCTYPE>" + notAllowed), std::string::npos) << r.err;
    // A palette line that is no colour.
    Workspace bad(kManifest);
    // The second colour lacks its #. The line number in the message counts lines of the palette
    // file, not of the manifest.
    bad.Write("art/palette.txt", "ink #0b0d1a\nred e8343a\n");
    r = bad.Stage("art", bad.File("art_out"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Lines(r.err), std::vector<std::string>{"art/palette.txt: line 2: want \"name #rrggbb\""});
}

// Each sprite's stored box is the box of its pixels with alpha above 0 over all its frames; the contact sheet
// is written beside the pages.
TEST(GamebuildArt, StoresTheBoxOfTheDrawnPixelsOverAllFrames)
{
    Workspace w(kManifest);
    RunResult r = w.Stage("art", w.File("art_out"));
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> boxes;
    // The index also holds other kinds of lines, so those for boxes are picked by their first
    // word.
    for (const std::string& line : Lines(ReadWholeFile(w.File("art_out/index.txt"))))
        if (line.compare(0, 4, "box ") == 0)
            boxes.push_back(line);
    // A box line gives the sprite's index, then left, top, right and bottom, with the last two
    // inclusive. The manifest has no sprite 1, so the second line is for index 2.
    EXPECT_EQ(boxes, (std::vector<std::string>{"box 0 3 4 10 9", "box 2 0 0 7 3"}));
    // A PNG file starts with one byte that is not text, followed by the letters PNG, hence the
    // start at 1.
    EXPECT_EQ(ReadWholeFile(w.File("art_out/contact_sheet.png")).substr(1, 3), "PNG");
}

// The icon the manifest names is its sprite's first frame, written beside the game file; without one no icon
// is written.
TEST(GamebuildArt, TheIconIsTheFirstFrameOfItsSpriteBesideTheGameFile)
{
    std::vector<std::string> lines = kManifest;
    // spr_b is chosen because it has three frames that differ: an icon made of the whole strip
    // would be 24 pixels wide, and one made of a later frame would have other pixels.
    lines[1] = "game 0 GAME size=640x480 flags=0x8000 last_instance=5 icon=spr_b";
    Workspace w(lines);
    RunResult r = w.All(w.File("out"));
    ASSERT_EQ(r.status, 0) << r.err;
    BuiltArt art;
    // The expected pixels come from the art stage's own result, which All() left under stages/, so
    // the icon is checked against what the game itself draws from.
    ASSERT_TRUE(art.Load(w.File("stages/art")));
    const std::string file = ReadWholeFile(w.File("out/icon.png"));
    png_image image{};
    // libpng's simplified reader needs the version set before the first call. That call fills in
    // width and height; the wanted format is set next, as the buffer size depends on all three,
    // and the last call decodes. The file's bytes must stay in place until then.
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, file.data(), file.size()));
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> icon(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, icon.data(), 0, nullptr));
    // Asserted before the loop, which assumes 8x4 pixels of 4 bytes: 128 bytes, with the last
    // pixel starting at (3 * 8 + 7) * 4 = 124.
    ASSERT_EQ(image.width, 8u);
    ASSERT_EQ(image.height, 4u);
    // Frames are looked up by the sprite's index in the manifest, which is 2 for spr_b, and then
    // by frame number from 0.
    const Frame& first = art.frames.at(2).at(0);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 8; x++)
            EXPECT_EQ(std::memcmp(&icon[size_t(y * 8 + x) * 4], art.Pixel(first, x, y), 4), 0) << x << "," << y;

    Workspace plain(kManifest);
    ASSERT_EQ(plain.All(plain.File("out")).status, 0);
    EXPECT_FALSE(std::filesystem::exists(plain.File("out/icon.png")));
}

// No picture, sound or font file is kept in the repository: the game's are all built from sources.
// (Fuzzing seeds are inputs of the decoders' fuzzers, not game data; the README's screenshot is a
// picture of the running game, remade by scripts/screenshot, and no input of the build.)
TEST(GamebuildArt, TheRepositoryHoldsNoImageSoundOrFontFile)
{
    // The game's data folder lies two levels below the top of the repository.
    const std::string root = std::string(VANTREL_GAME_DATA_DIR) + "/../..";
    TempDir dir;
    // Asks git for the tracked files, so build results and other untracked files in the tree do
    // not count.
    const std::string command = "git -C '" + root + "' ls-files >" + dir.File("files.txt") + " 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        GTEST_SKIP() << "not a git checkout";
    const std::vector<std::string> files = Lines(ReadWholeFile(dir.File("files.txt")));
    // An empty list would let the loop pass without having looked at anything.
    ASSERT_FALSE(files.empty());
    for (const std::string& file : files) {
        if ((file.compare(0, 5, "fuzz/") == 0 && file.find("/corpus/") != std::string::npos) ||
            file == "docs/screenshot.png")
            continue;
        // Takes the name from its last dot on, dot included. A name with no dot gives an empty
        // string, which matches none of the endings below.
        std::string ext = file.substr(file.find_last_of('.') == std::string::npos ? file.size() : file.find_last_of('.'));
        // Lower case, so that .PNG is caught like .png. The cast is needed because tolower is
        // undefined for a negative char, which a byte above 127 can be.
        for (char& c : ext)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        for (const char* banned : {".png", ".jpg", ".jpeg", ".gif", ".bmp", ".wav", ".ogg", ".mp3", ".ttf", ".otf",
                 ".woff", ".woff2", ".pcf", ".bdf"})
            EXPECT_NE(ext, banned) << file;
    }
}

// A font the dialogue box, the message log or the HUD could not lay out is refused.
TEST(GamebuildFonts, RefusesAFontItsScreensCouldNotLayOut)
{
    const std::string at = "game.manifest:10: font fnt_a: ";
    // Each entry is the rest of the font line after its name. DejaVuSans is proportional, so
    // asking for a cell gives two problems: its space advances 5 pixels against 14 for M, and 14
    // is not the cell's 10. The mono face passes the first check and fails the second with 6.
    // Fields are separated by spaces, so a space inside the text is written as an underscore and
    // shown as a space in the message.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"face=DejaVuSans size=16 cell=10", {at + "character 32 advances 5 pixels, \"M\" 14: not monospace",
                                                at + "its \"M\" advances 14 pixels, not the cell's 10"}},
        {"face=DejaVuSansMono size=10 cell=10", {at + "its \"M\" advances 6 pixels, not the cell's 10"}},
        {"face=DejaVuSans size=14 line_max=12", {at + "its lines are 17 pixels high, above 12"}},
        {"face=DejaVuSans size=14 text=WWW_ text_max=30", {at + "\"WWW \" is 46 pixels wide, above 30"}},
        {"face=DejaVuSans size=14 text=XP:_", {at + "text and text_max go together"}},
    };
    for (const auto& [fields, problems] : cases) {
        SCOPED_TRACE(fields);
        std::vector<std::string> lines = kManifest;
        lines[9] = "font 1 fnt_a " + fields;
        Workspace w(lines);
        RunResult r = w.Stage("fonts", w.File("fonts_out"));
        EXPECT_EQ(r.status, 1);
        std::vector<std::string> got = Lines(r.err), want = problems;
        // Both lists are sorted because the order of the messages is left open here. Every message
        // must still appear, and as many times as expected.
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
        EXPECT_FALSE(std::filesystem::exists(w.File("fonts_out")));
    }
}

// Glyphs ascend by character, 32 to 126 then U+25AF; each cell is the line height and lies at least 2 pixels
// from every other cell and from the sheet's edge, since text drawing reads one pixel around each glyph; each
// glyph's ink lies within its advance.
TEST(GamebuildFonts, GlyphCellsAscendAndKeepTwoPixelsApart)
{
    std::vector<std::string> lines = kManifest;
    // This face advances 10 pixels at size 16, so it meets cell=10, and its lines stay within 20.
    // The run must succeed for there to be an index to check.
    lines[9] = "font 1 fnt_a face=DejaVuSansMono size=16 cell=10 line_max=20";
    Workspace w(lines);
    RunResult r = w.Stage("fonts", w.File("fonts_out"));
    ASSERT_EQ(r.status, 0) << r.err;
    // The fields stand in the order in which a glyph line of the index lists its numbers.
    struct Cell {
        int c, x, y, w, h, shift, offset;
    };
    std::vector<Cell> cells;
    // These stay 0 if the index has no sheet line, and then the checks against the right and
    // bottom edges fail.
    int sheetW = 0, sheetH = 0;
    for (const std::string& line : Lines(ReadWholeFile(w.File("fonts_out/index.txt")))) {
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        Cell c{};
        // A glyph line with a missing or unreadable number is not added, so it shows up in the
        // count below.
        if (kind == "glyph" && in >> c.c >> c.x >> c.y >> c.w >> c.h >> c.shift >> c.offset)
            cells.push_back(c);
        int font, page, x, y;
        if (kind == "sheet")
            in >> font >> page >> x >> y >> sheetW >> sheetH;
    }
    // The characters 32 to 126 are 95, and U+25AF makes 96.
    ASSERT_EQ(cells.size(), 96u);
    for (size_t i = 0; i < cells.size(); i++) {
        const Cell& a = cells[i];
        EXPECT_EQ(a.c, i < 95 ? int(32 + i) : 0x25AF);
        EXPECT_EQ(a.h, cells[0].h);
        EXPECT_EQ(a.shift, 10) << a.c;
        // The ink stays within the advance, so a string's ink stays within its measured width.
        EXPECT_GE(a.offset, 0) << a.c;
        // The ink begins offset pixels after the pen and is w wide, so with an advance of 10 an
        // offset of 1 allows at most 9 columns.
        EXPECT_LE(a.offset + a.w, a.shift) << a.c;
        EXPECT_GE(a.x, 2);
        EXPECT_GE(a.y, 2);
        EXPECT_LE(a.x + a.w + 2, sheetW);
        EXPECT_LE(a.y + a.h + 2, sheetH);
        // Compares each cell with those before it, so each pair is tested once.
        for (size_t k = 0; k < i; k++) {
            const Cell& b = cells[k];
            // A gap along one axis is enough. A cell at x 2 with width 8 lets its neighbour in the
            // same row start at 2 + 8 + 2 = 12 or later, while a cell in another row may share its
            // columns if the rows are 2 apart.
            const bool apart = a.x >= b.x + b.w + 2 || b.x >= a.x + a.w + 2 || a.y >= b.y + b.h + 2 ||
                b.y >= a.y + a.h + 2;
            EXPECT_TRUE(apart) << a.c << " and " << b.c;
        }
    }
}

// A sound is an effect recipe of its name or a piece in music/; a piece that is malformed, or that is no loop
// and still sounds in its last half second, is refused.
TEST(GamebuildSounds, RefusesASoundWithoutASourceOrAPieceThatCannotPlay)
{
    // A valid voice line for the pieces that are to fail for some other reason.
    const std::string voice = "voice v wave=sine gain=0.5 attack=0.01 release=0.1\n";
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"", {"game.manifest:9: sound mus_x: no effect recipe of that name and no file music/mus_x.txt"}},
        {"steps 4\n" + voice + "C4 - H4 .\n", {"music/mus_x.txt: line 3: no note \"H4\""}},
        {"steps 4\nvoice v wave=organ\nC4\n", {"music/mus_x.txt: line 2: unknown wave \"organ\""}},
        {"C4 . . .\n", {"music/mus_x.txt: line 1: steps before any voice"}},
        {"steps 4\nloop no\n" + voice + ". . . C4\n",
            {"music/mus_x.txt: a piece that is no loop must fall silent in its last 0.5 s"}},
        {"steps 4\n" + voice + ". . . .\n", {"music/mus_x.txt: the piece is silent"}},
    };
    for (const auto& [piece, problems] : cases) {
        SCOPED_TRACE(piece);
        std::vector<std::string> lines = kManifest;
        lines[8] = "sound 0 mus_x group=1 length=1";
        Workspace w(lines);
        // The folder is made only when there is a piece to put in it, so the first case runs
        // without a music folder.
        if (!piece.empty()) {
            std::filesystem::create_directories(w.File("music"));
            w.Write("music/mus_x.txt", piece);
        }
        RunResult r = w.Stage("sounds", w.File("sounds_out"));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(Lines(r.err), problems);
        EXPECT_FALSE(std::filesystem::exists(w.File("sounds_out")));
    }
    // The same piece as a loop, or ending early, is built.
    std::vector<std::string> lines = kManifest;
    lines[8] = "sound 0 mus_x group=1 length=1";
    Workspace w(lines);
    std::filesystem::create_directories(w.File("music"));
    // This is the refused ". . . C4" piece with the note moved from the last step to the first,
    // which leaves time for it to die away before the end. The position of the note alone decides
    // between the two results.
    w.Write("music/mus_x.txt", "steps 4\nloop no\n" + voice + "C4 . . .\n");
    RunResult r = w.Stage("sounds", w.File("sounds_out"));
    EXPECT_EQ(r.status, 0) << r.err;
    // The file is named after the sound's index, 0, and an Ogg stream begins with the letters
    // OggS.
    EXPECT_EQ(ReadWholeFile(w.File("sounds_out/sound_0.ogg")).substr(0, 4), "OggS");
}
