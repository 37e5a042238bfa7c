// A file that reads text one line at a time and writes lines.
//
// Reading: a file that begins with a UTF-16 byte-order mark (FE FF big-endian, FF FE little-endian)
// is read as 16-bit text in that byte order and handed out as UTF-8; any other file is read as 8-bit
// text, whose bytes come back unchanged (a UTF-8 mark EF BB BF at the start is skipped). A line ends
// at a carriage return, a line feed, or one of each in either order (CR LF, LF CR); CR CR and LF LF
// are two line ends. The line end is not part of the line.
//
// Lines are read in pieces of at most MaxLineLength() bytes of the file: a longer line comes back as
// several lines, so that a file without line ends cannot make the reader hold it all at once
// (LastLineWasCut tells a piece that the same line goes on after from a whole line). In
// 16-bit text a surrogate pair is never split between pieces. A stray last byte of a 16-bit file
// (an odd byte count) reads as U+FFFD, as does an unpaired surrogate.
#pragma once

#include <string>

#include "util/io/jn_file.h"

class cJNTextFile : public cJNFile {
public:
    static constexpr uint32 kDefaultMaxLineLength = 4u << 20;
    static constexpr uint32 kMinMaxLineLength = 16;

    cJNTextFile() = default;
    explicit cJNTextFile(const cIKWString& path) : cJNFile(path) {}
    explicit cJNTextFile(const char* path) : cJNFile(path) {}
    ~cJNTextFile() override = default;

    // Opens the file as cJNFile::Open does, then looks for a byte-order mark at the start; reading
    // goes on after the mark. An object that is already open stays as it is (no new probe).
    bool Open(int32 access, int32 creation, int32 share) override;

    // Reads the next line into `line` (emptied first). A file that is not open is opened for reading
    // an existing file. False at the end of the file, or when the file cannot be opened or read.
    bool ReadLine(cIKWString& line);

    // Writes the bytes as they are, then a line feed in the file's character width and byte order:
    // 0A for 8-bit text, 00 0A (big-endian) or 0A 00 (little-endian) for 16-bit text. False when
    // either write fails.
    bool WriteLine(const void* data, uint32 length);

    // 1 for 8-bit text, 2 for 16-bit text; 0 before Open has looked at the file (read as 8-bit).
    uint32 CharacterWidth() const { return mCharWidth; }
    // True when the file began with a byte-order mark.
    bool HasByteOrderMark() const { return mHasByteOrderMark; }
    // True for 16-bit text marked FF FE.
    bool IsLittleEndian() const { return mLittleEndian; }
    // The last line read.
    const cJNString& LastLine() const { return mLastLine; }
    // True when the last line read was a piece of a longer line: the next ReadLine goes on with
    // the same line.
    bool LastLineWasCut() const { return mLastLineCut; }

    uint32 MaxLineLength() const { return mMaxLineLength; }
    // Values below kMinMaxLineLength are raised to it; odd values are rounded down to even.
    void SetMaxLineLength(uint32 bytes);

private:
    void ProbeByteOrderMark();
    uint16 Unit(const uint8* p) const;
    void ConvertLine();

    uint32 mCharWidth = 0;
    bool mHasByteOrderMark = false;
    bool mLittleEndian = false;
    bool mLastLineCut = false;
    uint32 mMaxLineLength = kDefaultMaxLineLength;
    uint32 mKnownLength = 0; // the file's length when last asked
    std::string mLine8;
    std::u16string mLine16;
    cJNString mLastLine;
};
