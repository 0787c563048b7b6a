// Asynchronous dialogs: requests in the asynchronous request list, shown one at a time oldest first and
// answered as the dialog event 63 with a result map.
#pragma once
#include <cstdint>

#include "data/async_post.h"

enum DialogRequestKind : int32_t {
    DIALOG_REQ_GET_STRING = 0,
    DIALOG_REQ_QUESTION = 1,
    DIALOG_REQ_MESSAGE = 2,
    DIALOG_REQ_LOGIN = 3,
};

// The login box edits a user name (in the shared text) and a password of at most this many bytes.
constexpr int32_t DIALOG_LOGIN_SIZE = 1025;

struct DIALOG_REQ_CONTEXT : HTTP_REQ_CONTEXT {
    // Own copies of the texts; the request joins the request list and the dialog queue.
    DIALOG_REQ_CONTEXT(int32_t kind, const char* title, const char* text, const char* defaultText);
    // Leaves the dialog queue too, so a request freed without its event is never shown.
    ~DIALOG_REQ_CONTEXT() override;

    DIALOG_REQ_CONTEXT* nextQueued; // the next older request
    char* title;                    // a login's default user name
    char* text;                     // a login's default password
    char* defaultText;
    int32_t kind;
};

// Each answers the request id; the box opens at once when no other request waits before it.
int32_t InputQuery_GetString(const char* title, const char* prompt, const char* defaultText);
int32_t InputQuery_Question(const char* title, const char* text);
int32_t InputQuery_Message(const char* title, const char* text);
int32_t InputQuery_Login(const char* user, const char* password);
// Opens the box of the oldest waiting request; nothing when none waits or dialogs are disabled.
void InputQuery_StartNext();
// After a modal box took the screen from the request being shown: opens that request's box again.
void InputQuery_ReopenShown();
// The request whose box is on screen and unanswered, -1 when none.
int32_t InputQuery_ShownId();
