// The names the story invents and uses in more than one conversation, kept in one place so that every
// conversation says them alike. String literals, to be joined into page texts.
#pragma once

// The call name the player gives Vure.
#define STORY_PLAYER_NICKNAME "Kestrel"
// The other game the player tells Vure about.
#define STORY_OTHER_GAME "Lantern Drift"
// The hero of that other game, who grew stronger through a program like the player's.
#define STORY_OTHER_GAME_HERO "Pim"
