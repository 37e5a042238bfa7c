#include "city/city/vx9_city.h"

#include <algorithm>
#include <cmath>

#include "city/city/city_component_hooks.h"
#include "city/city/qp_city_hooks.h"
#include "city/clock/vx9_24_hour_clock.h"
#include "city/history/vx9_history_warehouse.h"
#include "city/simulator/vx9_simulator_interface.h"
#include "framework/commands/kw_command_server.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "framework/object/auto_ref_count.h"
#include "framework/object/kw_com.h"
#include "framework/object/kw_com_director.h"
#include "persist/savegame/vx9_db_segment_interfaces.h"
#include "persist/savegame/vx9_regional_city_record.h"
#include "persist/savegame/vx9_serializable_refs.h"
#include "props/vx_property_holder.h"
#include "util/data/jn_variant.h"

namespace {

// Cuts a text to at most `limit` bytes; with `keepCharacters` the cut moves back to the start of a
// UTF-8 character so that no character is split.
void LimitLength(cJNString& text, uint32 limit, bool keepCharacters) {
    uint32 length = text.Strlen();
    if (length <= limit)
        return;
    length = limit;
    if (keepCharacters)
        while (length > 0 && (static_cast<unsigned char>(text.Data()[length]) & 0xC0) == 0x80)
            --length;
    text = cJNString(text.Data(), length);
}

// A stored float that has to be a finite, non-negative quantity.
bool Plausible(float value) { return std::isfinite(value) && value >= 0.0f; }

constexpr int32 kMaxCellCount = 1 << 16;

// The city's script commands.
struct CityCommand {
    uint32 id;
    const char* name;
};
constexpr uint32 kGetCityName = 0xCBAC4B3F;
constexpr uint32 kSetCityName = 0x6BAC4B40;
constexpr uint32 kGetMayorName = 0xEBAC4B41;
constexpr uint32 kSetMayorName = 0xEBAC4B42;
constexpr uint32 kGetCitySize = 0xABAC4A22;
constexpr uint32 kGetCityEstablished = 0x8BB5EAE9;
constexpr uint32 kSetCityEstablished = 0xABB5EAEB;
constexpr CityCommand kCommands[] = {
    {kGetCityName, "GetCityName"},         {kSetCityName, "SetCityName"},
    {kGetMayorName, "GetMayorName"},       {kSetMayorName, "SetMayorName"},
    {kGetCitySize, "GetCitySize"},         {kGetCityEstablished, "GetCityEstablished"},
    {kSetCityEstablished, "SetCityEstablished"},
};

// Input parameter 0 as text; empty when it is absent or not text.
cJNString InputText(cIKWCommandParameterSet* in) {
    cJNString text;
    if (in)
        if (cIKWVariant* value = in->GetParameter(0))
            value->GetValString(text);
    return text;
}

cVX9HistoryWarehouse* AsHistory(cIKWUnknown* component) {
    return static_cast<cVX9HistoryWarehouse*>(reinterpret_cast<cIKWMessageTarget2*>(component));
}

} // namespace

cVX9City::cVX9City() : mSerialNumber(VX9CreateCitySerialNumber()), mProperties(new cVXPropertyHolder) {
    mProperties->AddRef();
    mLastLanguage = mInitialLanguage;
    mLastCountry = mInitialCountry;
    QP::OnCityCreate(this);
}

cVX9City::~cVX9City() {
    Shutdown();
    ReleaseComponents();
    QP::OnCityDestroy(this);
    SetMessageServer(nullptr);
    mProperties->Release();
}

bool cVX9City::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWUnknownIID || iid == kIVX9CityIID)
        *out = static_cast<cIVX9City*>(this);
    else if (iid == kIKWSerializableIID)
        *out = static_cast<cIKWSerializable*>(this);
    else if (iid == kIKWMessageTarget2IID)
        *out = static_cast<cIKWMessageTarget2*>(this);
    else
        return mProperties->QueryInterface(iid, out);
    AddRef();
    return true;
}

uint32 cVX9City::Release() {
    if (mRefCount <= 1) {
        mRefCount = 1; // Shutdown may hand the city around; it must not come back here.
        Shutdown();
        delete this;
        return 0;
    }
    return --mRefCount;
}

void cVX9City::SetMessageServer(cIKWMessageServer2* server) {
    if (server)
        server->AddRef();
    if (mMessageServer)
        mMessageServer->Release();
    mMessageServer = server;
    mMessageServerSet = server != nullptr;
}

void cVX9City::CreateCityComponents() {
    cIKWCOM* com = KWCOM();
    for (uint32 i = 0; i < kVX9CityComponentCount; ++i) {
        const VX9CityComponentInfo& info = VX9GetCityComponentInfo(i);
        if (mComponents[i] || info.clsid == 0)
            continue;
        void* made = nullptr;
        if (com && com->GetClassObject(info.clsid, info.iid, &made) && made) {
            mComponents[i] = static_cast<cIKWUnknown*>(made);
            if (const tVX9CityComponentHooks* hooks = VX9GetCityComponentHooks(info.clsid))
                if (hooks->created)
                    hooks->created(mComponents[i], *this);
        }
        // The lot manager is a face of the zone developer.
        if (i == kVX9CityParkManager && !mComponents[kVX9CityLotManager] && mComponents[kVX9CityZoneDeveloper]) {
            void* lots = nullptr;
            if (mComponents[kVX9CityZoneDeveloper]->QueryInterface(VX9GetCityComponentInfo(kVX9CityLotManager).iid,
                                                                   &lots) &&
                lots)
                mComponents[kVX9CityLotManager] = static_cast<cIKWUnknown*>(lots);
        }
    }
}

bool cVX9City::InitComponent(uint32 component) {
    cIKWUnknown* object = mComponents[component];
    if (!object)
        return false;
    switch (component) {
    case kVX9CitySimulator:
        return reinterpret_cast<cIVX9Simulator*>(object)->Init();
    case kVX9CityHourClock:
        return reinterpret_cast<cIVX924HourClock*>(object)->Init();
    case kVX9CityHistoryWarehouse:
        return AsHistory(object)->Init(reinterpret_cast<cIVX9Simulator*>(mComponents[kVX9CitySimulator]));
    default: {
        // Subsystems above the city start their components through the hooks they installed.
        const tVX9CityComponentHooks* hooks = VX9GetCityComponentHooks(VX9GetCityComponentInfo(component).clsid);
        return hooks && hooks->init && hooks->init(object, *this);
    }
    }
}

void cVX9City::ShutdownComponent(uint32 component) {
    cIKWUnknown* object = mComponents[component];
    if (!object)
        return;
    switch (component) {
    case kVX9CitySimulator:
        reinterpret_cast<cIVX9Simulator*>(object)->Shutdown();
        break;
    case kVX9CityHourClock:
        reinterpret_cast<cIVX924HourClock*>(object)->Shutdown();
        break;
    case kVX9CityHistoryWarehouse:
        AsHistory(object)->Shutdown();
        break;
    default:
        if (const tVX9CityComponentHooks* hooks = VX9GetCityComponentHooks(VX9GetCityComponentInfo(component).clsid))
            if (hooks->shutdown)
                hooks->shutdown(object);
        break;
    }
}

void cVX9City::ReleaseComponents() {
    for (cIKWUnknown*& component : mComponents)
        if (component) {
            cIKWUnknown* held = component;
            component = nullptr;
            held->Release();
        }
}

bool cVX9City::Init() {
    if (mInitialised)
        return true;
    if (!mMessageServerSet && QP::spMS2)
        SetMessageServer(QP::spMS2);
    if (mMessageServer)
        for (const CityCommand& command : kCommands)
            mMessageServer->AddNotification(this, command.id);
    if (QP::spCommandServer)
        for (const CityCommand& command : kCommands)
            QP::spCommandServer->RegisterCommand(command.id, command.name, nullptr);
    CreateCityComponents();
    QP::OnCityInit(this);

    uint32 count = 0;
    const uint32* order = VX9GetCityComponentOrder(eVX9CityOrder::Init, count);
    for (uint32 i = 0; i < count; ++i) {
        const uint32 component = order[i];
        // The birth date of a new city is the scheduler's date, taken once the scheduler is up and
        // before the terrain starts. A loaded city keeps the birth date it was saved with.
        if (component == kVX9CityTerrain && !mLoaded && mComponents[kVX9CitySimulator])
            mBirthDate = reinterpret_cast<cIVX9Simulator*>(mComponents[kVX9CitySimulator])->GetSimDateNumber();
        InitComponent(component);
    }
    mInitialised = true;
    return true;
}

bool cVX9City::Shutdown() {
    if (!mInitialised)
        return true;
    QP::OnCityShutdown();
    uint32 count = 0;
    const uint32* order = VX9GetCityComponentOrder(eVX9CityOrder::Shutdown, count);
    for (uint32 i = 0; i < count; ++i) {
        const uint32 component = order[i];
        ShutdownComponent(component);
        if (cIKWUnknown* object = mComponents[component]) {
            mComponents[component] = nullptr;
            object->Release();
        }
    }
    // Every component has a shutdown position; nothing should be left, but nothing may leak either.
    ReleaseComponents();
    if (mMessageServer)
        for (const CityCommand& command : kCommands)
            mMessageServer->RemoveNotification(this, command.id);
    if (QP::spCommandServer)
        for (const CityCommand& command : kCommands)
            QP::spCommandServer->UnregisterCommand(command.id);
    mInitialised = false;
    return true;
}

bool cVX9City::GetOriginalLanguageAndCountry(int32& language, int32& country) const {
    language = mInitialLanguage;
    country = mInitialCountry;
    return true;
}

bool cVX9City::GetLastLanguageAndCountry(int32& language, int32& country) const {
    language = mLastLanguage;
    country = mLastCountry;
    return true;
}

void cVX9City::Announce(uint32 type, bool post) {
    cIKWMessageServer2* server = mMessageServerSet ? mMessageServer : QP::spMS2;
    if (!server)
        return;
    cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard);
    message->SetType(type);
    message->SetVoid1(static_cast<cIVX9City*>(this));
    message->SetIKWUnknown(static_cast<cIVX9City*>(this));
    if (post)
        server->MessagePost(message, false);
    else
        server->MessageSend(message);
}

void cVX9City::SetCityName(const cIKWString& name) {
    if (mInitialCityName.Strlen() == 0)
        mInitialCityName = mCityName;
    mCityName = name;
    LimitLength(mCityName, kNameLimit, true);
    Announce(kVX9MsgCityNameChanged, true);
}

void cVX9City::SetMayorName(const cIKWString& name) {
    if (mInitialMayorName.Strlen() == 0)
        mInitialMayorName = mMayorName;
    mMayorName = name;
    LimitLength(mMayorName, kNameLimit, false);
    Announce(kVX9MsgMayorNameChanged, true);
}

void cVX9City::SetCityDescription(const cIKWString& text) {
    if (mInitialDescription.Strlen() == 0)
        mInitialDescription = mDescription;
    mDescription = text;
    LimitLength(mDescription, kDescriptionLimit, false);
}

void cVX9City::SetEstablished(bool established) {
    if (established == mEstablished)
        return;
    mEstablished = established;
    Announce(established ? kVX9MsgCityEstablished : kVX9MsgCityNotEstablished, false);
    if (mComponents[kVX9CitySimulator])
        reinterpret_cast<cIVX9Simulator*>(mComponents[kVX9CitySimulator])->SetCityEstablished(established);
}

void cVX9City::GetWorldPosition(float& longitude, float& latitude) const {
    longitude = mLongitude;
    latitude = mLatitude;
}

void cVX9City::SetWorldPosition(float longitude, float latitude) {
    mLongitude = std::clamp(longitude, -180.0f, 180.0f);
    mLatitude = std::clamp(latitude, -90.0f, 90.0f);
}

uint32 cVX9City::GetCitySizeType() const { return mCellCountX == 64 ? 0 : mCellCountX == 128 ? 1 : 2; }

bool cVX9City::SetSize(float sizeX, float sizeZ) {
    if (mInitialised || !Plausible(sizeX) || !Plausible(sizeZ) || sizeX * 0.0625f > kMaxCellCount ||
        sizeZ * 0.0625f > kMaxCellCount)
        return false;
    mSizeX = sizeX;
    mSizeZ = sizeZ;
    mCellCountX = static_cast<int32>(sizeX * 0.0625f);
    mCellCountZ = static_cast<int32>(sizeZ * 0.0625f);
    return true;
}

void cVX9City::PositionToCell(float x, float z, int32& cellX, int32& cellZ) const {
    cellX = static_cast<int32>(std::floor(x * 0.0625f));
    cellZ = static_cast<int32>(std::floor(z * 0.0625f));
}

void cVX9City::CellCornerToPosition(int32 cellX, int32 cellZ, float& x, float& z) const {
    x = static_cast<float>(cellX) * mCellWidthX;
    z = static_cast<float>(cellZ) * mCellWidthZ;
}

void cVX9City::CellCenterToPosition(int32 cellX, int32 cellZ, float& x, float& z) const {
    x = (static_cast<float>(cellX) + 0.5f) * mCellWidthX;
    z = (static_cast<float>(cellZ) + 0.5f) * mCellWidthZ;
}

bool cVX9City::LocationIsInBounds(float x, float z) const { return x >= 0 && x < mSizeX && z >= 0 && z < mSizeZ; }

bool cVX9City::CellIsInBounds(int32 cellX, int32 cellZ) const {
    return cellX >= 0 && cellX < mCellCountX && cellZ >= 0 && cellZ < mCellCountZ;
}

bool cVX9City::CellCornerIsInBounds(int32 cellX, int32 cellZ) const {
    return cellX >= 0 && cellX <= mCellCountX && cellZ >= 0 && cellZ <= mCellCountZ;
}

void cVX9City::ToggleSimulationMode() {
    if (auto* sim = reinterpret_cast<cIVX9Simulator*>(mComponents[kVX9CitySimulator]))
        sim->SetSimTime(sim->GetSimTime() == 0 ? 1 : 0);
}

bool cVX9City::IsInCityTimeSimulationMode() const {
    auto* sim = reinterpret_cast<cIVX9Simulator*>(mComponents[kVX9CitySimulator]);
    return !sim || sim->GetSimTime() == 0;
}

bool cVX9City::DoMessage(cIKWMessage2* message) {
    cJNAutoRefCount<cIKWMessage2Standard> standard;
    if (!message || !message->QueryInterface(kIKWMessage2StandardIID, standard.AsPPVoidParam()))
        return true;
    auto* in = static_cast<cIKWCommandParameterSet*>(standard->GetVoid1());
    auto* out = static_cast<cIKWCommandParameterSet*>(standard->GetVoid2());
    cJNVariant value;
    switch (message->GetType()) {
    case kGetCityName:
    case kGetMayorName:
        if (out) {
            value.SetValString(message->GetType() == kGetCityName ? mCityName : mMayorName);
            out->SetParameter(0, value);
            out->SetStatusParameterValue(kKWCommandStatusDone);
        }
        break;
    case kSetCityName:
    case kSetMayorName: {
        const cJNString text = InputText(in);
        if (text.Strlen() != 0) {
            if (message->GetType() == kSetCityName)
                SetCityName(text);
            else
                SetMayorName(text);
        }
        if (out)
            out->SetStatusParameterValue(kKWCommandStatusDone);
        break;
    }
    case kGetCitySize:
        if (out) {
            value.SetValSint32(mCellCountX);
            out->SetParameter(0, value);
            value.SetValSint32(mCellCountZ);
            out->SetParameter(1, value);
            out->SetStatusParameterValue(kKWCommandStatusDone);
        }
        break;
    case kGetCityEstablished:
        if (out) {
            value.SetValBool(mEstablished);
            out->SetParameter(0, value);
            out->SetStatusParameterValue(kKWCommandStatusDone);
        }
        break;
    case kSetCityEstablished: {
        bool wanted = true;
        if (in)
            if (cIKWVariant* argument = in->GetParameter(0))
                argument->GetValBool(wanted);
        // A city cannot be un-established by script.
        if (wanted)
            SetEstablished(true);
        if (out)
            out->SetStatusParameterValue(wanted ? kKWCommandStatusDone : kKWCommandStatusFailed);
        break;
    }
    default:
        break;
    }
    return true;
}

bool cVX9City::Write(cIKWOStream& stream) const {
    if (stream.GetError())
        return false;
    stream.SetUint16(kStoredVersion);
    mProperties->Write(stream);
    stream.SetUint32(mSerialNumber);
    stream.SetUint32(mOccupantSerial);
    stream.SetSint32(mInitialLanguage);
    stream.SetSint32(mInitialCountry);
    stream.SetSint32(mLastLanguage);
    stream.SetSint32(mLastCountry);
    stream.SetUint32(mBirthDate);
    stream.SetUint8(mEstablished ? 1 : 0);
    stream.SetUint8(static_cast<uint8>(mDifficulty));
    for (const cJNString* text :
         {&mCityName, &mInitialCityName, &mMayorName, &mInitialMayorName, &mDescription, &mInitialDescription})
        stream.SetKWStr(*text);
    stream.SetFloat32(mLongitude);
    stream.SetFloat32(mLatitude);
    stream.SetFloat32(mBaseElevation);
    stream.SetUint32(mSaveDisableCount);
    for (float value : {mSizeX, mSizeZ, mCellWidthX, mCellWidthZ, mInverseCellWidthX, mInverseCellWidthZ})
        stream.SetFloat32(value);
    stream.SetSint32(mCellCountX);
    stream.SetSint32(mCellCountZ);
    uint32 count = 0;
    const uint32* order = VX9GetCityComponentOrder(eVX9CityOrder::Saved, count);
    for (uint32 i = 0; i < count; ++i)
        VX9WriteKWSerializable(stream, mComponents[order[i]]);
    stream.SetUint8(mThumbnailCurrent ? 1 : 0);
    return !stream.GetError();
}

bool cVX9City::Read(cIKWIStream& stream) {
    mLoaded = true;
    uint16 version = 0;
    if (stream.GetError() || !stream.GetUint16(version) || version < kOldestStoredVersion || version > kStoredVersion)
        return false;

    // Everything is read into locals first: a record that fails half way changes nothing.
    uint32 serial = 0, occupantSerial = 0, birthDate = 0, saveDisable = 0;
    int32 languages[4] = {};
    uint8 established = 0, difficulty = 0, thumbnail = 1;
    cJNString texts[6];
    float world[3] = {}, sizes[6] = {};
    int32 cells[2] = {};
    bool ok = mProperties->Read(stream) && stream.GetUint32(serial) && stream.GetUint32(occupantSerial);
    for (int32& value : languages)
        ok = ok && stream.GetSint32(value);
    ok = ok && stream.GetUint32(birthDate) && stream.GetUint8(established);
    if (ok && version >= 10)
        ok = stream.GetUint8(difficulty);
    else
        difficulty = established ? kDifficultyHard : kDifficultyEasy;
    for (cJNString& text : texts)
        ok = ok && stream.GetKWStr(text);
    for (float& value : world)
        ok = ok && stream.GetFloat32(value);
    ok = ok && stream.GetUint32(saveDisable);
    for (float& value : sizes)
        ok = ok && stream.GetFloat32(value);
    ok = ok && stream.GetSint32(cells[0]) && stream.GetSint32(cells[1]);
    if (!ok)
        return false;
    // Sizes and cell counts that no city can have mean a damaged record.
    for (float value : sizes)
        if (!Plausible(value))
            return false;
    if (cells[0] < 0 || cells[1] < 0 || cells[0] > kMaxCellCount || cells[1] > kMaxCellCount || difficulty > 2 ||
        !std::isfinite(world[0]) || !std::isfinite(world[1]) || !std::isfinite(world[2]))
        return false;

    // References travel only on saved-city streams; on any other stream none were written.
    bool cityStream = false;
    {
        void* face = nullptr;
        if (stream.QueryInterface(kIVX9DBSegmentIStreamIID, &face) && face) {
            cityStream = true;
            static_cast<cIKWUnknown*>(face)->Release();
        }
    }
    std::array<cIKWUnknown*, kVX9CityComponentCount> read{};
    uint32 count = 0;
    const uint32* order = VX9GetCityComponentOrder(eVX9CityOrder::Saved, count);
    for (uint32 i = 0; i < count && ok && cityStream; ++i) {
        const uint32 component = order[i];
        if (version < VX9GetCityComponentFirstVersion(component))
            continue;
        void* object = nullptr;
        ok = VX9ReadKWSerializable(stream, VX9GetCityComponentInfo(component).iid, &object, false);
        read[component] = static_cast<cIKWUnknown*>(object);
    }
    ok = ok && stream.GetUint8(thumbnail);
    if (!ok || stream.GetError()) {
        for (cIKWUnknown* object : read)
            if (object)
                object->Release();
        return false;
    }

    mSerialNumber = serial;
    mOccupantSerial = occupantSerial;
    mInitialLanguage = languages[0];
    mInitialCountry = languages[1];
    mLastLanguage = languages[2];
    mLastCountry = languages[3];
    mBirthDate = birthDate;
    mEstablished = established != 0;
    mDifficulty = static_cast<DifficultyLevel>(difficulty);
    mCityName = texts[0];
    mInitialCityName = texts[1];
    mMayorName = texts[2];
    mInitialMayorName = texts[3];
    mDescription = texts[4];
    mInitialDescription = texts[5];
    mLongitude = world[0];
    mLatitude = world[1];
    mBaseElevation = world[2];
    mSaveDisableCount = saveDisable;
    mSizeX = sizes[0];
    mSizeZ = sizes[1];
    mCellWidthX = sizes[2];
    mCellWidthZ = sizes[3];
    mInverseCellWidthX = sizes[4];
    mInverseCellWidthZ = sizes[5];
    mCellCountX = cells[0];
    mCellCountZ = cells[1];
    mThumbnailCurrent = thumbnail != 0;
    for (uint32 i = 0; i < kVX9CityComponentCount; ++i)
        if (read[i]) {
            if (mComponents[i])
                mComponents[i]->Release();
            mComponents[i] = read[i];
        }
    return true;
}
