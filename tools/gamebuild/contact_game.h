// The contact-sheet game: the built pages, sprites and fonts with one room whose assets layer shows chosen
// frames on grey, so the runtime's own drawing of the art can be looked at and read back.
#pragma once
#include <cstdint>

// One sprite element of the room: the sprite's origin at (x, y), holding one frame.
struct ContactElement {
    int32_t sprite, frame, x, y;
};

// Placed so that no box, nor the pixel around it, touches another or the window's edge.
constexpr ContactElement CONTACT_ELEMENTS[] = {
    {0, 0, 40, 40},      // ship, 48 × 48 about its centre
    {5, 0, 140, 50},     // an enemy, 96 × 96 from (48, 32)
    {27, 3, 260, 70},    // the strike explosion's fourth frame
    {31, 0, 340, 20},    // the dialogue box
    {32, 13, 620, 20},   // the portrait, blushing
    {39, 2, 340, 120},   // an ability button, pressed
    {52, 0, 880, 340},   // the laser beam, 32 × 320 from (16, 320)
    {94, 0, 560, 260},   // the tooltip, its origin 224 pixels from its left edge
};
constexpr uint32_t CONTACT_GREY = 0x808080; // the room's colour, 0xBBGGRR
