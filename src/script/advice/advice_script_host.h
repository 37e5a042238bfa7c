// What the advice script functions need of the game around them: the advisor system and its
// context advice, the history warehouse and the simulation date, the camera and terrain, the
// ordinance, civic building and city services, and the city view. These belong to subsystems
// built later; each installs its side here when it starts (one object that overrides what it
// has). Every operation answers "absent" by default, and the script functions then give the
// failure results their Parts name.
#pragma once

#include "ground/kw_unknown.h"
#include "util/text/jn_string.h"

// The subject of an advice event: a cell location and/or an object, and two data words.
class cIVX9AdviceSubject : public cIKWUnknown {
public:
    virtual bool HasLocation() = 0;
    virtual float GetLocationX() = 0;
    virtual float GetLocationZ() = 0;
    virtual cIKWUnknown* GetObjectA() = 0;
    virtual uint32 GetData1() = 0;
    virtual uint32 GetData2() = 0;
    // A copy with one reference for the caller; false when it cannot be made.
    virtual bool Clone(cIVX9AdviceSubject** out) = 0;

protected:
    ~cIVX9AdviceSubject() = default;
};

// The own citizen of the context advisor.
class cIVX9AdviceOwnCitizen {
public:
    virtual ~cIVX9AdviceOwnCitizen() = default;
    virtual uint32 DistanceToClosest(uint32 occupantGroup) = 0;
    virtual uint32 DistanceToClosestSpecial(uint32 buildingType) = 0;
    virtual float LocalSchoolGrade(uint32 occupantGroup) = 0;
    virtual float LocalHospitalGrade(uint32 occupantGroup) = 0;
    virtual void CreateDispatchTool() = 0;
};

class cIVX9AdviceScriptHost {
public:
    virtual ~cIVX9AdviceScriptHost() = default;

    // Advisor system and the context advice.
    virtual bool GetContextAdviceInfo(cJNString& advisorName, cJNString& title) { return false; }
    virtual bool GetContextEventID(uint32& id) { return false; }
    // The context advice's event subject, no reference added; null without one.
    virtual cIVX9AdviceSubject* GetContextEventSubject() { return nullptr; }
    virtual bool ExpireContextAdvice() { return false; }
    virtual bool RetireContextAdvice() { return false; }
    virtual bool PushEvent(int32 eventId) { return false; }
    // A draw uniform in [0, 100) from the advisor system's generator, for the context advice.
    virtual bool DrawPercentage(double& out) { return false; }
    // The subject tag (0) and the text tag (1); -1 when there is no advisor system.
    virtual int32 GetDataTag(int32 which) { return -1; }
    virtual cIVX9AdviceOwnCitizen* GetContextOwnCitizen() { return nullptr; }
    // The city-planning advisor's landmark count of a building; false when it knows none.
    virtual bool GetLandmarkCount(uint32 buildingId, int32& count) { return false; }
    // An in-game message box; without the advisor system the text goes to the console.
    virtual void MessageBox(const char* caption, const char* text);

    // Simulation date and history.
    virtual bool GetToday(uint32& dayNumber) { return false; }
    virtual bool GetHistoryPoint(uint32 record, uint32 day, double& value) { return false; }
    virtual bool GetHistoryTrend(uint32 record, uint32 startDay, uint32 endDay, double& slope) { return false; }
    virtual bool GetHistoryCount(uint32 record, uint32 startDay, uint32 endDay, uint32& count) { return false; }

    // Camera, terrain and occupants.
    virtual bool GetCellWidth(float& width) { return false; }
    virtual bool GetAltitude(float x, float z, float& altitude) { return false; }
    virtual bool SetViewTargetPosition(float x, float y, float z) { return false; }
    virtual bool SetZoom(int32 level) { return false; }
    virtual bool GetOccupantPosition(cIKWUnknown* object, float& x, float& y, float& z) { return false; }
    virtual bool IsOccupantGroup(cIKWUnknown* object, uint32 group, bool& inGroup) { return false; }
    virtual bool CancelNeighborDeal(cIKWUnknown* object) { return false; }

    // Ordinances (which: 0 enactment, 1 repeal, 2 monthly).
    virtual bool IsOrdinanceOn(uint32 id, bool& on) { return false; }
    virtual bool SetOrdinanceOn(uint32 id, bool on) { return false; }
    virtual bool IsOrdinanceAvailable(uint32 id, bool& available) { return false; }
    virtual bool GetOrdinanceText(uint32 id, bool description, cJNString& out) { return false; }
    virtual bool GetOrdinanceAmount(uint32 id, int32 which, int64& amount) { return false; }

    // City, region and civic buildings.
    virtual bool GetDifficultyLevel(int32& level) { return false; }
    virtual bool GetTutorialGUID(uint32& guid) { return false; }
    virtual bool HasCivicBuildingSimulator() { return false; }
    virtual bool GetConditionalBuildingStatus(uint32 id, uint8& flags, uint16& count, cJNString& text) {
        return false;
    }
    virtual bool UpdateConditionalBuildingStatus(uint32 id, uint8 flags, uint16 count, const cJNString& text) {
        return false;
    }

    // The city view: a window-toolkit message (four words) to its window, or to its window message
    // filter with the view's window, and the query dialog of an occupant. False when there is no
    // city view.
    virtual bool SendViewMessage(uint32 w0, uint32 w1, uint32 w2, uint32 w3) { return false; }
    virtual bool SendViewFilterMessage(uint32 w0, uint32 w1, uint32 w2, uint32 w3) { return false; }
    virtual bool OpenQueryDialog(cIKWUnknown* object) { return false; }
};

// The installed host; never null (a host that has nothing is installed by default). The installer
// keeps its object alive until it installs another or passes null.
cIVX9AdviceScriptHost& VX9AdviceScriptHost();
void VX9SetAdviceScriptHost(cIVX9AdviceScriptHost* host);
