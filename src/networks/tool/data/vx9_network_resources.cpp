#include "networks/tool/data/vx9_network_resources.h"

#include <cstring>
#include <vector>

#include "framework/core/qp_pointers.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "persist/records/kw_persist_db_record.h"
#include "persist/records/record_as_file.h"
#include "persist/savegame/vx9_memory_record.h"
#include "props/vx_res_exemplar.h"
#include "util/io/jn_ini_file.h"

bool VX9ReadNetworkTextResource(uint32 type, uint32 group, uint32 instance, std::string& out) {
    cIKWPersistResourceManager* rm = QP::spRM;
    const cKWPersistResourceKey key(type, group, instance);
    cIKWPersistDBRecord* record = nullptr;
    if (!rm || !rm->OpenDBRecord(key, &record, false) || !record)
        return false;
    const uint32 size = record->GetSize();
    bool ok = size <= kVX9NetworkMaxTextBytes;
    if (ok) {
        out.assign(size, '\0');
        ok = size == 0 || (record->SeekAbsolute(0) && record->GetFieldVoid(out.data(), size));
    }
    rm->CloseDBRecord(key, &record);
    if (!ok)
        out.clear();
    return ok;
}

cJNAutoRefCount<cIVXResExemplar> VX9GetNetworkExemplar(uint32 type, uint32 group, uint32 instance) {
    cJNAutoRefCount<cIVXResExemplar> exemplar;
    if (QP::spRM)
        QP::spRM->GetResource(cKWPersistResourceKey(type, group, instance), kIVXResExemplarIID,
                              exemplar.AsPPVoidParam(), 0, nullptr);
    return exemplar;
}

std::unique_ptr<cJNIniFile> VX9MakeIniFromText(const std::string& text) {
    auto block = std::make_shared<cVX9RecordBytes>(text.size());
    if (!text.empty())
        std::memcpy(block->data(), text.data(), text.size());
    cJNAutoRefCount<cVX9MemoryRecord> record(new cVX9MemoryRecord(block, 0, static_cast<uint32>(text.size())));
    cJNAutoRefCount<cKWDBSerialRecordAsIKWFile> file(new cKWDBSerialRecordAsIKWFile);
    file->SetDBSerialRecord(record);
    return std::make_unique<cJNIniFile>(file->AsIKWFile());
}
