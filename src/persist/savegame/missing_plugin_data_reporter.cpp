#include "persist/savegame/missing_plugin_data_reporter.h"

#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "persist/resources/kw_persist_resource.h"
#include "util/text/jn_string.h"

namespace {

constexpr uint32 kIKWWinMessageFilterIID = 0xC6AE7085;

} // namespace

tVX9MissingPluginServices& VX9MissingPluginServices() {
    static tVX9MissingPluginServices services;
    return services;
}

// ---- the filter ----

bool cVX9MissingPluginPackOccupantFilter::IsOccupantIncluded(cIKWUnknown* occupant) {
    const tVX9MissingPluginServices& s = VX9MissingPluginServices();
    if (occupant == nullptr || s.hasProperty == nullptr || !s.hasProperty(occupant, kVX9PluginPackProperty))
        return false;
    return AreModelsAvailable(occupant) == kVX9ModelsMissing;
}

int32 cVX9MissingPluginPackOccupantFilter::AreModelsAvailable(cIKWUnknown* occupant) {
    const tVX9MissingPluginServices& s = VX9MissingPluginServices();
    const bool flag = s.hasProperty != nullptr && s.hasProperty(occupant, kVX9ModelFlagProperty);
    int32 orientation = 0;
    uint32 state = 0;
    if (s.getOrientationAndState != nullptr)
        s.getOrientationAndState(occupant, orientation, state);
    int32 result = AreModelsAvailableForZoomAndRotation(occupant, mZoom, mRotation, orientation, state, flag);
    for (int32 zoom = 4; zoom >= 0 && result == kVX9ModelsUndecided; --zoom) {
        if (zoom != mZoom)
            result = AreModelsAvailableForZoomAndRotation(occupant, zoom, 0, orientation, state, flag);
    }
    return result;
}

int32 cVX9MissingPluginPackOccupantFilter::AreModelsAvailableForZoomAndRotation(cIKWUnknown* occupant,
                                                                                int32 zoom, int32 rotation,
                                                                                int32 orientation,
                                                                                uint32 state, bool flag) {
    const tVX9MissingPluginServices& s = VX9MissingPluginServices();
    std::vector<uint32> ids;
    uint32 type = 0, group = 0;
    if (s.getAllModelInstanceIDs == nullptr ||
        !s.getAllModelInstanceIDs(ids, occupant, zoom, rotation, state, flag, orientation, type, group))
        return kVX9ModelsUndecided;
    uint32 instance = 0;
    for (uint32 id : ids) {
        if (id != 0) {
            instance = id;
            break;
        }
    }
    if (instance == 0)
        return kVX9ModelsUndecided;
    cJNAutoRefCount<cIKWPersistResource> model;
    // Only the first model is tried; asking for it loads it into the cache as a side effect.
    if (QP::spRM == nullptr ||
        !QP::spRM->GetResource(cKWPersistResourceKey(type, group, instance), kIKWPersistResourceIID,
                               model.AsPPVoidParam(), 0, nullptr))
        return kVX9ModelsMissing;
    return kVX9ModelsAvailable;
}

// ---- the dialog ----

bool cVX9MissingPluginPacksDialog::QueryInterface(uint32 iid, void** out) {
    if (out == nullptr || (iid != kIKWUnknownIID && iid != kIKWWinMessageFilterIID))
        return false;
    *out = this;
    AddRef();
    return true;
}

uint32 cVX9MissingPluginPacksDialog::Release() {
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cVX9MissingPluginPacksDialog::FilterCommand(uint32 windowId, uint32 kind, uint32 what, uint32 control,
                                                 bool& endModal) {
    endModal = false;
    if (windowId != kVX9MissingPacksDialogWindowID || kind != kVX9WinMessageCommand ||
        what != kVX9WinCommandClicked)
        return false;
    endModal = control == kVX9MissingPacksDialogOkButton;
    return true;
}

bool cVX9MissingPluginPacksDialog::DoDialog(const std::set<uint32>& packs) {
    const tVX9MissingPluginServices& s = VX9MissingPluginServices();
    if (s.runPacksDialog == nullptr)
        return false;
    cJNString label;
    if (s.loadPackLabel != nullptr)
        s.loadPackLabel(label);
    std::vector<cJNString> lines;
    for (uint32 pack : packs) {
        cJNString line;
        line.Sprintf("%s %d", label.ToChar(), static_cast<int32>(pack));
        lines.push_back(line);
    }
    uint32 endValue = 0;
    if (!s.runPacksDialog(lines, endValue))
        return false;
    return endValue == kVX9MissingPacksDialogOkButton;
}

// ---- the reporter ----

cVX9MissingPluginDataReporter::~cVX9MissingPluginDataReporter() {
    if (mInitialised)
        Shutdown();
}

bool cVX9MissingPluginDataReporter::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWMessageTarget2IID) {
        if (out == nullptr)
            return false;
        *out = static_cast<cIKWMessageTarget2*>(this);
        AddRef();
        return true;
    }
    return cJNUnknown::QueryInterface(iid, out);
}

bool cVX9MissingPluginDataReporter::Init() {
    if (mInitialised)
        return true;
    if (QP::spMS2 != nullptr)
        QP::spMS2->AddNotification(this, kVX9MessagePostCityInit);
    mFilter = new cVX9MissingPluginPackOccupantFilter;
    mFilter->AddRef();
    mInitialised = true;
    return true;
}

bool cVX9MissingPluginDataReporter::Shutdown() {
    if (!mInitialised)
        return true;
    mInitialised = false;
    mFilter->Release();
    mFilter = nullptr;
    if (QP::spMS2 != nullptr)
        QP::spMS2->RemoveNotification(this, kVX9MessagePostCityInit);
    return true;
}

bool cVX9MissingPluginDataReporter::DoMessage(cIKWMessage2* message) {
    if (message != nullptr && message->GetType() == kVX9MessagePostCityInit)
        DoPostCityInit();
    return true;
}

bool cVX9MissingPluginDataReporter::DoPostCityInit() {
    const tVX9MissingPluginServices& s = VX9MissingPluginServices();
    std::set<uint32> packs;
    mLastPacks.clear();
    if (mFilter == nullptr)
        return false;
    int32 zoom = 0, rotation = 0;
    if (s.getViewZoomAndRotation != nullptr && s.getViewZoomAndRotation(zoom, rotation)) {
        mFilter->mZoom = zoom;
        mFilter->mRotation = rotation;
    }
    if (s.forEachOccupant == nullptr)
        return false;
    struct tScan {
        cVX9MissingPluginPackOccupantFilter* filter;
        std::set<uint32>* packs;
    } scan{mFilter, &packs};
    auto include = [](cIKWUnknown* occupant, void* context) {
        return static_cast<tScan*>(context)->filter->IsOccupantIncluded(occupant);
    };
    auto visit = [](cIKWUnknown* occupant, void* context) {
        uint32 pack = 0;
        const tVX9MissingPluginServices& services = VX9MissingPluginServices();
        if (services.getUint32Property != nullptr &&
            services.getUint32Property(occupant, kVX9PluginPackProperty, pack))
            static_cast<tScan*>(context)->packs->insert(pack);
    };
    if (!s.forEachOccupant(include, visit, &scan))
        return false;
    mLastPacks = packs;
    bool result = true;
    if (!packs.empty() && s.popupModalDialogsEnabled != nullptr && s.popupModalDialogsEnabled()) {
        cJNAutoRefCount<cVX9MissingPluginPacksDialog> dialog(new cVX9MissingPluginPacksDialog);
        result = dialog->DoDialog(packs);
    }
    return result;
}
