// oPhone's call at companion rank 0: the first call, where the player meets Vure; and the answer that
// opens the call of the current rank.
#include "game/objects/oPhone_rank_calls.h"
#include "game/scripts/story_names.h"

namespace {

// Static, a first hello and a name for the player; Vure explains what a universe traveller is, and
// both agree to keep calling. The link forms on leaving page 44.
const ConversationPage s_rank0[] = {
    {.speaker = OFF_CALL, .text = "* You pick up the phone. Somebody is already talking.", .script = RankCall_Song(18, 1)},
    {.speaker = VURE, .emotion = 10, .text = "H-hel...lo? ...kzzt... hello...?"},
    {.speaker = VURE, .emotion = 11, .text = "HELLO?! Is... kzzt... is ANYBODY there?!"},
    {.speaker = ON_CALL, .emotion = 12, .text = "* Through the noise, a voice is reaching out to you."},
    {.speaker = ON_CALL, .emotion = 12, .optionCount = 2, .options = {"Hello? I can hear you!", "Who is this?"}, .targets = {5, 5}},
    {.speaker = VURE, .text = "Oh! Oh wow, somebody actually picked up!"},
    {.speaker = VURE, .emotion = 1, .text = "Um, hi! Hello! Sorry, I didn't really plan what to say next."},
    {.speaker = ON_CALL, .text = "* The static fades. The connection steadies."},
    {.speaker = ON_CALL, .text = "* A clear picture comes into view: a young traveller, squinting at their own screen."},
    {.speaker = VURE, .emotion = 1, .text = "I never thought I'd hear anybody out here. Hi there!"},
    {.speaker = ON_CALL, .text = "..."},
    {.speaker = ON_CALL, .text = "* It seems like a good moment to introduce yourself."},
    {.speaker = ON_CALL, .optionCount = 1, .options = {"My name is..."}, .targets = {13}},
    {.speaker = ON_CALL, .text = "* !!!"},
    {.speaker = ON_CALL, .text = "* Only static comes out where your words should be."},
    {.speaker = ON_CALL, .text = "* Try as you might, your name will not cross the line."},
    {.speaker = VURE, .text = "Sorry, I didn't catch that. The line just crackled."},
    {.speaker = VURE, .text = "Could you say it one more time?"},
    {.speaker = ON_CALL, .optionCount = 1, .options = {"...I can't seem to say it."}, .targets = {19}},
    {.speaker = VURE, .emotion = 6, .text = "Hmm. Then how about I call you " STORY_PLAYER_NICKNAME "?"},
    {.speaker = VURE, .emotion = 1, .text = "That's the name my ship's caller display shows for you. It has a nice ring to it!"},
    {.speaker = ON_CALL, .optionCount = 2, .options = {"Sure, I like it!", "...I guess that works."}, .targets = {22, 23}},
    {.speaker = VURE, .emotion = 1, .text = "Yay! " STORY_PLAYER_NICKNAME " it is, then!", .nextLine = 24},
    {.speaker = VURE, .emotion = 7, .text = "Oh. Um, okay. We can always change it later, I guess."},
    {.speaker = VURE, .text = "Right, I should probably introduce myself too."},
    {.speaker = VURE, .emotion = 1, .text = "I'm Vure! I travel between universes. A universe traveller, if you like."},
    {.speaker = ON_CALL, .emotion = 1, .optionCount = 2, .options = {"What's a universe traveller?", "I'm not one of those."}, .targets = {27, 28}},
    {.speaker = VURE, .emotion = 6, .text = "You don't know? Huh. I figured everyone out here would.", .nextLine = 29},
    {.speaker = VURE, .emotion = 6, .text = "Not one? Really? Then how did your signal even reach me?"},
    {.speaker = VURE, .text = "Okay, um. How do I put this..."},
    {.speaker = VURE, .text = "My ship can slip from one universe into the next, like stepping between rooms."},
    {.speaker = VURE, .emotion = 6, .text = "As far as I know, I'm the last one of us still doing it."},
    {.speaker = VURE, .text = "The know-how behind it is fading. Fewer people remember it every year."},
    {.speaker = VURE, .text = "I picked it all up in my grandparent's workshop, back when I was little."},
    {.speaker = ON_CALL, .emotion = 2, .text = "..."},
    {.speaker = VURE, .text = "Sorry. I haven't really talked with anybody in a long time."},
    {.speaker = VURE, .text = "Some of the universes I pass through hold no life at all. It gets quiet."},
    {.speaker = VURE, .emotion = 1, .text = "So, um, this was nice. Really nice."},
    {.speaker = VURE, .text = "Now that we have each other's number, maybe I could call you again sometime?"},
    {.speaker = VURE, .text = "I'd welcome the company, if you would."},
    {.speaker = ON_CALL, .optionCount = 2, .options = {"Of course!", "I'd like that."}, .targets = {41, 41}},
    {.speaker = VURE, .text = "R-really? Great! That's, um, great. Okay!"},
    {.speaker = VURE, .emotion = 1, .text = "Stay in touch, " STORY_PLAYER_NICKNAME ". Talk soon!"},
    {.speaker = OFF_CALL, .text = "* The line clicks. The call has disconnected."},
    {.speaker = OFF_CALL, .text = "* A faint bond has formed between you and Vure.", .script = RankCall_RankUp()},
    {.speaker = OFF_CALL, .text = "* Your S. LINK with Vure is now RNK 1!"},
    {.speaker = OFF_CALL, .text = "* Talking with Vure and raising your stats will strengthen the link."},
    {.speaker = OFF_CALL, .text = "* The shop's books tell you more about the four stats.", .script = RankCall_SongStop(18)},
};

// Pages are addressed by their position in s_rank0, so targets and nextLine values are plain
// indices from 0 to 47. Inserting or removing a page shifts everything behind it, and each number
// pointing past the change has to move too. Page 26 shows the pattern: its first answer goes to
// 27, whose nextLine of 29 steps over 28, while the second goes to 28, which runs on to 29 by
// itself. Song 18 is started by page 0's script and stopped by the last page's, so a path that
// ended earlier would never reach the stop.
const Conversation s_rank0Call = Conversation_Of(s_rank0, 9, RANK_CALL_ARRAYS);

// The oGame variable compared with the game's number tolerance.
bool OnGameEquals(const VariableNameEntry& variable, double x)
{
    GameValue value;
    Game_GetObject(OBJECT_oGame, variable, value);
    // The comparison works on two of the game's own values, so the plain number is wrapped in one
    // before both are passed by address.
    GameValue other(x);
    // Zero means equal within the tolerance; a nonzero result in either direction counts as
    // different.
    return CompiledCode_Compare(&value.v, &other.v) == 0;
}

} // namespace

// The record has static storage, so the reference stays good for the whole run and the caller has
// nothing to release.
const Conversation& PhoneCall_Rank0() { return s_rank0Call; }

// Maps a rank to its conversation without opening it or touching any game variable. The caller
// supplies knowsOtherProgram, which matters for rank 6 alone; the other cases ignore it.
const Conversation* PhoneCall_RankRecord(int32_t rank, bool knowsOtherProgram)
{
    switch (rank) {
    case 0:
        return &PhoneCall_Rank0();
    case 1:
        return &PhoneCall_Rank1();
    case 2:
        return &PhoneCall_Rank2();
    case 3:
        return &PhoneCall_Rank3();
    case 4:
        return &PhoneCall_Rank4();
    case 5:
        return &PhoneCall_Rank5();
    case 6:
        // This is the one accessor that takes an argument, so the ten do not share a signature
        // that a plain table of function pointers could hold.
        return &PhoneCall_Rank6(knowsOtherProgram);
    case 7:
        return &PhoneCall_Rank7();
    case 8:
        return &PhoneCall_Rank8();
    case 9:
        return &PhoneCall_Rank9();
    default:
        // Ranks below 0 or above 9 have no call. Callers must test for null before they use the
        // result.
        return nullptr;
    }
}

// Opens the rank's call with the phone standing in for both instances, unlike the hub calls, which
// are handed a separate other. The rank is not changed here: the pages' own scripts raise it as
// the player reads through them.
void PhoneCall_Rank(CInstance* phone, int32_t rank)
{
    // The test on rank comes first, so oGame's variable is read for rank 6 only and the other
    // ranks pass false. At rank 6 a value of 0 compares equal and gives false, while a value of 1
    // compares unequal and gives true.
    const Conversation* call = PhoneCall_RankRecord(rank, rank == 6 && !OnGameEquals(g_var_knows_vodi, 0));
    // This doubles as the range check, since the record is dereferenced below. A rank such as 10
    // opens nothing and leaves dialogue_part as it was.
    if (!call)
        return;
    Conversation_Open(phone, phone, *call);
    // Reached only after a call was opened, so each rank call begins with dialogue_part at 0.
    Game_SetObjectReal(OBJECT_oGame, g_var_dialogue_part, 0);
}
