// Ini files: named sections of key-value lines, read straight from the file through an index of
// the sections' header positions, and edited by rewriting the whole file through a temporary file
// that replaces the old one in one step.
//
// Format as read: a line ends at a run of carriage returns and line feeds (so blank lines never
// count); leading spaces and tabs are dropped. "[name]" starts a section (the name is the text up
// to the first ']', at least one character; text after it is ignored). Inside a section a line
// starting with ';' is a comment and any line starting with '[' ends the section. Every other line
// is an entry "key = value": the key is the text before the first '=', the value the text after
// it, both without surrounding spaces and tabs; a line without '=' has an empty key and the whole
// line as its value. Section names and keys are compared with ASCII letter case ignored; the first
// section and the first key of a name win. A line longer than kMaxLineLength bytes is passed over
// (it is no header and no entry; one starting with '[' still ends a section, and an edit keeps it as
// it is), and the console names its file and line number, once for each ini object.
//
// Format as written: "[name]\n" and "key = value\n", in the caller's letter case; numbers as
// decimal text; binary data as two upper-case hexadecimal digits per byte.
#pragma once

#include <map>
#include <set>

#include "util/text/jn_string.h"

class cIKWFile;

class cJNIniFile {
public:
    // The longest line read; a longer one is passed over.
    static constexpr uint32 kMaxLineLength = 1u << 20;

    using tEnumCallback = void (*)(const cJNString& key, const cJNString& value, void* context);

    cJNIniFile();
    explicit cJNIniFile(const cJNString& path);
    // Uses the given file (holding one reference), or a new file object when it is null.
    explicit cJNIniFile(cIKWFile* file);
    cJNIniFile(const cJNIniFile&) = delete;
    cJNIniFile& operator=(const cJNIniFile&) = delete;
    virtual ~cJNIniFile();

    virtual const cJNString& GetPath() const { return mPath; }
    // Closes a loaded index first; the file object receives the path when it is next opened.
    virtual bool SetPath(const cJNString& path);
    // The file object, without an added reference.
    virtual cIKWFile* GetFile() const { return mpFile; }
    // Closes, then takes the new file (a new file object with the ini's path when null).
    virtual bool SetFile(cIKWFile* file);
    // Closes the file when open and forgets the section positions. Always true.
    virtual bool Close();

    // False when the file, the section or the key is missing.
    virtual bool ReadEntry(const cJNString& section, const cJNString& key, cJNString& value);
    // True when the value starts with a decimal number that fits 32 bits (after optional spaces and
    // an optional sign); the number is stored.
    virtual bool ReadNumber(const cJNString& section, const cJNString& key, int32& number);
    // The value's hexadecimal digits as a new array of bytes the caller frees with delete[]; returns
    // the number of bytes. 0 when the entry is missing (the pointer untouched); 0 and a null pointer
    // for an empty value, an odd number of digits or a character that is no hexadecimal digit.
    virtual uint32 ReadBinaryEntry(const cJNString& section, const cJNString& key, unsigned char** data);
    // Decodes at most 2 * size digits of the value into buffer; the number of bytes, or 0 when the
    // entry is missing, the digits to decode are odd in number or one is no hexadecimal digit.
    virtual uint32 ReadBinaryEntry(const cJNString& section, const cJNString& key, unsigned char* buffer,
                                   uint32 size);

    // Sets the entry: replaces the first entry of the key in the section, else adds it at the end of
    // the section, else adds the section at the end of the file (a missing file is created). The
    // rest of the file is kept byte for byte. The new file is written beside the old one and renamed
    // over it, so a failure leaves the old file whole; false on any failure. Texts that would change
    // the file's structure are refused with false: a line end or a zero byte anywhere, a section
    // name holding ']', a key holding '=' or starting with '[' or ';', an empty section or key.
    virtual bool WriteEntry(const cJNString& section, const cJNString& key, const cJNString& value);
    virtual bool WriteNumber(const cJNString& section, const cJNString& key, int32 number);
    virtual bool WriteBinaryEntry(const cJNString& section, const cJNString& key, const unsigned char* data,
                                  uint32 count);

    // Calls the callback with key, value and context for every entry of the section whose key and
    // value are both non-empty, in file order. False when the file or the section is missing.
    virtual bool EnumEntries(const cJNString& section, tEnumCallback callback, void* context);
    // Calls the callback with each section name (letter case as first met), an empty value and the
    // context, in ascending order of the lower-cased names.
    virtual bool EnumSections(tEnumCallback callback, void* context);
    virtual bool SectionExists(const cIKWString& name);

    // True (the default) keeps the file open between operations; false closes it after each one.
    virtual bool SetLeaveFileOpenBetweenOperations(bool leaveOpen);

    // Reads the section headers and their positions.
    virtual bool LoadSectionNames(bool forWriting);
    // Reads one line at the file position and moves past its line end and any blank lines after it.
    // False at the end of the file. A line longer than kMaxLineLength gives its first bytes, is
    // named on the console and LastLineWasCut tells it.
    virtual bool GetFileLine(cJNString& line);
    bool LastLineWasCut() const { return mLastLineCut; }
    // Opens the file for reading (an existing file only) or for reading and writing. Opening is
    // tried again every 250 ms for up to 3 seconds while it fails for a reason that may pass (the
    // process or the system out of file descriptors or memory, a busy file); a missing file or a
    // refused access fails at once.
    virtual bool Open(bool forWriting);

    // The wait between two open attempts, replaceable for tests (milliseconds). Null restores the
    // real sleep.
    using tSleepFunction = void (*)(uint32 milliseconds);
    static void SetOpenRetrySleep(tSleepFunction sleep);

private:
    struct sEditPlan;

    bool EndOperation(bool result);
    bool EnsureIndex();
    // Reads lines from the section header at `offset` on; the header line itself is skipped.
    bool SeekToSection(const cJNString& lowerSection);
    // Reads on to the next entry of the section being read, passing over blank lines and comments;
    // false at the next section's header or the end of the file.
    bool NextSectionEntry(std::string& key, std::string& value);
    bool FindEditPlace(const cJNString& lowerSection, const cJNString& lowerKey, sEditPlan& plan);
    bool ReadWholeFile(std::string& out);
    bool ReplaceFile(const cJNString& target, const std::string& content);
    void ReportLongLine(uint32 offset, uint32 lineNumber);

    cJNString mPath;
    bool mLeaveOpen = true;
    bool mIndexLoaded = false;
    std::map<cJNString, uint32> mSectionOffsets;
    std::map<cJNString, cJNString> mSectionNames;
    // The line number of each section's header (counting every line end, blank lines too).
    std::map<cJNString, uint32> mSectionLines;
    // The number of the line GetFileLine reads next (0 when reading did not start from a known line).
    uint32 mNextLine = 0;
    bool mLastLineCut = false;
    // The offsets of the long lines already named on the console.
    std::set<uint32> mReportedLongLines;
    cIKWFile* mpFile = nullptr;
    bool mOpenedForWriting = false;
    // The file's length when last asked: lines are read up to it, and it is asked again only where
    // the reading reaches it.
    uint32 mKnownLength = 0;
};
