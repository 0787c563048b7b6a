// The game's held texts of literals: one value per text address, kept in place for the whole run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "game/game_code.h"

namespace {

// Texts at addresses no other case uses, so each is new to the table when first asked for.
char g_texts[300][12];

TEST(StaticText, EveryValueStaysReadableAndTheSameAsTheTableGrows)
{
    const RValue* first[300];
    for (int i = 0; i < 300; i++) {
        std::snprintf(g_texts[i], sizeof g_texts[i], "text %d", i);
        first[i] = Game_StaticText(g_texts[i]);
        ASSERT_NE(first[i], nullptr);
    }
    // The table grew several times while the texts came: what the first calls gave still reads its
    // own text, and asking again gives the same value.
    for (int i = 0; i < 300; i++) {
        SCOPED_TRACE(g_texts[i]);
        ASSERT_EQ(RValue_Kind(first[i]), uint32_t(VALUE_STRING));
        EXPECT_STREQ(Game_Text(first[i]), g_texts[i]);
        EXPECT_EQ(Game_StaticText(g_texts[i]), first[i]);
    }
}

} // namespace
