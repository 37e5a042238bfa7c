#include "sim/sim_exemplars.h"

#include <vector>

#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "persist/resources/kw_persist_resource_key_list.h"
#include "props/vx_property_help.h"
#include "props/vx_res_exemplar_interfaces.h"

namespace {

void NoteKey(const cKWPersistResourceKey& key, void* context) {
    static_cast<std::vector<cKWPersistResourceKey>*>(context)->push_back(key);
}

} // namespace

void VX9ForEachExemplarOfKind(uint32 kind,
                              const std::function<void(const cKWPersistResourceKey&, const cIVXPropertyHolder*)>& visit) {
    if (!QP::spRM)
        return;
    // Held so that it goes even when running out of memory ends the walk part way.
    cJNAutoRefCount<cIKWPersistResourceKeyList> list;
    QP::spRM->GetAvailableResourceListForType(list.AsPPTypeParam(), kExemplarTypeID);
    if (!list)
        return;
    std::vector<cKWPersistResourceKey> keys;
    list->EnumKeys(&NoteKey, &keys);
    list = nullptr;
    for (const cKWPersistResourceKey& key : keys) {
        cJNAutoRefCount<cIVXResExemplar> exemplar;
        if (!QP::spRM->GetResource(key, kIVXResExemplarIID, exemplar.AsPPVoidParam(), 0, nullptr) || !exemplar)
            continue;
        const cIVXPropertyHolder* holder = exemplar->AsIVXPropertyHolder();
        uint32 found = 0;
        if (cVXPropertyHelp::GetPropertyValue(holder, kVX9PropertyExemplarKind, found) && found == kind)
            visit(key, holder);
    }
}
