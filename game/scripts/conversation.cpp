// The builder of story conversations: page records into create_dialogue's page arrays.
#include "game/scripts/conversation.h"


namespace {

// An array literal of count values.
void NewArrayOf(CInstance* self, CInstance* other, GameValue& out, GameValue* values, int32_t count)
{
    // The builtin takes pointers, so the values must stay alive until it returns. The count is not
    // checked here: callers keep it within 128, with at most 128 pages, 3 options or 5 script
    // values.
    RValue* pointers[CONVERSATION_MOST_PAGES];
    for (int32_t i = 0; i < count; i++)
        pointers[i] = &values[i].v;
    CallBuiltinByIndex(self, other, *out.Out(), count, g_fn_new_array.index, pointers);
}

// [script reference, argument ...], or the script's none without one.
void ScriptEntry(CInstance* self, CInstance* other, const ConversationScript& script, GameValue& out)
{
    // Without a function the element is a bare number, not an array of one.
    if (!script.function) {
        out.SetReal(script.none);
        return;
    }
    GameValue values[1 + CONVERSATION_MOST_ARGUMENTS];
    values[0].SetReal(script.function->index);
    // Arguments past the fourth are dropped. With argumentCount 6, four are copied and the count
    // below becomes 5, the script reference included.
    for (int32_t a = 0; a < script.argumentCount && a < CONVERSATION_MOST_ARGUMENTS; a++) {
        const ConversationValue& argument = script.arguments[a];
        if (argument.text)
            values[a + 1].SetText(argument.text);
        else
            values[a + 1].SetReal(argument.number);
    }
    int32_t count = 1 + (script.argumentCount < CONVERSATION_MOST_ARGUMENTS ? script.argumentCount
                                                                              : CONVERSATION_MOST_ARGUMENTS);
    NewArrayOf(self, other, out, values, count);
}

// Zero options is what marks a plain page throughout PageElement; more than three are cut to the
// size of the record's arrays.
int32_t OptionCount(const ConversationPage& page)
{
    return page.optionCount < CONVERSATION_MOST_OPTIONS ? page.optionCount : CONVERSATION_MOST_OPTIONS;
}

// One page's element of an argument.
void PageElement(CInstance* self, CInstance* other, const ConversationPage& page, int32_t argument, GameValue& out)
{
    int32_t options = OptionCount(page);
    GameValue parts[CONVERSATION_MOST_OPTIONS];
    switch (argument) {
    case 0:
        // A plain page gives one string and a choice page an array of labels; a null pointer in
        // either becomes an empty string.
        if (options == 0) {
            out.SetText(page.text ? page.text : "");
            return;
        }
        for (int32_t o = 0; o < options; o++)
            parts[o].SetText(page.options[o] ? page.options[o] : "");
        NewArrayOf(self, other, out, parts, options);
        return;
    case 1:
        out.SetReal(page.speaker);
        return;
    case 4:
        out.SetReal(options > 0 ? 1 : 0);
        return;
    case 5:
        if (options == 0) {
            out.SetReal(page.nextLine);
            return;
        }
        for (int32_t o = 0; o < options; o++)
            parts[o].SetReal(page.targets[o]);
        NewArrayOf(self, other, out, parts, options);
        return;
    case 6: {
        if (options == 0) {
            ScriptEntry(self, other, page.script, out);
            return;
        }
        // A choice page without option scripts gives the single number 0. If only the second of
        // two options has one, the result is an array whose first entry is that option's none and
        // whose second is the script array.
        bool any = false;
        for (int32_t o = 0; o < options; o++)
            any = any || page.optionScripts[o].function;
        if (!any) {
            out.SetReal(0);
            return;
        }
        for (int32_t o = 0; o < options; o++)
            ScriptEntry(self, other, page.optionScripts[o], parts[o]);
        NewArrayOf(self, other, out, parts, options);
        return;
    }
    case 8:
        out.SetReal(page.emotion);
        return;
    // Covers arguments 2, 3 and 7, which Conversation_Arguments already sends as -1 without asking
    // for page elements.
    default:
        out.SetReal(-1);
        return;
    }
}

// Whether the argument goes as an array of pages.
bool PassedAsArray(const Conversation& conversation, int32_t argument)
{
    // Text and speaker ignore the flags; the other arrays need their bit set.
    switch (argument) {
    case 0:
    case 1:
        return true;
    case 4:
        return conversation.arrays & CONVERSATION_TYPES;
    case 5:
        return conversation.arrays & CONVERSATION_NEXT_LINE;
    case 6:
        return conversation.arrays & CONVERSATION_SCRIPTS;
    case 8:
        return conversation.arrays & CONVERSATION_EMOTION;
    default:
        return false;
    }
}

} // namespace

int32_t Conversation_Arguments(CInstance* self, CInstance* other, const Conversation& conversation,
                               GameValue (&out)[9])
{
    // Limited to 9, the size of out.
    int32_t count = conversation.argumentCount < 9 ? conversation.argumentCount : 9;
    int32_t pages = conversation.pageCount < CONVERSATION_MOST_PAGES ? conversation.pageCount : CONVERSATION_MOST_PAGES;
    for (int32_t a = 0; a < count; a++) {
        if (!PassedAsArray(conversation, a)) {
            out[a].SetReal(-1);
            continue;
        }
        // Each limit can only shorten an array. With 5 pages, textCount 4 and shortCount 3, the
        // speakers number 5, text and scripts 4, and types, next_line and emotion 3.
        int32_t length = a == 8 && conversation.emotionCount > 0 && conversation.emotionCount < pages
                             ? conversation.emotionCount
                             : pages;
        if (a != 1 && conversation.textCount > 0 && conversation.textCount < length)
            length = conversation.textCount;
        if ((a == 4 || a == 5 || a == 8) && conversation.shortCount > 0 && conversation.shortCount < length)
            length = conversation.shortCount;
        GameValue elements[CONVERSATION_MOST_PAGES];
        for (int32_t p = 0; p < length; p++)
            PageElement(self, other, conversation.pages[p], a, elements[p]);
        NewArrayOf(self, other, out[a], elements, length);
    }
    return count;
}

void Conversation_Open(CInstance* self, CInstance* other, const Conversation& conversation)
{
    // These own the arrays that the pointers below refer to, so they have to outlive the
    // create_dialogue call.
    GameValue arguments[9];
    int32_t count = Conversation_Arguments(self, other, conversation, arguments);
    RValue* pointers[9];
    for (int32_t a = 0; a < count; a++)
        pointers[a] = &arguments[a].v;
    // Receives the call's result, which nobody uses.
    GameValue dropped;
    CallBuiltinByIndex(self, other, *dropped.Out(), count, g_fn_script_create_dialogue.index, pointers);
}

void Conversation_CountOnGame(const VariableNameEntry& variable)
{
    GameValue count;
    Game_GetObject(OBJECT_oGame, variable, count);
    RValue_AddAssignInt(&count.v, 1);
    // The addition changed only the local value; this write is what makes the new count visible on
    // oGame.
    Game_SetObject(OBJECT_oGame, variable, &count.v);
}
