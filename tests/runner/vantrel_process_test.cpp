// The real vantrel executable in a scratch bundle: console lines, exit status, window close, game change.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "draw/draw_setup.h"
#include "room/room_setup.h"
#include "support/small_game.h"
#include "support/process_bundle.h"
#include "support/temp_dir.h"
#include "support/window_close.h"
#include "anim/anim_setup.h"

namespace {

// Every line in order, each found after the previous one.
void ExpectInOrder(const std::string& text, const std::vector<std::string>& lines)
{
    // The cursor moves past the end of each match, so a line listed twice must occur twice in the
    // text. Each call starts again at the beginning of the text, so two calls in a row say nothing
    // about the order between their lists. The ASSERT leaves only this helper on a miss; the
    // calling test goes on.
    size_t at = 0;
    for (const std::string& line : lines) {
        size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing, or out of order: [" << line << "]\n--- output:\n" << text;
        at = found + line.size();
    }
}

// The search resumes one character after the last hit, so overlapping hits count too: "aa" occurs
// twice in "aaa". The markers counted below cannot overlap themselves, so for them this is the
// plain number of occurrences.
int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

// An entry holding several lines must appear as one unbroken block, while other output may stand
// between two entries. The match is byte for byte, including the tab and blank that end the
// starred frame and the blank after names such as "Extension_Prepare()".
const std::vector<std::string> kStartupLines = {
    "Create Error Form\n",
    "\n***************************************\n*     Ombi Games Runner v1.0(999)[r32908]    *\n"
    "***************************************\t \n",
    "Get Resolution\n",
    "InitQSLFunctions\n",
    "HighScore..Game..Math..Graphic..Action..File..Resource..Interaction..3D..Particle..Misc..DS..Sound..Physics.."
    "Gamepad..GAMEPAD: Initialising Ubuntu support\nAttempting to set gamepadcount to 32\n"
    "Buffers..Networking..Shaders..InitPushFunctions...Ombi..Fini\n",
    "Create Window\n",
    "Init Graphics\n",
    "GR_D3D_Init()\n",
    "Background_InitTextures()\n",
    "Sprite_InitTextures()\n",
    "IO Init\n",
    "Process Messages\n",
    "Splash!\n",
    "Start Frame\n",
    "Part Create Textures\n",
    "Debug Init Remote Interface\n",
    "VM Init\n",
    "Create Load Form\nDo The Work\n",
    "LoadGameData()\n",
    "PrepareGame()\n",
    "Extension_Prepare() \n",
    "Code_Constant_Prepare() \n",
    "Script_Prepare() \n",
    "TimeLine_Prepare() \n",
    "Object_Prepare() \n",
    "Room_Prepare() \n",
    "InitGraphics() \n",
    "Finished PrepareGame() \n",
    "Run_Start\n",
    "Entering main loop.\n",
};

// Must stand at the very start of the output, unlike the frame in the start-up lines, which may
// follow other text.
const char kBanner[] =
    "\n***************************************\n*     Ombi Games Linux Runner V1.3    *\n***************************************\t \n";

// Runs the game until its window is closed.
RunResult RunAndClose(Bundle& bundle, const std::vector<std::string>& args, const std::vector<std::string>& titles)
{
    // The process is started without waiting for it, because it ends only after its windows are
    // closed from here. The titles are closed in list order, so a game that opens its window after
    // another has ended must come later in the list. A title that is not found is a non-fatal
    // failure, so the wait for the process is still reached.
    pid_t pid = bundle.Start(args);
    for (const std::string& title : titles)
        EXPECT_TRUE(WindowClose_Titled(title)) << "no window titled " << title;
    return bundle.Wait(pid);
}

bool WritePng(const std::string& path, int width, int height)
{
    // Four bytes per pixel, so a 16 by 8 picture takes 512 bytes. The cast widens the width first,
    // so the product is computed in size_t and not in int.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0x80);
    // The simplified libpng interface wants the structure zeroed and its version set before the
    // call; the format tells it how to read the buffer.
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    // A row stride of 0 means tightly packed rows, here width * 4 bytes each, and the null is the
    // colour map, which RGBA does not use. The call returns 0 on failure.
    return png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
}

// The bundle is left without a game.unx, so the process ends by itself and can be run to its end
// with no window to close.
TEST(VantrelProcess, NoGameFileFailsBeforeAnyWindow)
{
    Bundle bundle(VANTREL_EXECUTABLE);
    RunResult r = bundle.Run({"-debugoutput", "x"});
    EXPECT_EQ(r.status, 1);
    // rfind with position 0 can match only at the start of the text, so this checks a prefix and
    // does not search the rest.
    EXPECT_EQ(r.out.rfind(kBanner, 0), 0u) << r.out;
    // With no game named on the command line, the default "-game game.unx" appears at its end; the
    // other tests rely on the same default when they write their game under that name.
    ExpectInOrder(r.out, {"CommandLine: -debugoutput x -game game.unx\n", "ExeName= ", "MemoryManager allocated: ",
                             "FAILED to load File ", "ShowMessage: Unable to find game!!: game.unx\n"});
    EXPECT_EQ(r.out.find("Create Window"), std::string::npos);
}

// A bare trailing argument-taking option (-debugoutput) takes the empty text, turns the console on
// and leaves the game name alone; a readable splash file is shown without complaint.
TEST(VantrelProcess, StartsRunsAndShutsDownWhenTheWindowIsClosed)
{
    Bundle bundle(VANTREL_EXECUTABLE);
    SmallGame game;
    // The process id keeps the title apart from windows of other test processes on the same
    // display, as the window to close is found by its title.
    game.displayName = "vantrel start-up " + std::to_string(getpid());
    ASSERT_TRUE(SmallGame_Write(game, bundle.Asset("game.unx")));
    ASSERT_TRUE(WritePng(bundle.Asset("splash.png"), 16, 8));
    RunResult r = RunAndClose(bundle, {"-debugoutput"}, {game.displayName});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    ExpectInOrder(r.out, {"CommandLine: -debugoutput -game game.unx\n"});
    // A separate call, so the search starts from the top again and the whole start-up list is
    // checked on its own.
    ExpectInOrder(r.out, kStartupLines);
    // "Entering main loop." is listed again as an anchor: it forces the close message to come
    // after the loop was entered.
    ExpectInOrder(r.out, {"Entering main loop.\n", "Window closed\n"});
    EXPECT_EQ(Count(r.out, "MemoryManager allocated: "), 1);
    EXPECT_EQ(r.err.find("ERROR"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Unable to load the splash file"), std::string::npos) << r.err;
}

// Without -debugoutput nothing of the start-up is printed; a bare -exit names no other game, so the
// game runs one pass.
TEST(VantrelProcess, WithoutDebugOutputNoStartupLineAppears)
{
    Bundle bundle(VANTREL_EXECUTABLE);
    SmallGame game;
    game.displayName = "vantrel quiet " + std::to_string(getpid());
    ASSERT_TRUE(SmallGame_Write(game, bundle.Asset("game.unx")));
    RunResult r = RunAndClose(bundle, {"-exit"}, {game.displayName});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // These three lines are printed even with the start-up console off, so they show that the game
    // really ran while the lines below stayed silent.
    ExpectInOrder(r.out, {"CommandLine: -exit -game game.unx\n", "Entering main loop.\n", "Window closed\n"});
    for (const char* line : {"Create Error Form", "Get Resolution", "HighScore..", "Do The Work",
             "Extension_Prepare", "Finished PrepareGame", "Run_Start\n"})
        EXPECT_EQ(r.out.find(line), std::string::npos) << line;
    EXPECT_EQ(Count(r.out, "MemoryManager allocated: "), 1);
}

// The game named after -exit runs once the first one has ended, within the same process. What
// belongs to a pass is therefore counted twice below, and what belongs to the process once.
TEST(VantrelProcess, ExitRunsASecondPassWithTheOtherGame)
{
    Bundle bundle(VANTREL_EXECUTABLE);
    SmallGame first, second;
    // The two titles must differ, since they decide which window is closed first and show that the
    // second pass loaded the other file.
    first.displayName = "vantrel first " + std::to_string(getpid());
    second.displayName = "vantrel second " + std::to_string(getpid());
    ASSERT_TRUE(SmallGame_Write(first, bundle.Asset("game.unx")));
    ASSERT_TRUE(SmallGame_Write(second, bundle.Asset("other.unx")));
    RunResult r = RunAndClose(bundle, {"-debugoutput", "x", "-exit", "other.unx"},
        {first.displayName, second.displayName});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(Count(r.out, "MemoryManager allocated: "), 2);
    EXPECT_EQ(Count(r.out, "Window closed\n"), 2);
    // The command line is read and printed once for the process, not again for the second game.
    EXPECT_EQ(Count(r.out, "CommandLine: "), 1);
    // The shutdown frees the scripts once a pass, not again through the loader's undo.
    EXPECT_EQ(Count(r.out, "Script_Free called\n"), 2);
    // The sound device opens once for the process, not once a pass.
    EXPECT_EQ(Count(r.out, "Opened libopenal.so...\n"), 1);
    // The start-up console, once printing, stays so for the second pass.
    ExpectInOrder(r.out, {"RunnerLoadGame: game.unx\n", "Entering main loop.\n", "Window closed\n",
                             "MemoryManager allocated: ", "RunnerLoadGame: other.unx\n", "Entering main loop.\n",
                             "Window closed\n"});
}

// A game file the load refuses ends the start before the game runs, and the player learns it from the
// error form, which waits until it is answered or the game window is closed.
TEST(VantrelProcess, ARefusedGameFileIsToldThroughTheErrorForm)
{
    struct Case {
        const char* name;
        std::vector<std::string> extraChunks;
        bool cut;        // the file loses its second half
        bool closeGame;  // the game window is closed, not the form
        const char* why;
    };
    const Case cases[] = {
        {"an unknown chunk", {"ABCD"}, false, false, "unknown Chunk ABCD:"},
        {"a file cut short", {}, true, false, "Damaged game file: "},
        {"the game window closed under the form", {"ABCD"}, false, true, "unknown Chunk ABCD:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh bundle for each case, so no file of an earlier case is left in it.
        Bundle bundle(VANTREL_EXECUTABLE);
        SmallGame game;
        game.extraChunks = c.extraChunks;
        // The game is built in memory, not written directly, so that it can be cut before it
        // reaches the disk.
        std::vector<uint8_t> bytes = SmallGame_Bytes(game);
        if (c.cut)
            bytes.resize(bytes.size() / 2);
        {
            // The inner scope closes the stream, which flushes the file before the process is
            // started to read it.
            std::ofstream file(bundle.Asset("game.unx"), std::ios::binary);
            file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            ASSERT_TRUE(file.good());
        }
        pid_t pid = bundle.Start({"-debugoutput", "x"});
        if (c.closeGame) {
            Display* display = XOpenDisplay(nullptr);
            ASSERT_NE(display, nullptr);
            // Up to 600 looks, 100 ms apart, give the form about a minute to appear. The game
            // window may be closed only once the form is up, or the case would not test a close
            // underneath it.
            for (int wait = 0; wait < 600 && WindowClose_FindTitled(display, "Code Error...").empty(); wait++)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            EXPECT_FALSE(WindowClose_FindTitled(display, "Code Error...").empty()) << "the error form waits";
            XCloseDisplay(display);
            EXPECT_TRUE(WindowClose_Titled(game.displayName));
        } else {
            EXPECT_TRUE(WindowClose_Titled("Code Error...")) << "the error form waits for the player";
        }
        RunResult r = bundle.Wait(pid);
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        // The header pass finds a cut file before the window opens, the load an unknown chunk.
        ExpectInOrder(r.out, {c.why, "Failed to load the game\n", c.closeGame ? "Window closed\n" : "Dialog Window closed\n"});
        // Checked apart from the reason: a cut file gives its reason before "Create Window" and an
        // unknown chunk after it, so one ordered list could not serve all cases.
        ExpectInOrder(r.out, {"Create Window\n", "LoadGameData()\n", "Failed to load the game\n"});
        EXPECT_EQ(r.out.find("PrepareGame()"), std::string::npos);
        EXPECT_EQ(r.out.find("Entering main loop."), std::string::npos);
    }
}

// The constants are checked in order: "good_name" passes, and "2fast", which begins with a digit,
// ends the preparation. Its message is the only one expected for a name, followed by the one for
// the whole step.
TEST(VantrelProcess, InvalidOptionConstantStopsPrepareGame)
{
    Bundle bundle(VANTREL_EXECUTABLE);
    SmallGame game;
    game.constants = {"good_name", "2fast", "never_defined"};
    ASSERT_TRUE(SmallGame_Write(game, bundle.Asset("game.unx")));
    RunResult r = bundle.Run({"-debugoutput", "x"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    ExpectInOrder(r.out, {"Code_Constant_Prepare() \n", "ShowMessage: Constant name 2fast  is not valid.\n",
                             "ShowMessage: Failed to define the constants.\n"});
    // "Script_Prepare" is the step that directly follows the constants in a normal start, so its
    // absence shows that the preparation stopped right there.
    for (const char* later : {"Script_Prepare", "Finished PrepareGame", "Run_Start", "Entering main loop."})
        EXPECT_EQ(r.out.find(later), std::string::npos) << later;
}

// Without a display the start ends at its window: nothing of the graphics start is reached.
TEST(VantrelProcess, WithoutADisplayTheStartEndsAtCreateWindow)
{
    Bundle bundle(VANTREL_EXECUTABLE);
    SmallGame game;
    ASSERT_TRUE(SmallGame_Write(game, bundle.Asset("game.unx")));
    // The second argument takes the display away from the process; the game file is valid, so
    // nothing but the window can end this start.
    RunResult r = bundle.Run({"-debugoutput", "x"}, false);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    ExpectInOrder(r.out, {"Get Resolution\n", "Create Window\n"});
    // This message goes to the error stream, while the start-up lines around it are on standard
    // output, so the two cannot be checked for order against each other.
    EXPECT_NE(r.err.find("Cannot open X Display\n"), std::string::npos) << r.err;
    for (const char* later : {"display=", "Init Graphics", "GR_D3D_Init()", "IO Init", "Entering main loop."})
        EXPECT_EQ(r.out.find(later), std::string::npos) << later;
}

// The splash file exists but holds plain text, so it is the decoding that fails and not the lookup
// of the file.
TEST(VantrelProcess, UnreadableSplashEndsWithStatus1)
{
    Bundle bundle(VANTREL_EXECUTABLE);
    SmallGame game;
    ASSERT_TRUE(SmallGame_Write(game, bundle.Asset("game.unx")));
    std::FILE* f = std::fopen(bundle.Asset("splash.png").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("not a png at all", f);
    // Closed before the run, so that the buffered text is on disk when the process opens the file.
    std::fclose(f);
    // Run without any option: the complaint must reach the error stream even when the start-up
    // console is off.
    RunResult r = bundle.Run({});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("Unable to load the splash file\n"), std::string::npos) << r.err;
}

} // namespace
