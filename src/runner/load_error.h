// The end of a load that meets a name it cannot resolve.
#pragma once

// Raises the runtime error made from `format` (one %s) and the name, cut to 1,024 bytes, and ends
// the process with status 1 when the raise returns.
[[noreturn]] void LoadError_UnresolvedName(const char* format, const char* name);
