// The exemplar variants of the localised-string loader: the text's key comes from a property.
#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "props/strings/vx9_load_string.h"
#include "props/vx_property_help.h"
#include "props/vx_res_exemplar_interfaces.h"

namespace {

constexpr uint32 kExemplarType = 0x6534284A;

} // namespace

bool VX9LoadExemplarString(cIKWString& out, cIVXPropertyHolder* holder, uint32 propertyId,
                           cIVXStringDetokenizer* detok) {
    cKWPersistResourceKey key;
    if (holder == nullptr || !cVXPropertyHelp::GetPropertyValue(holder, propertyId, key))
        return false;
    return VX9LoadString(out, key.mGroup, key.mInstance, detok);
}

bool VX9LoadExemplarString(cIKWString& out, uint32 group, uint32 instance, uint32 propertyId,
                           cIVXStringDetokenizer* detok) {
    if (QP::spRM == nullptr)
        return false;
    cJNAutoRefCount<cIVXResExemplar> exemplar;
    if (!QP::spRM->GetResource(cKWPersistResourceKey(kExemplarType, group, instance), kIVXResExemplarIID,
                               exemplar.AsPPVoidParam(), 0, nullptr) ||
        exemplar == nullptr)
        return false;
    return VX9LoadExemplarString(out, exemplar->AsIVXPropertyHolder(), propertyId, detok);
}
