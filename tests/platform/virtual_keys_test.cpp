// Virtual keys: read from "options.ini", pressed by touches, saved into and loaded from a game save,
// and drawn into the batch.
#include <cstring>
#include <string>

#include "data/buffer.h"
#include "data/ini_file.h"
#include "draw/draw_setup.h"
#include "gpu/batch.h"
#include "gpu/camera.h"
#include "gpu/graphics.h"
#include "input_fixture.h"
#include "platform/platform_setup.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"
#include "script/code_constant.h"

namespace {

class VirtualKeysTest : public InputTest {
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        Code_Constant_Free();
        Code_Constant_RegisterBuiltins();
        m_ini = IniFile_New();
        m_savedSettings = g_GUISettings;
        m_savedInverse = g_GUIInverse;
        m_savedWidth = g_Window.width;
        m_savedHeight = g_Window.height;
        // The cases read the keys' vertices back from the batch, which a flush on a live context would
        // draw and empty: another suite of the process may have left its window and context open.
        m_savedReady = g_Graphics.ready;
        g_Graphics.ready = false;
    }
    void TearDown() override
    {
        Graphics_ResetBatch();
        g_Graphics.ready = m_savedReady;
        g_GUISettings = m_savedSettings;
        g_GUIInverse = m_savedInverse;
        g_Window.width = m_savedWidth;
        g_Window.height = m_savedHeight;
        IniFile_Delete(m_ini);
        Code_Constant_Free();
        InputTest::TearDown();
    }
    void Read(const char* text)
    {
        ASSERT_TRUE(m_ini->OpenFromString(text));
        VirtualKey_ReadIni(m_ini);
    }
    static void Touch(int32_t x, int32_t y)
    {
        g_Input.touches[0] = IOTouch{-1, x, y, {0, 0}};
    }
    IniFile* m_ini = nullptr;
    GUISettings m_savedSettings;
    Matrix m_savedInverse;
    int32_t m_savedWidth = 0, m_savedHeight = 0;
    bool m_savedReady = false;
};

const char* const kOptions = "[IO_VIRTUAL_BUTTONS]\n"
                             "NUM_BUTTONS=4\n"
                             "TEXTURE=keys.png\n"
                             "[IO_BUTTON_0]\n"
                             "X=10\nY=20\nW=30\nH=40\nU=1\nV=2\nKEY=vk_left\n"
                             "[IO_BUTTON_1]\n"
                             "X=200\nY=0\nW=10\nH=10\nKEY=A\n"
                             "[IO_BUTTON_2]\n"
                             "X=100\nY=100\nW=10\nH=10\nKEY=mb_left\nBUTTON=mb_left\n"
                             "[IO_BUTTON_3]\n"
                             "KEY=VK_NoSuchKey\nBUTTON=Mb_Right\n"
                             "[IPAD_OPTIONS]\n"
                             "CLICK_ON_TAP=1\n";

TEST_F(VirtualKeysTest, OptionsFileSections)
{
    Read(kOptions);
    IO_Init(); // the options file is read before the input module starts: its keys stay
    struct Expected {
        int32_t x, y, right, bottom, u, v, key, button;
    };
    const Expected expected[] = {
        {10, 20, 40, 60, 1, 2, 37, 0}, {200, 0, 210, 10, 0, 0, 65, 0}, {100, 100, 110, 110, 0, 0, 0, 1},
        {0, 0, 0, 0, 0, 0, 0, 2},
    };
    for (int i = 0; i < 4; i++) {
        const VirtualKey& k = VirtualKeyTable[i];
        const Expected& e = expected[i];
        EXPECT_EQ(k.flags, VIRTUAL_KEY_IN_USE) << i;
        EXPECT_EQ(k.slot, i);
        EXPECT_EQ(k.x, e.x) << i;
        EXPECT_EQ(k.y, e.y) << i;
        EXPECT_EQ(k.right, e.right) << i;
        EXPECT_EQ(k.bottom, e.bottom) << i;
        EXPECT_EQ(k.touch[0], e.u) << i;
        EXPECT_EQ(k.touch[1], e.v) << i;
        EXPECT_EQ(k.key, e.key) << i;
        EXPECT_EQ(k.button, e.button) << i;
    }
    EXPECT_EQ(VirtualKeyTable[4].flags, 0);
    EXPECT_STREQ(g_VirtualKeyTexture, "keys.png");
    EXPECT_EQ(g_Input.clickOnTap, 1);

    // Key names alone: a space is no key, other text its first character, cut to 8 bits.
    struct Name {
        const char* text;
        int32_t key;
        int32_t button;
    };
    for (const Name& n : {Name{" ", 0, 0}, Name{"z", 122, 0}, Name{"vk_f12", 129, 0}, Name{"mb_middle", 0, 3},
             Name{"mbx", 109, 0}, Name{"", 0, 0}, Name{"\xC3\xA9", 0xC3, 0}})
    {
        EXPECT_EQ(IO_ParseKeyName(n.text), n.key) << n.text;
        EXPECT_EQ(IO_ParseMouseButtonName(n.text), n.button) << n.text;
    }
}

TEST_F(VirtualKeysTest, TouchPressesFirstAndHoldsFromTheSecondStep)
{
    Read(kOptions);
    Touch(15, 25);
    IO_Update();
    EXPECT_TRUE(IO_KeyPressed(37));
    EXPECT_FALSE(IO_KeyDown(37)) << "down only from the second step";
    EXPECT_EQ(g_Input.touches[0].state, 0) << "the touch is consumed";
    Touch(39, 59);
    IO_Update();
    EXPECT_FALSE(IO_KeyPressed(37));
    EXPECT_TRUE(IO_KeyDown(37));
    IO_Update();
    EXPECT_TRUE(IO_KeyReleased(37));
    EXPECT_FALSE(IO_KeyDown(37));

    // The right and bottom edges are outside; a mouse-button key acts on device 0's buttons.
    Touch(40, 60);
    IO_Update();
    EXPECT_FALSE(IO_KeyPressed(37));
    Touch(105, 105);
    IO_Update();
    EXPECT_TRUE(Mouse_CheckButtonPressed(1, 0));
    EXPECT_FALSE(Keyboard_Check(1));

    // Keys past the 32nd have their own touched bit too.
    VirtualKeyTable[100] = VirtualKey{VIRTUAL_KEY_IN_USE, 100, 300, 300, 320, 320, 20, 20, {0, 0}, 70, 0};
    Touch(310, 310);
    IO_Update();
    EXPECT_TRUE(IO_KeyPressed(70));
    Touch(310, 310);
    IO_Update();
    EXPECT_TRUE(IO_KeyDown(70));
    EXPECT_FALSE(IO_KeyPressed(70));
    EXPECT_FALSE(IO_KeyPressed(37)) << "no other key shares its bit";
}

// Touches arrive in window pixels and keys sit in GUI coordinates: with the GUI at half the window's
// size, a touch at twice a key's place presses it, and the key draws at twice its GUI size.
TEST_F(VirtualKeysTest, TouchesAndDrawingGoThroughTheGUISpace)
{
    Read(kOptions);
    g_Window.width = 640;
    g_Window.height = 480;
    g_GUISettings.width = 320;
    g_GUISettings.height = 240;
    Matrix_Identity(&g_GUIInverse);
    g_GUIInverse.m[0] = g_GUIInverse.m[5] = 0.5f;
    Touch(15, 25);
    IO_Update();
    EXPECT_FALSE(IO_KeyPressed(37)) << "(15, 25) in the window is (7, 12) in the GUI, left of the key";
    IO_Update();
    Touch(30, 50);
    IO_Update();
    EXPECT_TRUE(IO_KeyPressed(37));

    Graphics_ResetBatch();
    VirtualKeyTable[0].flags |= VIRTUAL_KEY_VISIBLE;
    VirtualKey_Draw();
    ASSERT_EQ(g_Batch.count, 6);
    const auto* v = reinterpret_cast<const BatchVertex*>(g_Batch.memory);
    EXPECT_FLOAT_EQ(v[0].x, 20);
    EXPECT_FLOAT_EQ(v[2].x, 80);
    EXPECT_FLOAT_EQ(v[2].y, 120);
}

void WriteRecord(IBuffer& buffer, int16_t flags, int16_t slot, int32_t key)
{
    RValue v = {};
    v.kind = VALUE_REAL;
    v.real = flags;
    buffer.Write(BUFFER_S16, &v);
    v.real = slot;
    buffer.Write(BUFFER_S16, &v);
    for (int32_t f = 0; f < 10; f++)
        buffer.WriteInt32(f == 8 ? key : f);
}

TEST_F(VirtualKeysTest, SaveAndLoadRoundTrip)
{
    Read(kOptions);
    VirtualKeyTable[1].flags |= VIRTUAL_KEY_VISIBLE;
    IBuffer buffer(16, BUFFER_GROW, 1);
    VirtualKey_Save(&buffer);
    EXPECT_EQ(buffer.m_usedSize, 8 + 128 * 44);
    VirtualKey saved[VIRTUAL_KEY_COUNT];
    std::memcpy(saved, VirtualKeyTable, sizeof saved);

    VirtualKey_FreeAll();
    VirtualKeyTable[0].x = 999;
    buffer.Seek(BUFFER_SEEK_START, 0);
    EXPECT_EQ(VirtualKey_Load(&buffer), 1);
    EXPECT_EQ(std::memcmp(saved, VirtualKeyTable, sizeof saved), 0);
    EXPECT_EQ(buffer.m_position, 8 + 128 * 44);

    // Not a saved table: nothing changes.
    IBuffer other(16, BUFFER_GROW, 1);
    other.WriteInt32(853);
    other.WriteInt32(1);
    WriteRecord(other, 1, 0, 5);
    other.Seek(BUFFER_SEEK_START, 0);
    EXPECT_EQ(VirtualKey_Load(&other), 0);
    EXPECT_EQ(std::memcmp(saved, VirtualKeyTable, sizeof saved), 0);
}

TEST_F(VirtualKeysTest, LoadKeepsTheFirst128OfMoreRecords)
{
    IBuffer buffer(16, BUFFER_GROW, 1);
    buffer.WriteInt32(VIRTUAL_KEY_SAVE_MAGIC);
    buffer.WriteInt32(130);
    for (int i = 0; i < 130; i++)
        WriteRecord(buffer, 1, static_cast<int16_t>(i), 1000 + i);
    buffer.WriteInt32(4242); // what follows the block in the save
    buffer.Seek(BUFFER_SEEK_START, 0);
    EXPECT_EQ(VirtualKey_Load(&buffer), 1);
    EXPECT_EQ(VirtualKeyTable[127].key, 1127);
    int32_t next = 0;
    ASSERT_TRUE(buffer.ReadInt32(&next));
    EXPECT_EQ(next, 4242) << "the buffer is left after every stored record";

    IBuffer negative(16, BUFFER_GROW, 1);
    negative.WriteInt32(VIRTUAL_KEY_SAVE_MAGIC);
    negative.WriteInt32(-3);
    negative.WriteInt32(4243);
    negative.Seek(BUFFER_SEEK_START, 0);
    EXPECT_EQ(VirtualKey_Load(&negative), 1);
    ASSERT_TRUE(negative.ReadInt32(&next));
    EXPECT_EQ(next, 4243);
    EXPECT_EQ(VirtualKeyTable[0].key, 1000);
}

TEST_F(VirtualKeysTest, DrawReservesSixVerticesPerShownKey)
{
    Read(kOptions);
    g_Window.width = 640;
    g_Window.height = 480;
    Graphics_ResetBatch();
    VirtualKey_Draw();
    EXPECT_EQ(g_Batch.count, 0) << "nothing shown, nothing drawn";
    VirtualKeyTable[0].flags |= VIRTUAL_KEY_VISIBLE;
    VirtualKeyTable[2].flags |= VIRTUAL_KEY_VISIBLE;
    VirtualKey_Draw();
    EXPECT_EQ(g_Batch.count, 12);
    EXPECT_EQ(g_Batch.kind, PR_TRIANGLELIST);
    const auto* v = reinterpret_cast<const BatchVertex*>(g_Batch.memory);
    EXPECT_EQ(v[0].colour, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(v[0].z, 0.5f);
    EXPECT_FLOAT_EQ(v[0].x, 10);
    EXPECT_FLOAT_EQ(v[2].x, 40);
    EXPECT_FLOAT_EQ(v[2].y, 60);
    EXPECT_FLOAT_EQ(v[6].x, 100);
}

} // namespace

// The check reads a block as the load does and changes nothing; it refuses another first value, a
// negative count and a block cut short, which the load would take in part.
// Freeing a record by its number makes it the next one claimed; numbers outside the table free nothing.
TEST_F(VirtualKeysTest, FreeReleasesOneRecordByNumber)
{
    VirtualKey_FreeAll();
    for (int32_t i = 0; i < VIRTUAL_KEY_COUNT; i++) {
        VirtualKey* key = VirtualKey_Alloc();
        ASSERT_EQ(key, &VirtualKeyTable[i]);
        key->flags = VIRTUAL_KEY_IN_USE | VIRTUAL_KEY_VISIBLE;
    }
    ASSERT_EQ(VirtualKey_Alloc(), nullptr);
    const struct {
        int32_t number;
        int32_t freed; // the record claimed next, -1 none
    } cases[] = {{-1, -1}, {VIRTUAL_KEY_COUNT, -1}, {1 << 20, -1}, {77, 77}, {0, 0}, {VIRTUAL_KEY_COUNT - 1, 127}};
    for (const auto& c : cases) {
        VirtualKey_Free(c.number);
        VirtualKey* next = VirtualKey_Alloc();
        EXPECT_EQ(next ? next->slot : -1, c.freed) << c.number;
        if (next)
            next->flags = VIRTUAL_KEY_IN_USE;
    }
    VirtualKey_FreeAll();
    EXPECT_EQ(VirtualKey_Alloc(), &VirtualKeyTable[0]);
}

TEST_F(VirtualKeysTest, CheckReadsTheBlockAndKeepsNothing)
{
    Read(kOptions);
    IBuffer good(16, BUFFER_GROW, 1);
    VirtualKey_Save(&good);
    VirtualKey saved[VIRTUAL_KEY_COUNT];
    std::memcpy(saved, VirtualKeyTable, sizeof saved);
    VirtualKeyTable[0].x = 999;
    std::memcpy(saved, VirtualKeyTable, sizeof saved);
    good.Seek(BUFFER_SEEK_START, 0);
    EXPECT_TRUE(VirtualKey_Check(&good));
    EXPECT_EQ(good.m_position, good.m_usedSize);
    EXPECT_EQ(std::memcmp(saved, VirtualKeyTable, sizeof saved), 0);

    struct Case {
        const char* what;
        int32_t word;
        int32_t value;
        int32_t cutTo; // bytes kept; -1 all
    } cases[] = {
        {"another first value", 0, 851, -1},
        {"a negative count", 1, -3, -1},
        {"a count beyond the bytes", 1, 1 << 20, -1},
        {"a block cut inside a record", 1, 128, 8 + 44 * 3 + 10},
    };
    for (const Case& c : cases) {
        IBuffer damaged(good.m_usedSize, BUFFER_FIXED, 1);
        std::memcpy(damaged.m_data, good.m_data, size_t(good.m_usedSize));
        damaged.m_usedSize = c.cutTo >= 0 ? c.cutTo : good.m_usedSize;
        std::memcpy(damaged.m_data + 4 * c.word, &c.value, 4);
        EXPECT_FALSE(VirtualKey_Check(&damaged)) << c.what;
        EXPECT_EQ(std::memcmp(saved, VirtualKeyTable, sizeof saved), 0) << c.what;
    }
}
