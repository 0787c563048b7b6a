// The play-through's schedule: one list of input frames, a step each, that takes a new player from
// the opening enemy through the play room's level-ups (manual shots, autofire bought with the points)
// to level 10, the SIM card bought in the shop, the companion's first call answered and read to its
// end, a manual save and the menu's exit. The same frames drive the game in-process (through the
// harness) and as the real executable (written as its "-playback" file); the marks say at which step
// each checkpoint is looked at.
#pragma once
#include <cstdint>
#include <vector>

#include "support/game_harness.h"

constexpr int32_t PLAY_KEY_ENTER = 13, PLAY_KEY_UP = 38, PLAY_KEY_DOWN = 40, PLAY_KEY_D = 68, PLAY_KEY_SPACE = 32,
                  PLAY_KEY_S = 83, PLAY_KEY_W = 87;
// Where the player clicks: the autofire button and the shop's icon, in window (= room) coordinates.
constexpr int32_t PLAY_AUTOFIRE_X = 868, PLAY_AUTOFIRE_Y = 260, PLAY_SHOP_X = 96, PLAY_SHOP_Y = 38;
// Rounds of the play room: 150 manual shots at the fastest a key can be tapped, then autofire bought
// (or levelled) with the ability points the level-ups gave; the eighth round ends at level 10.
constexpr int PLAY_ROUNDS = 8, PLAY_ROUND_SHOTS = 150;

struct PlaySchedule {
    std::vector<GamePlaybackFrame> frames;
    size_t openingShown = 0;   // the opening room's first frames have run
    size_t openingShots = 0;   // the first manual shots are out
    size_t openingDone = 0;    // the opening enemy has had time to fall
    size_t playDone = 0;       // the play room's shooting is over: level 10
    size_t shopOpened = 0;     // the shop is open at the SIM card's row
    size_t bought = 0;         // the SIM card was bought and the shop closed
    size_t answered = 0;       // W answered the ringing phone: the first page of the call shows
    size_t firstPageLeft = 0;  // its first page was left
    size_t callRead = 0;       // the call was read to its end
    size_t saved = 0;          // the menu's manual save was chosen
    size_t exited = 0;         // the menu's exit was chosen (the last frame)
};

// `shots` manual shots with the space bar, one every `every` steps.
inline void PlaySchedule_Shots(std::vector<GamePlaybackFrame>& frames, int shots, int every)
{
    for (int i = 0; i < shots; i++)
        GameHarness_Tap(frames, PLAY_KEY_SPACE, every - 2);
}

// A left click at (x, y): pressed in one step, released in the next.
inline void PlaySchedule_Click(std::vector<GamePlaybackFrame>& frames, int32_t x, int32_t y)
{
    GamePlaybackFrame down;
    down.mouseX = x;
    down.mouseY = y;
    down.mouseButton = down.mouseLastButton = 1;
    down.mouseDown[0] = down.mousePressed[0] = true;
    frames.push_back(down);
    GamePlaybackFrame up;
    up.mouseX = x;
    up.mouseY = y;
    up.mouseLastButton = 1;
    up.mouseReleased[0] = true;
    frames.push_back(up);
}

// Reading a conversation as a player reads it, page by page along `choice` (true for a choice page)
// and `option` (the option taken there, from 1): a text page is still typing when its first Enter
// comes, which shows it whole, and the second Enter turns it; a choice page takes S down to the option
// and Enter, then the box's ten steps before the next page.
inline void PlaySchedule_Read(std::vector<GamePlaybackFrame>& frames, const std::vector<bool>& choice,
                              const std::vector<int>& option)
{
    for (size_t page = 0; page < choice.size(); page++) {
        if (!choice[page]) {
            GameHarness_Tap(frames, PLAY_KEY_ENTER, 0);
            GameHarness_Tap(frames, PLAY_KEY_ENTER, 0);
            continue;
        }
        for (int k = 1; k < option[page]; k++)
            GameHarness_Tap(frames, PLAY_KEY_S, 0);
        GameHarness_Tap(frames, PLAY_KEY_ENTER, 0);
        frames.resize(frames.size() + 12);
    }
}

// The companion's first call as the schedule reads it: the pages of its path, which are choices, and
// the options taken (the second at the page of index 21, the first everywhere else).
struct PlayCallPath {
    std::vector<int32_t> pages;
    std::vector<bool> choice;
    std::vector<int> option;
};
inline PlayCallPath PlaySchedule_FirstCall()
{
    // Page, next page (-1: the following one, 0 at a choice page: the option's target follows) of the
    // path the schedule takes; the choice pages name their targets.
    PlayCallPath path;
    for (int32_t page = 0; page < 48;) {
        bool choice = page == 4 || page == 12 || page == 18 || page == 21 || page == 26 || page == 40;
        int option = page == 21 ? 2 : 1;
        path.pages.push_back(page);
        path.choice.push_back(choice);
        path.option.push_back(option);
        if (page == 21)
            page = 23;
        else if (page == 22)
            page = 24;
        else if (page == 26)
            page = 27;
        else if (page == 27)
            page = 29;
        else
            page++;
    }
    return path;
}

// The whole schedule; `brief` keeps only its start: the shots that take the opening enemy down, the
// save and the exit (the copy the checked build's executable runs, whose frames cost many times a
// release frame).
inline PlaySchedule PlaySchedule_Make(bool brief = false)
{
    PlaySchedule s;
    std::vector<GamePlaybackFrame>& f = s.frames;
    f.resize(30);
    s.openingShown = f.size();
    PlaySchedule_Shots(f, 4, 6);
    s.openingShots = f.size() + 20;
    PlaySchedule_Shots(f, brief ? 14 : 40, 6);
    f.resize(f.size() + (brief ? 60 : 120));
    s.openingDone = f.size();
    if (!brief) {
        for (int round = 0; round < PLAY_ROUNDS; round++) {
            PlaySchedule_Shots(f, PLAY_ROUND_SHOTS, 2);
            PlaySchedule_Click(f, PLAY_AUTOFIRE_X, PLAY_AUTOFIRE_Y);
        }
        f.resize(f.size() + 30);
        s.playDone = f.size();
        // The shop opens at its first row; three down is the SIM card, four up (wrapping) its exit.
        PlaySchedule_Click(f, PLAY_SHOP_X, PLAY_SHOP_Y);
        for (int i = 0; i < 3; i++)
            GameHarness_Tap(f, PLAY_KEY_DOWN, 6);
        s.shopOpened = f.size() + 4;
        GameHarness_Tap(f, PLAY_KEY_ENTER, 6);
        for (int i = 0; i < 4; i++)
            GameHarness_Tap(f, PLAY_KEY_UP, 6);
        GameHarness_Tap(f, PLAY_KEY_ENTER, 6);
        f.resize(f.size() + 20);
        s.bought = f.size();
        // The phone rings at once; W answers it and the call is read to its end.
        GameHarness_Tap(f, PLAY_KEY_W, 20);
        s.answered = f.size();
        PlayCallPath call = PlaySchedule_FirstCall();
        PlaySchedule_Read(f, {call.choice.begin(), call.choice.begin() + 1}, {1});
        s.firstPageLeft = f.size();
        PlaySchedule_Read(f, {call.choice.begin() + 1, call.choice.end()}, {call.option.begin() + 1, call.option.end()});
        f.resize(f.size() + 30);
        s.callRead = f.size();
    }
    s.playDone = s.playDone ? s.playDone : f.size();
    // The menu opens at its first item; four steps up (wrapping) reach "Save Game (Manual)".
    GameHarness_Tap(f, PLAY_KEY_D, 6);
    for (int i = 0; i < 4; i++)
        GameHarness_Tap(f, PLAY_KEY_UP, 6);
    GameHarness_Tap(f, PLAY_KEY_ENTER, 6);
    s.saved = f.size() + 2;
    // Three steps down reach "Exit Game", which saves and ends the game.
    for (int i = 0; i < 3; i++)
        GameHarness_Tap(f, PLAY_KEY_DOWN, 6);
    GameHarness_Tap(f, PLAY_KEY_ENTER, 6);
    f.resize(f.size() + 4);
    s.exited = f.size();
    return s;
}
