// The script file call_script, branch "notes": Vure reads their notes aloud, each showing counted in
// vure_notes.
#include "game/scripts/call_script.h"

namespace {

// An opening notice, then the notes in their order: greeting, the research and the phenomenon's name,
// games as meeting points, the world machine and the player's intent, the UNI-LINE, the closing
// remarks and the sign-off.
const ConversationPage s_notes[] = {
    {.speaker = NOTICE, .text = "* You open VURE'S NOTES. Vure offers to read them to you."},
    {.speaker = VURE, .text = "Hey there, Player! Um, these are my notes. Reading them out is easier than sending you scans."},
    {.speaker = VURE, .text = "I told you before that I've spent years studying the odd links that form between our world and yours."},
    {.speaker = VURE, .text = "People in my field call the whole thing the G.PHENOMENON. Between us, I call it the Thin Crossing."},
    {.speaker = VURE, .text = "It's rare, and it's fragile. Most links fade after a few seconds."},
    {.speaker = VURE, .text = "Now, video games are where it shows up most often for us."},
    {.speaker = VURE, .text = "A game is a small world that runs inside a device. That makes it a good place for two worlds to touch."},
    {.speaker = VURE, .text = "Sometimes that small world brushes against a device over here, and the two start trading signals."},
    {.speaker = VURE, .text = "Nobody plans it. It just happens, like two radios catching the same station."},
    {.speaker = VURE, .text = "That's how this conversation is happening at all. Your game and my phone found each other."},
    {.speaker = VURE, .text = "There seems to have been a world machine behind all of this, something older than either of our worlds."},
    {.speaker = VURE, .text = "As far as I can tell, it listens for intent more than it listens for words."},
    {.speaker = VURE, .text = "Whatever you meant when you opened this application is what it carried to me."},
    {.speaker = VURE, .text = "So thank you for meaning well. It made the line much clearer on my end."},
    {.speaker = VURE, .text = "...I assume you're wondering what a UNI-LINE is, since I keep mentioning it."},
    {.speaker = VURE, .text = "A UNI-LINE is a single thread of the Crossing that holds steady between two specific points."},
    {.speaker = VURE, .text = "One point is a device in my world, the other a device in yours. Nothing else can use that thread."},
    {.speaker = VURE, .text = "While it holds, we can talk, and small things like stats and notes can pass back and forth."},
    {.speaker = VURE, .text = "If it snaps, it won't form again between the same two points."},
    {.speaker = VURE, .text = "That's why I've been so careful with ours. I'd hate to lose this one."},
    {.speaker = VURE, .text = "Anyways, this stuff gets heavy fast, so I'll stop before I bury you in theory. Keep these somewhere safe, okay?"},
    {.speaker = VURE, .text = "All the best,"},
    {.speaker = VURE, .text = "Vure. ...Sorry, I just signed my name out loud. Habit."},
};

// Built like the manual's call, without flags, although Vure speaks all but the first of the
// twenty-three pages. That fits because none of these pages sets an emotion, offers an option or
// carries a script. A page that needs one of those would also need this line changed, as the
// epilogue shows with its flags for scripts and emotions.
const Conversation s_notesCall = Conversation_Of(s_notes, 2);

} // namespace

// Follows the same two steps as CallScript_Manual, but with a counter of its own, so reading the
// notes leaves the manual's count alone. The unnamed last parameter is ignored, and the notes are
// read from the opening notice each time.
void CallScript_Notes(CInstance* phone, CInstance* caller, int32_t)
{
    // The conversation and its pages have static storage, so they still exist after this function
    // has returned.
    Conversation_Open(phone, caller, s_notesCall);
    // One call adds one showing, however many pages are read. The count does not influence which
    // pages appear here; a second call opens the same conversation and counts again.
    Conversation_CountOnGame(g_var_vure_notes);
}
