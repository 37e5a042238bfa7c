#include "imagelib/factory/kw_dravo_factory.h"

#include <cstring>
#include <new>

#include "framework/core/kw_framework_interface.h"
#include "framework/object/game_class_ids.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "framework/object/vx9_resource_lib_com_director.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/images/kw_persist_buffer_resource.h"
#include "imagelib/core/dravo_frame.h"
#include "imagelib/core/dravo_host.h"
#include "imagelib/core/dravo_library.h"
#include "imagelib/factory/dravo_pixel_copy.h"
#include "imagelib/factory/kw_dravo_reader.h"
#include "imagelib/factory/kw_dravo_writer.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "persist/records/kw_persist_db_record.h"
#include "persist/records/kw_persist_db_segment.h"
#include "persist/records/kw_persist_db_serial_record.h"
#include "persist/records/record_as_file.h"
#include "util/io/jn_file.h"
#include "util/io/jn_path_utils.h"

namespace {

constexpr char kFactoryName[] = "image factory";
constexpr uint32 kFactoryLockLoad = cIKWBuffer::kLockWrite | cIKWBuffer::kLockLoad;
constexpr uint32 kFactoryLockConvert = cIKWBuffer::kLockWrite | cIKWBuffer::kLockEngine;

// The resource manager, with one reference for the caller; null when the framework has none.
cIKWPersistResourceManager* FactoryResourceManager() {
    cIKWFrameWork* fw = JNGetFramework();
    void* out = nullptr;
    if (fw == nullptr || !fw->GetSystemService(kKWPersistResourceManagerServiceID, kIKWPersistResourceManagerIID, &out))
        return nullptr;
    return static_cast<cIKWPersistResourceManager*>(out);
}

// Hands the record's serial face to `use`, then closes (if the file view has not closed it yet)
// and releases the record.
template <typename tUse> bool FactoryWithSerialRecord(cIKWPersistDBRecord* record, tUse use) {
    void* out = nullptr;
    bool result = false;
    if (record->QueryInterface(kIKWPersistDBSerialRecordIID, &out)) {
        auto* serial = static_cast<cIKWPersistDBSerialRecord*>(out);
        result = use(serial);
        serial->Release();
    } else {
        DravoFail(kFactoryName, "the record cannot be read or written field by field");
    }
    if (record->GetAccessFlags() != 0)
        record->Close();
    record->Release();
    return result;
}

// The buffer of an image resource, with one reference for the caller, and (when asked) the colour
// type it loads in; false for a resource that is no image or has no buffer (that one said).
bool ImageResourceBuffer(cIKWPersistResource& resource, cIKWBuffer*& buffer, cKWBufferColorType* colorType) {
    if (resource.GetType() != kKWImageBufferResourceType)
        return false;
    void* out = nullptr;
    if (!resource.QueryInterface(kIKWPersistBufferResourceIID, &out))
        return false;
    auto* image = static_cast<cIKWPersistBufferResource*>(out);
    buffer = image->GetBuffer();
    if (colorType != nullptr)
        *colorType = image->GetColorType();
    image->Release();
    if (buffer == nullptr) {
        DravoFail(kFactoryName, "the resource has no buffer");
        return false;
    }
    return true;
}

// The area of the buffer a save takes: the given one clipped to the buffer. Every edge is held
// to the buffer, so that the sides, right - left and bottom - top, cannot overflow whatever the
// caller's rectangle holds; an area outside the buffer or turned inside out has a side of 0 or less.
cJNRect FactoryClippedArea(cIKWBuffer* buffer, const cJNRect& area) {
    const auto clamp = [](int32 v, int32 high) { return v < 0 ? 0 : (v > high ? high : v); };
    const int32 width = int32(buffer->Width());
    const int32 height = int32(buffer->Height());
    cJNRect r = area;
    r.left = clamp(r.left, width);
    r.top = clamp(r.top, height);
    r.right = clamp(r.right, width);
    r.bottom = clamp(r.bottom, height);
    return r;
}

} // namespace

cIKWUnknown* CreateDravoFactory() {
    return static_cast<cIKWDravoFactory*>(new cKWDravoFactory);
}

cIKWUnknown* CreateDravoReader() {
    return new cKWDravoReader;
}

cIKWUnknown* CreateDravoWriter() {
    return new cKWDravoWriter;
}

cKWBufferColorType cKWDravoFactory::ColorTypeOf(int32 colorType) {
    uint32 bits = 0;
    if (colorType == 2)
        bits = 8;
    else if (colorType >= 3 && colorType <= 7)
        bits = 16;
    else if (colorType == 8 || colorType == 9)
        bits = 32;
    return cKWBufferColorType(static_cast<cKWBufferColorType::eColorType>(uint32(colorType)), bits);
}

bool cKWDravoFactory::QueryInterface(uint32 iid, void** out) {
    if (out == nullptr)
        return false;
    if (iid == kIKWUnknownIID || iid == kIKWDravoFactoryIID) {
        *out = static_cast<cIKWDravoFactory*>(this);
        AddRef();
        return true;
    }
    return cKWPersistResourceFactory::QueryInterface(iid, out);
}

bool cKWDravoFactory::CreateBuffer(cIKWBuffer** out) {
    void* made = nullptr;
    cIKWCOM* com = KWCOM();
    if (com != nullptr && com->GetClassObject(kKWBufferCLSID, kIKWBufferIID, &made)) {
        *out = static_cast<cIKWBuffer*>(made);
        return true;
    }
    // The drawing classes are not registered: the plain buffer, as the graphic system makes it.
    auto* buffer = new cKWBuffer;
    buffer->AddRef();
    *out = buffer;
    return true;
}

// --- Loading --------------------------------------------------------------------------------------

bool cKWDravoFactory::LoadFromFile(const cIKWString& path, cIKWBuffer* buffer, int32 colorType) {
    auto* file = new cJNFile(path);
    file->AddRef();
    bool result = false;
    if (file->Open(cIKWFile::kAccessRead, cIKWFile::kOpenExisting, cIKWFile::kShareRead)) {
        file->SetBuffering(kDravoFileBuffering, 0);
        result = LoadFromFile(file, kDravoFormatByExtensionThenProbe, buffer, colorType);
        if (file->IsOpen())
            file->Close();
    } else {
        DravoFail(kFactoryName, "the file cannot be opened for reading");
    }
    file->Release();
    return result;
}

bool cKWDravoFactory::LoadFromFile(cIKWFile* file, uint32 format, cIKWBuffer* buffer, int32 colorType) {
    void* made = nullptr;
    cIKWCOM* com = KWCOM();
    cIKWDravoReader* reader = nullptr;
    if (com != nullptr && com->GetClassObject(kKWDravoReaderCLSID, kIKWDravoReaderIID, &made))
        reader = static_cast<cIKWDravoReader*>(made);
    else if ((reader = new (std::nothrow) cKWDravoReader) != nullptr)
        reader->AddRef();
    else // out of memory: a load fails, as the library's own calls do
        return DravoFail(kFactoryName, "out of memory for a reader") != 0;
    if (!reader->SetInput(file)) {
        reader->Release();
        return false;
    }
    return LoadWithReader(reader, file, format, buffer, colorType);
}

bool cKWDravoFactory::LoadFromSerialRecord(cIKWPersistDBSerialRecord* record, uint32 format, cIKWBuffer* buffer,
                                           int32 colorType) {
    // The record stays open: it is its owner's to close.
    cIKWDBSerialRecordAsIKWFile* adaptor = DravoRecordAdaptor(record);
    if (adaptor == nullptr)
        return DravoFail(kFactoryName, "the record cannot be read as a file") != 0;
    const bool result = LoadFromFile(adaptor->AsIKWFile(), format, buffer, colorType);
    adaptor->SetDBSerialRecord(nullptr);
    adaptor->Release();
    return result;
}

bool cKWDravoFactory::LoadFromResource(const cKWPersistResourceKey& key, uint32 format, cIKWBuffer* buffer,
                                       int32 colorType) {
    cIKWPersistResourceManager* manager = FactoryResourceManager();
    if (manager == nullptr)
        return DravoFail(kFactoryName, "there is no resource manager") != 0;
    cIKWPersistDBRecord* record = nullptr;
    const bool opened = manager->OpenDBRecord(key, &record, false);
    manager->Release();
    if (!opened || record == nullptr)
        return DravoFail(kFactoryName, "no record holds the resource") != 0;
    return FactoryWithSerialRecord(record, [&](cIKWPersistDBSerialRecord* serial) {
        return LoadFromSerialRecord(serial, format, buffer, colorType);
    });
}

template <typename tLoad> bool cKWDravoFactory::CreateLoaded(cIKWBuffer** buffer, tLoad load) {
    if (buffer == nullptr)
        return false;
    *buffer = nullptr;
    cIKWBuffer* made = nullptr;
    if (!CreateBuffer(&made))
        return DravoFail(kFactoryName, "no pixel buffer can be made") != 0;
    if (!load(made)) {
        made->Release();
        return false;
    }
    *buffer = made;
    return true;
}

bool cKWDravoFactory::LoadFromFile(const cIKWString& path, cIKWBuffer** buffer, int32 colorType) {
    return CreateLoaded(buffer, [&](cIKWBuffer* made) { return LoadFromFile(path, made, colorType); });
}

bool cKWDravoFactory::CreateFromFile(cIKWFile* file, uint32 format, cIKWBuffer** buffer, int32 colorType) {
    return CreateLoaded(buffer,
                        [&](cIKWBuffer* made) { return LoadFromFile(file, format, made, colorType); });
}

bool cKWDravoFactory::CreateFromResource(const cKWPersistResourceKey& key, uint32 format, cIKWBuffer** buffer,
                                         int32 colorType) {
    return CreateLoaded(buffer,
                        [&](cIKWBuffer* made) { return LoadFromResource(key, format, made, colorType); });
}

bool cKWDravoFactory::CreateFromSerialRecord(cIKWPersistDBSerialRecord* record, uint32 format, cIKWBuffer** buffer,
                                             int32 colorType) {
    return CreateLoaded(
        buffer, [&](cIKWBuffer* made) { return LoadFromSerialRecord(record, format, made, colorType); });
}

bool cKWDravoFactory::LoadWithReader(cIKWDravoReader* reader, cIKWFile* file, uint32 format, cIKWBuffer* buffer,
                                     int32 colorType) {
    if (reader == nullptr || buffer == nullptr) {
        if (reader != nullptr)
            reader->Release();
        return DravoFail(kFactoryName, "no buffer to load into") != 0;
    }
    uint32 frames = 0;
    cKWDravoInfo* info = nullptr;
    if (reader->BeginRead(format, frames) && frames > 0)
        info = reader->GetFrameInfo(0);
    if (info == nullptr) {
        reader->EndRead();
        reader->SetInput(static_cast<cIKWFile*>(nullptr));
        reader->Release();
        return false;
    }
    bool result = false;
    const int64 rowBytes = DravoRowBytes(*info);
    // The frame is made only once the file can hold its pixels: a header of a few dozen bytes
    // claiming 8192 x 8192 unpacked pixels must not cost the 256 MiB of the frame before the read
    // finds them missing. (Run-length and compressed pictures may fill a frame from few bytes.)
    if ((info->bitsPerPixel == 8 || info->bitsPerPixel == 32) &&
        DravoCheckFrameSize(kFactoryName, info->width, info->height) &&
        DravoStreamCanHoldFrame(kFactoryName, file, *info)) {
        mPixelScratch.resize(size_t(rowBytes * info->height));
        if (reader->GetFramePixels(info, mPixelScratch.data(), uint32(rowBytes))) {
            if (buffer->IsReady())
                buffer->Shutdown();
            if (!buffer->Init(uint32(info->width), uint32(info->height), ColorTypeOf(colorType))) {
                DravoFail(kFactoryName, "the buffer cannot take the picture in colour type", colorType);
            } else if (buffer->Lock(kFactoryLockLoad)) {
                result = TranslateFrame(buffer, *info, mPixelScratch.data());
                buffer->Unlock(kFactoryLockLoad);
            }
        }
    } else if (info->bitsPerPixel != 8 && info->bitsPerPixel != 32) {
        DravoFail(kFactoryName, "frames of this depth cannot be loaded", info->bitsPerPixel);
    }
    reader->FreeGInfo(info);
    reader->EndRead();
    // The file stays open for whoever gave it.
    reader->SetInput(static_cast<cIKWFile*>(nullptr));
    reader->Release();
    return result;
}

bool cKWDravoFactory::TranslateFrame(cIKWBuffer* buffer, const GINFO& info, const uint8* pixels) {
    const uint32 type = buffer->GetColorType().type;
    const int32 width = info.width;
    const int32 height = info.height;
    if (!buffer->Lock(kFactoryLockConvert))
        return DravoFail(kFactoryName, "the buffer cannot be locked") != 0;
    uint8* bits = buffer->GetColorSurfaceBits();
    const int32 stride = buffer->GetColorSurfaceStride();
    bool ok = bits != nullptr;
    if (ok && info.bitsPerPixel == 32) {
        const int64 srcRow = int64(width) * 4;
        if (type == cKWBufferColorType::kColorTypeARGB4444 && mDitherEnabled && mDefaultFlags == 1) {
            DravoDitherToARGB4444(pixels, int32(srcRow), bits, stride, width, height, mDitherErrors);
        } else {
            for (int32 y = 0; y < height && ok; ++y) {
                const uint8* src = pixels + y * srcRow;
                uint8* dst = bits + int64(y) * stride;
                switch (type) {
                case cKWBufferColorType::kColorTypeARGB4444:
                    PixelCopy32_16_8888_ARGB4444(src, reinterpret_cast<uint16*>(dst), width);
                    break;
                case cKWBufferColorType::kColorTypeXRGB8888: {
                    // The top byte carries no colour and is written 0xFF, as the buffer's own
                    // colours and the palette path write it: some paths read x888 as 8888, and
                    // the frame's alpha left there would draw the picture transparent.
                    auto* out = reinterpret_cast<uint32*>(dst);
                    PixelCopy32_32_8888_8888(src, out, width);
                    for (int32 x = 0; x < width; ++x)
                        out[x] |= 0xFF000000u;
                    break;
                }
                case cKWBufferColorType::kColorTypeARGB8888:
                    PixelCopy32_32_8888_8888(src, reinterpret_cast<uint32*>(dst), width);
                    break;
                case cKWBufferColorType::kColorTypeRGB565:
                    PixelCopy32_16_8888_565(src, reinterpret_cast<uint16*>(dst), width);
                    break;
                case cKWBufferColorType::kColorTypeARGB1555:
                    PixelCopy32_16_8888_1555(src, reinterpret_cast<uint16*>(dst), width);
                    break;
                case cKWBufferColorType::kColorTypeRGB555:
                    PixelCopy32_16_8888_555(src, reinterpret_cast<uint16*>(dst), width);
                    break;
                case cKWBufferColorType::kColorType8Bit: PixelCopy32_8_8888_Grey(src, dst, width); break;
                default: ok = DravoFail(kFactoryName, "no conversion into the buffer's colour type", type) != 0; break;
                }
            }
        }
    } else if (ok) {
        // Palette colours are converted once each, the first time their index occurs.
        uint32 table[256];
        bool known[256] = {};
        const uint32 bitsPerPixel = buffer->GetBitsPerPixel();
        auto native = [&](uint8 index) {
            if (!known[index]) {
                const ARGB& c = info.palette[index];
                uint32 v = 0;
                switch (type) {
                case cKWBufferColorType::kColorTypeRGB565:
                    v = (c.b >> 3) | ((c.g >> 2) << 5) | ((c.r >> 3) << 11);
                    break;
                case cKWBufferColorType::kColorTypeRGB555:
                    v = (c.b >> 3) | ((c.g >> 3) << 5) | ((c.r >> 3) << 10) | 0x8000;
                    break;
                case cKWBufferColorType::kColorTypeARGB1555:
                    v = (c.b >> 3) | ((c.g >> 3) << 5) | ((c.r >> 3) << 10) | ((c.a >> 7) << 15);
                    break;
                case cKWBufferColorType::kColorTypeARGB4444:
                    v = (c.b >> 4) | (c.g & 0xF0) | ((c.r >> 4) << 8) | ((c.a >> 4) << 12);
                    break;
                case cKWBufferColorType::kColorTypeXRGB8888:
                    v = 0xFF000000u | (uint32(c.r) << 16) | (uint32(c.g) << 8) | c.b;
                    break;
                case cKWBufferColorType::kColorTypeARGB8888:
                    v = (uint32(c.a) << 24) | (uint32(c.r) << 16) | (uint32(c.g) << 8) | c.b;
                    break;
                case cKWBufferColorType::kColorType8Bit: v = DravoGreyLevel(c.r, c.g, c.b); break;
                default: v = 0xFFFF; break;
                }
                table[index] = v;
                known[index] = true;
            }
            return table[index];
        };
        if (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 32)
            ok = DravoFail(kFactoryName, "no conversion into a buffer of this depth", bitsPerPixel) != 0;
        for (int32 y = 0; y < height && ok; ++y) {
            const uint8* src = pixels + int64(y) * width;
            uint8* dst = bits + int64(y) * stride;
            for (int32 x = 0; x < width; ++x) {
                const uint32 v = native(src[x]);
                if (bitsPerPixel == 8)
                    dst[x] = uint8(v);
                else if (bitsPerPixel == 16)
                    reinterpret_cast<uint16*>(dst)[x] = uint16(v);
                else
                    reinterpret_cast<uint32*>(dst)[x] = v;
            }
        }
    }
    buffer->Unlock(kFactoryLockConvert);
    return ok;
}

// --- Saving ---------------------------------------------------------------------------------------

bool cKWDravoFactory::SaveToFile(const cIKWString& path, cIKWBuffer* buffer, const cJNRect& area, uint32 quality) {
    // The picture is written to a new file beside the target, which takes the target's place only
    // once the whole picture is written and closed: a save that fails leaves the file that was there
    // as it was. The new file keeps the group and the permissions of the one it replaces.
    cJNString target(path);
    JNAdjustPathSeparators(target);
    cJNString temporary;
    if (!cJNFile::MayReplaceFile(target) || !cJNFile::MakeReplacementFile(target, temporary))
        return DravoFail(kFactoryName, "the file cannot be opened for writing") != 0;
    JNKeepGroupAndPermissions(target.ToChar(), temporary.ToChar());
    auto* file = new cJNFile(temporary);
    file->AddRef();
    bool result = false;
    if (file->Open(cIKWFile::kAccessWrite, cIKWFile::kTruncateExisting, cIKWFile::kShareRead)) {
        file->SetBuffering(0, kDravoFileBuffering);
        // The open file answers to the target's path, so that the target's extension chooses the
        // module; its bytes still go to the new file.
        file->SetPath(target);
        result = SaveToFile(file, kDravoFormatByExtension, buffer, area, quality);
        if (file->IsOpen())
            file->Close();
    } else {
        DravoFail(kFactoryName, "the file cannot be opened for writing");
    }
    file->Release();
    if (!result) {
        cJNFile::Remove(temporary);
        return false;
    }
    if (!cJNFile::CommitReplacementFile(temporary, target))
        return DravoFail(kFactoryName, "the file could not be put in place on the disk") != 0;
    // The new files that saves of this picture cut short (the game killed) left beside it go, once
    // an hour old. Out of memory they stay until the next save: the picture is saved.
    try {
        cJNFile::RemoveReplacementLeftovers(target);
    } catch (const std::bad_alloc&) {
    }
    return true;
}

bool cKWDravoFactory::SaveToFile(const cIKWString& path, cIKWBuffer* buffer, uint32 quality) {
    if (buffer == nullptr)
        return false;
    return SaveToFile(path, buffer, *buffer->GetBufferArea(), quality);
}

bool cKWDravoFactory::SaveToFile(cIKWFile* file, uint32 format, cIKWBuffer* buffer, const cJNRect& area,
                                 uint32 quality) {
    return SaveThroughWriter(file, true, format, buffer, area, quality);
}

bool cKWDravoFactory::SaveThroughWriter(cIKWFile* file, bool closeFile, uint32 format, cIKWBuffer* buffer,
                                        const cJNRect& area, uint32 quality) {
    void* made = nullptr;
    cIKWCOM* com = KWCOM();
    cIKWDravoWriter* writer = nullptr;
    if (com != nullptr && com->GetClassObject(kKWDravoWriterCLSID, kIKWDravoWriterIID, &made))
        writer = static_cast<cIKWDravoWriter*>(made);
    else
        (writer = new cKWDravoWriter)->AddRef();
    if (!writer->SetOutput(file)) {
        writer->Release();
        return false;
    }
    bool result = SaveWithWriter(writer, format, buffer, area, quality);
    // The file is closed here rather than by the writer's last release, so that a file that cannot
    // be finished (bytes that do not reach the disk) fails the save.
    writer->SetOutput(static_cast<cIKWFile*>(nullptr));
    writer->Release();
    if (closeFile && file->IsOpen() && !file->Close() && result)
        result = DravoFail(kFactoryName, "the file could not be finished") != 0;
    return result;
}

bool cKWDravoFactory::SaveToFile(cIKWFile* file, uint32 format, cIKWBuffer* buffer, uint32 quality) {
    if (buffer == nullptr)
        return false;
    return SaveToFile(file, format, buffer, *buffer->GetBufferArea(), quality);
}

bool cKWDravoFactory::SaveToSerialRecord(cIKWPersistDBSerialRecord* record, uint32 format, cIKWBuffer* buffer,
                                         const cJNRect& area, uint32 quality) {
    // The record stays open: its owner closes it and so commits what was written.
    cIKWDBSerialRecordAsIKWFile* adaptor = DravoRecordAdaptor(record);
    if (adaptor == nullptr)
        return DravoFail(kFactoryName, "the record cannot be written as a file") != 0;
    const bool result = SaveThroughWriter(adaptor->AsIKWFile(), false, format, buffer, area, quality);
    adaptor->SetDBSerialRecord(nullptr);
    adaptor->Release();
    return result;
}

bool cKWDravoFactory::SaveToSerialRecord(cIKWPersistDBSerialRecord* record, uint32 format, cIKWBuffer* buffer,
                                         uint32 quality) {
    if (buffer == nullptr)
        return false;
    return SaveToSerialRecord(record, format, buffer, *buffer->GetBufferArea(), quality);
}

bool cKWDravoFactory::SaveToResource(const cKWPersistResourceKey& key, cIKWPersistDBSegment* segment, uint32 format,
                                     cIKWBuffer* buffer, const cJNRect& area, uint32 quality) {
    // Without a segment the record is the one the resource manager opens: the first segment that
    // holds the key, opened for reading and writing.
    cIKWPersistDBSegment* owner = segment;
    if (owner != nullptr) {
        owner->AddRef();
    } else {
        cIKWPersistResourceManager* manager = FactoryResourceManager();
        if (manager == nullptr)
            return DravoFail(kFactoryName, "there is no resource manager") != 0;
        if (!manager->FindDBSegment(key, &owner))
            owner = nullptr;
        manager->Release();
    }
    cIKWPersistDBRecord* record = nullptr;
    bool opened = false;
    if (segment != nullptr) {
        // A segment that does not make missing records when they are opened for writing makes them
        // on request.
        opened = segment->OpenRecord(key, &record, kKWPersistOpenModeWrite) ||
                 segment->CreateNewRecord(key, &record);
    } else if (owner != nullptr) {
        opened = owner->OpenRecord(key, &record, kKWPersistOpenModeRead | kKWPersistOpenModeWrite);
    }
    if (!opened || record == nullptr) {
        if (owner != nullptr)
            owner->Release();
        return DravoFail(kFactoryName, "the record cannot be opened for writing") != 0;
    }
    // A record opened for writing holds the bytes stored under its key: the picture replaces them
    // whole, so that nothing of a longer one is left behind it, and a save that fails (perhaps after
    // the module began writing) is dropped, so that the stored picture stays as it was.
    bool result = false;
    void* out = nullptr;
    if (record->QueryInterface(kIKWPersistDBSerialRecordIID, &out)) {
        auto* serial = static_cast<cIKWPersistDBSerialRecord*>(out);
        if (serial->SetSize(0) && serial->SeekAbsolute(0))
            result = SaveToSerialRecord(serial, format, buffer, area, quality);
        else
            DravoFail(kFactoryName, "the record cannot be emptied for the new picture");
        serial->Release();
    } else {
        DravoFail(kFactoryName, "the record cannot be read or written field by field");
    }
    if (!result)
        owner->AbortRecord(record);
    else if (!owner->CloseRecord(record))
        result = DravoFail(kFactoryName, "the record could not be finished") != 0;
    record->Release();
    owner->Release();
    return result;
}

bool cKWDravoFactory::SaveToResource(const cKWPersistResourceKey& key, cIKWPersistDBSegment* segment, uint32 format,
                                     cIKWBuffer* buffer, uint32 quality) {
    if (buffer == nullptr)
        return false;
    return SaveToResource(key, segment, format, buffer, *buffer->GetBufferArea(), quality);
}

bool cKWDravoFactory::SaveWithWriter(cIKWDravoWriter* writer, uint32 format, cIKWBuffer* buffer, const cJNRect& area,
                                     uint32 quality) {
    bool result = false;
    if (buffer == nullptr || !buffer->IsReady()) {
        DravoFail(kFactoryName, "no picture to save");
    } else if (writer->BeginWrite(format, 1)) {
        const cJNRect clipped = FactoryClippedArea(buffer, area);
        const int32 width = clipped.right - clipped.left;
        const int32 height = clipped.bottom - clipped.top;
        if (width <= 0 || height <= 0) {
            DravoFail(kFactoryName, "the area to save lies outside the buffer");
        } else {
            GINFO info{};
            info.size = kDravoInfoSize;
            info.version = kDravoFactoryVersion;
            info.width = width;
            info.height = height;
            info.bitsPerPixel = 32;
            info.storedBits = 32;
            info.alphaBits = BufferHasAlpha(buffer, false) ? 8 : 0;
            info.redBits = info.greenBits = info.blueBits = 8;
            info.storedSize = width * height * 4;
            info.quality = int32(quality > 100 ? 100 : quality);
            mPixelScratch.assign(size_t(width) * size_t(height) * 4, 0);
            if (TranslateArea(buffer, clipped, mPixelScratch.data()))
                result = writer->PutFramePixels(&info, mPixelScratch.data(), uint32(width) * 4);
        }
        // A file the module cannot finish is not saved.
        const bool finished = writer->EndWrite();
        result = result && finished;
    }
    return result;
}

bool cKWDravoFactory::TranslateArea(cIKWBuffer* buffer, const cJNRect& area, uint8* pixels) {
    if (!buffer->Lock(kFactoryLockConvert))
        return DravoFail(kFactoryName, "the buffer cannot be locked") != 0;
    const uint32 type = buffer->GetColorType().type;
    const uint8* bits = buffer->GetColorSurfaceBits();
    const int32 stride = buffer->GetColorSurfaceStride();
    const int32 bytes = int32(buffer->GetBitsPerPixel() / 8);
    const int32 width = area.right - area.left;
    bool ok = bits != nullptr;
    for (int32 y = 0; y < area.bottom - area.top && ok; ++y) {
        const uint8* src = bits + int64(area.top + y) * stride + int64(area.left) * bytes;
        uint8* dst = pixels + int64(y) * width * 4;
        const auto* src16 = reinterpret_cast<const uint16*>(src);
        switch (type) {
        case cKWBufferColorType::kColorTypeARGB4444: PixelCopy16_32_ARGB4444_8888(src16, dst, width); break;
        case cKWBufferColorType::kColorTypeRGB565: PixelCopy16_32_565_8888(src16, dst, width); break;
        case cKWBufferColorType::kColorTypeARGB1555: PixelCopy16_32_1555_8888(src16, dst, width); break;
        case cKWBufferColorType::kColorTypeRGB555: PixelCopy16_32_555_8888(src16, dst, width); break;
        case cKWBufferColorType::kColorTypeXRGB8888:
        case cKWBufferColorType::kColorTypeARGB8888:
            PixelCopy32_32_8888_ARGB(reinterpret_cast<const uint32*>(src), dst, width);
            break;
        default: ok = DravoFail(kFactoryName, "no conversion out of the buffer's colour type", type) != 0; break;
        }
    }
    buffer->Unlock(kFactoryLockConvert);
    return ok;
}

// --- The resource factory -------------------------------------------------------------------------

bool cKWDravoFactory::CreateInstance(uint32 type, uint32 iid, void** out) {
    return CreateInstance(type, iid, out, mDefaultFlags, nullptr);
}

bool cKWDravoFactory::CreateInstance(uint32 type, uint32 iid, void** out, uint32 creationWord, cIKWUnknown*) {
    if (type != kKWImageBufferResourceType || out == nullptr)
        return false;
    auto* resource = new cKWPersistBufferResource(ColorTypeOf(int32(creationWord & 0xFFFF)));
    resource->AddRef();
    const bool answered = resource->QueryInterface(iid, out);
    resource->Release();
    return answered;
}

bool cKWDravoFactory::SerialRead(cIKWPersistResource& resource, cIKWPersistDBSerialRecord& record) {
    cIKWBuffer* buffer = nullptr;
    cKWBufferColorType colorType;
    if (!ImageResourceBuffer(resource, buffer, &colorType))
        return false;
    const bool result = LoadFromSerialRecord(&record, kDravoFormatProbe, buffer, int32(colorType.type));
    buffer->Release();
    return result;
}

bool cKWDravoFactory::SerialWrite(cIKWPersistResource& resource, cIKWPersistDBSerialRecord& record) {
    cIKWBuffer* buffer = nullptr;
    if (!ImageResourceBuffer(resource, buffer, nullptr))
        return false;
    const bool result = SaveToSerialRecord(&record, kDravoFormatBMP, buffer, 100);
    buffer->Release();
    return result;
}
