#include "imagelib/factory/kw_dravo_reader.h"

#include <string>

#include "framework/object/game_class_ids.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "imagelib/core/dravo_frame.h"
#include "imagelib/core/dravo_host.h"
#include "imagelib/core/dravo_library.h"
#include "imagelib/factory/dravo_module_lock.h"
#include "persist/records/record_as_file.h"
#include "util/io/jn_path.h"

namespace {

constexpr char kReader[] = "image reader";

} // namespace

cIKWDBSerialRecordAsIKWFile* DravoRecordAdaptor(cIKWPersistDBSerialRecord* record) {
    if (record == nullptr)
        return nullptr;
    cIKWDBSerialRecordAsIKWFile* adaptor = nullptr;
    void* made = nullptr;
    cIKWCOM* com = KWCOM();
    if (com != nullptr && com->GetClassObject(kKWDBSerialRecordAsIKWFileCLSID, kIKWDBSerialRecordAsIKWFileIID, &made))
        adaptor = static_cast<cIKWDBSerialRecordAsIKWFile*>(made);
    if (adaptor == nullptr) {
        // The object model does not have the class (the persistence classes are not registered):
        // the adaptor is the persistence library's own class, made directly.
        adaptor = new cKWDBSerialRecordAsIKWFile();
        adaptor->AddRef();
    }
    if (!adaptor->SetDBSerialRecord(record)) {
        adaptor->Release();
        return nullptr;
    }
    return adaptor;
}

cJNString DravoFileExtension(cIKWFile* file) {
    if (file == nullptr)
        return cJNString();
    const cIKWString& path = file->GetPath();
    if (path.ToChar() == nullptr || path.ToChar()[0] == '\0')
        return cJNString();
    cJNPath parts{cJNString(path.ToChar())};
    return parts.GetExtension();
}

cKWDravoReader::~cKWDravoReader() {
    if (mReading)
        EndRead();
    if (mpInput != nullptr)
        mpInput->Release();
}

bool cKWDravoReader::QueryInterface(uint32 iid, void** out) {
    if (out == nullptr || (iid != kIKWUnknownIID && iid != kIKWDravoReaderIID))
        return false;
    *out = static_cast<cIKWDravoReader*>(this);
    AddRef();
    return true;
}

uint32 cKWDravoReader::Release() {
    if (mRefCount < 2) {
        FinalRelease();
        return 0;
    }
    return --mRefCount;
}

void cKWDravoReader::FinalRelease() {
    if (mpInput != nullptr && mpInput->IsOpen())
        mpInput->Close();
    SetInput(static_cast<cIKWFile*>(nullptr));
    delete this;
}

bool cKWDravoReader::SetInput(cIKWFile* file) {
    if (mReading)
        EndRead();
    bool accepted = false;
    if (file != nullptr && file->IsOpen()) {
        int32 access = 0, creation = 0, share = 0;
        accepted = file->GetOpenModes(access, creation, share) && (access & cIKWFile::kAccessRead) != 0;
    }
    if (accepted)
        file->AddRef();
    if (mpInput != nullptr)
        mpInput->Release();
    mpInput = accepted ? file : nullptr;
    if (!accepted && file != nullptr)
        DravoFail(kReader, "the file is not open for reading");
    return accepted;
}

bool cKWDravoReader::SetInput(cIKWPersistDBSerialRecord* record) {
    // No record binds nothing: like a file that is not open, it ends a run in progress and lets go
    // of the file bound before.
    if (record == nullptr)
        return SetInput(static_cast<cIKWFile*>(nullptr));
    cIKWDBSerialRecordAsIKWFile* adaptor = DravoRecordAdaptor(record);
    if (adaptor == nullptr)
        return DravoFail(kReader, "the record cannot be read as a file") != 0;
    const bool accepted = SetInput(adaptor->AsIKWFile());
    adaptor->Release();
    return accepted;
}

bool cKWDravoReader::Begin(uint32& frames) {
    std::lock_guard<std::recursive_mutex> lock(DravoModuleLock());
    DRAVO_setmodule(int32(mModule > 0x7FFFFFFF ? 0 : mModule));
    const int32 found = DRAVO_open(&mpInstance, mpInput, nullptr, 1);
    if (found <= 0) {
        // Nothing to read: no read is left begun.
        const std::string reason = DRAVO_lasterror();
        if (mpInstance != nullptr)
            DRAVO_close(mpInstance);
        mpInstance = nullptr;
        mModule = 0;
        if (reason.empty())
            DravoFail(kReader, "the stream holds no frame this module can read");
        else
            DravoFail(kReader, reason.c_str());
        return false;
    }
    frames = uint32(found);
    mReading = true;
    return true;
}

bool cKWDravoReader::BeginRead(uint32 format, uint32& frames) {
    if (mReading || mpInput == nullptr)
        return DravoFail(kReader, mReading ? "a read is in progress" : "no input is bound") != 0;
    mModule = 0;
    if (format != kDravoFormatProbe && format != kDravoFormatByExtension &&
        format != kDravoFormatByExtensionThenProbe) {
        mModule = format;
    } else {
        if (format != kDravoFormatProbe) {
            const cJNString extension = DravoFileExtension(mpInput);
            std::lock_guard<std::recursive_mutex> lock(DravoModuleLock());
            mModule = uint32(DRAVO_findbyextension(extension.ToChar(), nullptr));
        }
        if (format == kDravoFormatProbe || (format == kDravoFormatByExtensionThenProbe && mModule == 0)) {
            int32 best = 0;
            for (int32 row = 1; row < kDravoTableRows; ++row) {
                std::lock_guard<std::recursive_mutex> lock(DravoModuleLock());
                DRAVO_setmodule(row);
                const int32 score = DRAVO_is(mpInput);
                if (score > best) {
                    best = score;
                    mModule = uint32(DRAVO_getmodule());
                }
            }
        }
        if (mModule == 0)
            return DravoFail(kReader, "no module recognises the stream") != 0;
    }
    return Begin(frames);
}

bool cKWDravoReader::BeginRead(const char* name, uint32& frames) {
    if (mReading || mpInput == nullptr)
        return DravoFail(kReader, mReading ? "a read is in progress" : "no input is bound") != 0;
    std::lock_guard<std::recursive_mutex> lock(DravoModuleLock());
    mModule = uint32(DRAVO_findbyextension(name, nullptr));
    if (mModule == 0)
        return DravoFail(kReader, "no module for the name's extension") != 0;
    return Begin(frames);
}

cKWDravoInfo* cKWDravoReader::GetFrameInfo(uint32 frame) {
    if (!mReading || frame > 0x7FFFFFFF)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(DravoModuleLock());
    DRAVO_setmodule(int32(mModule));
    return DRAVO_info(mpInstance, int32(frame));
}

bool cKWDravoReader::GetFramePixels(cKWDravoInfo* info, void* pixels, uint32 rowBytes) {
    if (!mReading)
        return DravoFail(kReader, "no read is in progress") != 0;
    if (rowBytes > 0x7FFFFFFF)
        return DravoFail(kReader, "rows too long", rowBytes) != 0;
    std::lock_guard<std::recursive_mutex> lock(DravoModuleLock());
    DRAVO_setmodule(int32(mModule));
    return DRAVO_read(mpInstance, info, pixels, int32(rowBytes)) != 0;
}

bool cKWDravoReader::FreeGInfo(cKWDravoInfo* info) {
    gfree(info);
    return true;
}

bool cKWDravoReader::EndRead() {
    if (!mReading)
        return false;
    bool result = false;
    if (mpInstance != nullptr) {
        std::lock_guard<std::recursive_mutex> lock(DravoModuleLock());
        DRAVO_setmodule(int32(mModule));
        result = DRAVO_close(mpInstance) != 0;
    }
    mpInstance = nullptr;
    mReading = false;
    mModule = 0;
    return result;
}
