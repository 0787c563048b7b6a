// Sprite table: slots kept for ever, the count of slots and the count of loaded sprites.
#include <gtest/gtest.h>

#include "draw/draw_setup.h"
#include "draw/sprite_lifetime.h"
#include "sprite/sprite_table.h"

TEST(SpriteCount, CountsFilledSlotsOnly)
{
    Sprite_Init();
    EXPECT_EQ(Sprite_CountLoaded(), 0u);
    EXPECT_EQ(Sprite_Count(), 0);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(Sprite_Create(), i);
    EXPECT_EQ(Sprite_CountLoaded(), 3u);
    EXPECT_STREQ(g_Sprites.names[2], "__newsprite2");

    EXPECT_TRUE(Sprite_Delete(1));
    EXPECT_FALSE(Sprite_Delete(1));
    EXPECT_FALSE(Sprite_Delete(7));
    EXPECT_EQ(Sprite_CountLoaded(), 2u);
    EXPECT_EQ(Sprite_Count(), 3);
    EXPECT_FALSE(Sprite_Exists(1));
    EXPECT_EQ(Sprite_Create(), 3); // the emptied slot is not reused

    g_Sprites.count = -1; // a table in a broken state counts nothing
    EXPECT_EQ(Sprite_CountLoaded(), 0u);
    g_Sprites.count = 4;
    Sprite_Free();
    EXPECT_EQ(Sprite_Count(), 0);
}
