// The script file create_document: the two documents the game can write for the player into its save
// area, and its initialiser.
#include "game/dialogue.h"

namespace {

// The companion's letter about the link between the two worlds: 24 lines, the first empty.
const char* const s_notesDocument =
    "\n"
    "Hey there, Player!\n"
    "I told you before that I've spent years studying the odd links that form between our world and yours.\n"
    "The people in my field have a name for those links: we call the whole phenomenon the Thin Crossing.\n"
    "It's rare, and it's fragile.\n"
    "Now, video games are where it shows up most often for us.\n"
    "A game is a small world that runs inside a device,\n"
    "and sometimes that small world brushes against a device over there,\n"
    "in your world, and the two start trading signals without anyone meaning for it to happen.\n"
    "That's how this conversation is happening at all.\n"
    "There seems to have been a world machine behind all of this, something older than either of our worlds.\n"
    "As far as I can tell it listens for intent more than it listens for words.\n"
    "Whatever you meant when you opened this application is what it carried to me.\n"
    "So thank you for meaning well. It made the line much clearer on my end.\n"
    "...I assume you're wondering what a UNI-LINE is, since I keep mentioning it.\n"
    "A UNI-LINE is a single thread of the Thin Crossing that holds steady between two specific points.\n"
    "One point is a device in my world, the other is a device in yours, and nothing else can use that thread.\n"
    "While it holds, we can talk, and small things like stats and notes can pass back and forth.\n"
    "If it snaps, it won't form again between the same two points.\n"
    "That's why I've been so careful with ours. I'd hate to lose this one.\n"
    "Anyways, this stuff gets heavy fast, so I'll stop here before I bury you in theory.\n"
    "Keep these notes somewhere safe, okay?\n"
    "All the best,\n"
    "      Vure";

// The manual of the navigator device, on one line.
const char* const s_manualDocument =
    "The DIZOREZI NAVIGATOR is a handheld device that lets a pilot steer a steady course through the Thin "
    "Crossing. To build the DIZOREZI NAVIGATOR you need four components, one for each of the pilot's "
    "strengths: the Grounding coil keeps you anchored, the Adamant frame holds the shape of the device "
    "under strain, the Therapeutics core mends the small tears the Crossing leaves, and the Optimism lens "
    "keeps the way ahead in view. Fit them together in that order and the device wakes on its own. Ok, "
    "you already know this part, but it bears repeating: the NAVIGATOR only finishes its assembly for a "
    "pilot who is at their best. An important function, by the way: the device cannot carry anyone across "
    "to another universe. What the Crossing allows instead is contact, a way to reach someone on the far "
    "side and keep that line open. * You've reached the end of the manual.";

// Writes the text into the named file of the save area, replacing what it held. A file that cannot be
// opened has already been reported by the open; nothing is written then.
void WriteDocument(CInstance* self, CInstance* other, const char* name, const char* text)
{
    GameValue file, fileName(name), content(text);
    Game_Call(self, other, file, g_fn_file_text_open_write, {&fileName.v});
    if (Dialogue_Equal(&file.v, -1))
        return;
    Game_CallDrop(self, other, g_fn_file_text_write_string, {&file.v, &content.v});
    Game_CallDrop(self, other, g_fn_file_text_close, {&file.v});
}

} // namespace

// Writes the companion's notes to "vure_notes.txt".
GAME_FUNCTION(qsl_Script_create_document_notes)
{
    GAME_FRAME();
    WriteDocument(self, other, "vure_notes.txt", s_notesDocument);
}

// Writes the navigator's manual to "dizorezi_manual.txt".
GAME_FUNCTION(qsl_Script_create_document_manual)
{
    GAME_FRAME();
    WriteDocument(self, other, "dizorezi_manual.txt", s_manualDocument);
}

// Binds each script of the file to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_create_document)
{
    GAME_FRAME();
    Game_BindScript(g_var_create_document_notes, qsl_Script_create_document_notes);
    Game_BindScript(g_var_create_document_manual, qsl_Script_create_document_manual);
}
