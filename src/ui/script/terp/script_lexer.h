// The tokenizer of UI script text. Outside a tag everything up to the next "<" is one piece of
// literal text; inside a tag blanks, tabs and line breaks separate tokens, "<", ">" and "=" stand
// alone, a double quote starts a text that runs to the next double quote (there is no escape
// character; an unclosed quote takes the rest of the script) and anything else is a word that runs
// to the next blank, line break, quote, "<", ">" or "=". So "(10,20)", "{00000001,00000002}" and
// "/children" are single words.
//
// Tokens are views into the script's own bytes: the text is never copied. The text ends at its
// first NUL byte or at its end, whichever comes first.
#pragma once

#include <string_view>

#include "ground/types.h"

enum class eScriptToken : uint8 {
    kString = 0, // a quoted text, or a run of literal text between tags
    kWord = 1,
    kOpen = 2,   // "<"
    kClose = 3,  // ">"
    kEquals = 4, // "="
};

class cKWScriptLexer {
public:
    cKWScriptLexer() = default;
    cKWScriptLexer(const char* text, size_t length);

    // The next token; false at the end of the text (also for a double quote that is its last byte).
    // `literal` reads the text outside a tag.
    bool Next(bool literal, std::string_view& token, eScriptToken& kind);
    bool AtEnd() const { return mCursor >= mEnd; }

private:
    const char* mCursor = nullptr;
    const char* mEnd = nullptr;
};

// A word that starts with a decimal digit as a number: hexadecimal after "0x" or "0X", or when a
// letter a-f comes before the first character that is neither a digit nor such a letter; decimal
// otherwise. Reading stops at the first character that is no digit of the base; values past 32 bits
// give 0xFFFFFFFF.
uint32 ScriptWordToUint32(std::string_view word);
