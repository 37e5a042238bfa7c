// The image reader: a reference-counted object bound to one file (or a database record seen as a
// file) that reads frames from it through a module of the image library, chosen by format number,
// by the file's extension, or by probing the contents:
//   1 to 6  that row of the format table (1 shape files, 2 JPEG, 3 PNG, 4 BMP, 5 Targa, 6 GIF)
//   50      probe the contents with every module
//   51      by the extension of the bound file's path
//   52      by the extension, else probe
// Every call into the library runs under the module lock together with the choice of its module.
//
// A read that cannot begin (no module, or a module that finds no frame in the stream) reports
// false and leaves nothing to end. After any failure DRAVO_lasterror says why.
#pragma once

#include "ground/kw_unknown.h"
#include "imagelib/core/dravo_types.h"
#include "util/text/jn_string.h"

class cIKWPersistDBSerialRecord;

inline constexpr uint32 kIKWDravoReaderIID = 0xCA316BEB;

// Format numbers beside the rows of the table.
inline constexpr uint32 kDravoFormatProbe = 50;
inline constexpr uint32 kDravoFormatByExtension = 51;
inline constexpr uint32 kDravoFormatByExtensionThenProbe = 52;

class cIKWDravoReader : public cIKWUnknown {
public:
    // Binds a file that is open for reading (one reference held; the previous one let go). A read in
    // progress is ended first. False, leaving the reader unbound, for a null, closed or write-only file.
    virtual bool SetInput(cIKWFile* file) = 0;
    // Binds the record seen as a file.
    virtual bool SetInput(cIKWPersistDBSerialRecord* record) = 0;
    // Chooses the module and opens the stream; `frames` is the number of frames found (at least 1
    // on success).
    virtual bool BeginRead(uint32 format, uint32& frames) = 0;
    // The same with the module chosen by the extension in `name`.
    virtual bool BeginRead(const char* name, uint32& frames) = 0;
    // A new frame description owned by the caller (free it with FreeGInfo), or null.
    virtual cKWDravoInfo* GetFrameInfo(uint32 frame) = 0;
    // Reads the frame into `pixels`: height rows of `rowBytes` bytes each.
    virtual bool GetFramePixels(cKWDravoInfo* info, void* pixels, uint32 rowBytes) = 0;
    virtual bool FreeGInfo(cKWDravoInfo* info) = 0;
    // Closes the stream's instance; false when no read is in progress.
    virtual bool EndRead() = 0;

protected:
    ~cIKWDravoReader() = default;
};

class cKWDravoReader : public cIKWDravoReader {
public:
    cKWDravoReader() = default;
    cKWDravoReader(const cKWDravoReader&) = delete;
    cKWDravoReader& operator=(const cKWDravoReader&) = delete;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    // Below a count of 2: FinalRelease, which closes a bound file that is open and deletes the reader.
    uint32 Release() override;

    bool SetInput(cIKWFile* file) override;
    bool SetInput(cIKWPersistDBSerialRecord* record) override;
    bool BeginRead(uint32 format, uint32& frames) override;
    bool BeginRead(const char* name, uint32& frames) override;
    cKWDravoInfo* GetFrameInfo(uint32 frame) override;
    bool GetFramePixels(cKWDravoInfo* info, void* pixels, uint32 rowBytes) override;
    bool FreeGInfo(cKWDravoInfo* info) override;
    bool EndRead() override;

    virtual ~cKWDravoReader();

protected:
    void FinalRelease();

private:
    bool Begin(uint32& frames);

    cIKWFile* mpInput = nullptr;
    bool mReading = false;
    uint32 mModule = 0;
    GINSTANCE* mpInstance = nullptr;
    uint32 mRefCount = 0;
};

class cIKWDBSerialRecordAsIKWFile;

// The record-as-file adaptor holding the record, with one reference for the caller; null when there
// is no record. Its file face reads and writes the record; closing that face, or letting the last
// reference go while it still holds the record, hands the record back to its segment.
cIKWDBSerialRecordAsIKWFile* DravoRecordAdaptor(cIKWPersistDBSerialRecord* record);
// The extension of a file's path ("" when it has none or no path).
cJNString DravoFileExtension(cIKWFile* file);
