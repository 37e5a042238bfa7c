// The syntax of command text: a command name followed by arguments, separated by runs of blanks
// and tabs.
//
// A double quote switches quoting on or off, and a blank or tab met while quoting is on belongs to
// the field. A field that begins and ends with a double quote loses that pair, and inside it two
// double quotes in a row stand for one. Other quotes are kept as written.
//
// QuoteCommandArgument writes a value so that splitting gives it back unchanged: a value that is
// empty or holds a blank, tab or double quote is put between double quotes with its own quotes
// doubled; any other value is written as it is.
//
// Command text comes from players, scripts and the text-command port, so splitting is bounded:
// at most kMaxCommandTextLength bytes and kMaxCommandTextFields fields (the name included).
#pragma once

#include "ground/types.h"
#include "util/data/jn_containers.h"

class cIKWString;
class cJNString;

inline constexpr uint32 kMaxCommandTextLength = 65536;
inline constexpr uint32 kMaxCommandTextFields = 256;

enum class eCommandTextError : uint32 {
    kNone = 0,
    kEmpty,          // no field at all
    kTooLong,        // more than kMaxCommandTextLength bytes
    kTooManyFields,  // more than kMaxCommandTextFields fields
    kEmbeddedNul,    // a NUL byte inside the given length
    kUnknownCommand, // the first field names no registered command
    kNoServer,       // no command server to look the name up
};

// A short English description of the error, for logs and the reply of the text-command port.
const char* CommandTextErrorString(eCommandTextError error);

// Splits `length` bytes of `text` (kJNStringNPos: up to the NUL) into `fields`, which is cleared
// first. On an error `fields` is left empty.
eCommandTextError SplitCommandText(const char* text, uint32 length, ivector<cJNString>& fields);

// Writes `value` as one argument of command text into `out` (which may be `value` itself).
void QuoteCommandArgument(const cIKWString& value, cIKWString& out);
