// The image writer: a reference-counted object bound to one file (or a database record seen as a
// file) that writes frames to it through a module of the image library, chosen by format number
// (1 to 6) or by the extension of the file's path or of a name (51 and 52); a writer cannot probe,
// so 50 fails. Every call into the library runs under the module lock with the choice of its module.
#pragma once

#include "ground/kw_unknown.h"
#include "imagelib/core/dravo_types.h"

class cIKWPersistDBSerialRecord;

inline constexpr uint32 kIKWDravoWriterIID = 0x2A316C43;

class cIKWDravoWriter : public cIKWUnknown {
public:
    // Binds a file open for writing (one reference held; the previous one let go), ending a write in
    // progress first. False, leaving the writer unbound, for a null, closed or read-only file.
    virtual bool SetOutput(cIKWFile* file) = 0;
    virtual bool SetOutput(cIKWPersistDBSerialRecord* record) = 0;
    virtual bool BeginWrite(uint32 format, uint32 frames) = 0;
    virtual bool BeginWrite(const char* name, uint32 frames) = 0;
    // Writes one frame: height rows of `rowBytes` bytes of the description's pixels.
    virtual bool PutFramePixels(cKWDravoInfo* info, void* pixels, uint32 rowBytes) = 0;
    // Finishes the file; false when no write is in progress or the module could not finish it.
    virtual bool EndWrite() = 0;

protected:
    ~cIKWDravoWriter() = default;
};

class cKWDravoWriter : public cIKWDravoWriter {
public:
    cKWDravoWriter() = default;
    cKWDravoWriter(const cKWDravoWriter&) = delete;
    cKWDravoWriter& operator=(const cKWDravoWriter&) = delete;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    // Below a count of 2: FinalRelease, which closes a bound file that is open and deletes the writer.
    uint32 Release() override;

    bool SetOutput(cIKWFile* file) override;
    bool SetOutput(cIKWPersistDBSerialRecord* record) override;
    bool BeginWrite(uint32 format, uint32 frames) override;
    bool BeginWrite(const char* name, uint32 frames) override;
    bool PutFramePixels(cKWDravoInfo* info, void* pixels, uint32 rowBytes) override;
    bool EndWrite() override;

    virtual ~cKWDravoWriter();

protected:
    void FinalRelease();

private:
    bool Begin(uint32 frames);

    cIKWFile* mpOutput = nullptr;
    bool mWriting = false;
    GINSTANCE* mpInstance = nullptr;
    uint32 mModule = 0;
    uint32 mRefCount = 0;
};
