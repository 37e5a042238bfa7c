#include "imagelib/factory/kw_dravo_writer.h"

#include "imagelib/core/dravo_frame.h"
#include "imagelib/core/dravo_library.h"
#include "imagelib/factory/dravo_module_lock.h"
#include "imagelib/factory/kw_dravo_reader.h"
#include "persist/records/record_as_file.h"
#include "util/io/jn_file.h"

namespace {

constexpr char kWriter[] = "image writer";

} // namespace

cKWDravoWriter::~cKWDravoWriter() {
    if (mWriting)
        EndWrite();
    if (mpOutput != nullptr)
        mpOutput->Release();
}

bool cKWDravoWriter::QueryInterface(uint32 iid, void** out) {
    if (out == nullptr || (iid != kIKWUnknownIID && iid != kIKWDravoWriterIID))
        return false;
    *out = static_cast<cIKWDravoWriter*>(this);
    AddRef();
    return true;
}

uint32 cKWDravoWriter::Release() {
    if (mRefCount < 2) {
        FinalRelease();
        return 0;
    }
    return --mRefCount;
}

void cKWDravoWriter::FinalRelease() {
    if (mpOutput != nullptr && mpOutput->IsOpen())
        mpOutput->Close();
    SetOutput(static_cast<cIKWFile*>(nullptr));
    delete this;
}

bool cKWDravoWriter::SetOutput(cIKWFile* file) {
    if (mWriting)
        EndWrite();
    bool accepted = false;
    if (file != nullptr && file->IsOpen()) {
        int32 access = 0, creation = 0, share = 0;
        accepted = file->GetOpenModes(access, creation, share) && (access & cIKWFile::kAccessWrite) != 0;
    }
    if (accepted)
        file->AddRef();
    if (mpOutput != nullptr)
        mpOutput->Release();
    mpOutput = accepted ? file : nullptr;
    if (!accepted && file != nullptr)
        DravoFail(kWriter, "the file is not open for writing");
    return accepted;
}

bool cKWDravoWriter::SetOutput(cIKWPersistDBSerialRecord* record) {
    // No record binds nothing: like a file that is not open, it ends a run in progress and lets go
    // of the file bound before.
    if (record == nullptr)
        return SetOutput(static_cast<cIKWFile*>(nullptr));
    cIKWDBSerialRecordAsIKWFile* adaptor = DravoRecordAdaptor(record);
    if (adaptor == nullptr)
        return DravoFail(kWriter, "the record cannot be written as a file") != 0;
    const bool accepted = SetOutput(adaptor->AsIKWFile());
    adaptor->Release();
    return accepted;
}

bool cKWDravoWriter::Begin(uint32 frames) {
    std::lock_guard<std::recursive_mutex> lock(DravoModuleLock());
    DRAVO_setmodule(int32(mModule > 0x7FFFFFFF ? 0 : mModule));
    mWriting = (DRAVO_wopen(&mpInstance, mpOutput, nullptr, int32(frames > 0x7FFFFFFF ? 0x7FFFFFFF : frames)) &
                0xFF) != 0;
    if (!mWriting) {
        mpInstance = nullptr;
        mModule = 0;
        if (DRAVO_lasterror()[0] == '\0')
            DravoFail(kWriter, "the module cannot write this format");
    }
    return mWriting;
}

bool cKWDravoWriter::BeginWrite(uint32 format, uint32 frames) {
    if (mWriting || mpOutput == nullptr)
        return DravoFail(kWriter, mWriting ? "a write is in progress" : "no output is bound") != 0;
    mModule = 0;
    if (format == kDravoFormatProbe)
        return DravoFail(kWriter, "a writer cannot probe: format 50 needs a module") != 0;
    if (format == kDravoFormatByExtension || format == kDravoFormatByExtensionThenProbe) {
        const cJNString extension = DravoFileExtension(mpOutput);
        std::lock_guard<std::recursive_mutex> lock(DravoModuleLock());
        mModule = uint32(DRAVO_findbyextension(extension.ToChar(), nullptr));
        if (mModule == 0)
            return DravoFail(kWriter, "no module writes files with the path's extension") != 0;
    } else {
        mModule = format;
    }
    return Begin(frames);
}

bool cKWDravoWriter::BeginWrite(const char* name, uint32 frames) {
    if (mWriting || mpOutput == nullptr)
        return DravoFail(kWriter, mWriting ? "a write is in progress" : "no output is bound") != 0;
    std::lock_guard<std::recursive_mutex> lock(DravoModuleLock());
    mModule = uint32(DRAVO_findbyextension(name, nullptr));
    if (mModule == 0)
        return DravoFail(kWriter, "no module for the name's extension") != 0;
    return Begin(frames);
}

bool cKWDravoWriter::PutFramePixels(cKWDravoInfo* info, void* pixels, uint32 rowBytes) {
    if (!mWriting)
        return DravoFail(kWriter, "no write is in progress") != 0;
    if (rowBytes > 0x7FFFFFFF)
        return DravoFail(kWriter, "rows too long", rowBytes) != 0;
    std::lock_guard<std::recursive_mutex> lock(DravoModuleLock());
    DRAVO_setmodule(int32(mModule));
    return DRAVO_write(mpInstance, info, pixels, int32(rowBytes)) != 0;
}

bool cKWDravoWriter::EndWrite() {
    if (!mWriting)
        return false;
    bool result = false;
    if (mpInstance != nullptr) {
        std::lock_guard<std::recursive_mutex> lock(DravoModuleLock());
        DRAVO_setmodule(int32(mModule));
        result = DRAVO_wclose(mpInstance) != 0;
    }
    mpInstance = nullptr;
    mModule = 0;
    mWriting = false;
    return result;
}
