// A game file built from another function list ends the load before the first room, with the first
// difference printed; the game's own file loads.
#include <gtest/gtest.h>

#include "game_fixture.h"

namespace {

// Starts the game with an altered list of code names and checks that the load fails, that the
// output tells the mismatch and that no room is entered. Each case edits the names before the
// start, on a harness of its own; the unedited start is the counterpart that must succeed.
TEST(GameCodeAgreement, AFileFromAnotherListEndsTheLoadWithTheDifference)
{
    struct Case {
        const char* name;
        std::function<void(std::vector<std::string>&)> edit;
        // Searched for within the output, so a fragment of the line is enough.
        const char* message;
    };
    // The swap changes entries 68 and 69, and the expected text names 68, the first of them.
    // Adding or dropping a name is told by the counts instead, 400 or 398 against 399.
    const Case cases[] = {
        {"a renamed entry", [](std::vector<std::string>& names) { names[5] = "qsl_Script_other"; },
         "Game data does not match the game code: code entry 5 is qsl_Script_other, the game code has "
         "qsl_Script_scr_loadgame\n"},
        {"two entries swapped", [](std::vector<std::string>& names) { std::swap(names[68], names[69]); },
         "code entry 68 is qsl_Object_oBlackHole_Cutscene_Create_0, the game code has "
         "qsl_Object_oBlackHole_Cutscene_PreCreate_0\n"},
        {"one more entry", [](std::vector<std::string>& names) { names.push_back("qsl_Script_extra"); },
         "Game data does not match the game code: the game data has 400 code entries, the game code has 399\n"},
        {"one entry fewer", [](std::vector<std::string>& names) { names.pop_back(); },
         "the game data has 398 code entries, the game code has 399\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameHarness game;
        game.EditCodeNames(c.edit);
        EXPECT_FALSE(game.Start());
        EXPECT_NE(game.Output().find(c.message), std::string::npos) << game.Output();
        EXPECT_NE(game.Output().find("Failed to load the game"), std::string::npos);
        EXPECT_EQ(game.Output().find("Run_Start"), std::string::npos) << "no room was entered";
        game.Stop();
    }
}

TEST(GameCodeAgreement, TheGamesOwnFileLoads)
{
    GameHarness game;
    EXPECT_TRUE(game.Start()) << game.Output();
    EXPECT_EQ(game.Output().find("does not match"), std::string::npos);
}

} // namespace
