#include "ui/base/keys/jn_win_key_accelerator_res.h"

#include <cstdio>
#include <vector>

#include "os/alerts.h"
#include "persist/records/kw_persist_db_record.h"
#include "persist/records/kw_persist_db_serial_record.h"
#include "ui/base/keys/accelerator_text.h"
#include "util/text/jn_string.h"

namespace {

std::string TableName(const cKWPersistResourceKey& key) {
    char name[96];
    std::snprintf(name, sizeof name, "key accelerator table 0x%08x/0x%08x/0x%08x", key.mType, key.mGroup,
                  key.mInstance);
    return name;
}

} // namespace

bool cJNWinKeyAcceleratorRes::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWWinKeyAcceleratorResIID) {
        *out = static_cast<cIKWWinKeyAcceleratorRes*>(this);
        AddRef();
        return true;
    }
    return cKWPersistResource::QueryInterface(iid, out);
}

bool cJNWinKeyAcceleratorRes::RegisterResources(cIKWWinKeyAccelerator* accelerator) {
    if (accelerator == nullptr)
        return false;
    for (const auto& [key, message] : mMap)
        accelerator->RegisterAccelerator(key, message);
    return true;
}

bool cJNWinKeyAcceleratorRes::SerialRead(cIKWPersistDBSerialRecord& record) {
    const std::string name = TableName(GetKey());
    cIKWPersistDBRecord* raw = record.AsIKWPersistDBRecord();
    const uint32 size = raw != nullptr ? raw->GetSize() : kJNInvalidSize;
    const uint32 position = raw != nullptr ? raw->GetPosition() : kJNInvalidSize;
    if (size == kJNInvalidSize || position == kJNInvalidSize || position > size) {
        MacDebug::MessageToConsole("The %s cannot be read.", name.c_str());
        return false;
    }
    const uint32 length = size - position;
    if (length > nKWAccelText::kMaxTableSize) {
        MacDebug::MessageToConsole("The %s is %u bytes long, more than a table may be; it is not read.",
                                   name.c_str(), length);
        return false;
    }
    std::vector<char> text(length);
    if (length != 0 && !record.GetFieldVoid(text.data(), length)) {
        MacDebug::MessageToConsole("The %s cannot be read.", name.c_str());
        return false;
    }
    nKWAccelText::tResult result;
    nKWAccelText::Parse(text.data(), text.size(), name, result);
    for (const std::string& problem : result.problems)
        MacDebug::MessageToConsole("%s", problem.c_str());
    mMap.merge(result.entries);
    return true;
}

bool cJNWinKeyAcceleratorRes::DebugClassTag(cIKWString& text) const {
    text.FromChar("cJNWinKeyAcceleratorRes");
    return true;
}

bool cKWWinKeyAcceleratorResFactory::CreateInstance(uint32 type, uint32 iid, void** out) {
    if (type != kKeyAcceleratorResourceType) {
        *out = nullptr;
        return false;
    }
    auto* table = new cJNWinKeyAcceleratorRes;
    table->AddRef();
    const bool answered = table->QueryInterface(iid, out);
    table->Release();
    return answered;
}

bool cKWWinKeyAcceleratorResFactory::SerialRead(cIKWPersistResource& resource, cIKWPersistDBSerialRecord& record) {
    auto* table = dynamic_cast<cJNWinKeyAcceleratorRes*>(&resource);
    return table != nullptr && table->SerialRead(record);
}

bool cKWWinKeyAcceleratorResFactory::SerialWrite(cIKWPersistResource&, cIKWPersistDBSerialRecord&) {
    return false;
}
