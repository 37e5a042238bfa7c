#include "terrain/lnd_terrain_exemplars.h"

#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "persist/resources/kw_persist_resource_key_list.h"
#include "persist/resources/vx_res_filter_fixed_group_and_type_id.h"
#include "props/vx_res_exemplar_interfaces.h"

void LNDForEachExemplar(uint32 group,
                        const std::function<void(const cKWPersistResourceKey&, const cIVXPropertyHolder&)>& visit) {
    cIKWPersistResourceManager* rm = QP::spRM;
    if (!rm)
        return;
    cJNAutoRefCount<cVXResFilterFixedGroupAndTypeId> filter(new cVXResFilterFixedGroupAndTypeId(0x6534284A, group));
    cIKWPersistResourceKeyList* list = nullptr;
    rm->GetAvailableResourceList(&list, filter);
    if (!list)
        return;
    for (uint32 i = 0; i < list->Size(); ++i) {
        const cKWPersistResourceKey key = list->GetKey(i);
        cJNAutoRefCount<cIVXResExemplar> exemplar;
        if (rm->GetResource(key, kIVXResExemplarIID, exemplar.AsPPVoidParam(), 0, nullptr) && exemplar &&
            exemplar->AsIVXPropertyHolder())
            visit(key, *exemplar->AsIVXPropertyHolder());
    }
    list->Release();
}
