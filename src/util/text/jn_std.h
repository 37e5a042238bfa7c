// Small standard-output object: hands a text either to an alert for the user or to the console
// log, optionally tagged with the source file and line it came from.
#pragma once

#include "ground/types.h"

class cJNStd {
public:
    // 0 shows texts in an alert; any other value writes them to the console log.
    using tOutputType = int32;
    static constexpr tOutputType kOutputAlert = 0;
    static constexpr tOutputType kOutputConsole = 1;

    // Where the finished text goes. The alert output returns the user's choice; the default
    // outputs write the text as a line to standard error (the alert then returns 2, the result of
    // an alert that could not be shown). A null argument restores that default.
    using tAlertOutput = int32 (*)(const char* text);
    using tConsoleOutput = void (*)(const char* text);
    static void SetOutputs(tAlertOutput alert, tConsoleOutput console);

    // file may be null; it must outlive the object (normally a __FILE__ literal).
    cJNStd(tOutputType type, const char* file, uint32 line);
    virtual ~cJNStd() = default;

    // Formats into a 1,024-byte buffer (longer output is cut) and passes the text to FromChar.
    // A null format returns 1.
    virtual int32 VSprintf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Alert: the text, or "text (file at line n)" when a file is set; returns the alert's result
    // as a signed 16-bit value. Console: writes the text and returns 1. The text is shown as it
    // stands; a "%" in it is never a format directive.
    virtual int32 FromChar(const char* text);

    static cJNStd sInstanceToPreventLinkErrors;

private:
    tOutputType mType;
    const char* mFile;
    uint32 mLine;
};
