// Stream operators for the utility types that many saved components share, so that every component
// that stores one of them stores it with the same bytes. Fields are written back to back with the
// stream's typed operations (little-endian), with no tags, sizes or padding.
//
// Stored forms: bool u8 (0/1; non-zero reads true); cJNRect and VX9Rect<int32> four s32 (left, top,
// right, bottom); VX9Point<uint32> two u32 (x, y); resource key three u32; cJNDate its u32 day
// number; cJNTimer u8 units, u64 elapsed time in those units, u8 running; cJNRandom u32 state, u32
// second state, s32 Gaussian flag, f64 Gaussian value; ScanningIterator s8 state, s32 x, s32 z, u32
// step, then its rectangle as a cJNRect (x1, z1, x2, z2); vectors a u32 count and the elements;
// grids a u32 row count, a u32 column count and the values row by row. A variant only travels on
// saved-city streams (their own variant form); on any other stream nothing is written or read.
//
// Readers leave a value as the stream left it when a read fails (callers check GetError after a
// sequence of reads). Vector and grid counts of 1,000,000 or more, and counts the stream cannot
// hold, are refused: the container is left unchanged.
#pragma once

#include <bitset>
#include <vector>

#include "ground/types.h"

class cIKWIStream;
class cIKWOStream;
class cIKWVariant;
class cJNDate;
class cJNRandom;
class cJNTimer;
class cKWPersistResourceKey;
struct ScanningIterator;
struct cJNRect;
template <typename T> struct VX9Point;
template <typename T> struct VX9Rect;

inline constexpr uint32 kVX9MaxStoredVectorCount = 1000000;

cIKWOStream& operator<<(cIKWOStream& s, bool value);
cIKWIStream& operator>>(cIKWIStream& s, bool& value);
cIKWOStream& operator<<(cIKWOStream& s, const cJNRect& value);
cIKWIStream& operator>>(cIKWIStream& s, cJNRect& value);
cIKWOStream& operator<<(cIKWOStream& s, const VX9Rect<int32>& value);
cIKWIStream& operator>>(cIKWIStream& s, VX9Rect<int32>& value);
cIKWOStream& operator<<(cIKWOStream& s, const VX9Point<uint32>& value);
cIKWIStream& operator>>(cIKWIStream& s, VX9Point<uint32>& value);
cIKWOStream& operator<<(cIKWOStream& s, const cKWPersistResourceKey& value);
cIKWIStream& operator>>(cIKWIStream& s, cKWPersistResourceKey& value);
cIKWOStream& operator<<(cIKWOStream& s, const cIKWVariant& value);
cIKWIStream& operator>>(cIKWIStream& s, cIKWVariant& value);
cIKWOStream& operator<<(cIKWOStream& s, const cJNDate& value);
cIKWIStream& operator>>(cIKWIStream& s, cJNDate& value);
cIKWOStream& operator<<(cIKWOStream& s, const cJNTimer& value);
cIKWIStream& operator>>(cIKWIStream& s, cJNTimer& value);
cIKWOStream& operator<<(cIKWOStream& s, const cJNRandom& value);
cIKWIStream& operator>>(cIKWIStream& s, cJNRandom& value);
cIKWOStream& operator<<(cIKWOStream& s, const ScanningIterator& value);
cIKWIStream& operator>>(cIKWIStream& s, ScanningIterator& value);
cIKWOStream& operator<<(cIKWOStream& s, const std::vector<std::vector<bool>>& value);
cIKWIStream& operator>>(cIKWIStream& s, std::vector<std::vector<bool>>& value);
cIKWOStream& operator<<(cIKWOStream& s, const std::vector<float>& value);
cIKWIStream& operator>>(cIKWIStream& s, std::vector<float>& value);
cIKWOStream& operator<<(cIKWOStream& s, const std::vector<uint8>& value);
cIKWIStream& operator>>(cIKWIStream& s, std::vector<uint8>& value);
cIKWOStream& operator<<(cIKWOStream& s, const std::vector<std::vector<uint8>>& value);
cIKWIStream& operator>>(cIKWIStream& s, std::vector<std::vector<uint8>>& value);
cIKWOStream& operator<<(cIKWOStream& s, const std::vector<uint32>& value);
cIKWIStream& operator>>(cIKWIStream& s, std::vector<uint32>& value);
// Readers only: the single value; a 7-bit set stored as a u32.
cIKWIStream& operator>>(cIKWIStream& s, float& value);
cIKWIStream& operator>>(cIKWIStream& s, uint8& value);
cIKWIStream& operator>>(cIKWIStream& s, uint32& value);
cIKWIStream& operator>>(cIKWIStream& s, std::bitset<7>& value);
