// A story conversation as constant data, and the builder that opens it.
//
// A conversation is an array of page records plus the form of its create_dialogue call. Each request
// builds the call's arrays afresh from the records with the array-literal builtin and calls
// create_dialogue once, with the caller (the phone in the story branches) as self:
//
//   argument  0 text         always an array: a plain page's text, a choice page's array of labels
//             1 speaker      always an array: one object index per page
//             2 effects      always -1
//             3 text_speed   always -1
//             4 types        an array (0 plain, 1 choice) with CONVERSATION_TYPES, else -1
//             5 next_line    an array with CONVERSATION_NEXT_LINE, else -1: per plain page its
//                            nextLine, per choice page the array of its option targets
//             6 scripts      an array with CONVERSATION_SCRIPTS, else -1: per plain page its none
//                            (0 or -1) or [script, argument ...], per choice page 0 when no option has a script,
//                            else one such entry (0 for none) per option
//             7 text_col     always -1
//             8 emotion      an array with CONVERSATION_EMOTION, else -1: the pages' emotions, of the
//                            first emotionCount pages when that is not 0
//
// Only the first argumentCount arguments are passed (2, 7, 8 or 9). Script references are the
// function-reference entries' indices, the number script_execute runs.
//
// A record of a plain page, and of a choice page:
//   {.speaker = OBJECT_oPhone, .emotion = 1, .text = "Hi!"}
//   {.speaker = OBJECT_oN, .text = nullptr, .optionCount = 2, .options = {"Yes", "No"}, .targets = {2, 4}}
#pragma once
#include "game/game_code.h"

constexpr int32_t CONVERSATION_MOST_OPTIONS = 3;
constexpr int32_t CONVERSATION_MOST_ARGUMENTS = 4;
constexpr int32_t CONVERSATION_MOST_PAGES = 128;

// An argument of a page script: the text when it is set, else the number.
struct ConversationValue {
    const char* text = nullptr;
    double number = 0;
};

// A page script [script, argument ...]; without a function the page runs nothing and its element is
// the number none (0 or -1, both no script to the dialogue box).
struct ConversationScript {
    const FunctionRefEntry* function = nullptr;
    int32_t argumentCount = 0;
    ConversationValue arguments[CONVERSATION_MOST_ARGUMENTS] = {};
    double none = 0;
};

// One page. A page with options is a choice page: its labels, one target per option (0 the following
// page, -1 the end, or a page number) and a script per option.
struct ConversationPage {
    int32_t speaker = 0;            // object index of the speaker
    double emotion = 0;             // frame of the speaker's portrait
    const char* text = nullptr;     // a plain page's text
    double nextLine = 0;            // a plain page's target
    ConversationScript script = {}; // a plain page's script
    int32_t optionCount = 0;
    const char* options[CONVERSATION_MOST_OPTIONS] = {};
    double targets[CONVERSATION_MOST_OPTIONS] = {};
    ConversationScript optionScripts[CONVERSATION_MOST_OPTIONS] = {};
};

// Which of the optional arrays go as arrays; the others within the argument count go as -1.
constexpr uint32_t CONVERSATION_TYPES = 1u << 0;
constexpr uint32_t CONVERSATION_NEXT_LINE = 1u << 1;
constexpr uint32_t CONVERSATION_SCRIPTS = 1u << 2;
constexpr uint32_t CONVERSATION_EMOTION = 1u << 3;
// The array sets of the story's conversations: pages with emotions, and pages with choices too.
constexpr uint32_t PLAIN = CONVERSATION_EMOTION;
constexpr uint32_t CHOICES = CONVERSATION_TYPES | CONVERSATION_NEXT_LINE | CONVERSATION_EMOTION;

// The speakers of the story's conversations: the phone speaks as Vure, oN narrates and gives the
// player's lines, oN_NK gives notices.
constexpr int32_t VURE = OBJECT_oPhone;
constexpr int32_t PLAYER = OBJECT_oN;
constexpr int32_t NARRATION = OBJECT_oN;
constexpr int32_t NOTICE = OBJECT_oN_NK;

struct Conversation {
    const ConversationPage* pages;
    int32_t pageCount;
    int32_t argumentCount; // 2, 7, 8 or 9
    uint32_t arrays;       // CONVERSATION_* flags
    int32_t emotionCount;  // the emotion array's length; 0 for one per page
    // Records whose arrays differ in length: the text's and scripts' length when not 0 (the pages past
    // it give speaker entries only), and then the types', next_line's and emotion's when not 0.
    int32_t textCount = 0;
    int32_t shortCount = 0;
};

template <int32_t N>
constexpr Conversation Conversation_Of(const ConversationPage (&pages)[N], int32_t argumentCount, uint32_t arrays = 0,
                                       int32_t emotionCount = 0)
{
    static_assert(N > 0 && N <= CONVERSATION_MOST_PAGES);
    return Conversation{pages, N, argumentCount, arrays, emotionCount};
}

// The arguments of the conversation's create_dialogue call, made afresh into out; answers how many.
int32_t Conversation_Arguments(CInstance* self, CInstance* other, const Conversation& conversation,
                               GameValue (&out)[9]);

// Opens the conversation: one create_dialogue call with self as the caller.
void Conversation_Open(CInstance* self, CInstance* other, const Conversation& conversation);

// oGame's variable raised by 1, as a story counter is after its conversation opened.
void Conversation_CountOnGame(const VariableNameEntry& variable);
