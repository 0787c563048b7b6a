// The phone's hub calls, one for each companion rank: Vure greets the player and offers three
// choices that hand over to the story conversations ("rnk", "chat", "bye"); and the call nobody
// answers once the story is over. Neither moves any progress.
#include "game/objects/phone.h"

#include "game/scripts/conversation.h"

namespace {

constexpr const char* ASK_STATUS = "How are things going?";
constexpr const char* OFFER_CHAT = "Want to chat for a bit?";
constexpr const char* TAKE_LEAVE = "I should get going.";
constexpr const char* SHORT_GOODBYE = "Okay! Talk to you later!";
constexpr const char* CASUAL_GREETING = "Hey! What's up?";

// The choice page: each option runs the story dispatcher with its id, then the box would move to the
// farewell, which the dispatcher's new conversation replaces.
constexpr ConversationPage ChoicePage(double emotion, const char* leave)
{
    ConversationPage page{.speaker = VURE, .emotion = emotion, .text = nullptr, .optionCount = 3,
                          .options = {ASK_STATUS, OFFER_CHAT, leave}, .targets = {2, 2, 2}};
    page.optionScripts[0] = {&g_fn_script_call_script, 1, {{"rnk"}}};
    page.optionScripts[1] = {&g_fn_script_call_script, 1, {{"chat"}}};
    page.optionScripts[2] = {&g_fn_script_call_script, 1, {{"bye"}}};
    return page;
}

struct HubWords {
    const char* greeting;
    const char* leave;
    const char* farewell;
    double emotions[3];
};

const HubWords s_words[PHONE_RANKS] = {
    {CASUAL_GREETING, TAKE_LEAVE, SHORT_GOODBYE, {0, 0, 2}},
    {"Oh! You're calling me? Hi! I didn't expect that!", TAKE_LEAVE, SHORT_GOODBYE, {0, 0, 2}},
    {CASUAL_GREETING, TAKE_LEAVE, SHORT_GOODBYE, {0, 0, 2}},
    {"...Yes? What is it?", TAKE_LEAVE, SHORT_GOODBYE, {2, 2, 2}},
    {"H-hey. Sorry, I'm a little jumpy today. What's up?", TAKE_LEAVE, SHORT_GOODBYE, {2, 2, 2}},
    {"Oh... hi. It's good to hear your voice.", "Take care of yourself, okay?", "...Okay. I'll try.", {2, 2, 2}},
    {"Hi! Need anything? I'm happy to help!", TAKE_LEAVE, "Bye! Call me anytime!", {0, 0, 1}},
    {"Hey. What do you need?", TAKE_LEAVE, "Thanks for calling. Really.", {0, 0, 1}},
    {"Ngh... sorry. Hi. I'm still here.", "Hang in there. I'm working on it.", "...I'm trying. I promise.", {8, 8, 8}},
    {"...Hello? You sound so far away...", "Rest while you can, okay?", "...I will. Thank you.", {2, 2, 2}},
};

struct HubCall {
    ConversationPage pages[3];
};

// The greeting and the farewell pass -1 as their script: none.
constexpr ConversationScript NO_SCRIPT = {.none = -1};

constexpr HubCall HubOf(const HubWords& words)
{
    return HubCall{{
        {.speaker = VURE, .emotion = words.emotions[0], .text = words.greeting, .nextLine = 1, .script = NO_SCRIPT},
        ChoicePage(words.emotions[1], words.leave),
        {.speaker = VURE, .emotion = words.emotions[2], .text = words.farewell, .nextLine = -1, .script = NO_SCRIPT},
    }};
}

const HubCall s_hubs[PHONE_RANKS] = {HubOf(s_words[0]), HubOf(s_words[1]), HubOf(s_words[2]), HubOf(s_words[3]),
                                     HubOf(s_words[4]), HubOf(s_words[5]), HubOf(s_words[6]), HubOf(s_words[7]),
                                     HubOf(s_words[8]), HubOf(s_words[9])};

// Every array of the call given: types, targets, scripts and emotions.
constexpr uint32_t HUB_ARRAYS = CONVERSATION_TYPES | CONVERSATION_NEXT_LINE | CONVERSATION_SCRIPTS | CONVERSATION_EMOTION;

// Text and speaker only: every other array takes the dialogue box's defaults.
const ConversationPage s_unanswered[] = {
    {.speaker = NOTICE, .text = "* You attempt to call someone."},
    {.speaker = NOTICE, .text = "* ...No one responded."},
};

} // namespace

void Phone_OpenHubCall(CInstance* phone, CInstance* other, int32_t rank)
{
    if (rank < 0 || rank >= PHONE_RANKS)
        return;
    Conversation_Open(phone, other, Conversation_Of(s_hubs[rank].pages, 9, HUB_ARRAYS));
}

void Phone_OpenUnansweredCall(CInstance* phone, CInstance* other)
{
    Conversation_Open(phone, other, Conversation_Of(s_unanswered, 2));
}
