// The link-record filler of programs without game code: no functions, names or references, so the
// runtime runs the game file's own code as it would without a compiled game.
#include "script/link_record.h"

void CompiledCodeLinkRecord_Fill(CompiledCodeLinkRecord* record)
{
    *record = CompiledCodeLinkRecord{};
}
