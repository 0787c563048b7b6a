// Asynchronous dialogs: the request queue, the boxes opened from it and the maps of their answers.
#include "platform/input_query.h"

#include <cstdlib>
#include <cstring>

#include "core/memory_manager.h"
#include "core/text.h"
#include "data/async_post.h"
#include "data/ds_native.h"
#include "platform/dialog.h"
#include "platform/window.h"

// Queues dialog requests, shows one box at a time and turns each answer into a result map.
// InputQuery_Enqueue creates a request, which links itself into s_DialogQueue, and opens its box
// at once if the queue was empty. The box's callback ends in InputQuery_Complete, which hands the
// answer to Http_CompleteById; InputQuery_BuildMap, given to the base class as the request's
// callback, makes the map, takes the request off the queue and opens the next box. s_ShownId ties
// the open box to its request.
static DIALOG_REQ_CONTEXT* s_DialogQueue; // newest first
static int32_t s_ShownId = -1;
static char s_LoginPassword[DIALOG_LOGIN_SIZE];

static char* InputQuery_Copy(const char* text)
{
    return text != nullptr ? ZyStrDup(text) : nullptr;
}

static int32_t InputQuery_BuildMap(HTTP_REQ_CONTEXT* context, void* userData, int32_t* asyncLoad);

DIALOG_REQ_CONTEXT::DIALOG_REQ_CONTEXT(int32_t requestKind, const char* titleText, const char* bodyText,
    const char* defaultAnswer)
    : HTTP_REQ_CONTEXT(nullptr, 0, InputQuery_BuildMap, nullptr, nullptr, true)
{
    title = InputQuery_Copy(titleText);
    text = InputQuery_Copy(bodyText);
    defaultText = InputQuery_Copy(defaultAnswer);
    kind = requestKind;
    // New requests join at the head, so ids queued as 5, 6, 7 link as 7, 6, 5 and the oldest is
    // the tail.
    nextQueued = s_DialogQueue;
    s_DialogQueue = this;
}

static void InputQuery_Unqueue(const DIALOG_REQ_CONTEXT* request)
{
    // Walking the links rather than the nodes lets the head be removed like any other. A request
    // no longer queued is simply not found, so the destructor can repeat the removal
    // InputQuery_BuildMap made.
    for (DIALOG_REQ_CONTEXT** link = &s_DialogQueue; *link != nullptr; link = &(*link)->nextQueued) {
        if (*link == request) {
            *link = request->nextQueued;
            break;
        }
    }
    if (s_ShownId == request->id)
        s_ShownId = -1;
}

DIALOG_REQ_CONTEXT::~DIALOG_REQ_CONTEXT()
{
    InputQuery_Unqueue(this);
    MemoryManager::Free(title);
    MemoryManager::Free(text);
    MemoryManager::Free(defaultText);
}

static int32_t InputQuery_Enqueue(int32_t kind, const char* title, const char* text, const char* defaultText)
{
    Graphics_PrepareForDialog();
    // Must be read before the constructor runs, since that already links the request in.
    bool wasEmpty = s_DialogQueue == nullptr;
    auto* request = new DIALOG_REQ_CONTEXT(kind, title, text, defaultText);
    // Copied now, so the return value doesn't depend on the request still existing after the box
    // is opened.
    int32_t id = request->id;
    if (wasEmpty)
        InputQuery_StartNext();
    return id;
}

int32_t InputQuery_GetString(const char* title, const char* prompt, const char* defaultText)
{
    return InputQuery_Enqueue(DIALOG_REQ_GET_STRING, title, prompt, defaultText);
}

int32_t InputQuery_Question(const char* title, const char* text)
{
    return InputQuery_Enqueue(DIALOG_REQ_QUESTION, title, text, nullptr);
}

int32_t InputQuery_Message(const char* title, const char* text)
{
    return InputQuery_Enqueue(DIALOG_REQ_MESSAGE, title, text, nullptr);
}

// A login reuses the title and text fields for its default user name and password.
int32_t InputQuery_Login(const char* user, const char* password)
{
    return InputQuery_Enqueue(DIALOG_REQ_LOGIN, user, password, nullptr);
}

int32_t InputQuery_ShownId()
{
    return s_ShownId;
}

// Completes the shown request with the answer the box gave.
static void InputQuery_Complete(const char* data, int32_t result)
{
    int32_t id = s_ShownId;
    // Cleared first, so a second answer from the same box finds -1 and completes nothing.
    s_ShownId = -1;
    if (id >= 0)
        Http_CompleteById(data, result, id);
}

static void InputQuery_GetStringAnswered(int result)
{
    InputQuery_Complete(result != 0 ? Dialog_SharedText() : "", result != 0 ? 1 : 0);
}

static void InputQuery_QuestionAnswered(int result)
{
    InputQuery_Complete(result != 0 ? "1" : "", result != 0 ? 1 : 0);
}

static void InputQuery_MessageAnswered(int result)
{
    InputQuery_Complete(result != 0 ? "OK" : "", result != 0 ? 1 : 0);
}

// The user name and password travel as one text split at the user name's length, which the status
// carries as length + 1. A login without a user name counts as cancelled.
static void InputQuery_LoginAnswered(int result)
{
    const char* user = Dialog_SharedText();
    size_t userLength = std::strlen(user);
    if (result == 0 || userLength == 0) {
        InputQuery_Complete("", 0);
        return;
    }
    size_t passwordLength = std::strlen(s_LoginPassword);
    // The 2 extra bytes are the '#' and the ending 0. User abcd with password x1 takes 4 + 2 + 2 =
    // 8 bytes, joined as abcd#x1 with status 5.
    char* joined = static_cast<char*>(MemoryManager::Alloc(userLength + passwordLength + 2, __FILE__, __LINE__, false));
    std::memcpy(joined, user, userLength);
    joined[userLength] = '#';
    std::memcpy(joined + userLength + 1, s_LoginPassword, passwordLength + 1);
    InputQuery_Complete(joined, int32_t(userLength) + 1);
    MemoryManager::Free(joined);
}

void InputQuery_StartNext()
{
    DIALOG_REQ_CONTEXT* oldest = s_DialogQueue;
    while (oldest != nullptr && oldest->nextQueued != nullptr)
        oldest = oldest->nextQueued;
    if (oldest == nullptr)
        return;
    CDialogWindow* dialog = Window_GetDialog();
    bool shown = false;
    switch (oldest->kind) {
    case DIALOG_REQ_GET_STRING:
        Dialog_CopyDefault(Dialog_SharedText(), DIALOG_TEXT_SIZE, oldest->defaultText);
        shown = Dialog_ShowGetString(dialog, oldest->title, oldest->text, Dialog_SharedText(),
            InputQuery_GetStringAnswered, false);
        break;
    case DIALOG_REQ_QUESTION:
        shown = Dialog_ShowQuestion(dialog, oldest->title, oldest->text, InputQuery_QuestionAnswered, false);
        break;
    case DIALOG_REQ_MESSAGE:
        shown = Dialog_ShowMessage(dialog, oldest->title, oldest->text, InputQuery_MessageAnswered, false);
        break;
    case DIALOG_REQ_LOGIN:
        // Both texts go to the box in static buffers, which must outlive this call because the
        // answer callback reads them.
        Dialog_CopyDefault(Dialog_SharedText(), DIALOG_LOGIN_SIZE, oldest->title);
        Dialog_CopyDefault(s_LoginPassword, DIALOG_LOGIN_SIZE, oldest->text);
        shown = Dialog_ShowLogin(dialog, Dialog_SharedText(), s_LoginPassword, InputQuery_LoginAnswered);
        break;
    default:
        break;
    }
    s_ShownId = shown ? oldest->id : -1;
}

void InputQuery_ReopenShown()
{
    CDialogWindow* dialog = Window_GetDialog();
    // Newer requests join at the head, so the oldest one is still the one that was shown. Its box
    // starts again from the default texts.
    if (s_ShownId >= 0 && dialog != nullptr && !dialog->visible)
        InputQuery_StartNext();
}

// The answer's text as the request holds it: empty when it holds none.
static const char* InputQuery_Data(const HTTP_REQ_CONTEXT* context)
{
    return context->data != nullptr && context->dataSize > 0 ? reinterpret_cast<const char*>(context->data) : "";
}

static int32_t InputQuery_BuildMap(HTTP_REQ_CONTEXT* context, void*, int32_t* asyncLoad)
{
    auto* request = static_cast<DIALOG_REQ_CONTEXT*>(context);
    double id = double(request->id);
    double status = double(request->httpStatus);
    const char* data = InputQuery_Data(request);
    switch (request->kind) {
    case DIALOG_REQ_MESSAGE:
        *asyncLoad = CreateDsMap(2, "id", id, nullptr, "status", status, nullptr);
        break;
    case DIALOG_REQ_LOGIN: {
        // The user name ends where the status says; the password follows its '#'.
        size_t split = request->httpStatus > 0 ? size_t(request->httpStatus - 1) : 0;
        size_t length = std::strlen(data);
        // Keeps the copy inside the text if the status exceeds it. A status of 5 on abcd#x1 splits
        // at 4, and the password starts at index 5.
        if (split > length)
            split = length;
        char* user = static_cast<char*>(MemoryManager::Alloc(split + 1, __FILE__, __LINE__, false));
        std::memcpy(user, data, split);
        user[split] = '\0';
        // With no character at the split there is no '#' to skip, so the password is empty, as
        // after a cancel.
        const char* password = split < length ? data + split + 1 : "";
        *asyncLoad = CreateDsMap(4, "id", id, nullptr, "username", 0.0, user, "password", 0.0, password, "status",
            status, nullptr);
        MemoryManager::Free(user);
        break;
    }
    // Text and question answers share this map: a question's answer "1" also gives value 1, and
    // the empty text of a cancel gives 0.
    default:
        *asyncLoad = CreateDsMap(4, "id", id, nullptr, "result", 0.0, data, "value", std::strtod(data, nullptr),
            nullptr, "status", status, nullptr);
        break;
    }
    // The answered request must leave the queue first, or InputQuery_StartNext would find it as
    // the oldest and show it again.
    InputQuery_Unqueue(request);
    InputQuery_StartNext();
    return ASYNC_EVENT_DIALOG;
}
