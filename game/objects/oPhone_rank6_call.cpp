// oPhone's calls at companion rank 6: Vure's follow-up on their notes, the earlier link between
// another program and a living creature, and who made the player's app. knows_vodi picks the version:
// the first tells that program in full, the known one confirms what the player already knew of it.
#include "game/objects/oPhone_rank_calls.h"
#include "game/scripts/story_names.h"

namespace {

// A macro and not a constant, because the compiler joins only neighbouring string literals: " had
// a component called " RANK6_APP_NAME "." becomes one text, which a const char* could not do.
#define RANK6_APP_NAME "LINKWELL"

// Pages both versions share.
constexpr ConversationPage kGreeting = {.speaker = VURE, .text = "Hey! Are you free for a bit?", .script = RankCall_Song(18, 1)};
constexpr ConversationPage kNotes = {.speaker = VURE, .emotion = 6, .text = "Did you get a chance to read the notes I sent you?"};
// The target can be fixed at 3 because both tables open with the same three pages, which puts
// kFollowUp[0] at 3. A page added before it in one table alone would break the other.
constexpr ConversationPage kRead = {.speaker = ON_CALL, .emotion = 6, .optionCount = 1, .options = {"I did."}, .targets = {3}};
// The tables list the elements one by one, since an array can't be spread inside an initialiser.
// They fill pages 3 to 7, so each version's own pages start at 8.
constexpr ConversationPage kFollowUp[5] = {
    {.speaker = VURE, .emotion = 1, .text = "Great! Then I have a follow-up. Fair warning, it's a long tangent."},
    {.speaker = VURE, .emotion = 7, .text = "Like, really long. Get comfortable."},
    {.speaker = VURE, .text = "In the last ten years, only a handful of links like ours have been recorded."},
    {.speaker = VURE, .emotion = 6, .text = "The most recent one was about a year ago."},
    {.speaker = VURE, .text = "It joined another program, one that looks like a video game, with a living being."},
};
// The two-option choice, to its two branches.
constexpr ConversationPage Choice(double first, double second)
{
    // Targets are positions in the finished table, and the two versions differ in length, so each
    // passes its own. The first must be the position of kWhatNow[0], the second that of kMaker[0].
    return ConversationPage{.speaker = ON_CALL, .optionCount = 2, .options = {"What happens now?", "Who is this maker?"}, .targets = {first, second}};
}
// First branch, pages 21 to 26 in the first version and 14 to 19 in the known one.
constexpr ConversationPage kWhatNow[6] = {
    {.speaker = VURE, .emotion = 6, .text = "Honestly? I know how the link works now. Mostly."},
    {.speaker = VURE, .text = "But I don't know who made it, or why."},
    {.speaker = VURE, .text = "Somebody built a bridge between our worlds and just... left it there."},
    {.speaker = VURE, .emotion = 7, .text = "It's a little creepy, if I think about it too long."},
    {.speaker = VURE, .text = "But I can't call it a bad thing."},
    {.speaker = VURE, .emotion = 1, .text = "Getting to know you has been one of the best things that ever happened to me."},
};
// Closes the first branch. The argument must be the position of kGlad[0]; without the jump the
// call would run on into kMaker, the answer to the other option.
constexpr ConversationPage BlushJump(double to)
{
    return ConversationPage{.speaker = VURE, .text = "* Vure goes quiet and turns pink, thinking about your bond.", .nextLine = to};
}
// Second branch. It needs no jump, because kGlad follows it directly in both tables.
constexpr ConversationPage kMaker[4] = {
    {.speaker = VURE, .text = "Someone who understands this far better than Grandpa ever did."},
    {.speaker = VURE, .text = "Better than his colleagues, and way better than me."},
    {.speaker = VURE, .emotion = 6, .text = "But we don't need to worry about them right now."},
    {.speaker = VURE, .emotion = 1, .text = "What matters is that we can talk. That's good enough for me."},
};
constexpr ConversationPage kGlad[4] = {
    {.speaker = VURE, .text = "I'm really glad this link happened, you know."},
    {.speaker = VURE, .text = "Jumping between universes doesn't feel so lonely anymore."},
    {.speaker = VURE, .emotion = 2, .text = "I'm going to rest now, and then work out how to get back home."},
    {.speaker = VURE, .emotion = 1, .text = "Talk to you later, okay?"},
};
// The argument is the position of the page right after this one, where kEnds stands: 37 when this
// is page 36, 30 when it is page 29.
constexpr ConversationPage Goodbye(double to)
{
    return ConversationPage{.speaker = ON_CALL, .emotion = 1, .optionCount = 1, .options = {"Bye, Vure!"}, .targets = {to}};
}
constexpr ConversationPage kEnds = {.speaker = OFF_CALL, .text = "* The call with Vure ends."};
// Has to stay ahead of kRank, so that the rank-up script comes before the page that announces the
// new rank.
constexpr ConversationPage kTruth = {.speaker = OFF_CALL, .text = "* You now understand the truth behind your link with Vure.", .script = RankCall_RankUp()};
constexpr ConversationPage kRank = {.speaker = OFF_CALL, .text = "* Your S. LINK with Vure is now RNK 7!"};
// Stops song 18, the one kGreeting starts; the two numbers have to change together.
constexpr ConversationPage kGrenades = {.speaker = OFF_CALL, .text = "* The Grenade Launcher can now shoot additional consecutive shots!", .script = RankCall_SongStop(18)};

// Has 41 pages, 0 to 40, of which 8 to 19 are its own. The choice sits at 20, so its branches
// start at 21 and 28 and join at 32. One more page among its own would raise all four numbers
// passed below (21, 28, 32 and 37) by one.
const ConversationPage s_rank6First[] = {
    kGreeting, kNotes, kRead, kFollowUp[0], kFollowUp[1], kFollowUp[2], kFollowUp[3], kFollowUp[4],
    {.speaker = VURE, .text = "That program is called " STORY_OTHER_GAME "."},
    {.speaker = VURE, .text = "Its player looks after a small creature named " STORY_OTHER_GAME_HERO " and helps it grow."},
    {.speaker = VURE, .text = "But " STORY_OTHER_GAME_HERO " wasn't made of code. It was alive, and it talked with its player like we do."},
    {.speaker = VURE, .emotion = 6, .text = "And things the player gave it in the game reached it for real."},
    {.speaker = VURE, .emotion = 6, .text = "So I wondered: could the phenomenon carry items across as data?"},
    {.speaker = VURE, .emotion = 6, .text = "Food, tools, maybe even parts for a ship?"},
    {.speaker = VURE, .emotion = 1, .text = "That would explain the stat boosts you've been sending me!"},
    {.speaker = VURE, .emotion = 7, .text = "Okay, here's the strange part."},
    {.speaker = VURE, .text = STORY_OTHER_GAME " had a component called " RANK6_APP_NAME "."},
    {.speaker = VURE, .text = "That's the same name as the app you're using to talk to me."},
    {.speaker = VURE, .text = "That can't be a coincidence."},
    {.speaker = VURE, .emotion = 1, .text = "One maker made both of them. I'm sure of it."},
    Choice(21, 28),
    kWhatNow[0], kWhatNow[1], kWhatNow[2], kWhatNow[3], kWhatNow[4], kWhatNow[5],
    BlushJump(32),
    kMaker[0], kMaker[1], kMaker[2], kMaker[3],
    kGlad[0], kGlad[1], kGlad[2], kGlad[3],
    Goodbye(37), kEnds, kTruth, kRank, kGrenades,
};

// Has 34 pages, 0 to 33. Its own are only 8 to 12, seven fewer than in the first version, so each
// number passed to the shared pages is seven lower: 14, 21, 25 and 30. The option on page 10 leads
// to 11 and is counted by hand too.
const ConversationPage s_rank6Known[] = {
    kGreeting, kNotes, kRead, kFollowUp[0], kFollowUp[1], kFollowUp[2], kFollowUp[3], kFollowUp[4],
    {.speaker = VURE, .text = "That program is " STORY_OTHER_GAME ". The one you told me you played!"},
    {.speaker = VURE, .emotion = 6, .text = "Yep. That one. With " STORY_OTHER_GAME_HERO " and its little " RANK6_APP_NAME " component."},
    {.speaker = ON_CALL, .emotion = 6, .optionCount = 1, .options = {"So it was all real?"}, .targets = {11}},
    {.speaker = VURE, .text = "It was. Every bit of it."},
    {.speaker = VURE, .text = STORY_OTHER_GAME_HERO " was a real living being, and you really helped it grow."},
    Choice(14, 21),
    kWhatNow[0], kWhatNow[1], kWhatNow[2], kWhatNow[3], kWhatNow[4], kWhatNow[5],
    BlushJump(25),
    kMaker[0], kMaker[1], kMaker[2], kMaker[3],
    kGlad[0], kGlad[1], kGlad[2], kGlad[3],
    Goodbye(30), kEnds, kTruth, kRank, kGrenades,
};

// Both versions are built with the same settings, so they differ only in their pages.
const Conversation s_rank6FirstCall = Conversation_Of(s_rank6First, 9, RANK_CALL_ARRAYS);
const Conversation s_rank6KnownCall = Conversation_Of(s_rank6Known, 9, RANK_CALL_ARRAYS);

} // namespace

// Only picks between two finished records and doesn't read knows_vodi itself, so the caller must
// have turned the flag into a bool: 0 gives the first version, anything else the known one. Both
// versions contain kTruth once, on the path after the branches join, so the rank-up script is met
// once whichever is picked.
const Conversation& PhoneCall_Rank6(bool knowsOtherProgram)
{
    return knowsOtherProgram ? s_rank6KnownCall : s_rank6FirstCall;
}
