// Option defaults: the reset before the options chunk, and what it frees and leaves alone.
#include <gtest/gtest.h>

#include <cstring>

#include "core/memory_manager.h"
#include "runner/game_options.h"
#include "runner/run_state.h"

namespace {

// The option tables own their texts and the reset frees them, so each one must be a MemoryManager
// block and not a literal. Ownership passes to the table that the pointer is stored in.
char* OwnedText(const char* s)
{
    char* copy = static_cast<char*>(MemoryManager::Alloc(std::strlen(s) + 1, __FILE__, __LINE__, false));
    std::strcpy(copy, s);
    return copy;
}

} // namespace

TEST(OptionDefaults, ResetRestoresEveryFieldOfTheOptionsChunk)
{
    GameOptions& o = g_GameOptions;
    // The fill stops before constantCount. The count and the two pointers after it have to stay
    // valid, because the reset walks them to free the constants, and a filled pointer would be
    // freed as if it were a block.
    std::memset(&o, 0xA5, offsetof(GameOptions, constantCount)); // every field away from its default
    // Given a real value after the fill, because the reset is expected to leave it as it is.
    o.audioOn = true;
    o.constantCount = 2;
    // Two names with two values, matching constantCount, so the reset has both arrays and four
    // texts to free.
    o.constantNames = static_cast<char**>(MemoryManager::Alloc(2 * sizeof(char*), __FILE__, __LINE__, false));
    o.constantValues = static_cast<char**>(MemoryManager::Alloc(2 * sizeof(char*), __FILE__, __LINE__, false));
    o.constantNames[0] = OwnedText("VersionMajor");
    o.constantValues[0] = OwnedText("2");
    o.constantNames[1] = OwnedText("Speed");
    o.constantValues[1] = OwnedText("0x10");
    g_ErrorDialogsOff = true; // "-noerrors"
    g_OptionAbortOnError = true;

    Option_ResetDefaults();

    const bool falses[] = {o.fullScreen,  o.option04, o.option0C, o.option18, o.option1C,
                           o.changeDisplayMode, o.option34, o.option58, o.option6C, o.option7C,
                           g_OptionAbortOnError, o.unsetVariableValue, o.noFileSandbox};
    for (bool b : falses)
        EXPECT_FALSE(b);
    EXPECT_TRUE(o.showCursor);
    for (bool b : o.option3C)
        EXPECT_TRUE(b);
    EXPECT_TRUE(o.option5C);
    EXPECT_TRUE(o.option74);
    EXPECT_EQ(o.option14, 100);
    EXPECT_EQ(o.windowColour, 0xFFFFFFu);
    EXPECT_EQ(o.option70, 255);
    for (int32_t v : {o.option28, o.option2C, o.option30, o.option38, o.option54})
        EXPECT_EQ(v, 0);
    EXPECT_EQ(o.constantCount, 0);
    EXPECT_EQ(o.constantNames, nullptr);
    EXPECT_EQ(o.constantValues, nullptr);
    EXPECT_FALSE(g_ErrorDialogsOff); // the error dialog is on again
    EXPECT_TRUE(o.audioOn);          // +0x08 is left alone

    // Run again with the opposite value: the true seen above could also have come from a default.
    // This second reset also starts from an empty constant table.
    o.audioOn = false;
    Option_ResetDefaults();
    EXPECT_FALSE(o.audioOn);
}
