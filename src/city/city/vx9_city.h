// cVX9City: the root object of one open city. It creates every per-city component through the
// object model by class id, initialises them in a fixed order and shuts them down in another, hands
// them out through typed accessors, and writes and reads itself, with references to all of them, in
// the saved city. A component whose class cannot be made (its subsystem is not built, or its
// creation failed) stays null: it is left out of initialisation, shutdown and the stored record's
// references, and the city works without it.
//
// Stored form: u16 version 12, the city's property holder, serial number, occupant serial counter,
// four language and country ids, birth date, established (u8), difficulty (u8, from version 10),
// six names, longitude, latitude, base elevation, save-disable count, six size and cell-width floats,
// two cell counts, the component references in the saved order (the city detail manager from version
// 9, the city situation manager from 11, the network manager from 12) and the thumbnail flag (u8).
// Versions 8 to 12 are read.
//
// Beside its record the city keeps further records of the saved city: the cheat-code manager's
// history (0x89D9B9EE, 0x69D9B9F1, 0; version 1, u32 size, the bytes), every record of group
// 0xAB85E27D, carried from load to save byte for byte (at most 10,000,000 bytes each and
// 100,000,000 in all), the city and mayor names per language (string records of groups 0x6AAEE931
// and 0x6AAEE932 at the language id; read only) and the region view's thumbnail (written on message
// 0x26C63343).
//
// The message server and the cheat-code manager hold a small relay rather than the city, so a city
// that its owner lets go of while initialised still shuts down and goes.
#pragma once

#include <array>
#include <vector>

#include "city/city/vx9_city_cheat_codes.h"
#include "city/city/vx9_city_interface.h"
#include "framework/messages/kw_message2.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "util/io/kw_stream.h"
#include "util/text/jn_string.h"

class cVXPropertyHolder;
class cVX9CityRelay;

// The region view's thumbnail records of a saved city.
inline constexpr uint32 kVX9ThumbnailImageType = 0x8A2482B9;
inline constexpr uint32 kVX9ThumbnailGroup = 0x4A2482BB;
// Sent by the application while it saves: pointer 1 the save segment, pointer 3 the save path,
// data word 4 non-zero to keep the thumbnail of the existing file.
inline constexpr uint32 kVX9MsgWriteCityThumbnail = 0x26C63343;
// The city's cheat codes.
inline constexpr uint32 kVX9CheatCodeChangeCityName = 0xEA73FCC2;
inline constexpr uint32 kVX9CheatCodeChangeMayorName = 0xEA73FCD8;
inline constexpr const char* kVX9CheatCodeChangeCityNameString = "NameTheTown";
inline constexpr const char* kVX9CheatCodeChangeMayorNameString = "GreetingsBoss";
// Records of this group are kept unchanged from load to save.
inline constexpr uint32 kVX9RetainedRecordGroup = 0xAB85E27D;
inline constexpr cKWPersistResourceKey kVX9CheatCodeRecordKey{0x89D9B9EE, 0x69D9B9F1, 0};
inline constexpr uint32 kVX9CityNameStringGroup = 0x6AAEE931;
inline constexpr uint32 kVX9MayorNameStringGroup = 0x6AAEE932;

class cVX9City final : public cIVX9City, public cIKWMessageTarget2, public cIKWSerializable {
public:
    static constexpr uint16 kStoredVersion = 12;
    static constexpr uint16 kOldestStoredVersion = 8;
    static constexpr uint32 kNameLimit = 128;
    static constexpr uint32 kDescriptionLimit = 256;
    // The largest city is 4,096 world units (256 cells) on a side.
    static constexpr int32 kMaxCellCount = 256;
    static constexpr uint32 kMaxRetainedRecordSize = 10000000;
    static constexpr uint64 kMaxRetainedBytes = 100000000;

    struct RetainedRecordData {
        cKWPersistResourceKey key;
        std::vector<uint8> bytes;
    };

    cVX9City();
    ~cVX9City();
    cVX9City(const cVX9City&) = delete;
    cVX9City& operator=(const cVX9City&) = delete;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;
    bool IsInitialised() const { return mInitialised; }
    bool IsThumbnailCurrent() const { return mThumbnailCurrent; }
    bool IsLoaded() const { return mLoaded; }

    uint32 GetCitySerialNumber() const override { return mSerialNumber; }
    void SetCitySerialNumber(uint32 serial) override { mSerialNumber = serial; }
    uint32 GetNewOccupantSerialNumber() override { return ++mOccupantSerial; }
    bool GetOriginalLanguageAndCountry(int32& language, int32& country) const override;
    bool GetLastLanguageAndCountry(int32& language, int32& country) const override;
    void GetCitySaveFilePath(cIKWString& path) const override { path = mSavePath; }
    void SetCitySaveFilePath(const cIKWString& path) override { mSavePath = path; }
    void GetCityName(cIKWString& name) const override { name = mCityName; }
    void SetCityName(const cIKWString& name) override;
    bool GetCityNameChanged() const override { return mNameChanged; }
    void SetCityNameChanged(bool changed) override { mNameChanged = changed; }
    void GetMayorName(cIKWString& name) const override { name = mMayorName; }
    void SetMayorName(const cIKWString& name) override;
    void GetCityDescription(cIKWString& text) const override { text = mDescription; }
    void SetCityDescription(const cIKWString& text) override;
    uint32 GetBirthDate() const override { return mBirthDate; }
    void SetBirthDate(uint32 dayNumber) override { mBirthDate = dayNumber; }
    bool GetEstablished() const override { return mEstablished; }
    void SetEstablished(bool established) override;
    DifficultyLevel GetDifficultyLevel() const override { return mDifficulty; }
    void SetDifficultyLevel(DifficultyLevel level) override { mDifficulty = level; }
    void GetWorldPosition(float& longitude, float& latitude) const override;
    void SetWorldPosition(float longitude, float latitude) override;
    float GetWorldBaseElevation() const override { return mBaseElevation; }
    void SetWorldBaseElevation(float elevation) override { mBaseElevation = elevation; }
    uint32 GetWorldHemisphere() const override { return mLatitude > 0.0f ? 1 : 2; }

#define VX9_CITY_GETTER(short_, accessor, public_, type, clsid, iid, init, shutdown, saved) \
    type* accessor() const override_##public_ { return reinterpret_cast<type*>(mComponents[kVX9City##short_]); }
#define override_1 override
#define override_0
    VX9_CITY_COMPONENTS(VX9_CITY_GETTER)
#undef override_0
#undef override_1
#undef VX9_CITY_GETTER
    // The component's interface pointer (the one answered for its interface id), or null.
    cIKWUnknown* GetComponent(uint32 component) const { return mComponents[component]; }

    uint32 GetCitySizeType() const override;
    bool SetSize(float sizeX, float sizeZ) override;
    float SizeX() const override { return mSizeX; }
    float SizeZ() const override { return mSizeZ; }
    float CellWidthX() const override { return mCellWidthX; }
    float CellWidthZ() const override { return mCellWidthZ; }
    int32 CellCountX() const override { return mCellCountX; }
    int32 CellCountZ() const override { return mCellCountZ; }
    void PositionToCell(float x, float z, int32& cellX, int32& cellZ) const override;
    void CellCornerToPosition(int32 cellX, int32 cellZ, float& x, float& z) const override;
    void CellCenterToPosition(int32 cellX, int32 cellZ, float& x, float& z) const override;
    bool LocationIsInBounds(float x, float z) const override;
    bool CellIsInBounds(int32 cellX, int32 cellZ) const override;
    bool CellCornerIsInBounds(int32 cellX, int32 cellZ) const override;

    void ToggleSimulationMode() override;
    bool IsInCityTimeSimulationMode() const override;
    void EnableSave() override { mSaveDisableCount -= mSaveDisableCount > 0 ? 1 : 0; }
    void DisableSave() override { ++mSaveDisableCount; }
    bool IsSaveDisabled() const override { return mSaveDisableCount != 0; }
    void UIIncreaseLockCount() override { ++mUILockCount; }
    void UIDecreaseLockCount() override { mUILockCount -= mUILockCount > 0 ? 1 : 0; }
    uint32 UIGetLockCount() const override { return mUILockCount; }
    bool SaveObliterated(cIKWPersistDBSegment* segment) override;

    bool DoMessage(cIKWMessage2* message) override;
    bool Write(cIKWOStream& stream) const override;
    bool Read(cIKWIStream& stream) override;
    // The class id of the catalogue (city_clock_classes.cpp).
    uint32 GetKWCLSID() const override;

    // Creates, by class id, each component that does not exist yet, in the creation order.
    void CreateCityComponents();
    // Copies the thumbnail of the file at `path` into the segment (keepExisting, or when the
    // thumbnail is not current) when that file is this city's (by the serial number of its city or
    // region record), or writes a new one; false when no thumbnail could be written.
    bool WriteRegionViewThumbnail(cIKWPersistDBSegment* segment, const cIKWString& path, bool keepExisting);
    // The records of the retained group in the segment; one that cannot be read (or is too large)
    // is left out. False when any was left out.
    bool ReadRetainedRecords(cIKWPersistDBSegment* segment);
    // Writes every retained record back under its key; false when one could not be written.
    bool WriteRetainedRecords(cIKWPersistDBSegment* segment) const;
    const std::vector<RetainedRecordData>& RetainedRecords() const { return mRetained; }
    // A cheat code reached the city (message 0x230E27AC): the two name codes rename the city or
    // its mayor with argument 1 of the text.
    void DoCheatCode(uint32 id, const cIKWString& text);
    cVXPropertyHolder* Properties() const { return mProperties; }
    // Replaces the message server the city's messages go to (null: none); Init takes QP::spMS2 when
    // none was set.
    void SetMessageServer(cIKWMessageServer2* server);

private:
    bool InitComponent(uint32 component);
    void ShutdownComponent(uint32 component);
    void ReleaseComponents();
    void Announce(uint32 type, bool post);
    void Subscribe();
    void Unsubscribe();
    void ReadExtraRecords(cIKWIStream& stream);

    uint32 mRefCount = 0;
    bool mInitialised = false;
    bool mEstablished = false;
    DifficultyLevel mDifficulty = kDifficultyEasy;
    bool mLoaded = false;
    bool mNameChanged = false;
    uint32 mSerialNumber = 0;
    uint32 mOccupantSerial = 0;
    int32 mInitialLanguage = 0;
    int32 mInitialCountry = 0;
    int32 mLastLanguage = 0;
    int32 mLastCountry = 0;
    uint32 mBirthDate = 0;
    cJNString mSavePath;
    cJNString mCityName;
    cJNString mInitialCityName;
    cJNString mMayorName;
    cJNString mInitialMayorName;
    cJNString mDescription;
    cJNString mInitialDescription;
    float mLongitude = 122.06f;
    float mLatitude = 37.91f;
    float mBaseElevation = 46.0f;
    uint32 mSaveDisableCount = 0;
    uint32 mUILockCount = 0;
    float mSizeX = 0.0f;
    float mSizeZ = 0.0f;
    float mCellWidthX = 16.0f;
    float mCellWidthZ = 16.0f;
    float mInverseCellWidthX = 0.0625f;
    float mInverseCellWidthZ = 0.0625f;
    int32 mCellCountX = 0;
    int32 mCellCountZ = 0;
    std::array<cIKWUnknown*, kVX9CityComponentCount> mComponents{};
    bool mThumbnailCurrent = true;
    cVXPropertyHolder* mProperties = nullptr;
    cIKWMessageServer2* mMessageServer = nullptr;
    bool mMessageServerSet = false;
    std::vector<RetainedRecordData> mRetained;
    // Components whose Init was called, by creation index.
    std::array<bool, kVX9CityComponentCount> mStarted{};
    cVX9CityRelay* mRelay = nullptr;
    cVX9CityCheatCodes mCheatCodes;
};
