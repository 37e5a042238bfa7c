// cVX9ZoneDeveloper: the city's lot manager and the parcelling of zoned land into lots.
//
// As lot manager it keeps the cell-to-lot map (one reference of each lot, stored in every cell of
// its rectangle) and the safe list of all lots, makes and deletes lots, and answers which lot
// stands on a cell and which lots surround a rectangle.
//
// After zoning, the zoned cells that can carry lots are split into 4-connected pieces and each
// piece is filled with rows of lots facing its best road: back to back, with streets laid behind
// every second lot and across long blocks when a street tool is there to lay them (without one the
// rows are laid as though streets were switched off). Agriculture and industry get one-cell lots.
// Cells left without a lot are dezoned again. Dezoning removes the lots and leaves strips of lots
// on the cells that keep their zone; a network piece built over a lot does the same. Until lot
// templates and growth decide otherwise, lots are 2 × 2 with depths 1 to 3.
//
// Stored form, version 1 (little-endian): u16 version, u32 rows (the city's cells along x), u32
// cells per row, then every cell's lot as an object reference (null for none), row by row. The map
// read must fit the city and each lot must lie on exactly the cells of its rectangle; a loaded city
// lists its lots by their first cell.
#pragma once

#include <random>
#include <vector>

#include "city/city/vx9_city_component.h"
#include "develop/interfaces/vx9_lot_manager_interface.h"
#include "develop/interfaces/vx9_zone_developer_interface.h"
#include "develop/interfaces/vx9_zone_manager_interface.h"
#include "develop/lots/vx9_safe_list.h"
#include "framework/messages/kw_message2.h"
#include "util/io/kw_stream.h"

class cVX9Lot;

// Posted around a parcelling or dezoning: data 1 is 1 before it starts and 0 when it ends, so
// that receivers may batch the occupant changes in between.
inline constexpr uint32 kVX9MsgDeferOccupantOperations = 0x49D968C4;
inline constexpr uint32 kVX9MsgCityLoaded = 0x26D31EC1;

// Lot-creation check codes: the smaller, the worse; a rectangle takes the minimum of its cells.
enum eVX9LotCheck : int32 {
    kVX9LotCheckOutside = 0,
    kVX9LotCheckWater = 1,
    kVX9LotCheckNotZoned = 2,
    kVX9LotCheckNetwork = 3,
    kVX9LotCheckOtherLot = 7,
    kVX9LotCheckFree = 8,
};

class cVX9ZoneDeveloper final : public cIVX9ZoneDeveloper,
                                public cIVX9LotManager,
                                public cIKWMessageTarget2,
                                public cIKWSerializable,
                                public cIVX9CityComponent,
                                public cIVX9SavedSizeCheck {
public:
    static constexpr uint16 kStoredVersion = 1;
    using tLotList = cVX9SafeList<cIVX9Lot*>;

    cVX9ZoneDeveloper();
    ~cVX9ZoneDeveloper();

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;

    // cIVX9LotManager
    cIVX9Lot* GetLot(int32 x, int32 z, bool atLocationOnly) const override;
    cIVX9Lot* GetOccupantLot(cIVX9Occupant* occupant) const override;
    void GetAllLots(std::vector<cIVX9Lot*>& out) const override;
    // The lots on the rectangle (clamped to the city), each once in cell order; the count.
    int32 GetLotsInCellRect(tVX9LotRefList& out, int32 x1, int32 z1, int32 x2, int32 z2, bool originOnly) const;
    // Appends the lots on the one-cell ring around the rectangle on the sides of the mask (bits 1,
    // 2, 4, 8: toward -z, +x, +z, -x) that do not overlap it; the count appended.
    int32 GetLotsSurroundingRect(const VX9Rect<int32>& rect, std::vector<cIVX9Lot*>& out, int32 sideMask) const;
    int32 GetLotCount() const { return static_cast<int32>(mLots.Size()); }
    tLotList::tIterator* GetSafeLotIterator() { return mLots.NewIterator(); }
    int32 CanCreateLotOnCell(int32 x, int32 z, bool allowUnzoned, bool waterOK) const;
    int32 CanCreateLot(int32 x, int32 z, int32 width, int32 depth, bool allowUnzoned, bool waterOK) const override;
    // `out` receives the lot with a reference for the caller; facing -1 faces a road.
    bool CreateLotIfPossible(int32 x, int32 z, int32 width, int32 depth, int32 facing, cIVX9Lot*& out,
                             bool allowUnzoned, bool waterOK);
    bool CreateLot(int32 x, int32 z, int32 width, int32 depth, int32 facing, cIVX9Lot*& out);
    void DeleteLot(cIVX9Lot* lot);
    void DeleteLots(int32 x1, int32 z1, int32 x2, int32 z2);
    void GetLotVertexAltitudeAdjustmentRange(int32 vx, int32 vz, float& lower, float& upper) const;
    // Ground heights that see levelled lots (lot flag 0x01): a vertex takes the altitude of the
    // first levelled lot of its four cells other than `excluded`; a world point and a cell centre
    // that of the levelled lot on their cell; the terrain's otherwise. `onLot` may be null.
    float GetLotSavvyTerrainVertexAltitude(int32 vx, int32 vz, const cIVX9Lot* excluded, bool* onLot) const;
    float GetLotSavvyTerrainAltitude(float x, float z, bool* onLot) const;
    float GetLotSavvyCellAltitude(int32 x, int32 z, bool* onLot) const;
    // A lot on a cell picked at random (up to 999 tries), or null.
    cIVX9Lot* GetRandomLot() const;
    // Where new lots go in the list: after this iterator's entry (the traffic simulation's walk).
    void SetLotInsertionPoint(tLotList::tIterator* at) { mInsertionPoint = at; }

    // cIVX9ZoneDeveloper
    void GetLotsSurroundingLot(const cIVX9Lot* lot, std::list<cIVX9Lot*>& out, int32 edgeMask) const override;
    bool GetNeighborCellsAtEdgeOfLot(const VX9Rect<int32>& lotCells, int32 edgeMask,
                                     VX9Rect<int32>& out) const override;
    void GetVerticesAtEdgeOfLot(const VX9Rect<int32>& lotCells, int32 edgeMask, VX9Rect<int32>& out) const override;
    void DoParcellization(const VX9CellRegion<int32>& region, int32 zoneType, bool byPlayer) override;
    void SetOptions(bool swap, bool streetExtension, bool singleLot);
    bool ExistsNetworkOfType(int32 x, int32 z, uint32 typeMask) const;
    // The lot-facing random choices come from here.
    static void SeedRandom(uint32 seed);

    bool DoMessage(cIKWMessage2* message) override;
    // The map read must be the city's size and each lot must lie on exactly the cells of its
    // rectangle (asked once the whole city is read, when the lots are).
    bool FitsCitySize(int32 cellsX, int32 cellsZ) const override;

    bool Write(cIKWOStream& stream) const override;
    bool Read(cIKWIStream& stream) override;
    uint32 GetKWCLSID() const override;

private:
    struct tBoundary {
        int32 condition[4] = {};
        int32 score[4] = {};
        int32 primary = 0;
        int32 second = 0;
        bool orientation = false;
    };

    bool InCity(int32 x, int32 z) const {
        return x >= 0 && z >= 0 && x < mCellsX && z < mCellsZ;
    }
    cVX9Lot* LotAt(int32 x, int32 z) const {
        return x >= 0 && z >= 0 && size_t(x) < mMap.size() && size_t(z) < mMap[size_t(x)].size()
                   ? mMap[size_t(x)][size_t(z)]
                   : nullptr;
    }
    void SizeMap();
    void ClearLotMap();
    void PostDefer(bool defer);
    bool StreetsAvailable() const;
    void DrawStreet(int32 x1, int32 z1, int32 x2, int32 z2, bool cellByCell);
    bool PlaceStreet(int32 x1, int32 z1, int32 x2, int32 z2);
    // Lot sides toward which the piece on the cell connects for the type (bit 1 << side).
    uint32 ConnectedSides(int32 x, int32 z, uint32 networkType) const;
    void ExtendAsStreets(const VX9Rect<int32>& rect, uint32 networkType);
    void LayInJogStreets(const VX9Rect<int32>& rect, uint32 networkType);
    VX9CellRegion<int32> ParcellizableCells(const VX9CellRegion<int32>& region);
    tBoundary ExamineBoundaries(const VX9CellRegion<int32>& region) const;
    void OnZone(const VX9CellRegion<int32>& region);
    void OnDezone(const VX9CellRegion<int32>& region, bool byPlayer);
    void Parcellize(const VX9CellRegion<int32>& region, const tBoundary& b);
    void SimpleParcellize(const VX9CellRegion<int32>& region, const tBoundary& b, int32 spacing);
    bool CreateLotToFaceRoad(int32 x, int32 z, int32 width, int32 depth, std::vector<int32> preferred,
                             cIVX9Lot*& out);
    void CreateLotRemnants(int32 x, int32 z, int32 width, int32 depth, int32 facing);
    void UpdateRegionZones(const VX9CellRegion<int32>& region);
    void SplitLotUnderNetwork(cIKWUnknown* object);

    uint32 mRefCount = 0;
    bool mInitialised = false;
    bool mLoaded = false;
    int32 mCellsX = 0;
    int32 mCellsZ = 0;
    std::vector<std::vector<cVX9Lot*>> mMap;
    tLotList mLots;
    tLotList::tIterator* mInsertionPoint = nullptr;
    // Parcelling state.
    int32 mLotWidth = 2, mLotDepth = 2, mMinDepth = 1, mMaxDepth = 3, mBlockLength = 6;
    bool mStreetExtension = true;
    bool mSwap = false;
    bool mSingleLot = false;
    int32 mZoneBeingDeveloped = 0;
    const VX9CellRegion<int32>* mWorkingRegion = nullptr;
};

uint32 KWCOM_cVX9ZoneDeveloperCLSID();
cIKWUnknown* KWCOM_CreatecVX9ZoneDeveloper();
