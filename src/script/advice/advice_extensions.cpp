// The advice script functions (the first 38 entries of the extension list). They never raise a
// Lua error: bad arguments and absent services give the failure result of each function.
#include <cmath>
#include <cstring>

#include "framework/messages/vx9_message2.h"
#include "script/advice/advice_script_host.h"
#include "script/advice/lua_extension_list.h"
#include "script/lua/kw_lua5.h"
#include "script/lua/lua5_back_pointer.h"
#include "script/lua/lua5_compat_lua4.h"
#include "script/lua/lua5_support.h"
#include "script/resources/vx_lua_help.h"
#include "script/resources/vx_lua_resource_scripts.h"
#include "util/text/jn_integer_text.h"

namespace {

using VXLuaHelp::ToSint32Truncating;
using VXLuaHelp::ToUint32;

constexpr uint32 kOwnCitizenBuildingAddedEvent = 0xCA4E8986;

cIVX9AdviceScriptHost& Host() {
    return VX9AdviceScriptHost();
}

bool HasNumberAt(lua_State* L, int position) {
    return lua_gettop(L) >= -position && lua_isnumber(L, position);
}

int PushNil(lua_State* L) {
    lua_pushnil(L);
    return 1;
}

int PushNumber(lua_State* L, double value) {
    lua_pushnumber(L, value);
    return 1;
}

int PushOneOrNil(lua_State* L, bool one) {
    if (one)
        lua_pushnumber(L, 1);
    else
        lua_pushnil(L);
    return 1;
}

int Box(const char* caption, const char* text) {
    Host().MessageBox(caption, text);
    return 0;
}

// The subject at `position`: a full userdata of the subject tag holding a subject.
cIVX9AdviceSubject* SubjectAt(lua_State* L, int position) {
    if (lua_gettop(L) < (position < 0 ? -position : position) || lua_type(L, position) != LUA_TUSERDATA ||
        lua_touserdata(L, position) == nullptr)
        return nullptr;
    const int32 subjectTag = Host().GetDataTag(0);
    cIKWLua5Thread* thread = KWLua5ThreadOf(L);
    if (subjectTag < 1 || thread == nullptr || thread->Tag(position) != subjectTag)
        return nullptr;
    return static_cast<cIVX9AdviceSubject*>(thread->ToUserTag(position));
}

// Pushes an empty block of userdata carrying `tag`, for the object the caller makes next and
// stores with Hold. Every allocation that can fail here leaves the function through the
// interpreter's error, past any C++ object alive; so the block and its tag come first, while
// nothing exists that could be left behind. Null, with nothing pushed, when the tag did not take.
void* PushHolder(lua_State* L, int32 tag) {
    nsKWLua5CompatWithLua4::lua_PushUserTag(L, nullptr, tag);
    if (nsKWLua5CompatWithLua4::lua_GetTag(L, -1) != tag) {
        lua_pop(L, 1);
        return nullptr;
    }
    return lua_touserdata(L, -1);
}

void Hold(void* block, void* pointer) {
    std::memcpy(block, &pointer, sizeof pointer);
}

// A new text object of the text tag holding the ordinance's text; nil without the advisor
// system's tag or the text.
int PushOrdinanceText(lua_State* L, uint32 id, bool description) {
    const int32 textTag = Host().GetDataTag(1);
    void* block = textTag < 1 ? nullptr : PushHolder(L, textTag);
    if (block == nullptr)
        return PushNil(L);
    auto* held = new cJNString;
    held->AddRef();
    if (!Host().GetOrdinanceText(id, description, *held)) {
        held->Release();
        lua_pop(L, 1);
        return PushNil(L);
    }
    Hold(block, held);
    return 1;
}

// A building id given as hexadecimal text or as a number; 0 when neither.
uint32 BuildingIdAt(lua_State* L, int position) {
    if (lua_gettop(L) < 1)
        return 0;
    if (lua_type(L, position) == LUA_TSTRING)
        return JNAtoUint32HexA(lua_tostring(L, position));
    if (lua_type(L, position) == LUA_TNUMBER)
        return ToUint32(lua_tonumber(L, position));
    return 0;
}

// The two trend arguments (record id, months), both of the Lua type number.
bool TrendArguments(lua_State* L, uint32& record, uint32& months, uint32& today) {
    if (lua_gettop(L) < 2 || lua_type(L, -2) != LUA_TNUMBER || lua_type(L, -1) != LUA_TNUMBER)
        return false;
    record = ToUint32(lua_tonumber(L, -2));
    months = ToUint32(lua_tonumber(L, -1));
    return Host().GetToday(today);
}

// The day `months` months of 30 days before today: day 0 when that lies before the first day,
// rather than a day that wrapped round into the future.
uint32 MonthsBefore(uint32 today, uint32 months) {
    const uint64 back = uint64(30) * months;
    return back >= today ? 0 : today - static_cast<uint32>(back);
}

int LUAExtension_advice_info(lua_State*) {
    cJNString advisor, title;
    if (!Host().GetContextAdviceInfo(advisor, title))
        return Box("game.advice_info()", "No context advice available...\n");
    cJNString text;
    text.Sprintf("\tAdvisor : %s\n\tAdvice title : %s\n ", advisor.ToChar(), title.ToChar());
    return Box("game.advice_info()", text.ToChar());
}

int LUAExtension_trend_value(lua_State* L) {
    uint32 record = 0, months = 0, today = 0;
    double value = 0;
    if (!TrendArguments(L, record, months, today) ||
        !Host().GetHistoryPoint(record, MonthsBefore(today, months), value))
        return PushNumber(L, 0);
    return PushNumber(L, value);
}

int LUAExtension_trend_slope(lua_State* L) {
    uint32 record = 0, months = 0, today = 0;
    double slope = 0;
    if (!TrendArguments(L, record, months, today) ||
        !Host().GetHistoryTrend(record, MonthsBefore(today, months), today, slope))
        return PushNumber(L, 0);
    const float angle = static_cast<float>(std::atan(slope));
    return PushNumber(L, angle * 63.66183f);
}

int LUAExtension_trend_count(lua_State* L) {
    uint32 record = 0, months = 0, today = 0;
    uint32 count = 0;
    if (!TrendArguments(L, record, months, today))
        return PushNumber(L, 0);
    // In whole days: a float loses days past 2^24, and a day number may be any of 32 bits.
    const int64 start = int64(today) - (30 * int64(months) - 1);
    if (start > int64(today) || !Host().GetHistoryCount(record, start <= 0 ? 0 : uint32(start), today, count))
        return PushNumber(L, 0);
    return PushNumber(L, count);
}

int LUAExtension_camera_jump(lua_State* L) {
    cIVX9AdviceSubject* subject = SubjectAt(L, -1);
    bool moved = false;
    if (subject != nullptr) {
        if (subject->HasLocation()) {
            float width = 0, altitude = 0;
            if (Host().GetCellWidth(width)) {
                const float x = subject->GetLocationX() * width;
                const float z = subject->GetLocationZ() * width;
                if (Host().GetAltitude(x, z, altitude))
                    moved = Host().SetViewTargetPosition(x, altitude, z);
            }
        } else {
            float x = 0, y = 0, z = 0;
            if (Host().GetOccupantPosition(subject->GetObjectA(), x, y, z))
                moved = Host().SetViewTargetPosition(x, y, z);
        }
    }
    if (!moved)
        return Box("game.LUAExtension_camera_jump()", "The subject for camera jump is unknown...");
    return 0;
}

int LUAExtension_camera_zoom(lua_State* L) {
    if (!HasNumberAt(L, -1) || !Host().SetZoom(ToSint32Truncating(lua_tonumber(L, -1))))
        return Box("game.LUAExtension_camera_zoom()", "'zoom_level' was not specified or valid range of zooms.");
    return 0;
}

bool OrdinanceId(lua_State* L, uint32& id) {
    if (!HasNumberAt(L, -1))
        return false;
    id = ToUint32(lua_tonumber(L, -1));
    return true;
}

int LUAExtension_ordinance_is_on(lua_State* L) {
    uint32 id = 0;
    bool on = false;
    return PushOneOrNil(L, OrdinanceId(L, id) && Host().IsOrdinanceOn(id, on) && on);
}

int LUAExtension_ordinance_set_off(lua_State* L) {
    uint32 id = 0;
    if (OrdinanceId(L, id))
        Host().SetOrdinanceOn(id, false);
    return 0;
}

int LUAExtension_ordinance_set_on(lua_State* L) {
    uint32 id = 0;
    if (OrdinanceId(L, id))
        Host().SetOrdinanceOn(id, true);
    return 0;
}

int LUAExtension_ordinance_is_available(lua_State* L) {
    uint32 id = 0;
    bool available = false;
    return PushOneOrNil(L, OrdinanceId(L, id) && Host().IsOrdinanceAvailable(id, available) && available);
}

int OrdinanceText(lua_State* L, bool description) {
    uint32 id = 0;
    if (!OrdinanceId(L, id))
        return PushNil(L);
    return PushOrdinanceText(L, id, description);
}

int LUAExtension_ordinance_name(lua_State* L) {
    return OrdinanceText(L, false);
}

int LUAExtension_ordinance_description(lua_State* L) {
    return OrdinanceText(L, true);
}

int OrdinanceAmount(lua_State* L, int32 which) {
    uint32 id = 0;
    int64 amount = 0;
    if (!OrdinanceId(L, id) || !Host().GetOrdinanceAmount(id, which, amount))
        return PushNumber(L, 0);
    return PushNumber(L, static_cast<double>(amount));
}

int LUAExtension_ordinance_enact_fee(lua_State* L) {
    return OrdinanceAmount(L, 0);
}

int LUAExtension_ordinance_repeal_fee(lua_State* L) {
    return OrdinanceAmount(L, 1);
}

int LUAExtension_ordinance_monthly_cost(lua_State* L) {
    return OrdinanceAmount(L, 2);
}

int LUAExtension_game_difficulty(lua_State* L) {
    int32 level = -1;
    if (!Host().GetDifficultyLevel(level) || level < 0 || level > 2)
        level = -1;
    return PushNumber(L, level);
}

int LUAExtension_event_feedback(lua_State* L) {
    uint32 eventId = 0;
    if (!Host().GetContextEventID(eventId))
        return 0;
    const uint32 value = HasNumberAt(L, -1) ? ToUint32(lua_tonumber(L, -1)) : 0;
    cIVX9AdviceSubject* subject = Host().GetContextEventSubject();
    VX9PostMessage2(eventId, value, 0, 0, 0, subject);
    return 0;
}

int LUAExtension_expire_advice(lua_State*) {
    Host().ExpireContextAdvice();
    return 0;
}

int LUAExtension_retire_advice(lua_State*) {
    Host().RetireContextAdvice();
    return 0;
}

int LUAExtension_advice_subject(lua_State* L) {
    const int32 subjectTag = Host().GetDataTag(0);
    cIVX9AdviceSubject* subject = Host().GetContextEventSubject();
    if (subjectTag > 0 && subject != nullptr) {
        if (void* block = PushHolder(L, subjectTag)) {
            cIVX9AdviceSubject* clone = nullptr;
            if (subject->Clone(&clone) && clone) {
                Hold(block, clone);
                return 1;
            }
            lua_pop(L, 1);
        }
    }
    nsKWLua5CompatWithLua4::lua_PushUserTag(L, nullptr, 0);
    return 1;
}

int LUAExtension_trigger_event(lua_State* L) {
    if (!HasNumberAt(L, -1) || !Host().PushEvent(ToSint32Truncating(lua_tonumber(L, -1))))
        return Box("LUAExtension_trigger_event()", "'eventGUID' was not specified or was not a valid number.");
    return 0;
}

int LUAExtension_building_is_group(lua_State* L) {
    if (lua_gettop(L) < 2 || !lua_isnumber(L, 2))
        return PushNil(L);
    cIVX9AdviceSubject* subject = SubjectAt(L, 1);
    bool inGroup = false;
    return PushOneOrNil(L, subject && Host().IsOccupantGroup(subject->GetObjectA(), ToUint32(lua_tonumber(L, 2)),
                                                             inGroup) &&
                               inGroup);
}

int LUAExtension_building_distance(lua_State* L) {
    uint32 eventId = 0;
    cIVX9AdviceSubject* subject = Host().GetContextEventSubject();
    if (!Host().GetContextEventID(eventId) || eventId != kOwnCitizenBuildingAddedEvent || subject == nullptr)
        return PushNil(L);
    return PushNumber(L, subject->GetData1());
}

template <typename tQuery> int OwnCitizen(lua_State* L, bool needsArgument, tQuery query) {
    cIVX9AdviceOwnCitizen* citizen = Host().GetContextOwnCitizen();
    if (citizen == nullptr || (needsArgument && !HasNumberAt(L, -1)))
        return PushNil(L);
    return PushNumber(L, query(*citizen, needsArgument ? ToUint32(lua_tonumber(L, -1)) : 0));
}

int LUAExtension_myvell_closest_building(lua_State* L) {
    return OwnCitizen(L, true, [](cIVX9AdviceOwnCitizen& c, uint32 g) { return double(c.DistanceToClosest(g)); });
}

int LUAExtension_myvell_closest_special(lua_State* L) {
    return OwnCitizen(L, true,
                      [](cIVX9AdviceOwnCitizen& c, uint32 t) { return double(c.DistanceToClosestSpecial(t)); });
}

int LUAExtension_myvell_local_school_grade(lua_State* L) {
    return OwnCitizen(L, true,
                      [](cIVX9AdviceOwnCitizen& c, uint32 g) { return double(100.0f * c.LocalSchoolGrade(g)); });
}

int LUAExtension_myvell_local_hospital_grade(lua_State* L) {
    return OwnCitizen(L, true,
                      [](cIVX9AdviceOwnCitizen& c, uint32 g) { return double(100.0f * c.LocalHospitalGrade(g)); });
}

int LUAExtension_myvell_dispatch_tool(lua_State*) {
    if (cIVX9AdviceOwnCitizen* citizen = Host().GetContextOwnCitizen())
        citizen->CreateDispatchTool();
    return 0;
}

int LUAExtension_disaster_distance(lua_State* L) {
    cIVX9AdviceSubject* subject = Host().GetContextEventSubject();
    return subject ? PushNumber(L, subject->GetData1()) : PushNil(L);
}

int LUAExtension_random_chance(lua_State* L) {
    double draw = 0;
    if (!HasNumberAt(L, -1) || !Host().DrawPercentage(draw))
        return PushNil(L);
    const float percentage = static_cast<float>(lua_tonumber(L, -1));
    return PushOneOrNil(L, percentage > draw);
}

int LUAExtension_nd_cancel(lua_State* L) {
    if (cIVX9AdviceSubject* subject = SubjectAt(L, -1))
        Host().CancelNeighborDeal(subject->GetObjectA());
    return 0;
}

int LUAExtension_reward_instance_count(lua_State* L) {
    const uint32 id = BuildingIdAt(L, -1);
    if (id == 0 || !Host().HasCivicBuildingSimulator())
        return PushNumber(L, 0);
    uint8 flags = 0;
    uint16 count = 0;
    cJNString text;
    if (Host().GetConditionalBuildingStatus(id, flags, count, text))
        return PushNumber(L, count);
    int32 landmarks = 0;
    if (Host().GetLandmarkCount(id, landmarks))
        return PushNumber(L, landmarks);
    return PushNumber(L, 0);
}

int LUAExtension_unlock_reward_building(lua_State* L) {
    if (!HasNumberAt(L, -1))
        return Box("LUAExtension_unlock_reward_building()",
                   "'buildingGUID' was not specified or was not a valid number.");
    if (!Host().HasCivicBuildingSimulator())
        return 0;
    const uint32 id = ToUint32(lua_tonumber(L, -1));
    uint8 flags = 0;
    uint16 count = 0;
    cJNString text;
    if (!Host().GetConditionalBuildingStatus(id, flags, count, text)) {
        count = 0;
        text.Resize(0);
    }
    Host().UpdateConditionalBuildingStatus(id, 2, count, text);
    return 0;
}

int LUAExtension_get_reward_building_state(lua_State* L) {
    const uint32 id = BuildingIdAt(L, -1);
    if (id == 0 || !Host().HasCivicBuildingSimulator())
        return PushNumber(L, 0);
    uint8 flags = 0;
    uint16 count = 0;
    cJNString text;
    if (!Host().GetConditionalBuildingStatus(id, flags, count, text))
        return PushNumber(L, 1);
    // A known building that is not unlocked reads as 0, the same as an unknown state.
    return PushNumber(L, (flags & 2) ? 2 : 0);
}

int LUAExtension_is_tutorial(lua_State* L) {
    uint32 guid = 0;
    if (!Host().GetTutorialGUID(guid))
        return PushNumber(L, 0);
    if (lua_gettop(L) >= 1) {
        if (lua_type(L, 1) != LUA_TNUMBER)
            return PushNumber(L, 0);
        return PushNumber(L, guid == ToUint32(lua_tonumber(L, 1)) ? 1 : 0);
    }
    return PushNumber(L, guid != 0xFFFFFFFFu ? 1 : 0);
}

int LUAExtension_combine_guids(lua_State* L) {
    if (!HasNumberAt(L, -1) || !HasNumberAt(L, -2))
        return PushNumber(L, -1);
    const uint32 a = ToUint32(lua_tonumber(L, -2));
    const uint32 b = ToUint32(lua_tonumber(L, -1));
    return PushNumber(L, static_cast<int32>(b ^ a));
}

} // namespace

namespace nsAdviceAPI {

void cLUAExtensionsCollector::Append(std::vector<cLUAExtensionEntry>& list) {
    const cLUAExtensionEntry entries[] = {
        {"advice_info", &LUAExtension_advice_info, false},
        {"trend_value", &LUAExtension_trend_value, false},
        {"trend_slope", &LUAExtension_trend_slope, false},
        {"trend_count", &LUAExtension_trend_count, false},
        {"camera_jump", &LUAExtension_camera_jump, false},
        {"camera_zoom", &LUAExtension_camera_zoom, false},
        {"ordinance_is_on", &LUAExtension_ordinance_is_on, false},
        {"ordinance_set_off", &LUAExtension_ordinance_set_off, false},
        {"ordinance_set_on", &LUAExtension_ordinance_set_on, false},
        {"ordinance_is_available", &LUAExtension_ordinance_is_available, false},
        {"ordinance_name", &LUAExtension_ordinance_name, false},
        {"ordinance_description", &LUAExtension_ordinance_description, false},
        {"ordinance_enact_fee", &LUAExtension_ordinance_enact_fee, false},
        {"ordinance_repeal_fee", &LUAExtension_ordinance_repeal_fee, false},
        {"ordinance_monthly_cost", &LUAExtension_ordinance_monthly_cost, false},
        {"difficulty_level", &LUAExtension_game_difficulty, false},
        {"event_feedback", &LUAExtension_event_feedback, false},
        {"expire_advice", &LUAExtension_expire_advice, false},
        {"retire_advice", &LUAExtension_retire_advice, false},
        {"advice_subject", &LUAExtension_advice_subject, false},
        {"trigger_event", &LUAExtension_trigger_event, false},
        {"building_is_group", &LUAExtension_building_is_group, false},
        {"event_building_distance", &LUAExtension_building_distance, false},
        {"myvell_distance_to_closest_building", &LUAExtension_myvell_closest_building, false},
        {"myvell_distance_to_closest_landmark_or_reward", &LUAExtension_myvell_closest_special, false},
        {"myvell_local_school_grade", &LUAExtension_myvell_local_school_grade, false},
        {"myvell_local_hospital_grade", &LUAExtension_myvell_local_hospital_grade, false},
        {"myvell_dispatch_tool", &LUAExtension_myvell_dispatch_tool, false},
        {"event_disaster_distance", &LUAExtension_disaster_distance, false},
        {"random_chance", &LUAExtension_random_chance, false},
        {"nd_cancel", &LUAExtension_nd_cancel, false},
        {"reward_instance_count", &LUAExtension_reward_instance_count, false},
        {"unlock_reward_building", &LUAExtension_unlock_reward_building, false},
        {"get_reward_building_state", &LUAExtension_get_reward_building_state, false},
        {"is_tutorial", &LUAExtension_is_tutorial, false},
        {"_combine_guids", &LUAExtension_combine_guids, true},
        {"_dofile_from_resource", &VXLuaHelp::LUAExtension_dofile_from_resource, true},
        {"print", &VXLuaHelp::LUAExtension_print, true},
    };
    list.insert(list.end(), std::begin(entries), std::end(entries));
}

} // namespace nsAdviceAPI
