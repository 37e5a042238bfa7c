// cVX9PropManager: the city component that knows every prop type and files props in the city.
//
// The registry of prop types is program-wide and filled the first time any prop manager starts:
// every exemplar of the loaded resources whose exemplar type is 30 is a prop exemplar; its instance
// id is the prop type, and it brings a profile (class id, size and three simulator values), a name
// and the families it belongs to. A prop type also counts as a family of its own.
//
// The manager keeps no list of city, lot or street props: those are found by asking the occupant
// manager through a prop occupant filter that selects by usage (cVX9PropOccupantFilter). A
// building's props are the one kept list, a property of the building.
//
// It also owns the "TextDecal" command (text, x, z [, height [, r, g, b, alpha]]), which writes a
// text decal on the ground as a city prop. The text is capped at kMaxTextDecalLength characters.
//
// Stored form, version 1 (little-endian): u16 version, the occupant manager and the lot manager as
// object references. The props themselves are stored by the occupant manager.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "city/city/vx9_city_component.h"
#include "framework/messages/kw_message2.h"
#include "occupants/props/vx9_prop_manager_interface.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "occupants/vx9_occupant_interface.h"
#include "util/io/kw_stream.h"

class cIKWCommandParameterSet;
class cIKWPersistResourceManager;
class cIVX9LotManager;
class cIVX9OccupantManager;
class cIVXResExemplar;
class cVX9PropOccupantFilter;

// Prop usages: why a prop is in the city. As a filter setting, 0 selects every prop.
inline constexpr uint8 kVX9PropUsageNone = 0;
inline constexpr uint8 kVX9PropUsageCity = 1;
inline constexpr uint8 kVX9PropUsageLot = 2;
inline constexpr uint8 kVX9PropUsageBuilding = 3;
inline constexpr uint8 kVX9PropUsageStreet = 4;

// Exemplar properties the registry reads.
inline constexpr uint32 kVX9PropertyExemplarType = 0x10;
inline constexpr uint32 kVX9PropertyOccupantClassId = 0xA977A86B;
inline constexpr uint32 kVX9PropertyPropFamilies = 0x27812870;
inline constexpr uint32 kVX9PropertyPropRequesterSatisfaction = 0x49A1E05A;
inline constexpr uint32 kVX9PropertyPropWealth = 0xE9A316EB;
inline constexpr uint32 kVX9PropertyPropCrime = 0x8AA864D5;
inline constexpr uint32 kVX9ExemplarTypeProp = 30;
// On a building: its props (a cJNUnknownAutoObject<ivector<cIVX9Occupant*>>, plain pointers).
inline constexpr uint32 kVX9PropertyBuildingProps = 0xA8322B7F;

// Posted once the registry is loaded: pointer 1 and object the manager, word 2 the type count.
inline constexpr uint32 kVX9MsgPropExemplarDataUpdated = 0x896FDC70;
// The "TextDecal" command, and the messages the manager listens to.
inline constexpr uint32 kVX9CommandTextDecal = 0x0BEAF1A2;
inline constexpr uint32 kVX9MsgViewChanged = 0xA6B79602;
inline constexpr uint32 kVX9MsgViewFilterChanged = 0x06CDB65B;

class cVX9PropManager final : public cIVX9PropManager,
                              public cIKWMessageTarget2,
                              public cIKWSerializable,
                              public cIVX9CityComponent {
public:
    static constexpr uint16 kStoredVersion = 1;
    // The longest text the "TextDecal" command lays (longer ones are cut).
    static constexpr uint32 kMaxTextDecalLength = 256;

    cVX9PropManager();

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    // cIVX9PropManager (and cIVX9CityComponent)
    bool Init() override;
    bool Shutdown() override;
    bool IsPropTypeValid(uint32 type) override;
    bool GetPropTypesByFamily(std::vector<uint32>& out, uint32 family) override;
    const cIVX9PropOccupant::PropProfile& GetPropProfile(uint32 type) const override;
    bool CreateProp(uint32 type, cIVX9PropOccupant*& out) override;
    bool GetLotProps(ilist<cIVX9Occupant*>& out, cIVX9Lot* lot) override;
    bool AddLotProp(cIVX9Lot* lot, cIVX9Occupant* occupant) override;
    bool RemovePropA(cIVX9Occupant* occupant) override;
    bool GetStreetProps(ilist<cIVX9Occupant*>& out, int32 cellX, int32 cellZ) override;
    bool GetStreetProps(ilist<cIVX9Occupant*>& out, const VX9Rect<int32>& cells) override;

    // The rest of the registry. GetPropTypesByFamily answers the number of types of a family, 0
    // for a plain prop type (with the one type in `out`) and for an unknown id (`out` untouched).
    void GetAllPropTypes(std::vector<uint32>& out) const;
    void GetAllPropFamilyTypes(std::vector<uint32>& out) const;
    bool GetPropKeyFromType(uint32 type, cKWPersistResourceKey& key) const;
    bool IsPropInFamily(uint32 type, uint32 family) const;
    bool IsPropFamilyTypeValid(uint32 id) const;
    uint32 CountPropTypesInFamily(std::vector<uint32>& out, uint32 family) const;
    // The exemplar's name; empty for a type without one. Nothing is added to the registry.
    const std::string& GetPropName(uint32 type) const;
    // Null for a type without a profile.
    const cIVX9PropOccupant::PropProfile* GetPropProfilePtr(uint32 type) const;
    // A prop from any exemplar, registered or not; no prop type is set.
    bool CreateGenericProp(const cKWPersistResourceKey& key, cIVX9PropOccupant*& out);

    // City props (usage 1): by standard city cells or by a world rectangle (x and z corners).
    bool GetCityProps(ilist<cIVX9Occupant*>& out, const VX9Rect<int32>& cells);
    bool GetCityProps(ilist<cIVX9Occupant*>& out, const VX9Rect<float>& area);
    bool AddCityProp(uint32 type, const float* position, int32 orientation);
    bool AddCityProp(cIVX9Occupant* occupant);
    bool RemoveCityProps(const VX9Rect<int32>& cells);
    bool RemoveCityProps(const VX9Rect<float>& area);
    // Lot props (usage 2): those whose position lies on the lot. Appended to `out`; what the caller
    // had in the list stays.
    bool GetLotProps(ilist<cIVX9Occupant*>& out, int32 cellX, int32 cellZ);
    cIVX9Occupant* AddLotProp(uint32 type, const float* position, int32 orientation);
    bool RemoveLotProps(cIVX9Lot* lot);
    bool RemoveLotProps(int32 cellX, int32 cellZ);
    // Street props (usage 4).
    cIVX9Occupant* AddStreetProp(uint32 type, const float* position, int32 orientation);
    bool RemoveStreetPropsFromTile(int32 cellX, int32 cellZ);
    // Building props (usage 3), kept in the building's list.
    bool GetBuildingProps(ilist<cIVX9Occupant*>& out, cIVX9Occupant* building);
    bool GetBuildingProps(ilist<cIVX9Occupant*>& out, int32 cellX, int32 cellZ);
    bool AddBuildingProp(cIVX9Occupant* building, cIVX9Occupant* prop);
    bool RemoveBuildingProps(cIVX9Occupant* building);
    bool RemoveBuildingProps(int32 cellX, int32 cellZ);
    bool RemoveBuildingProp(cIVX9Occupant* building, cIVX9Occupant* prop);

    bool DoMessage(cIKWMessage2* message) override;
    bool Write(cIKWOStream& stream) const override;
    bool Read(cIKWIStream& stream) override;
    uint32 GetKWCLSID() const override;

    // The "TextDecal" command on a parameter set; false when nothing was laid.
    bool DoTextDecalCommand(cIKWCommandParameterSet* parameters);

    // The registry: loaded once by the first Init; StaticShutdown empties it all.
    static void StaticInit(cIKWPersistResourceManager* resources);
    static void StaticShutdown();
    static bool IsStaticInitialized();
    // Registers one exemplar under its instance id (a later one with the same id replaces it).
    static void AddPropExemplarData(const cKWPersistResourceKey& key, cIVXResExemplar* exemplar);

    bool IsInitialised() const { return mInitialised; }
    cVX9PropOccupantFilter* Filter() const { return mFilter; }

private:
    ~cVX9PropManager();
    cIVX9Occupant* AddPropWithUsage(uint32 type, const float* position, int32 orientation, uint8 usage);
    bool FileExisting(cIVX9Occupant* occupant, uint8 usage);
    bool QueryCells(ilist<cIVX9Occupant*>& out, const VX9Rect<int32>& cells, uint8 usage);
    void RemoveOccupant(cIVX9Occupant* occupant);
    void RemoveAndReleaseOccupants(ilist<cIVX9Occupant*>& list);
    cIVX9Occupant* BuildingAt(int32 cellX, int32 cellZ);
    // Makes a prop occupant of the class (through the object model, else directly).
    static cIVX9PropOccupant* MakeProp(uint32 classId);
    // Default exemplar and box from the exemplar's size (1 x 1 x 1 without one).
    static void ApplyExemplar(cIVX9PropOccupant* prop, cIVXResExemplar* exemplar);
    void Subscribe(bool on);
    void ReleaseServices();

    bool mInitialised = false;
    uint32 mRefCount = 0;
    cIVX9OccupantManager* mOccupantManager = nullptr;
    cIKWPersistResourceManager* mResources = nullptr;
    cVX9PropOccupantFilter* mFilter = nullptr;
    cIVX9LotManager* mLotManager = nullptr;
};

cIKWUnknown* KWCOM_CreatecVX9PropManager();
uint32 KWCOM_cVX9PropManagerCLSID();
