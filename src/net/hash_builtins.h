// MD5 and SHA-1 digests of text and files, and Base64 coding of text, as script builtins.
#pragma once

// Registers md5_*, sha1_* and base64_* (one argument each).
void HashBuiltins_Register();
