// Checksums and digests of byte runs (CRC-32, SHA-1, MD5) and Base64 text coding.
#pragma once
#include <cstdint>

// CRC-32 (reflected polynomial 0xEDB88320) without the final inversion: checksums and string hashes.

// The table is built at compile time; InitTable only marks it ready for start-up's sake.
void CRC32_InitTable();
bool CRC32_IsReady();
bool CRC32_SelfCheck();

// Every entry point starts from 0xFFFFFFFF and returns the register as it stands,
// so results are the complement of the usual CRC-32 value.
uint32_t CRC32_Buffer(const void* data, int length);
uint32_t CRC32_BufferFrom(const void* data, int length, uint32_t start);
uint32_t CRC32_String(const char* text);
uint32_t CRC32_StringFrom(const char* text, uint32_t start);
uint32_t CRC32_Int32(int32_t value);
uint32_t CRC32_Int64(int64_t value);

// SHA-1 message digest (RFC 3174) with an incremental interface; the context lives on the caller's stack.

struct SHA1Context {
    uint32_t state[5];  // H0..H4: the digest once SHA1_Final has run
    uint32_t lengthLow;  // message length in bits
    uint32_t lengthHigh;
    uint8_t block[64];
    int32_t blockIndex;
    int32_t computed;
    int32_t corrupted;  // misuse, or a message longer than 2^64 - 1 bits
};

void SHA1_Init(SHA1Context* ctx);
void SHA1_Update(SHA1Context* ctx, const void* data, uint32_t length);
// False, without padding, when the context is corrupted.
bool SHA1_Final(SHA1Context* ctx);

// MD5 message digest (RFC 1321) with an incremental interface; the context lives on the caller's stack.

struct MD5Context {
    uint32_t bitCount[2];  // low word first; wraps at 2^64 bits
    uint32_t state[4];
    uint8_t input[64];
    uint8_t digest[16];  // written by MD5_Final
};

void MD5_Init(MD5Context* ctx);
void MD5_Update(MD5Context* ctx, const void* data, uint32_t length);
void MD5_Final(MD5Context* ctx);

// Base64 text coding (RFC 4648, standard alphabet, "=" padding).

// Writes the text and a NUL into out, which holds 4 characters per started group of 3 bytes and the NUL.
void Base64_Encode(const void* bytes, int32_t count, char* out);
// Decodes from the start of the text up to the first "=" or the first character outside the alphabet
// into out (capacity bytes, never passed). With terminate, a NUL follows the bytes when it fits before
// the last byte of the capacity. Answers the number of bytes written, the NUL not counted.
int32_t Base64_Decode(const char* text, int32_t capacity, uint8_t* out, bool terminate);
// The bytes the text decodes to: 3 for each group of 4 before the last, and the valid characters of
// the last group after its first.
int32_t Base64_DecodedLength(const char* text);
