// An output stream over a file on disk, writing typed values either as text (the text stream's form)
// or as bytes (the binary stream's form), and the rule that places bare file names.
//
// A stream that writes a whole file (not appending) and is not flushed after each string replaces
// the file safely: it writes a fresh file beside the target and renames it over the target only when
// the stream is closed with every byte written, so a failure or a crash leaves the previous file
// whole. Appending streams and streams flushed after each string (logs that must show every line at
// once) write the target file in place.
#pragma once

#include <iosfwd>
#include <string>

#include "util/io/jn_text_ostream.h"

class cJNString;

// Where a file name given to the file stream goes: a name without '/' is placed in the user data
// folder (created when missing), so the program never writes beside its own installation; any
// other name comes back unchanged.
cJNString GetTrueName(const cJNString& name);

class cJNOFStream : public cJNTextOStream {
public:
    // Opens the file at GetTrueName(path) for output. With `binary`, typed values and strings go out
    // as bytes in the byte order that `byteSwap` selects (set: little-endian); otherwise as text.
    // `flushEachString` flushes after every string; `append` adds to the file instead of replacing
    // it. A file that cannot be opened shows up through GetError.
    cJNOFStream(const cIKWString& path, bool binary, bool byteSwap, bool flushEachString, bool append);
    cJNOFStream(const char* path, bool binary, bool byteSwap, bool flushEachString, bool append);
    // Closes the file (see Close).
    ~cJNOFStream() override;

    bool StoreSint8(int8 value) override;
    bool StoreUint8(uint8 value) override;
    bool StoreSint16(int16 value) override;
    bool StoreUint16(uint16 value) override;
    bool StoreSint32(int32 value) override;
    bool StoreUint32(uint32 value) override;
    bool StoreSint64(int64 value) override;
    bool StoreUint64(uint64 value) override;
    bool StoreFloat32(float value) override;
    bool StoreFloat64(double value) override;
    // The text without count or terminator in both modes; flushed afterwards when asked. False when
    // the write (or that flush) failed.
    bool SetJNCharStr(const char* text) override;
    // The characters, as SetJNCharStr, in both modes.
    bool SetKWStr(const cIKWString& text) override;
    // The bytes, unchanged, in both modes.
    bool SetVoid(const void* data, uint32 count) override;
    // True once the file failed to open or a write failed; it stays so.
    bool GetError() const override;
    bool Flush() override;

    // Writes out what is buffered and closes the file; a stream that replaces a whole file commits
    // the new file to the disk and renames it over the target. False when anything failed: the
    // replaced file is then left as it was. Later calls return the first result; later writes fail.
    bool Close();

    // The path of the file written (after GetTrueName).
    const std::string& GetPath() const { return mPath; }

private:
    void Open(const char* path, bool byteSwap, bool append);
    // Open for the constructors: out of memory, what Open made goes before std::bad_alloc comes out.
    void OpenOrUndo(const char* path, bool byteSwap, bool append);

    std::ofstream* mFile = nullptr; // owned
    bool mBinary = false;
    bool mFlushEachString = false;
    std::string mPath;
    std::string mReplacementPath; // the fresh file written in place of mPath; empty when in place
    bool mClosed = false;
    bool mCloseResult = false;
};
