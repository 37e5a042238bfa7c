// The image factory: loads image files, database records and image resources into pixel buffers,
// and saves buffers (or a rectangle of one) as image files or records, through the image reader and
// writer. It is also the resource factory of image-buffer resources (type 0x856DDBAC): they are
// read by probing every format and written as BMP.
//
// A load turns frame 0 into the buffer's colour type, asked of the buffer after it is initialised,
// so types the buffer resolves itself (1 and 3, from the screen) are served as what they become.
// 32-bit frames go to ARGB4444 with error diffusion; 8-bit frames take their palette's colours and
// alpha; buffers of the 8-bit type receive grey levels. A failed load leaves a buffer it did not
// initialise untouched, and a ready buffer is shut down only once the frame's pixels were read.
//
// Files and records handed to it stay open for their owners, except that a file given to a save is
// closed once written (so that a file that cannot be finished fails the save); files it opens and
// records it opens through the resource manager it closes itself. A save to a path writes a new
// file beside it and renames it over the path once the picture is whole, so that a save that fails
// leaves a file already there as it was; a path that names a folder, a device or a file the caller
// may not write is not saved to.
//
// One factory object holds scratch rows for one call at a time; it must not be used by two threads
// at once. After any failure DRAVO_lasterror says why.
#pragma once

#include <vector>

#include "gfx2d/interfaces/kw_buffer_color_type.h"
#include "imagelib/core/dravo_types.h"
#include "imagelib/interfaces/kw_dravo_factory_interface.h"
#include "persist/resources/kw_persist_resource_factory_base.h"
#include "util/data/jn_geometry.h"

class cIKWBuffer;
class cIKWDravoReader;
class cIKWDravoWriter;
class cIKWPersistDBSegment;
class cIKWString;
class cKWPersistResourceKey;

// The buffering of the files the factory opens itself: whole rows, chunks and blocks reach the
// modules with few system calls.
inline constexpr uint32 kDravoFileBuffering = 65536;
// The resource type the factory serves: image-buffer resources.
inline constexpr uint32 kKWImageBufferResourceType = 0x856DDBAC;

class cKWDravoFactory : public cIKWDravoFactory, public cKWPersistResourceFactory {
public:
    cKWDravoFactory() = default;

    // Answers 1 and kIKWDravoFactoryIID with the factory face; other ids go to the resource factory.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cKWPersistResourceFactory::AddRef(); }
    uint32 Release() override { return cKWPersistResourceFactory::Release(); }

    bool LoadFromFile(const cIKWString& path, cIKWBuffer* buffer, int32 colorType) override;
    bool LoadFromFile(const cIKWString& path, cIKWBuffer** buffer, int32 colorType) override;
    bool SaveToFile(const cIKWString& path, cIKWBuffer* buffer, const cJNRect& area, uint32 quality) override;
    bool SaveToFile(const cIKWString& path, cIKWBuffer* buffer, uint32 quality) override;
    bool LoadFromFile(cIKWFile* file, uint32 format, cIKWBuffer* buffer, int32 colorType) override;
    bool CreateFromFile(cIKWFile* file, uint32 format, cIKWBuffer** buffer, int32 colorType) override;
    bool LoadFromResource(const cKWPersistResourceKey& key, uint32 format, cIKWBuffer* buffer,
                          int32 colorType) override;
    bool CreateFromResource(const cKWPersistResourceKey& key, uint32 format, cIKWBuffer** buffer,
                            int32 colorType) override;
    bool LoadFromSerialRecord(cIKWPersistDBSerialRecord* record, uint32 format, cIKWBuffer* buffer,
                              int32 colorType) override;
    bool CreateFromSerialRecord(cIKWPersistDBSerialRecord* record, uint32 format, cIKWBuffer** buffer,
                                int32 colorType) override;
    bool SaveToFile(cIKWFile* file, uint32 format, cIKWBuffer* buffer, const cJNRect& area,
                    uint32 quality) override;
    bool SaveToFile(cIKWFile* file, uint32 format, cIKWBuffer* buffer, uint32 quality) override;
    bool SaveToResource(const cKWPersistResourceKey& key, cIKWPersistDBSegment* segment, uint32 format,
                        cIKWBuffer* buffer, const cJNRect& area, uint32 quality) override;
    bool SaveToResource(const cKWPersistResourceKey& key, cIKWPersistDBSegment* segment, uint32 format,
                        cIKWBuffer* buffer, uint32 quality) override;
    bool SaveToSerialRecord(cIKWPersistDBSerialRecord* record, uint32 format, cIKWBuffer* buffer,
                            const cJNRect& area, uint32 quality) override;
    bool SaveToSerialRecord(cIKWPersistDBSerialRecord* record, uint32 format, cIKWBuffer* buffer,
                            uint32 quality) override;

    // As a resource factory, for type 0x856DDBAC only.
    using cKWPersistResourceFactory::CreateInstance;
    bool CreateInstance(uint32 type, uint32 iid, void** out) override;
    // The low 16 bits of the creation word are the new resource's colour type.
    bool CreateInstance(uint32 type, uint32 iid, void** out, uint32 creationWord,
                        cIKWUnknown* creationObject) override;
    bool SerialRead(cIKWPersistResource& resource, cIKWPersistDBSerialRecord& record) override;
    bool SerialWrite(cIKWPersistResource& resource, cIKWPersistDBSerialRecord& record) override;

    // The colour-type record a colour type is initialised with: 8 bits for type 2, 16 for 3 to 7,
    // 32 for 8 and 9, 0 for the rest.
    static cKWBufferColorType ColorTypeOf(int32 colorType);

protected:
    ~cKWDravoFactory() override = default;

private:
    // Loads the first frame of the reader's input, `file`, into the buffer; the reader is released.
    bool LoadWithReader(cIKWDravoReader* reader, cIKWFile* file, uint32 format, cIKWBuffer* buffer, int32 colorType);
    // Binds a writer to the file, writes the area, and closes the file when asked (checking that it
    // could be finished).
    bool SaveThroughWriter(cIKWFile* file, bool closeFile, uint32 format, cIKWBuffer* buffer, const cJNRect& area,
                           uint32 quality);
    // Writes the area as one frame; the writer stays the caller's.
    bool SaveWithWriter(cIKWDravoWriter* writer, uint32 format, cIKWBuffer* buffer, const cJNRect& area,
                        uint32 quality);
    bool TranslateFrame(cIKWBuffer* buffer, const GINFO& info, const uint8* pixels);
    bool TranslateArea(cIKWBuffer* buffer, const cJNRect& area, uint8* pixels);
    bool CreateBuffer(cIKWBuffer** out);
    // What every Create... does: a new buffer that `load(buffer)` fills, handed out with its one
    // reference, or released when the load fails (*buffer null then).
    template <typename tLoad> bool CreateLoaded(cIKWBuffer** buffer, tLoad load);

    uint32 mDefaultFlags = 1;
    bool mDitherEnabled = true;
    std::vector<uint8> mPixelScratch;
    std::vector<uint32> mDitherErrors;
};

// The object model's makers of the image classes (no reference added).
cIKWUnknown* CreateDravoFactory();
cIKWUnknown* CreateDravoReader();
cIKWUnknown* CreateDravoWriter();
