#include "city/city/vx9_city.h"

#include <algorithm>
#include <cmath>

#include "city/city/qp_city_hooks.h"
#include "city/city/vx9_city_component.h"
#include "city/city/vx9_city_host.h"
#include "city/city/vx9_city_token_sources.h"
#include "city/clock/vx9_24_hour_clock.h"
#include "city/grid/city_cell_extent.h"
#include "city/history/vx9_history_warehouse.h"
#include "city/simulator/vx9_simulator_interface.h"
#include "framework/commands/cheats/kw_cheat_code_manager.h"
#include "framework/commands/kw_command_server.h"
#include "framework/core/jn_service_accessors.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "framework/messages/message_target2_unknown.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "ground/auto_ref_count.h"
#include "os/alerts.h"
#include "persist/records/kw_persist_db_segment.h"
#include "persist/records/kw_persist_db_serial_record.h"
#include "persist/resources/kw_persist_resource_key_filters.h"
#include "persist/resources/kw_persist_resource_key_list_impl.h"
#include "persist/savegame/vx9_auto_records.h"
#include "persist/savegame/vx9_com_serializer.h"
#include "persist/savegame/vx9_db_segment_interfaces.h"
#include "persist/savegame/vx9_regional_city_record.h"
#include "persist/savegame/vx9_save_game.h"
#include "persist/savegame/vx9_serializable_refs.h"
#include "props/strings/vx9_load_string.h"
#include "props/vx_property_holder.h"
#include "region/interfaces/vx9_region_view_thumbnail.h"
#include "region/interfaces/vx9_regional_city_interface.h"
#include "util/data/jn_variant.h"
#include "util/io/jn_mem_stream.h"
#include "util/system/language/kw_language_manager.h"
#include "util/text/jn_cmd_line.h"
#include "util/text/jn_encoding.h"

namespace {

// The sim grids' view of the open city: its cell counts and widths, read through the cached city
// each time; a city without a size yet counts as no city.
bool OpenCityCellExtent(tVX9CityCellExtent& extent) {
    const cIVX9City* city = QP::spCity;
    if (city == nullptr || city->CellCountX() <= 0 || city->CellCountZ() <= 0)
        return false;
    extent.cellCountX = city->CellCountX();
    extent.cellCountZ = city->CellCountZ();
    extent.cellWidthX = city->CellWidthX();
    extent.cellWidthZ = city->CellWidthZ();
    return true;
}

// Cuts a text to at most `limit` bytes, moving the cut back to the start of a UTF-8 character so
// that no character is split (a run of stray continuation bytes, no character, is cut at the limit).
void LimitLength(cJNString& text, uint32 limit) {
    const uint32 length = text.Strlen();
    if (length <= limit)
        return;
    text = cJNString(text.Data(), uint32(UTF8CutLength(text.Data(), length, limit)));
}

// A stored float that has to be a finite, non-negative quantity.
bool Plausible(float value) { return std::isfinite(value) && value >= 0.0f; }

constexpr uint16 kCheatRecordVersion = 1;
// Pump limits of the message server at shutdown: rounds before the time limit counts, rounds at
// most, milliseconds.
constexpr uint32 kPumpMinRounds = 100, kPumpMaxRounds = 500, kPumpMilliseconds = 5000;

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
    return static_cast<cVX9HistoryWarehouse*>(reinterpret_cast<cIVX9HistoryWarehouse*>(component));
}

// The database segment behind a saved-city stream, or null for any other stream.
template <typename tStream> cIKWPersistDBSegment* SegmentOf(tStream& stream, uint32 iid) {
    cIKWPersistDBSegment* segment = nullptr;
    void* face = nullptr;
    if (stream.QueryInterface(iid, &face) && face) {
        if (iid == kIVX9DBSegmentIStreamIID) {
            auto* in = static_cast<cIVX9DBSegmentIStream*>(face);
            if (cIVX9DBSegment* city = in->GetSegment())
                segment = city->AsIKWPersistDBSegment();
            in->Release();
        } else {
            auto* out = static_cast<cIVX9DBSegmentOStream*>(face);
            if (cIVX9DBSegment* city = out->GetSegment())
                segment = city->AsIKWPersistDBSegment();
            out->Release();
        }
    }
    return segment;
}

// A face of a component, with a reference, or null when it does not answer it.
template <typename tFace> cJNAutoRefCount<tFace> FaceOf(cIKWUnknown* component, uint32 iid) {
    cJNAutoRefCount<tFace> face;
    if (component)
        component->QueryInterface(iid, face.AsPPVoidParam());
    return face;
}

} // namespace

// What the message server and the cheat-code manager hold for the city: a target that forwards to
// the city while it is attached. The city detaches it at Shutdown.
class cVX9CityRelay final : public cJNMessageTarget2Unknown {
public:
    explicit cVX9CityRelay(cVX9City* city) : mCity(city) {}
    bool DoMessage(cIKWMessage2* message) override {
        if (!mCity)
            return true;
        // The city stays alive while it handles the message.
        cJNAutoRefCount<cIVX9City> hold(static_cast<cIVX9City*>(mCity));
        return mCity->DoMessage(message);
    }
    void Detach() { mCity = nullptr; }

private:
    cVX9City* mCity;
};

cVX9City::cVX9City() : mSerialNumber(VX9CreateCitySerialNumber()), mProperties(new cVXPropertyHolder) {
    mProperties->AddRef();
    if (cIKWLanguageManager* languages = JN::LM()) {
        mInitialLanguage = static_cast<int32>(languages->GetCurrentLanguage());
        mInitialCountry = static_cast<int32>(languages->GetCurrentCountry());
    }
    mLastLanguage = mInitialLanguage;
    mLastCountry = mInitialCountry;
    QP::OnCityCreate(this);
    VX9InstallCityTokenSources();
    VX9SetCityCellExtentSource(&OpenCityCellExtent);
}

cVX9City::~cVX9City() {
    Shutdown();
    Unsubscribe();
    ReleaseComponents();
    QP::OnCityDestroy(this);
    // Another city that is the cached one keeps answering the tokens and the grids.
    if (QP::spCity == nullptr) {
        VX9RemoveCityTokenSources();
        VX9SetCityCellExtentSource(nullptr);
    }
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
    VX9HoldMessageServer(mMessageServer, mMessageServerSet, server);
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
            // A component that keeps the city's extent (the occupant manager) learns it now.
            if (auto sized = FaceOf<cIVX9CitySizedComponent>(mComponents[i], kIVX9CitySizedComponentIID))
                sized->SetCitySize(mSizeX, mSizeZ);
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
    default:
        // Components of the subsystems above the city start through their component face.
        if (auto face = FaceOf<cIVX9CityComponent>(object, kIVX9CityComponentIID))
            return face->Init();
        return false;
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
        if (auto face = FaceOf<cIVX9CityComponent>(object, kIVX9CityComponentIID))
            face->Shutdown();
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

void cVX9City::Subscribe() {
    if (!mRelay) {
        mRelay = new cVX9CityRelay(this);
        mRelay->AddRef();
    }
    if (mMessageServer) {
        for (const CityCommand& command : kCommands)
            mMessageServer->AddNotification(mRelay, command.id);
        mMessageServer->AddNotification(mRelay, kVX9MsgWriteCityThumbnail);
    }
    if (QP::spCommandServer)
        for (const CityCommand& command : kCommands)
            QP::spCommandServer->RegisterCommand(command.id, command.name, nullptr);
    if (QP::spCCM) {
        QP::spCCM->AddNotification2(mRelay, 0);
        mCheatCodes.Register(QP::spCCM, kVX9CheatCodeChangeCityName, kVX9CheatCodeChangeCityNameString);
        mCheatCodes.Register(QP::spCCM, kVX9CheatCodeChangeMayorName, kVX9CheatCodeChangeMayorNameString);
    }
}

void cVX9City::Unsubscribe() {
    if (!mRelay)
        return;
    if (QP::spCCM)
        QP::spCCM->RemoveNotification2(mRelay, 0);
    mCheatCodes.UnregisterAll(QP::spCCM);
    if (mMessageServer) {
        for (const CityCommand& command : kCommands)
            mMessageServer->RemoveNotification(mRelay, command.id);
        mMessageServer->RemoveNotification(mRelay, kVX9MsgWriteCityThumbnail);
    }
    if (QP::spCommandServer)
        for (const CityCommand& command : kCommands)
            QP::spCommandServer->UnregisterCommand(command.id);
    mRelay->Detach();
    cVX9CityRelay* relay = mRelay;
    mRelay = nullptr;
    relay->Release();
}

bool cVX9City::Init() {
    if (mInitialised)
        return true;
    // A start that runs out of memory part way is undone as a shutdown undoes a start: the
    // components started so far are shut down, every component goes, and the game's pointers to
    // them with it.
    try {
        if (!mMessageServerSet && QP::spMS2)
            SetMessageServer(QP::spMS2);
        Subscribe();
        CreateCityComponents();
        QP::OnCityInit(this);

        uint32 count = 0;
        const uint32* order = VX9GetCityComponentOrder(eVX9CityOrder::Init, count);
        for (uint32 i = 0; i < count; ++i) {
            const uint32 component = order[i];
            // The birth date of a new city is the scheduler's date, taken once the scheduler is up and
            // before the terrain starts. A loaded city keeps the birth date it was saved with.
            if (component == kVX9CityTerrain && !mLoaded && mComponents[kVX9CitySimulator])
                mBirthDate =
                    reinterpret_cast<cIVX9Simulator*>(mComponents[kVX9CitySimulator])->GetSimDateNumber();
            // A component that could not be made is left out; one that was made is started.
            if (mComponents[component]) {
                mStarted[component] = true;
                InitComponent(component);
            }
        }
        // A new city starts with no cheats on its record and no cheat states on; a loaded one keeps
        // what its file holds.
        if (!mLoaded && QP::spCCM) {
            QP::spCCM->ClearCheatCodeHistory();
            QP::spCCM->ClearAllEnabledCheatStates();
        }
        // A city rebuilt from the landscape of an obliterated one was established already.
        if (VX9CityObliteratedSegment())
            mEstablished = true;
        // The scheduler starts out not established; a city established before it existed (set early,
        // rebuilt from an obliterated city, or started again after a shutdown) tells it now, or its
        // agents for an established city would never run, since SetEstablished with the same value
        // does nothing. No message goes out: nothing changed for the rest of the game.
        if (mComponents[kVX9CitySimulator])
            reinterpret_cast<cIVX9Simulator*>(mComponents[kVX9CitySimulator])
                ->SetCityEstablished(mEstablished);
    } catch (...) {
        mInitialised = true;
        Shutdown();
        throw;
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
        if (mStarted[component]) {
            mStarted[component] = false;
            ShutdownComponent(component);
        }
        // What the occupants posted on their way out is delivered while the manager still exists.
        if (component == kVX9CityOccupantManager && mComponents[component])
            VX9CityRunMessageServer2Pump(kPumpMinRounds, kPumpMaxRounds, kPumpMilliseconds);
        if (cIKWUnknown* object = mComponents[component]) {
            mComponents[component] = nullptr;
            object->Release();
        }
    }
    // Every component has a shutdown position; nothing should be left, but nothing may leak either.
    ReleaseComponents();
    mStarted.fill(false);
    Unsubscribe();
    VX9CityRunMessageServer2Pump(kPumpMinRounds, kPumpMaxRounds, kPumpMilliseconds);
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
    const cJNString before = mCityName;
    mCityName = name;
    LimitLength(mCityName, kNameLimit);
    // The application moves a renamed city's file to the new name on its next save.
    if (mCityName.str() != before.str())
        mNameChanged = true;
    Announce(kVX9MsgCityNameChanged, true);
}

void cVX9City::SetMayorName(const cIKWString& name) {
    if (mInitialMayorName.Strlen() == 0)
        mInitialMayorName = mMayorName;
    mMayorName = name;
    LimitLength(mMayorName, kNameLimit);
    Announce(kVX9MsgMayorNameChanged, true);
}

void cVX9City::SetCityDescription(const cIKWString& text) {
    if (mInitialDescription.Strlen() == 0)
        mInitialDescription = mDescription;
    mDescription = text;
    LimitLength(mDescription, kDescriptionLimit);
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

namespace {

// floor(v / 16) as a cell index. Positions beyond any city, and ones that are not numbers, give a
// cell far outside every city (never an out-of-range conversion), so callers' bounds checks refuse
// them and small sums of cells do not overflow.
int32 CellOf(float v) {
    constexpr double kFar = double(1 << 30);
    const double cell = std::floor(double(v) * 0.0625);
    if (std::isnan(cell))
        return -(1 << 30);
    return static_cast<int32>(std::clamp(cell, -kFar, kFar));
}

} // namespace

void cVX9City::PositionToCell(float x, float z, int32& cellX, int32& cellZ) const {
    cellX = CellOf(x);
    cellZ = CellOf(z);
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
    if (message->GetType() == kKWCheatCodeMessageType) {
        if (const auto* text = static_cast<const cIKWString*>(standard->GetVoid2()))
            DoCheatCode(standard->GetData1(), *text);
        return true;
    }
    if (message->GetType() == kVX9MsgWriteCityThumbnail) {
        cJNString path;
        if (const auto* given = static_cast<const cIKWString*>(standard->GetVoid3()))
            path = cJNString(given->Data(), given->Strlen());
        WriteRegionViewThumbnail(static_cast<cIKWPersistDBSegment*>(standard->GetVoid1()), path,
                                 standard->GetData4() != 0);
        return true;
    }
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

void cVX9City::DoCheatCode(uint32 id, const cIKWString& text) {
    if (id != kVX9CheatCodeChangeCityName && id != kVX9CheatCodeChangeMayorName)
        return;
    const cJNCmdLine arguments(cJNString(text.Data(), text.Strlen()).ToChar());
    if (arguments.argc() < 2)
        return;
    const cJNString name(arguments.argv(1));
    if (name.Strlen() == 0)
        return;
    if (id == kVX9CheatCodeChangeCityName)
        SetCityName(name);
    else
        SetMayorName(name);
}

bool cVX9City::SaveObliterated(cIKWPersistDBSegment* segment) {
    bool all = true;
    for (uint32 component : {uint32(kVX9CityTerrain), uint32(kVX9CityFloraSimulator)})
        if (auto source = FaceOf<cIVX9ObliterationSource>(mComponents[component], kIVX9ObliterationSourceIID))
            all = source->SaveObliterated(segment) && all;
    return all;
}

namespace {

// Copies one record from a file's segment into another; false when it is missing or cannot be
// copied.
bool CopyRecord(cIKWPersistDBSegment* from, cIKWPersistDBSegment* to, const cKWPersistResourceKey& key) {
    std::vector<uint8> bytes;
    return from->TestForRecord(key) &&
           VX9ReadBinaryRecord(from, key, bytes, cVX9City::kMaxRetainedRecordSize) &&
           to->WriteRecord(key, bytes.data(), static_cast<uint32>(bytes.size()));
}

// The serial number of the city saved in a file's segment, from the city's entry in its class
// record (entry size, check sum and object id, then the city's own record: version, properties,
// serial number); false when there is none that can be read.
bool SavedCitySerialNumber(cIKWPersistDBSegment* segment, uint32& serial) {
    std::vector<uint8> bytes;
    const cKWPersistResourceKey key{kVX9CityCLSID, cVX9COMSerializer::kClassRecordGroup, 0};
    if (!segment->TestForRecord(key) || !VX9ReadBinaryRecord(segment, key, bytes, cVX9City::kMaxRetainedRecordSize))
        return false;
    cJNMemIStream stream(bytes.data(), static_cast<uint32>(bytes.size()));
    uint32 entrySize = 0;
    uint16 version = 0;
    cJNAutoRefCount<cVXPropertyHolder> properties(new cVXPropertyHolder);
    return stream.GetUint32(entrySize) && entrySize <= bytes.size() && stream.Skip(8) && stream.GetUint16(version) &&
           version >= cVX9City::kOldestStoredVersion && version <= cVX9City::kStoredVersion &&
           properties->Read(stream) && stream.GetUint32(serial) && !stream.GetError();
}

// Whether the saved city in the segment is the city of this serial number: by the city's own
// record, or by the region's record of it.
bool IsFileOfCity(cIKWPersistDBSegment* segment, uint32 serialNumber) {
    uint32 serial = 0;
    if (SavedCitySerialNumber(segment, serial) && serial == serialNumber)
        return true;
    cIVX9RegionalCity* regional = nullptr;
    if (!VX9ReadRegionalCity(segment, regional) || regional == nullptr)
        return false;
    const bool same = regional->GetCitySerialNumber() == serialNumber;
    regional->Shutdown();
    regional->Release();
    return same;
}

} // namespace

bool cVX9City::WriteRegionViewThumbnail(cIKWPersistDBSegment* segment, const cIKWString& path, bool keepExisting) {
    if (!segment)
        return false;
    if (keepExisting)
        mThumbnailCurrent = false;
    bool copied = false;
    if (!mThumbnailCurrent && path.Strlen() != 0) {
        // Only this city's own pictures are kept: a file of another city at the path (one this
        // city is saved over) has pictures of that city.
        if (cIKWPersistDBSegment* existing = VX9OpenSaveGame(path, false, true)) {
            if (IsFileOfCity(existing, mSerialNumber))
                copied = CopyRecord(existing, segment, {kVX9ThumbnailImageType, kVX9ThumbnailGroup, 0});
            if (copied) {
                CopyRecord(existing, segment, {kVX9StringRecordType, kVX9ThumbnailGroup, 1});
                CopyRecord(existing, segment, {kVX9ThumbnailImageType, kVX9ThumbnailGroup, 2});
                CopyRecord(existing, segment, {kVX9StringRecordType, kVX9ThumbnailGroup, 3});
            }
            VX9CloseSaveGame(existing);
        }
    }
    bool written = copied || VX9WriteCityRegionViewThumbnail(segment) || VX9WriteDefaultCityRegionViewThumbnail(segment);
    if (!written)
        MacDebug::MessageToConsole("cVX9City: no region view thumbnail could be copied or drawn for this save");
    mThumbnailCurrent = true;
    return written;
}

bool cVX9City::ReadRetainedRecords(cIKWPersistDBSegment* segment) {
    mRetained.clear();
    if (!segment)
        return true;
    cJNAutoRefCount<cKWPersistResourceKeyList> keys(new cKWPersistResourceKeyList);
    cJNAutoRefCount<cKWPersistResourceKeyFilterByGroup> filter(
        new cKWPersistResourceKeyFilterByGroup(kVX9RetainedRecordGroup));
    segment->GetResourceKeyList(keys, filter);
    bool all = true;
    uint64 total = 0;
    for (uint32 i = 0; i < keys->Size(); ++i) {
        RetainedRecordData entry{keys->GetKey(i), {}};
        // A record left out here is gone from the next save of the city: the console says which.
        const char* why = nullptr;
        const uint32 size = segment->GetRecordSize(entry.key);
        if (size != kJNInvalidSize && size > kMaxRetainedRecordSize)
            why = "is larger than 10,000,000 bytes";
        else if (!VX9ReadBinaryRecord(segment, entry.key, entry.bytes, kMaxRetainedRecordSize))
            why = "could not be read";
        else if (total + entry.bytes.size() > kMaxRetainedBytes)
            why = "would take the records kept with the city over 100,000,000 bytes";
        if (why != nullptr) {
            MacDebug::MessageToConsole("cVX9City: the saved city's record %08X-%08X-%08X %s; it is left out, and "
                                       "the next save of the city will not hold it",
                                       entry.key.mType, entry.key.mGroup, entry.key.mInstance, why);
            all = false;
            continue;
        }
        total += entry.bytes.size();
        mRetained.push_back(std::move(entry));
    }
    return all;
}

bool cVX9City::WriteRetainedRecords(cIKWPersistDBSegment* segment) const {
    if (!segment)
        return mRetained.empty();
    bool all = true;
    for (const RetainedRecordData& entry : mRetained)
        all = segment->WriteRecord(entry.key, entry.bytes.data(), static_cast<uint32>(entry.bytes.size())) && all;
    return all;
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
    if (stream.GetError())
        return false;

    // The cheat history goes into the save as it stands. (It is not cleared first: that would
    // store an empty history and lose the player's record with every save.)
    bool extras = true;
    bool opened = false;
    {
        cVX9AutoSaveRecord record(stream, kVX9CheatCodeRecordKey.mType, kVX9CheatCodeRecordKey.mGroup,
                                  kVX9CheatCodeRecordKey.mInstance, kCheatRecordVersion);
        opened = record.IsOpen();
        if (record.IsOpen() && QP::spCCM) {
            uint32 size = 0;
            QP::spCCM->GetCheatCodeSaveData(nullptr, size);
            std::vector<char> bytes(size);
            uint32 got = size;
            if (size != 0 && !QP::spCCM->GetCheatCodeSaveData(bytes.data(), got))
                got = 0;
            extras = record.GetRecord()->SetFieldUint32(got) &&
                     (got == 0 || record.GetRecord()->SetFieldVoid(bytes.data(), got));
        }
        extras = (!record.IsOpen() || record.Close()) && extras;
    }
    // A stream of a saved city whose cheat record could not be opened fails the save like any other
    // record that could not be written; a stream of no saved city has no records to write.
    if (cIKWPersistDBSegment* segment = SegmentOf(stream, kIVX9DBSegmentOStreamIID))
        extras = WriteRetainedRecords(segment) && opened && extras;
    return extras && !stream.GetError();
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
    // A reference whose object cannot be made for want of memory throws: the components read so far
    // are let go of on the way out.
    try {
        for (uint32 i = 0; i < count && ok && cityStream; ++i) {
            const uint32 component = order[i];
            if (version < VX9GetCityComponentFirstVersion(component))
                continue;
            void* object = nullptr;
            ok = VX9ReadKWSerializable(stream, VX9GetCityComponentInfo(component).iid, &object, false);
            read[component] = static_cast<cIKWUnknown*>(object);
        }
    } catch (...) {
        for (cIKWUnknown* object : read)
            if (object)
                object->Release();
        throw;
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
    // A city that was never established shows the localised default name (when there is one).
    if (!mEstablished) {
        cJNString name;
        if (VX9LoadString(name, kVX9DefaultCityNameGroup, kVX9DefaultCityNameInstance, nullptr) &&
            name.Strlen() != 0)
            mCityName = name;
    }
    ReadExtraRecords(stream);
    // A city that shows another name than the one it was saved under (the default name of a city
    // never established, the name given in the language now in use) is renamed: its next save
    // moves it to the file of that name.
    mNameChanged = mCityName.str() != texts[0].str();
    return true;
}

void cVX9City::ReadExtraRecords(cIKWIStream& stream) {
    {
        // The history and the cheat states of the city played before go first: a file without a
        // cheat record of its own (an older file, or one whose record does not hold together)
        // starts with none, as a new city does, rather than taking over another city's.
        if (QP::spCCM) {
            QP::spCCM->ClearCheatCodeHistory();
            QP::spCCM->ClearAllEnabledCheatStates();
        }
        cVX9AutoLoadRecord record(stream, kVX9CheatCodeRecordKey.mType, kVX9CheatCodeRecordKey.mGroup,
                                  kVX9CheatCodeRecordKey.mInstance);
        uint32 size = 0;
        if (record.IsOpen() && record.GetVersion() == kCheatRecordVersion && QP::spCCM &&
            record.GetRecord()->GetFieldUint32(size) && size <= record.GetRecord()->GetSize()) {
            std::vector<char> bytes(size);
            // A history that does not hold together is refused by the manager.
            if (size == 0 || record.GetRecord()->GetFieldVoid(bytes.data(), size))
                QP::spCCM->SetCheatCodeSaveData(bytes.data(), size);
        }
    }
    cIKWPersistDBSegment* segment = SegmentOf(stream, kIVX9DBSegmentIStreamIID);
    if (!segment)
        return;
    // The names the player gave in the language now in use.
    if (cIKWLanguageManager* languages = JN::LM()) {
        const uint32 language = languages->GetCurrentLanguage();
        cJNString text;
        if (VX9ReadStringRecord(segment, kVX9CityNameStringGroup, language, text) && text.Strlen() != 0)
            SetCityName(text);
        text = cJNString();
        if (VX9ReadStringRecord(segment, kVX9MayorNameStringGroup, language, text) && text.Strlen() != 0)
            SetMayorName(text);
    }
    ReadRetainedRecords(segment);
}
