// Input recording and playback through one unbuffered file.
#include "platform/input_record.h"

#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "core/console.h"
#include "core/run_state.h"
#include "os/load_save.h"
#include "platform/input_state.h"

static std::FILE* g_InputRecordFile;

// The record is the frame copy's bytes as they lie in memory (no padding up to the wheel flags),
// then the reserved bytes and the mouse position.
constexpr size_t IO_RECORD_STATE_BYTES = offsetof(IOInputState, wheelDown) + IO_MOUSE_DEVICES;
constexpr size_t IO_RECORD_RESERVED = 5070;
constexpr size_t IO_RECORD_MOUSE = 5078;
static_assert(IO_RECORD_STATE_BYTES == IO_RECORD_RESERVED, "the frame copy is 5,070 bytes unpadded");
static_assert(offsetof(IOInputState, keyDown) == 4112 && offsetof(IOInputState, mouseLastButton) == 4880
              && offsetof(IOInputState, wheelUp) == 5050);

// Only a regular file is played back: opening a FIFO would wait for a writer before the first frame, and
// a device or a folder holds no recording.
static std::FILE* IO_OpenPlaybackFile(const char* name)
{
    int64_t size = 0;
    int fd = LoadSave_OpenRegularFile(name, &size);
    if (fd == LOADSAVE_NOT_REGULAR)
        g_pLogConsole->Output("Input playback: %s is not a regular file, nothing is played back\n", name);
    if (fd < 0)
        return nullptr;
    std::FILE* file = fdopen(fd, "rb");
    if (!file)
        close(fd);
    return file;
}

void IO_OpenRecording()
{
    IO_CloseRecording();
    const char* name = g_LaunchOptions.inputFile;
    if (!(g_LaunchOptions.record || g_LaunchOptions.playback) || !name || !*name)
        return;
    if (g_LaunchOptions.playback) {
        g_LaunchOptions.record = false;
        g_InputRecordFile = IO_OpenPlaybackFile(name);
    } else {
        g_InputRecordFile = std::fopen(name, "w+b");
    }
    if (g_InputRecordFile)
        std::setvbuf(g_InputRecordFile, nullptr, _IONBF, 0);
}

void IO_CloseRecording()
{
    if (g_InputRecordFile)
        std::fclose(g_InputRecordFile);
    g_InputRecordFile = nullptr;
}

bool IO_IsRecording()
{
    return g_LaunchOptions.record && !g_LaunchOptions.playback;
}

bool IO_IsPlayback()
{
    return g_LaunchOptions.playback;
}

void IO_PackFrameRecord(uint8_t* record)
{
    std::memcpy(record, &g_Input.frame, IO_RECORD_STATE_BYTES);
    std::memset(record + IO_RECORD_RESERVED, 0, sizeof g_Input.reserved);
    std::memcpy(record + IO_RECORD_MOUSE, &g_Input.mouseX, 4);
    std::memcpy(record + IO_RECORD_MOUSE + 4, &g_Input.mouseY, 4);
}

void IO_UnpackFrameRecord(const uint8_t* record)
{
    std::memcpy(&g_Input.frame, record, IO_RECORD_STATE_BYTES);
    // A string without its ending 0 would be read past its entries.
    g_Input.frame.keyboardString[IO_STRING_ENTRIES - 1] = 0;
    std::memcpy(g_Input.reserved, record + IO_RECORD_RESERVED, sizeof g_Input.reserved);
    std::memcpy(&g_Input.mouseX, record + IO_RECORD_MOUSE, 4);
    std::memcpy(&g_Input.mouseY, record + IO_RECORD_MOUSE + 4, 4);
    // The room mouse position and the mouse events come from the raw position: replay it too.
    g_Input.rawMouseX[0] = g_Input.mouseX;
    g_Input.rawMouseY[0] = g_Input.mouseY;
}

void IO_WriteFrameRecord()
{
    if (!g_InputRecordFile)
        return;
    uint8_t record[IO_RECORD_SIZE];
    IO_PackFrameRecord(record);
    std::fwrite(record, 1, sizeof record, g_InputRecordFile);
    std::fflush(g_InputRecordFile);
}

void IO_ReadFrameRecord()
{
    if (!g_InputRecordFile || std::feof(g_InputRecordFile))
        return;
    uint8_t record[IO_RECORD_SIZE];
    if (std::fread(record, 1, sizeof record, g_InputRecordFile) == sizeof record)
        IO_UnpackFrameRecord(record);
}
