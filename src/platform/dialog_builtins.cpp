// The dialog rows of the interaction family: blocking boxes that the debugger stays served through,
// asynchronous requests, show_error and the rows with nothing to show on this platform.
#include "platform/dialog_builtins.h"

#include <cstdlib>

#include "core/console.h"
#include "core/debugger_link.h"
#include "core/memory_manager.h"
#include "core/run_state.h"
#include "core/support.h"
#include "core/text.h"
#include "data/builtin_result.h"
#include "format/game_header.h"
#include "platform/input_query.h"
#include "platform/input_state.h"
#include "platform/window.h"
#include "platform/window_dialog.h"
#include "script/runtime_error.h"

// Any value as text; the caller frees it.
static char* Dialog_ArgumentText(const RValue* args, int argc, int index)
{
    if (index >= argc) {
        char* empty = static_cast<char*>(MemoryManager::Alloc(1, __FILE__, __LINE__, false));
        empty[0] = '\0';
        return empty;
    }
    return RValue_ToNewText(&args[index]);
}

// The text of a box: the value as text, '#' as a line break ("\#" keeps the '#').
static char* Dialog_MessageText(const RValue* args, int argc, int index)
{
    char* text = Dialog_ArgumentText(args, argc, index);
    String_HashToNewline(text);
    return text;
}

// Messages for the debugger are sent only by games of the newer format that leave debugging on.
static bool Dialog_DebuggerHears()
{
    return GameData_NewFormat && (g_GameHeader.quiet & 1) == 0;
}

// While a debugger is connected its thread serves it for as long as the box holds the main thread.
class BlockingDialogScope {
public:
    explicit BlockingDialogScope(bool announce)
        : m_served(Debug_IsConnected())
    {
        if (!m_served)
            return;
        if (announce && Dialog_DebuggerHears())
            Debug_AddMessage(1, "Show modal dialog");
        Debug_StartThread();
    }
    ~BlockingDialogScope()
    {
        if (m_served)
            Debug_StopThread();
        IO_Clear();
    }
    BlockingDialogScope(const BlockingDialogScope&) = delete;
    BlockingDialogScope& operator=(const BlockingDialogScope&) = delete;

private:
    bool m_served;
};

void F_ShowMessage(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    (void)result;
    char* text = Dialog_MessageText(args, argc, 0);
    {
        BlockingDialogScope scope(true);
        ShowMessage(text);
    }
    MemoryManager::Free(text);
}

void F_ShowQuestion(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    char* text = Dialog_MessageText(args, argc, 0);
    int32_t answer;
    {
        BlockingDialogScope scope(true);
        answer = Dialog_Question(Window_GetCaption(), text);
    }
    MemoryManager::Free(text);
    BuiltinResult_Real(result, answer != 0 ? 1 : 0);
}

// get_string and get_integer: the text the field holds when the box closes, OK or Cancel.
static char* Dialog_Prompt(const RValue* args, int argc)
{
    char* prompt = Dialog_ArgumentText(args, argc, 0);
    char* defaultText = Dialog_MessageText(args, argc, 1);
    char* answer = nullptr;
    {
        BlockingDialogScope scope(false);
        Dialog_GetString(Window_GetCaption(), prompt, defaultText, &answer);
    }
    MemoryManager::Free(prompt);
    MemoryManager::Free(defaultText);
    return answer;
}

void F_GetString(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    char* answer = Dialog_Prompt(args, argc);
    RValue_SetString(&result, answer);
    MemoryManager::Free(answer);
}

void F_GetInteger(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    char* answer = Dialog_Prompt(args, argc);
    BuiltinResult_Real(result, std::strtod(answer, nullptr));
    MemoryManager::Free(answer);
}

void F_ShowMessageAsync(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    char* text = Dialog_MessageText(args, argc, 0);
    BuiltinResult_Real(result, InputQuery_Message(Window_GetCaption(), text));
    MemoryManager::Free(text);
    IO_Clear();
}

void F_ShowQuestionAsync(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    char* text = Dialog_MessageText(args, argc, 0);
    BuiltinResult_Real(result, InputQuery_Question(Window_GetCaption(), text));
    MemoryManager::Free(text);
    IO_Clear();
}

void F_GetIntegerAsync(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    char* prompt = Dialog_ArgumentText(args, argc, 0);
    char* defaultText = Dialog_MessageText(args, argc, 1);
    BuiltinResult_Real(result, InputQuery_GetString(Window_GetCaption(), prompt, defaultText));
    MemoryManager::Free(prompt);
    MemoryManager::Free(defaultText);
    IO_Clear();
}

void F_GetStringAsync(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    F_GetIntegerAsync(result, self, other, argc, args);
}

void F_GetLoginAsync(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    char* user = Dialog_ArgumentText(args, argc, 0);
    char* password = Dialog_ArgumentText(args, argc, 1);
    BuiltinResult_Real(result, InputQuery_Login(user, password));
    MemoryManager::Free(user);
    MemoryManager::Free(password);
}

// The text is the error's whole message, taken literally: a '%' in it is no format.
void F_ShowError(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    (void)result;
    char* text = Dialog_ArgumentText(args, argc, 0);
    struct Release {
        char* text;
        ~Release() { MemoryManager::Free(text); }
    } release{text};
    RaiseError("%s", text);
    if (Dialog_DebuggerHears())
        Debug_AddMessage(1, "Show error");
}

void F_ShowInfo(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    (void)result;
    (void)argc;
    (void)args;
    g_pLogConsole->Output("show_info(str) not supported\n");
    IO_Clear();
}

void F_LoadInfo(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    (void)argc;
    (void)args;
    g_pLogConsole->Output("load_info(str) not supported\n");
    BuiltinResult_Real(result, 0);
}

void F_GetFileName(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    (void)argc;
    (void)args;
    RValue_SetString(&result, "");
    IO_Clear();
}
