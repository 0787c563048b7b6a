// The script file call_script, branch "rnk": at each companion rank Vure reports how things stand
// and hints at what would move the story on. Nothing is written.
#include "game/scripts/call_script.h"

namespace {

// The page tables here are constant, and a rank reaches its table through its position in
// s_statusByRank. Ranks 5 and 6 have two tables each, chosen from values read from oGame at the
// time of the call. A page added to a table needs no other change, since Conversation_Of takes the
// page count from the array's size.
const ConversationPage s_statusRank1[] = {
    {.speaker = VURE, .emotion = 1, .text = "Oh, a status report? Um, okay! Right now we're mostly just getting to know each other, I think."},
    {.speaker = VURE, .emotion = 6, .text = "If you want our S. LINK to grow, the shop sells books. Somehow, reading them strengthens the line between us."},
    {.speaker = VURE, .emotion = 0, .text = "So maybe pick one up when you have the points? I'll be here either way."},
};

// Pages 3 and 4 have no emotion of their own: the call passes three.
const ConversationPage s_statusRank2[] = {
    {.speaker = VURE, .emotion = 2, .text = "Status... honestly, not great. My ship has been making a grinding noise since I left the last station."},
    {.speaker = VURE, .emotion = 7, .text = "I'm no mechanic. I mostly press buttons and hope, which works about as well as you'd expect."},
    {.speaker = VURE, .emotion = 6, .text = "Could you look for training manuals in that shop of yours? Anything on Grounding would help me keep calm."},
    {.speaker = VURE, .text = "A steadier head means fewer panicked button presses. That's the theory, at least."},
    {.speaker = VURE, .text = "Raise my Grounding, and I think we'll both get through this trip in one piece."},
};

// Each page here has its own emotion, so the emotion array is as long as the text array, unlike
// the rank 2 call, which sends three emotions for five pages.
const ConversationPage s_statusRank3[] = {
    {.speaker = VURE, .emotion = 2, .text = "I've been going through my research on how we're connected. It's slow, and I keep losing my place."},
    {.speaker = VURE, .emotion = 6, .text = "By everything I was taught, the UNI-LINE between us shouldn't exist. And yet here you are, talking to me."},
    {.speaker = VURE, .emotion = 2, .text = "Sorry, I'm a little low today. Keep reading and training, and maybe I'll catch up with my own notes."},
};

const ConversationPage s_statusRank4[] = {
    {.speaker = VURE, .emotion = 1, .text = "Good news: I finally reached the planet I was headed for! The air smells like rain and old metal."},
    {.speaker = VURE, .emotion = 2, .text = "Bad news: the trip took more out of me than I expected. My hands still shake a little."},
    {.speaker = VURE, .emotion = 6, .text = "I want to heal properly while I'm here. If you keep building up my stats, I think I can."},
};

// Shared by both rank 5 tables, so the conversation starts with the same words whichever one is
// chosen.
constexpr const char* RANK5_OPENING = "I'm still recovering, slowly. Some days are better than others.";

// A stat rank of 3 or more.
const ConversationPage s_rank5Short[] = {
    {.speaker = VURE, .emotion = 2, .text = RANK5_OPENING},
    {.speaker = VURE, .emotion = 1, .text = "But you've helped more than you know. Want to just chat for a while? I'd like that."},
};

// The default for rank 5, used while no stat rank has reached 3. The RNK 3 in its last page is the
// bound tested in AnyStatRankAtThree, so the text and that number have to change together.
const ConversationPage s_rank5Long[] = {
    {.speaker = VURE, .emotion = 2, .text = RANK5_OPENING},
    {.speaker = VURE, .emotion = 7, .text = "There isn't much you can do for me right now. I just need time. Sorry, that's a boring answer."},
    {.speaker = NARRATION, .emotion = 2, .text = "* Vure sounds worn out. Raising one of their stats to RNK 3 might give them the strength to go on."},
};

// Both rank 6 tables end on this line, so the question about the notes is asked whatever the
// ability levels are.
constexpr const char* RANK6_CLOSING = "Have you had a chance to read my notes yet? I'd really like to know what you think.";

// The eight ability levels sum to less than 40.
const ConversationPage s_rank6Weak[] = {
    {.speaker = VURE, .emotion = 6, .text = "Can I be nosy for a second? Your ship's abilities look a little... underpowered."},
    {.speaker = VURE, .emotion = 7, .text = "Not that I'm judging! Mine would lose a fight with a toaster. But yours could be a lot stronger."},
    {.speaker = VURE, .emotion = 0, .text = "Spend your AP on your abilities. The stronger your ship gets, the steadier the line between us feels."},
    {.speaker = VURE, .emotion = 1, .text = "And if you haven't yet, my notes are in the shop. They explain a lot about how all of this works."},
    {.speaker = VURE, .emotion = 6, .text = RANK6_CLOSING},
};

// Replaces s_rank6Weak once the sum of the levels is 40 or more, so a sum of exactly 40 already
// gets these pages. It is also used when a level is not a number.
const ConversationPage s_rank6Strong[] = {
    {.speaker = VURE, .emotion = 1, .text = "Wow, your abilities are really coming along! Your ship practically hums now."},
    {.speaker = VURE, .emotion = 6, .text = "I've been meaning to ask you something, actually."},
    {.speaker = VURE, .emotion = 7, .text = "A while ago I left some notes in the shop. They ramble a bit, so no pressure."},
    {.speaker = VURE, .emotion = 6, .text = RANK6_CLOSING},
};

const ConversationPage s_statusRank7[] = {
    {.speaker = VURE, .emotion = 0, .text = "Status report: I'm okay. Better than okay, some days. The rain here has finally stopped."},
    {.speaker = VURE, .emotion = 6, .text = "I think we're close to something. The line feels different, stronger, but not quite there yet."},
    {.speaker = VURE, .emotion = 1, .text = "Maybe a few more books would help? Every one you read seems to reach me somehow."},
    {.speaker = VURE, .emotion = 0, .text = "Your ship's level matters too. The higher it climbs, the clearer your signal gets on my end."},
    {.speaker = VURE, .emotion = 1, .text = "So: read, fly, level up. Easy, right? Ha... I'm counting on you."},
};

// Like the other single-table ranks, this opens the same pages on every request; whether the
// manual was already found is not checked.
const ConversationPage s_statusRank8[] = {
    {.speaker = VURE, .emotion = 8, .text = "I'm still stuck. The ship runs fine now, but out here every star looks the same and I can't plot a course."},
    {.speaker = VURE, .emotion = 6, .text = "Did you ever find the manual for the DIZOREZI NAVIGATOR in the shop? I think it's what I need."},
};

// The four stats named here are the same four whose ranks AnyStatRankAtThree reads, but this
// conversation depends on none of them.
const ConversationPage s_statusRank9[] = {
    {.speaker = VURE, .emotion = 6, .text = "So... how is the DIZOREZI NAVIGATOR coming along? Are all four parts done?"},
    {.speaker = VURE, .emotion = 7, .text = "I'm not rushing you! I just check my screen every few minutes. Okay, every minute."},
    {.speaker = VURE, .emotion = 0, .text = "It needs one part for each of my stats: Grounding, Adamant, Therapeutics and Optimism."},
    {.speaker = VURE, .emotion = 2, .text = "Once it's whole, I can steer a steady course again. It's strange, but that scares me a little too."},
    {.speaker = VURE, .emotion = 1, .text = "Tell me the moment it's finished, okay? I'll be right here."},
};

// Text, speaker, six times -1, then the emotions.
constexpr uint32_t EMOTIONS = CONVERSATION_EMOTION;
// Indexed directly by rank, so the order of the rows is the mapping. Row 0 is an empty placeholder
// that keeps rank 1 at index 1; it has no pages and must not be opened. Rows 5 and 6 hold the
// default variants, which CallScript_RankStatus may replace.
const Conversation s_statusByRank[10] = {
    {},
    Conversation_Of(s_statusRank1, 9, EMOTIONS),
    Conversation_Of(s_statusRank2, 9, EMOTIONS, 3),
    Conversation_Of(s_statusRank3, 9, EMOTIONS),
    Conversation_Of(s_statusRank4, 9, EMOTIONS),
    Conversation_Of(s_rank5Long, 9, EMOTIONS),
    Conversation_Of(s_rank6Weak, 9, EMOTIONS),
    Conversation_Of(s_statusRank7, 9, EMOTIONS),
    Conversation_Of(s_statusRank8, 9, EMOTIONS),
    Conversation_Of(s_statusRank9, 9, EMOTIONS),
};
// Kept outside the table because a rank has one row there; the call form is the same as that of
// the row it replaces.
const Conversation s_rank5ShortCall = Conversation_Of(s_rank5Short, 9, EMOTIONS);
const Conversation s_rank6StrongCall = Conversation_Of(s_rank6Strong, 9, EMOTIONS);

// A number of at least the bound; anything that is no number is below it.
bool AtLeast(const RValue* value, double bound)
{
    // The kind is checked before comparing, so an undefined value or a string answers false
    // instead of reaching the comparison.
    uint32_t kind = RValue_Kind(value);
    bool number = kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL;
    if (!number)
        return false;
    GameValue limit(bound);
    // The bound itself counts: with a bound of 3, the value 3 passes and 2.5 does not.
    return CompiledCode_Compare(value, &limit.v) >= 0;
}

// The first stat rank of 3 or more, in the order Grounding, Adamant, Therapeutics, Optimism.
bool AnyStatRankAtThree()
{
    // The order affects only how many variables are read, not the answer. With ranks 1, 3, 0 and 5
    // the loop returns at the second and leaves the last two unread.
    const VariableNameEntry* ranks[4] = {&g_var_g_rank, &g_var_a_rank, &g_var_t_rank, &g_var_o_rank};
    for (const VariableNameEntry* rank : ranks) {
        GameValue value;
        Game_GetObject(OBJECT_oGame, *rank, value);
        if (AtLeast(&value.v, 3))
            return true;
    }
    return false;
}

// The eight ability levels add up to less than 40; a level that is no number makes the sum one that
// cannot be compared, which is not less.
bool AbilitiesBelowForty()
{
    // These are the same eight level variables that the first seven achievement rows test, the two
    // turrets sharing one row there. A new ability has to be added here to count towards the 40,
    // and the array size has to grow with it.
    const VariableNameEntry* levels[8] = {&g_var_autofire,         &g_var_turret_l,         &g_var_turret_r,
                                          &g_var_support_strike,   &g_var_grenade_launcher, &g_var_conjured_sword,
                                          &g_var_laser_beam,       &g_var_blackhole_launcher};
    // Starts as a real zero so that the first addition already has a number to add to.
    GameValue sum(0.0);
    for (const VariableNameEntry* level : levels) {
        GameValue value;
        Game_GetObject(OBJECT_oGame, *level, value);
        // Tested before the addition, so only numbers are ever summed. The early false means "not
        // below forty", which the caller's negation turns into the strong conversation.
        uint32_t kind = RValue_Kind(&value.v);
        if (kind != VALUE_REAL && kind != VALUE_INT32 && kind != VALUE_INT64 && kind != VALUE_BOOL)
            return false;
        RValue_AddAssign(&sum.v, &value.v);
    }
    GameValue limit(40.0);
    // Strictly less: eight levels of 5 make 40 and answer false, while seven of 5 and one of 4
    // make 39 and answer true.
    return CompiledCode_Compare(&sum.v, &limit.v) < 0;
}

} // namespace

void CallScript_RankStatus(CInstance* phone, CInstance* caller, int32_t rank)
{
    // This check has to come before the table is indexed: rank 10 would read past the last row,
    // and rank 0 would select the empty one. Either opens nothing.
    if (rank < 1 || rank > 9)
        return;
    const Conversation* conversation = &s_statusByRank[rank];
    // The rank is tested first, so the stat ranks are read from oGame only at rank 5; the ability
    // test below is guarded by rank 6 in the same way.
    if (rank == 5 && AnyStatRankAtThree())
        conversation = &s_rank5ShortCall;
    if (rank == 6 && !AbilitiesBelowForty())
        conversation = &s_rank6StrongCall;
    // The phone goes in as self, which makes it the caller of create_dialogue.
    Conversation_Open(phone, caller, *conversation);
}
