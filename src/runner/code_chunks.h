// The bytecode chunks: CODE (older opcodes converted), VARI and FUNC (reference chains patched).
#pragma once

struct GameReader;

// Each reads the reader's current chunk. False on a fault; an unresolvable name raises
// "Error on load\nUnable to find variable %s\n" (or "...function %s\n") and ends the process.
bool CODE_Load(GameReader* reader);
// False for a chunk of 31 bytes or less (the tables are sized 0, 0, 0) and on a fault.
bool VARI_Load(GameReader* reader);
bool FUNC_Load(GameReader* reader);

// Older opcode (0-31) to the interpreter's numbering.
int CODE_ConvertOpcode(int oldOpcode);
