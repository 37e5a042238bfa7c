// cVX9DBSegment: the packed file segment of a saved city. It owns the city's object serializer,
// hands out the typed record streams and reports the progress of the object pass as message
// 0xC9E30725 (data 1: the percentage) each time it passes an even whole percentage.
//
// One segment is made for every save and every load. Opened for reading, its serializer loads;
// otherwise it saves, and Close commits the registered objects before the file is flushed.
#pragma once

#include "persist/packed/packed_file_segment.h"
#include "persist/savegame/vx9_db_segment_interfaces.h"

class cIKWMessageServer2;

class cVX9DBSegment : public cIVX9DBSegment, public cKWDBSegmentPackedFile {
public:
    // Takes the message server from QP::spMS2 (none: no progress messages).
    cVX9DBSegment();
    ~cVX9DBSegment() override;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cKWDBSegmentPackedFile::AddRef(); }
    uint32 Release() override { return cKWDBSegmentPackedFile::Release(); }

    cIKWPersistDBSegment* AsIKWPersistDBSegment() override { return this; }
    cIVX9COMSerializer* GetCOMSerializer() override { return mSerializer; }
    bool OpenIStream(const cKWPersistResourceKey& key, cIVX9DBSegmentIStream** out) override;
    bool CloseIStream(cIVX9DBSegmentIStream* stream) override;
    bool LoadClassObjects() override;
    bool OpenOStream(const cKWPersistResourceKey& key, cIVX9DBSegmentOStream** out, bool fromStart) override;
    bool CloseOStream(cIVX9DBSegmentOStream* stream) override;
    bool SaveClassObjects() override;
    uint32 GetLastError() override { return 0; }
    float GetPercentageCompletion() override { return mPercentage; }
    void SetPercentageCompletion(float percentage) override;

    using cKWDBSegmentPackedFile::Init;
    // Releases the serializer: a segment that was shut down does not open again.
    bool Shutdown() override;
    bool Open(bool read, bool write) override;
    bool IsOpen() const override { return cKWDBSegmentPackedFile::IsOpen(); }
    // Saves the class objects (save mode), closes the serializer and closes the file, all three
    // whatever the others did; true only when all three succeeded.
    bool Close() override;

    // Gives a file being saved up: the serializer goes with the objects it holds, unsaved, and the
    // file is closed with nothing more written (cKWDBSegmentPackedFile::Abandon). Allocates
    // nothing, so that a save that ran out of memory lets go of all it holds; the segment is shut
    // down afterwards, as after Shutdown.
    void Abandon();

    // Replaces the message server (tests); held with a reference.
    void SetMessageServer(cIKWMessageServer2* server);

protected:
    void FinalRelease() override;

private:
    void ReleaseParts();

    cIVX9COMSerializer* mSerializer = nullptr;
    cIKWMessageServer2* mMessageServer = nullptr;
    float mPercentage = 0.0f;
};
