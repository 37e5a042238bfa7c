// cVX9LotConfigurationManager: every lot template of the game's data, loaded once for the program
// (at the city detail level it was loaded with) and kept by id, and the searches over them: by
// family, by size and by filter. A registered filter's result is cached until the templates change
// (adding, replacing or removing one, and StaticShutdown, flush every cache). Results come in id
// order.
//
// Stored form, version 1 (little-endian): u16 version, then the building development simulator,
// the flora simulator and the prop manager as object references. The templates are not saved.
#pragma once

#include <map>
#include <vector>

#include "city/city/vx9_city_component.h"
#include "develop/configurations/vx9_lot_configuration.h"
#include "develop/interfaces/vx9_lot_configuration_manager_interface.h"
#include "ground/auto_ref_count.h"
#include "util/io/kw_stream.h"

class cVX9LotConfigurationFilter {
public:
    virtual ~cVX9LotConfigurationFilter() = default;
    virtual bool IsLotConfigurationIncluded(const cVX9LotConfiguration* configuration) { return true; }
};

class cVX9LotConfigurationManager final : public cIVX9LotConfigurationManager,
                                          public cIKWSerializable,
                                          public cIVX9CityComponent {
public:
    static constexpr uint16 kStoredVersion = 1;
    using tTemplates = std::vector<cJNAutoRefCount<cVX9LotConfiguration>>;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefs; }
    uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;

    cIVX9LotConfiguration* GetLotConfiguration(uint32 id) const override { return Find(id); }

    // The program-wide table.
    static cVX9LotConfiguration* Find(uint32 id);
    static void StaticInit(uint8 detail);
    static void StaticShutdown();
    static bool IsStaticInitialized();
    // add: enters (or replaces) the template under its id; not add: removes the one of its id.
    static bool AddLotConfiguration(cVX9LotConfiguration* configuration, bool add);
    static bool RemoveLotConfiguration(uint32 id);
    static const std::map<uint32, cVX9LotConfiguration*>& GetLotConfigurationMap();

    static int32 GetLotConfigurationsByFamily(tTemplates& out, uint32 family);
    static int32 GetLotConfigurationsBySize(tTemplates& out, uint32 width, uint32 depth);
    // A registered filter's result is cached until the templates change; any other filter (or
    // none) tests every template.
    static int32 GetLotConfigurationsByFilter(tTemplates& out, cVX9LotConfigurationFilter* filter);
    static void RegisterLotConfigurationFilter(cVX9LotConfigurationFilter* filter);
    static void UnregisterLotConfigurationFilter(cVX9LotConfigurationFilter* filter);
    static void FlushCachedLotConfigurationSearches();

    bool Write(cIKWOStream& stream) const override;
    bool Read(cIKWIStream& stream) override;
    uint32 GetKWCLSID() const override;

private:
    uint32 mRefs = 0;
    bool mInitialised = false;
};

uint32 KWCOM_cVX9LotConfigurationManagerCLSID();
cIKWUnknown* KWCOM_CreatecVX9LotConfigurationManager();
