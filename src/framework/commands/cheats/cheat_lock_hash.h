// The cheat lock: the blob that remembers a lock password without holding it.
//
// Blob forms (every word little-endian):
//
//   Digest form, written by this system (kBlobBytes = 56 bytes):
//     0   4  total length of the blob, 56
//     4   4  marker: the bytes 'C' 'L' 'H' '1' (form and version)
//     8  16  salt, random for every lock
//    24  32  SHA-256 of the salt followed by the password's bytes
//
//   Compressed form, found in older saved cities only (read, never written):
//     0   4  total length of the blob, 4 + the stream's length
//     4   ..  the password as one REF stream (it begins 0x10 0xFB or 0x11 0xFB, never 'C')
//
// A compressed blob is unpacked through the bounded block decoder and at once replaced by a digest
// blob of the same password, so the password is never kept or written again in a form that can be
// read back.
#pragma once

#include <cstddef>
#include <vector>

#include "ground/types.h"

class cCheatLockHash {
public:
    static constexpr uint32 kBlobBytes = 56;
    static constexpr uint32 kSaltBytes = 16;
    static constexpr uint32 kDigestBytes = 32;
    static constexpr uint32 kMarkerOffset = 4;
    static constexpr uint32 kSaltOffset = 8;
    static constexpr uint32 kDigestOffset = kSaltOffset + kSaltBytes;
    static constexpr uint8 kMarker[4] = {'C', 'L', 'H', '1'};
    // The longest password in characters, and the most bytes such a password can take in UTF-8.
    static constexpr uint32 kMaxPasswordChars = 64;
    static constexpr uint32 kMaxPasswordBytes = kMaxPasswordChars * 4;

    // Fills n bytes with random bytes; false when no random bytes could be had.
    using RandomSource = bool (*)(uint8* out, std::size_t n);
    // Replaces the source of salts (tests); null restores the system's random source.
    static void SetRandomSource(RandomSource source);

    // The number of characters of the UTF-8 text (bytes that do not continue a sequence).
    static uint32 CountChars(const char* text, uint32 n);

    // Makes a digest blob of the password with a fresh salt. False when no salt or digest could be
    // made; `out` is then left alone.
    static bool MakeBlob(const char* password, uint32 n, std::vector<uint8>& out);

    // True when the blob is a well-formed digest blob and the password's digest equals its digest
    // (compared in constant time).
    static bool Matches(const std::vector<uint8>& blob, const char* password, uint32 n);

    // Takes a blob read from outside: a digest blob is checked and copied, a compressed blob is
    // unpacked and replaced by a new digest blob of its password. False, leaving `out` alone, when
    // the blob is shorter than its length word says or longer, is of neither form, or does not
    // unpack to a password of at most kMaxPasswordChars characters.
    static bool Import(const uint8* blob, uint32 n, std::vector<uint8>& out);

    // The password held in a compressed blob, unpacked within bounds; false when it cannot be.
    static bool UnpackLegacy(const uint8* blob, uint32 n, std::vector<char>& password);
};
