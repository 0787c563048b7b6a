// Handing web links, mail links and the game's own files to the desktop's opener.
#pragma once

void URLBuiltins_Register();
