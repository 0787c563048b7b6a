// The error reporter: records the error text, shows it and decides whether the run ends.
#include "debugger/error_report.h"

#include <cstring>

#include "core/console.h"
#include "core/memory_manager.h"
#include "core/run_state.h"
#include "core/text.h"
#include "platform/window_dialog.h"
#include "platform/input_state.h"
#include "debugger/debug_break.h"
#include "debugger/debug_link.h"
#include "script/runtime_error.h"

// Carries an error from its text to its effect on the run: it is shown, kept as the last error,
// logged, flagged and, when it aborts, turned into a pending end of game. Error_ShowDialog hands
// the formatted text to a connected debugger or else to the error form, whose answer can make the
// error an aborting one. After an abort g_ErrorAborting makes further reports return at once, so
// errors raised while the game ends neither show nor replace the first.
void Error_Report(const char* text, bool abort)
{
    if (g_ErrorAborting)
        return;
    abort = abort || g_OptionAbortOnError;
    if (!g_TestRunMode && !g_ErrorDialogsOff) {
        if (abort)
            Error_ShowDialog(text, false);
        else
            abort = Error_ShowDialog(text, true);
    }
    IO_Clear();

    RefString_Lock();
    if (g_ErrorLast)
        RefString_Release(g_ErrorLast);
    g_ErrorLast = RefString_Create(text);
    RefString_Unlock();

    // Only the log line depends on catching; the last error and the occurred flag are set either
    // way.
    if (!g_ErrorCatching)
        g_pLogConsole->Output("ERROR!!! :: %s\n", text);
    g_ErrorOccurred = true;
    if (abort) {
        g_ErrorAborting = true;
        // Nothing exits here: the caller gets control back and the end comes through the room
        // change.
        g_PendingRoomChange = ROOM_CHANGE_END_GAME;
    }
}

char* Error_FormatDialogText(const char* text)
{
    size_t n = std::strlen(text);
    // Line breaks at most double, but a tab takes seven bytes, so the size is no full bound. With
    // n = 100 there are 456 bytes; 100 tabs would need 700, and put cuts the text off.
    size_t size = 2 * n + 256;
    char* out = static_cast<char*>(MemoryManager::Alloc(size, __FILE__, __LINE__, false));
    size_t at = 0;
    auto put = [&](const char* s, size_t len) {
        // Leaves the last byte free for the terminator.
        if (at + len >= size)
            len = size - 1 - at;
        std::memcpy(out + at, s, len);
        at += len;
    };
    put("\r\n", 2);
    for (int i = 0; i < 43; i++)
        put("_", 1);
    put("\r\n", 2);
    for (size_t i = 0; i < n; i++) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            put("\r\n", 2);
            // Two adjacent break characters count as one break, so CR LF does not become two. At
            // the last character this reads the terminator.
            if (text[i + 1] == '\r' || text[i + 1] == '\n')
                i++;
        } else if (c == '\t') {
            put("       ", 7);
        } else {
            put(&c, 1);
        }
    }
    out[at] = '\0';
    return out;
}

bool Error_ShowDialog(const char* text, bool ignoreAllowed)
{
    char* dialogText = Error_FormatDialogText(text);
    g_ErrorForm.text = dialogText;
    g_ErrorForm.ignoreAllowed = ignoreAllowed;
    bool stop = false;
    if (Debug_IsConnected())
        Debug_BreakForError(dialogText); // the peer shows it and says when the game goes on
    else
        stop = ErrorForm_Show(&g_ErrorForm);
    // The form only borrows the text, so its pointer goes before the memory does.
    g_ErrorForm.text = nullptr;
    MemoryManager::Free(dialogText);
    return stop;
}
