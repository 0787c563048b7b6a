/*
 * Checks MD5 and SHA-1 against known digests and checks that the way a message is cut into pieces
 * does not change the result. Digest runs both contexts side by side through init, updates and
 * final, and the two text helpers turn the finished contexts into lowercase hex for comparison.
 * The last three tests work on a context directly: one updates it after final, and two preset its
 * bit counters, which reaches overflows that would otherwise need gigabytes of input.
 */
#include "core/digest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

static std::string Md5Text(const MD5Context& ctx)
{
    // 32 digits and a terminator. Each write ends in a zero that the next one overwrites; the last
    // lands at text[32].
    char text[33];
    for (int i = 0; i < 16; i++)
        std::snprintf(text + 2 * i, 3, "%02x", ctx.digest[i]);
    return text;
}

static std::string Sha1Text(const SHA1Context& ctx)
{
    // The digest is read from the state words: five words of eight digits make 40, plus the
    // terminator.
    char text[41];
    for (int i = 0; i < 5; i++)
        std::snprintf(text + 8 * i, 9, "%08x", ctx.state[i]);
    return text;
}

// Feeds message in pieces of the given size (0: one piece) and returns both digests.
static void Digest(const std::string& message, size_t piece, std::string* md5, std::string* sha1)
{
    MD5Context m;
    SHA1Context s;
    MD5_Init(&m);
    SHA1_Init(&s);
    // An empty message with piece 0 gives a step of 0, which is harmless because the loop is then
    // never entered.
    size_t step = piece == 0 ? message.size() : piece;
    for (size_t at = 0; at < message.size(); at += step) {
        // The last piece may be shorter: 80 bytes in pieces of 63 go in as 63 and 17.
        uint32_t n = static_cast<uint32_t>(std::min(step, message.size() - at));
        MD5_Update(&m, message.data() + at, n);
        SHA1_Update(&s, message.data() + at, n);
        MD5_Update(&m, "ignored", 0);
        SHA1_Update(&s, "ignored", 0);
    }
    MD5_Final(&m);
    EXPECT_TRUE(SHA1_Final(&s));
    *md5 = Md5Text(m);
    *sha1 = Sha1Text(s);
}

struct DigestCase {
    std::string message;
    const char* md5;
    const char* sha1;
};

TEST(Digest, KnownMessagesInAnyPieces)
{
    // A million bytes is exactly 15625 blocks of 64, so the padding gets a block of its own.
    std::string million(1000000, 'a');
    std::string eightyBytes;
    for (int i = 0; i < 8; i++)
        eightyBytes += "1234567890";
    const DigestCase cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6",
         "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12"},
        // 56 bytes: the padding no longer fits the block and takes a second one
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "8215ef0796a20bcaaae116d3876c664a",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {eightyBytes, "57edf4a22be3c955ac49da2e2107b67a", "50abf5706a150990a08b2c5ea40fa0e585554732"},
        {million, "7707d6ae4e027c70eea2a935c2296f21", "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const DigestCase& c : cases) {
        // 63 makes pieces straddle the block edge, 64 meets it exactly.
        for (size_t piece : {0, 1, 63, 64}) {
            if (c.message.size() > 100000 && piece == 1)
                continue;
            std::string md5, sha1;
            Digest(c.message, piece, &md5, &sha1);
            EXPECT_EQ(md5, c.md5) << c.message.size() << " bytes in pieces of " << piece;
            EXPECT_EQ(sha1, c.sha1) << c.message.size() << " bytes in pieces of " << piece;
        }
    }
}

TEST(Digest, EveryLengthAroundTheBlockAgreesAcrossPieceSizes)
{
    // Lengths 0..130 cross both padding cases and the block edge; whole-message and byte-wise feeding must agree.
    std::string data;
    // 7 is odd, so the 130 bytes all differ even after wrapping at 256, and a lost or swapped byte
    // changes the input.
    for (int i = 0; i < 130; i++)
        data.push_back(static_cast<char>(i * 7 + 1));
    for (size_t n = 0; n <= data.size(); n++) {
        std::string whole5, whole1, byte5, byte1;
        Digest(data.substr(0, n), 0, &whole5, &whole1);
        Digest(data.substr(0, n), 1, &byte5, &byte1);
        EXPECT_EQ(whole5, byte5) << n;
        EXPECT_EQ(whole1, byte1) << n;
    }
}

TEST(Digest, Sha1UpdateAfterFinalCorruptsTheContext)
{
    SHA1Context s;
    SHA1_Init(&s);
    SHA1_Update(&s, "abc", 3);
    ASSERT_TRUE(SHA1_Final(&s));
    EXPECT_TRUE(SHA1_Final(&s));  // a second final alone changes nothing
    EXPECT_EQ(Sha1Text(s), "a9993e364706816aba3e25717850c26c9cd0d89d");
    SHA1_Update(&s, "", 0);
    EXPECT_EQ(s.corrupted, 0);
    SHA1_Update(&s, "d", 1);
    EXPECT_NE(s.corrupted, 0);
    EXPECT_FALSE(SHA1_Final(&s));
    EXPECT_EQ(Sha1Text(s), "a9993e364706816aba3e25717850c26c9cd0d89d");  // the state still prints
}

TEST(Digest, Sha1LengthPastTwoToThe64BitsCorrupts)
{
    SHA1Context s;
    SHA1_Init(&s);
    s.lengthHigh = 0xFFFFFFFFu;
    s.lengthLow = 0xFFFFFFF0u;  // room for two more bytes
    // The first byte brings the low word to 0xFFFFFFF8; the second wraps both words to 0.
    SHA1_Update(&s, "abcd", 4);
    EXPECT_NE(s.corrupted, 0);
    EXPECT_EQ(s.blockIndex, 2);  // the loop stopped at the byte that overflowed the count
    EXPECT_FALSE(SHA1_Final(&s));
}

TEST(Digest, Md5BitCountCarriesIntoTheHighWord)
{
    MD5Context m;
    MD5_Init(&m);
    m.bitCount[0] = 0xFFFFFFF8u;
    // Two bytes add 16 bits to 2^32 - 8, leaving 8 in the low word and a carry of 1.
    MD5_Update(&m, "ab", 2);
    EXPECT_EQ(m.bitCount[0], 8u);
    EXPECT_EQ(m.bitCount[1], 1u);
}
