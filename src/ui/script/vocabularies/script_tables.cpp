#include "ui/script/vocabularies/script_tables.h"

#include "ui/base/win/kw_win_interface.h"
#include "util/data/jn_variant.h"

namespace {

void* FindTable(cIKWWin* window, uint32 id, uint32 iid) {
    cIKWVariant* value = nullptr;
    if (window == nullptr || !window->GetParam(id, &value) || value == nullptr)
        return nullptr;
    void* out = nullptr;
    if ((value->GetType() & tagJNVariant::IKWUnknown) == 0 || !value->GetValUnknown(iid, &out))
        out = nullptr;
    value->Release();
    return out;
}

} // namespace

bool cKWScriptNameTable::QueryInterface(uint32 iid, void** out) {
    if (iid != kIKWScriptNameTableIID)
        return cJNUnknown::QueryInterface(iid, out);
    *out = this;
    AddRef();
    return true;
}

bool cKWScriptGridTable::QueryInterface(uint32 iid, void** out) {
    if (iid != kIKWScriptGridTableIID)
        return cJNUnknown::QueryInterface(iid, out);
    *out = this;
    AddRef();
    return true;
}

namespace nKWScriptTables {

void Store(cIKWWin* window, uint32 id, cJNUnknown* table) {
    auto* value = new cJNVariant(static_cast<cIKWUnknown*>(table));
    value->AddRef();
    if (window != nullptr)
        window->SetParam(id, value);
    value->Release();
}

cKWScriptNameTable* GetNameTable(cIKWWin* window, uint32 id) {
    return static_cast<cKWScriptNameTable*>(FindTable(window, id, kIKWScriptNameTableIID));
}

cKWScriptGridTable* GetGridTable(cIKWWin* window, uint32 id) {
    return static_cast<cKWScriptGridTable*>(FindTable(window, id, kIKWScriptGridTableIID));
}

} // namespace nKWScriptTables
