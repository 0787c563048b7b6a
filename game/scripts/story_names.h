// The names the story invents and uses in more than one conversation, kept in one place so that every
// conversation says them alike. String literals, to be joined into page texts.
#pragma once

// The call name the player gives Vure.
#define STORY_PLAYER_NICKNAME "Kestrel"
// The other game the player tells Vure about.
#define STORY_OTHER_GAME "Lantern Drift"
// Vure's friend back home, left behind.
#define STORY_FRIEND_NAME "Ilsabet"
// The name one letter off Vure's own.
#define STORY_NEAR_NAME "Vura"
// Vure's own ship.
#define STORY_SHIP_NAME "Pebble"
// The hero of that other game, who grew stronger through a program like the player's.
#define STORY_OTHER_GAME_HERO "Pim"
// The pastimes Vure puts aside for research: an unfinished show, an unfinished game from another
// universe, and the album a track of the shuffled playlist comes from.
#define STORY_VURE_SHOW "Starfall Lanterns"
#define STORY_VURE_GAME "Ashen Courier"
#define STORY_VURE_ALBUM "Tidal Static"
