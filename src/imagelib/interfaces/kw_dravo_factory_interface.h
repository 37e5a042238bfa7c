// The image factory's face (class kKWDravoFactoryCLSID, imagelib/factory/kw_dravo_factory.h): loads
// image files, database records and image resources into pixel buffers and saves buffers as image
// files or records. The 2D graphics and the terrain ask it for pictures through the object model,
// so it stands beneath them.
#pragma once

#include "ground/kw_unknown.h"
#include "util/data/jn_geometry.h"

class cIKWBuffer;
class cIKWFile;
class cIKWPersistDBSerialRecord;
class cIKWPersistDBSegment;
class cIKWString;
class cKWPersistResourceKey;

inline constexpr uint32 kIKWDravoFactoryIID = 0x02FFBB60;

class cIKWDravoFactory : public cIKWUnknown {
public:
    virtual bool LoadFromFile(const cIKWString& path, cIKWBuffer* buffer, int32 colorType) = 0;
    // On failure *buffer is null.
    virtual bool LoadFromFile(const cIKWString& path, cIKWBuffer** buffer, int32 colorType) = 0;
    virtual bool SaveToFile(const cIKWString& path, cIKWBuffer* buffer, const cJNRect& area, uint32 quality) = 0;
    virtual bool SaveToFile(const cIKWString& path, cIKWBuffer* buffer, uint32 quality) = 0;
    virtual bool LoadFromFile(cIKWFile* file, uint32 format, cIKWBuffer* buffer, int32 colorType) = 0;
    virtual bool CreateFromFile(cIKWFile* file, uint32 format, cIKWBuffer** buffer, int32 colorType) = 0;
    virtual bool LoadFromResource(const cKWPersistResourceKey& key, uint32 format, cIKWBuffer* buffer,
                                  int32 colorType) = 0;
    virtual bool CreateFromResource(const cKWPersistResourceKey& key, uint32 format, cIKWBuffer** buffer,
                                    int32 colorType) = 0;
    virtual bool LoadFromSerialRecord(cIKWPersistDBSerialRecord* record, uint32 format, cIKWBuffer* buffer,
                                      int32 colorType) = 0;
    virtual bool CreateFromSerialRecord(cIKWPersistDBSerialRecord* record, uint32 format, cIKWBuffer** buffer,
                                        int32 colorType) = 0;
    virtual bool SaveToFile(cIKWFile* file, uint32 format, cIKWBuffer* buffer, const cJNRect& area,
                            uint32 quality) = 0;
    virtual bool SaveToFile(cIKWFile* file, uint32 format, cIKWBuffer* buffer, uint32 quality) = 0;
    virtual bool SaveToResource(const cKWPersistResourceKey& key, cIKWPersistDBSegment* segment, uint32 format,
                                cIKWBuffer* buffer, const cJNRect& area, uint32 quality) = 0;
    virtual bool SaveToResource(const cKWPersistResourceKey& key, cIKWPersistDBSegment* segment, uint32 format,
                                cIKWBuffer* buffer, uint32 quality) = 0;
    virtual bool SaveToSerialRecord(cIKWPersistDBSerialRecord* record, uint32 format, cIKWBuffer* buffer,
                                    const cJNRect& area, uint32 quality) = 0;
    virtual bool SaveToSerialRecord(cIKWPersistDBSerialRecord* record, uint32 format, cIKWBuffer* buffer,
                                    uint32 quality) = 0;

protected:
    ~cIKWDravoFactory() = default;
};
