// Conversion between character sets through the C library's iconv, for the text of code pages the
// game does not decode itself. A converter is an opaque handle; null stands for none.
#pragma once

#include <cstddef>

namespace platform {

// A converter from the character set named `from` to the one named `to` (iconv's names); null with
// errno set when the C library knows no such conversion.
void* OpenCharsetConverter(const char* to, const char* from);

// Lets go of a converter (nothing for null).
void CloseCharsetConverter(void* converter);

// Puts the converter back in its initial state, dropping anything it held back.
void ResetCharsetConverter(void* converter);

// Converts from *in (*inLeft bytes) into *out (*outLeft bytes of room), moving all four on. False
// with errno set when it stops early: EINVAL for a character cut by the end of the input, EILSEQ
// for bytes that do not convert, E2BIG when the room ran out.
bool ConvertCharset(void* converter, char** in, size_t* inLeft, char** out, size_t* outLeft);

// Writes what the converter held back (a character waiting to see whether a mark joins it) into
// *out, and puts it back in its initial state.
void FlushCharsetConverter(void* converter, char** out, size_t* outLeft);

} // namespace platform
