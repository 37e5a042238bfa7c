// Text encodings and code pages.
//
// All text inside the system is UTF-8 (the framework code page). Text is converted at the edges:
// to and from UTF-16 for fonts, editing and case mapping, to the system code page before file-system
// calls, and from a few single- and double-byte encodings found in outside data.
//
// Code-page numbers: -2 the framework code page, -1 the system code page, 0 ASCII, 8 UTF-8,
// 16 UTF-16 (native byte order, lengths in 16-bit units), 932/936/949/950 double-byte code pages,
// 28591 ISO-8859-1; any other number is accepted as an id and handled as single bytes.
//
// UTF-16 here holds one unit per character: there are no surrogate pairs; a character above U+FFFF
// becomes the low 16 bits of its value, and each unit is encoded to UTF-8 on its own.
//
// Lengths are counted in units of the code page concerned (bytes, or 16-bit units for UTF-16).
#pragma once

#include "ground/types.h"

class cIKWString;

inline constexpr int32 kJNCodePageFramework = -2;
inline constexpr int32 kJNCodePageSystem = -1;
inline constexpr int32 kJNCodePageASCII = 0;
inline constexpr int32 kJNCodePageUTF8 = 8;
inline constexpr int32 kJNCodePageUTF16 = 16;
inline constexpr int32 kJNCodePageShiftJIS = 932;
inline constexpr int32 kJNCodePageGBK = 936;
inline constexpr int32 kJNCodePageKorean = 949;
inline constexpr int32 kJNCodePageBig5 = 950;
inline constexpr int32 kJNCodePageLatin1 = 28591;

// Code pages.
int32 GetCurrentFrameworkCodePage(); // always UTF-8
// Computed once, from the locale name in the environment (LC_ALL, then LC_CTYPE, then LANG): the
// number after the first '.' of the name, read like atoi ("ja_JP.932" gives 932, "en_US.UTF-8" 0).
// Never changes the process locale.
int32 GetCurrentSystemCodePage();
// The rule above applied to one locale name; null or a name without '.' gives 0.
int32 JNCodePageFromLocaleName(const char* name);
// The rule above applied to the environment as it is now (GetCurrentSystemCodePage keeps the first).
int32 JNCodePageFromEnvironment();

// Converts srcLen source units in srcCP into dst in dstCP. On entry dstLen is the capacity of dst in
// destination units; on return it is the number of units written. Returns the number of source
// units consumed; a caller that needs the whole text compares that with srcLen. Supported:
// copies and ASCII conversions between any code pages, UTF-8 <-> UTF-16, ISO-8859-1 -> UTF-16 and
// UTF-8, and pure-ASCII text from any code page. Other non-ASCII conversions convert nothing.
// Decoding of UTF-8 stops at the first malformed sequence.
uint32 ConvertStringEncoding(const void* src, uint32 srcLen, int32 srcCP, void* dst, uint32& dstLen,
                             int32 dstCP);
// The same through a temporary UTF-16 buffer; all-or-nothing: returns srcLen when both steps took
// all their input, else 0 with dstLen 0.
uint32 ConvertStringEncoding_via_UTF16(const void* src, uint32 srcLen, int32 srcCP, void* dst, uint32& dstLen,
                                       int32 dstCP);

// String forms; each converts to or from the framework code page.
// Raw text in srcCP into `out`; returns the source units consumed.
uint32 ConvertStringEncoding(const void* src, uint32 srcLen, int32 srcCP, cIKWString& out);
// The text of `src` into dst in dstCP; dstLen as for the raw form; returns the source bytes consumed.
uint32 ConvertStringEncoding(const cIKWString& src, void* dst, uint32& dstLen, int32 dstCP);
// Reinterprets the bytes of `src` as text in srcCP and converts them into `out` (which may be `src`).
// True when every byte was consumed; srcCP 16 is refused (false, `out` unchanged).
bool ConvertStringEncoding(const cIKWString& src, int32 srcCP, cIKWString& out);
// The reverse: the text of `src` as dstCP bytes in `out`. True when everything was consumed.
bool ConvertStringEncoding(const cIKWString& src, cIKWString& out, int32 dstCP);

// Character stepping. cp may be -1 or -2.
// Length in units of the character at p (at most len; 0 when len is 0). In UTF-8 a sequence cut
// short (a lead byte whose follow bytes stop early) ends before the first byte that is no follow byte.
uint32 GetCharLength(const void* p, uint32 len, int32 cp);
// Length of the character that ends just before p, with len units available before p.
uint32 GetPreviousCharLength(const void* p, uint32 len, int32 cp);
// The first unit of the character that holds unit `index` of the len units at p; an index at or
// past the end gives len. A multi-byte character is only found from the front: the walk starts at
// `from`, a character's start at or before index (a line's start, or 0). In UTF-8 a byte that is
// no follow byte starts a character whatever comes before it, so an index just after a cut-short
// sequence (a lead byte whose follow bytes are missing) stays where it is.
uint32 GetCharStart(const void* p, uint32 len, uint32 index, int32 cp, uint32 from = 0);
// Decodes the character at p to one UTF-16 unit; len: units available in, units consumed out.
uint16 GetUTF16Character(const void* p, uint32& len, int32 cp);
// The same for the character ending just before p.
uint16 GetPreviousUTF16Character(const void* p, uint32& len, int32 cp);
// Number of characters in len units.
uint32 GetGlyphCountFromString(const void* p, uint32 len, int32 cp);
// Length in units of the first `count` characters; the text must hold at least that many.
uint32 LengthFromGlyphCount(const void* p, uint32 count, int32 cp);
bool IsLeadByte(char b, int32 cp);
uint32 GetFollowByteCount(char b, int32 cp);
uint32 UTF8GetFollowByteCount(unsigned char b);
bool MBCSIsLeadByte(char b, int32 cp);
uint32 MBCSGetFollowByteCount(char b, int32 cp);

// Validity.
bool IsStringValid(const void* p, uint32 len, int32 cp);
bool ASCIIIsStringValid(const void* p, uint32 len);
// Sequences of up to 6 bytes, no overlong forms, no stray follow bytes, nothing cut by the end.
bool UTF8IsStringValid(const void* p, uint32 len);
// Every unit non-zero and below 0xFFFE; len in units.
bool UTF16IsStringValid(const void* p, uint32 len);
bool MBCSIsStringValid(const void* p, uint32 len, int32 cp);

// Length in bytes of the complete, well-formed UTF-8 sequence at p (1 to 6), or 0 when the bytes
// at p are malformed or cut by len. *value, when given, receives the full decoded value.
uint32 UTF8DecodeSequence(const void* p, uint32 len, uint32* value);
// Writes the UTF-8 bytes of one character (code point `value`) to out, which has room for 4, and
// returns how many; 0, with nothing written, for a value that is no character (a surrogate, or
// past U+10FFFF).
uint32 UTF8EncodeCodePoint(uint32 value, uint8* out);
// UTF-16 units (native order) written to dst as UTF-8, for text that comes from outside as real
// UTF-16: a surrogate pair becomes the one 4-byte sequence of its character, and a surrogate without
// its partner, which is no character, becomes U+FFFD (ConvertStringEncoding encodes every unit on its
// own, which makes a pair six bytes that are no UTF-8). dst has room for 3 bytes a unit; returns the
// bytes written.
uint32 UTF16ToUTF8JoiningPairs(const uint16* units, uint32 count, uint8* dst);
// Bytes at the start of p that decode as UTF-8: where a conversion to UTF-16 stops.
uint32 UTF8ValidPrefixLength(const void* p, uint32 len);
// The length of len bytes of UTF-8 at p cut to at most `limit` bytes without splitting a sequence
// (len itself when it is within the limit). A sequence has at most five continuation bytes (the
// 6-byte forms UTF8DecodeSequence takes): a longer run of them is no UTF-8, and is cut at the limit
// as it stands rather than backed off to nothing, and so is a run after a character that ends
// within the limit (that character is kept).
size_t UTF8CutLength(const void* p, size_t len, size_t limit);
