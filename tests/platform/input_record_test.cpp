// Input recording and playback through real files: the record layout, replay step by step, and
// damaged or short files.
#include <X11/keysym.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/window.h"
#include "platform/platform_setup.h"
#include "input_fixture.h"
#include "platform/input_record.h"
#include "support/temp_dir.h"

namespace {

class InputRecordTest : public InputTest {
protected:
    void TearDown() override
    {
        InputTest::TearDown();
        IO_Init(); // closes the file and leaves a clean state for the next test
        IO_End();
    }
    // Restarts the input module with "-record" and/or "-playback" on the file.
    void Start(bool record, bool playback)
    {
        IO_End();
        m_name = m_dir.File("input.rec");
        g_LaunchOptions.inputFile = m_name.data();
        g_LaunchOptions.record = record;
        g_LaunchOptions.playback = playback;
        IO_Init();
    }
    void Stop()
    {
        IO_End();
        g_LaunchOptions.record = g_LaunchOptions.playback = false;
        g_LaunchOptions.inputFile = nullptr;
        IO_Init();
    }
    static int32_t Int32At(const std::string& bytes, size_t offset)
    {
        int32_t v;
        std::memcpy(&v, bytes.data() + offset, 4);
        return v;
    }

    TempDir m_dir;
    std::string m_name;
};

struct Observed {
    int keyA, keyB, left, wheel, roomX, rawX, windowX;
    bool operator==(const Observed& o) const
    {
        return keyA == o.keyA && keyB == o.keyB && left == o.left && wheel == o.wheel && roomX == o.roomX
               && rawX == o.rawX && windowX == o.windowX;
    }
};

std::ostream& operator<<(std::ostream& out, const Observed& o)
{
    return out << "{A " << o.keyA << ", B " << o.keyB << ", left " << o.left << ", wheel " << o.wheel << ", x "
               << o.roomX << "/" << o.rawX << "/" << o.windowX << "}";
}

Observed Observe()
{
    return Observed{Keyboard_Check(65), Keyboard_CheckPressed(66), Mouse_CheckButton(1, 0), IO_WheelUp(0),
        Views_DeviceMouseX(0), IO_GetRawMouseX(0), g_Input.mouseX};
}

// Feeds a small scripted session, one group of events per step, noting what each step saw.
std::vector<Observed> PlaySession(void (*update)() = IO_Update)
{
    std::vector<Observed> seen;
    for (int step = 0; step < 6; step++) {
        switch (step) {
        case 0: IO_KeyDownEvent(XK_a, 0, 'a'); IO_SetLiveMousePosition(5, 6); break;
        case 1: IO_MouseButtonDown(1); IO_SetLiveMousePosition(40, 30); break;
        case 2: IO_KeyDownEvent(XK_b, 0, 'b'); IO_KeyUpEvent(XK_b, 0, 'b'); break;
        case 3: IO_KeyUpEvent(XK_a, 0, 'a'); IO_MouseButtonUp(1); break;
        case 4: IO_MouseButtonDown(4); IO_SetLiveMousePosition(70, 80); IO_KeyDownEvent(XK_a, 0, 'a'); break;
        default: break;
        }
        update();
        seen.push_back(Observe());
    }
    return seen;
}

TEST_F(InputRecordTest, RecordsOneFixedRecordPerStep)
{
    Start(true, false);
    IO_Update(); // the first roll-over
    IO_CharInput(0, 'q');
    IO_KeyDownEvent(XK_Left, 0, 0);
    IO_MouseButtonDown(4);
    IO_MouseButtonDown(2);
    IO_SetLiveMousePosition(321, 123);
    IO_Update();
    IO_Update();
    Stop();
    std::string bytes = ReadWholeFile(m_name);
    ASSERT_EQ(bytes.size(), 3u * IO_RECORD_SIZE);
    std::string second = bytes.substr(IO_RECORD_SIZE, IO_RECORD_SIZE);
    EXPECT_EQ(Int32At(second, 0), 'q');
    EXPECT_EQ(Int32At(second, 4), 'q');
    EXPECT_EQ(Int32At(second, 8), 0);
    EXPECT_EQ(Int32At(second, 4104), 37);          // last key
    EXPECT_EQ(Int32At(second, 4108), 37);          // current key
    EXPECT_EQ(second[4112 + 37], 1);               // key down
    EXPECT_EQ(second[4624 + 37], 1);               // key pressed
    EXPECT_EQ(Int32At(second, 4880), 2);           // last button of device 0
    EXPECT_EQ(Int32At(second, 4920), 2);           // button
    EXPECT_EQ(second[4960 + 1], 1);                // right down
    EXPECT_EQ(second[5020 + 1], 1);                // right pressed
    EXPECT_EQ(second[5050], 1);                    // wheel up, device 0
    EXPECT_EQ(second[5060], 0);
    EXPECT_EQ(std::string(second.data() + 5070, 8), std::string(8, '\0'));
    EXPECT_EQ(Int32At(second, 5078), 321);
    EXPECT_EQ(Int32At(second, 5082), 123);
    // The third step: held values stay, edges are gone.
    std::string third = bytes.substr(2 * IO_RECORD_SIZE);
    EXPECT_EQ(third[4112 + 37], 1);
    EXPECT_EQ(third[4624 + 37], 0);
    EXPECT_EQ(third[5050], 0);
}

TEST_F(InputRecordTest, PlaybackReproducesTheSessionAndIgnoresLiveInput)
{
    Start(true, false);
    IO_Update();
    std::vector<Observed> recorded = PlaySession();
    Stop();

    Start(false, true);
    std::vector<Observed> replayed;
    IO_Update(); // replays the first roll-over's record
    for (size_t step = 0; step < recorded.size(); step++) {
        IO_KeyDownEvent(XK_z, 0, 'z'); // live input plays no part
        IO_MouseButtonDown(3);
        IO_SetLiveMousePosition(999, 999);
        IO_Update();
        replayed.push_back(Observe());
    }
    EXPECT_EQ(replayed, recorded);
    EXPECT_FALSE(Keyboard_Check(90));
    EXPECT_FALSE(Mouse_CheckButton(3, 0));

    // Past the end: held values stay, edges clear.
    IO_Update();
    EXPECT_EQ(IO_GetRawMouseX(0), 70);
    EXPECT_TRUE(Keyboard_Check(65));
    EXPECT_FALSE(Keyboard_CheckPressed(65));
    Stop();
}

TEST_F(InputRecordTest, PlaybackWinsOverRecording)
{
    {
        std::FILE* f = std::fopen(m_dir.File("input.rec").c_str(), "wb");
        std::vector<uint8_t> record(IO_RECORD_SIZE, 0);
        record[4112 + 65] = 1;
        std::fwrite(record.data(), 1, record.size(), f);
        std::fclose(f);
    }
    Start(true, true);
    EXPECT_FALSE(g_LaunchOptions.record);
    IO_Update();
    EXPECT_TRUE(Keyboard_Check(65));
    IO_Update();
    Stop();
    EXPECT_EQ(ReadWholeFile(m_name).size(), static_cast<size_t>(IO_RECORD_SIZE)) << "nothing was written";
}

TEST_F(InputRecordTest, DamagedRecordsStayInBounds)
{
    std::vector<uint8_t> record(IO_RECORD_SIZE, 0);
    for (int i = 0; i < 1025; i++) // a keyboard string without its ending 0
        record[4 + 4 * i] = 'A';
    record[0] = 'A';
    record[4112 + 65] = 1;
    int32_t x = 17;
    std::memcpy(&record[5078], &x, 4);
    std::vector<uint8_t> file = record;
    file.insert(file.end(), record.begin(), record.begin() + 100); // a short last record
    file[IO_RECORD_SIZE + 0] = 0;
    {
        std::FILE* f = std::fopen(m_dir.File("input.rec").c_str(), "wb");
        std::fwrite(file.data(), 1, file.size(), f);
        std::fclose(f);
    }
    Start(false, true);
    IO_Update();
    EXPECT_TRUE(std::string(IO_GetKeyboardString()) == std::string(1024, 'A'));
    EXPECT_EQ(g_Input.frame.keyboardString[1024], 0);
    EXPECT_EQ(Views_DeviceMouseX(0), 17);
    int32_t lastChar = IO_GetLastChar();
    IO_Update(); // the short record changes nothing
    EXPECT_EQ(IO_GetLastChar(), lastChar);
    EXPECT_TRUE(Keyboard_Check(65));
    EXPECT_FALSE(Keyboard_CheckPressed(65));
    Stop();
}

// The update without recording does everything of a step but the record: the same session, played
// through it while recording, leaves the file empty and sees what the recorded steps see.
TEST_F(InputRecordTest, UpdateWithoutRecordingWritesNoRecord)
{
    Start(true, false);
    std::vector<Observed> recorded = PlaySession();
    Stop();
    ASSERT_EQ(ReadWholeFile(m_name).size(), recorded.size() * IO_RECORD_SIZE);

    Start(true, false);
    int32_t counter = g_Input.frameCounter;
    std::vector<Observed> unrecorded = PlaySession(IO_UpdateWithoutRecording);
    EXPECT_EQ(g_Input.frameCounter, counter + static_cast<int32_t>(recorded.size()));
    Stop();
    EXPECT_EQ(ReadWholeFile(m_name).size(), 0u);
    EXPECT_EQ(unrecorded, recorded);
}

// A name that is no regular file plays nothing back, and the start does not wait on it: a FIFO without a
// writer would hold the open.
TEST_F(InputRecordTest, UnopenableOrIrregularFileLeavesNoRecording)
{
    std::string fifo = m_dir.File("input.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string folder = m_dir.File("folder.rec");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    struct Case {
        std::string name;
        bool refusalPrinted;
    };
    const Case cases[] = {
        {m_dir.File("missing/input.rec"), false},
        {fifo, true},
        {folder, true},
        {"/dev/zero", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IO_End();
        g_LaunchOptions.inputFile = const_cast<char*>(c.name.c_str());
        g_LaunchOptions.playback = true;
        testing::internal::CaptureStdout();
        IO_Init();
        std::string printed = testing::internal::GetCapturedStdout();
        std::string refusal = "Input playback: " + c.name + " is not a regular file, nothing is played back\n";
        EXPECT_EQ(printed.find(refusal) != std::string::npos, c.refusalPrinted) << printed;
        IO_KeyDownEvent(XK_a, 0, 'a');
        IO_Update();
        EXPECT_FALSE(Keyboard_Check(65)) << "playback without a file replays nothing";
        IO_KeyUpEvent(XK_a, 0, 'a');
        Stop();
    }
}

} // namespace
