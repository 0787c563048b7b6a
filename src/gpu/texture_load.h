// The texture chunks: "TPAG" items (remembered) and "TXTR" pages (created), fixed up together.
#pragma once
#include <cstdint>

struct GameReader;

// The remembered TPAG chunk (file offset of its data), -1 when none.
bool TPAG_Remember(GameReader* reader);
// The TXTR reader: one texture page per record; then the items and texture groups are fixed up if the
// TPAG chunk is known (otherwise TPAG_Remember does it when it comes).
bool Texture_Load(GameReader* reader);
// Forgets the remembered chunks and the page-id table.
void Texture_Reset();
