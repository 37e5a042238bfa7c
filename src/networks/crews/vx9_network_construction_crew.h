// The crew that builds a freshly laid surface network piece by piece: the new pieces wait, hidden
// and unusable, while the crew stays on each in drag order for its dwell time (V seconds of the
// type's placement values); the piece it works on shows see-through, and opens (usable, opaque) as
// the crew leaves it.
// Drags of fewer than 5 steps open at once. Two-wide networks get two crews, one per line.
//
// Dust rises over the piece being built when the effects manager can make it. The vehicles and
// walking workers of the crew need the city's vehicle and pedestrian automata; while a city has
// none, a crew works without them, which only shortens its stay on a piece to the dwell time. The
// start, move and stop of a crew are posted (the crew in the message's first pointer) while a
// sound system exists.
//
// Crews are not saved: the network manager opens every piece a saved city holds unfinished when the
// city starts, and finishes every running crew when the city shuts down.
#pragma once

#include <vector>

#include "framework/messages/kw_message2.h"
#include "ground/auto_ref_count.h"
#include "ground/types.h"
#include "util/data/jn_geometry.h"

class cVX9NetworkOccupant;
class cIVX9VisualEffect;

inline constexpr uint32 kIVX9NetworkConstructionCrewIID = 0x452294AA;
inline constexpr uint32 kVX9PropertyCrewCount = 0xAA24AE57;
inline constexpr uint32 kVX9MsgConstructionStartStop = 0x89F10866;
inline constexpr uint32 kVX9MsgConstructionMove = 0xA9F10E45;
inline constexpr int32 kVX9CrewFewestSteps = 5;

// Milliseconds of a steady clock; tests set their own.
using tVX9CrewClock = uint64 (*)();
void VX9SetConstructionCrewClock(tVX9CrewClock clock);
uint64 VX9ConstructionCrewNow();

class cVX9NetworkConstructionCrew final : public cIKWMessageTarget2 {
public:
    struct tStep {
        uint32 first = 0, last = 0, kind = 0;
        bool operator==(const tStep&) const = default;
    };
    using tCell = VX9Point<uint32>;
    using tPiece = cJNAutoRefCount<cVX9NetworkOccupant>;

    struct tCrewData {
        uint32 dwell = 0;      // 0 while stopped
        int32 pieceCount = 0;  // -1 once finished
        tPiece current;
        cJNAutoRefCount<cIVX9VisualEffect> dust;
        std::vector<tPiece> pieces; // in building order
        uint64 timerStart = 0;
        bool timerRunning = false;
    };

    cVX9NetworkConstructionCrew();
    ~cVX9NetworkConstructionCrew();

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefs; }
    uint32 Release() override;
    // Occupant removed, animation tick, city shutting down.
    bool DoMessage(cIKWMessage2* message) override;

    bool Init(uint32 penWidth, float dwellSeconds, float speed, uint32 leadVehicle, uint32 trailingVehicle,
              uint32 pathType);
    bool Shutdown();
    bool IsInitialized() const { return mInitialized; }

    // One placed segment: the pieces on the segment's cells move from `placed` to the crew (their
    // references with them), in the crew's cell order; the rest of `placed` opens at once and
    // stays in `placed`.
    void AddNetworkSegment(std::vector<cVX9NetworkOccupant*>& placed, const std::vector<tStep>& steps,
                           const std::vector<tCell>& cells);
    void BeginConstruction();
    void DoAnimationTick(uint32 elapsedMicroseconds);
    void DoOccupantRemoved(const void* occupant);

    uint32 DwellTime() const { return mDwell; }
    float Speed() const { return mSpeed; }
    const std::vector<tCrewData>& Crews() const { return mCrews; }
    size_t WaitingPieceCount() const { return mPieces.size(); }

    static void MarkOccupantUsable(cVX9NetworkOccupant& piece);
    static void AddCrewToNetworkOccupant(cVX9NetworkOccupant& piece);
    static void RemoveCrewFromNetworkOccupant(cVX9NetworkOccupant& piece);
    static uint32 GetNetworkOccupantCrewCount(const cVX9NetworkOccupant& piece);

private:
    void StartCrew(tCrewData& crew);
    void StopConstruction(tCrewData& crew, bool all);
    bool MoveConstructionCrewToNextCell(tCrewData& crew);
    void CreateCrewsForSegment();
    void CreateDust(tCrewData& crew);
    void SendConstructionMessage(uint32 type, cVX9NetworkOccupant* piece, uint32 data2, uint32 data3);
    void Subscribe(bool on);

    uint32 mRefs = 0;
    bool mInitialized = false, mTicking = false;
    uint32 mDwell = 1500;
    float mSpeed = 32.0f / 1000000.0f;
    uint32 mPenWidth = 1;
    uint32 mLeadVehicle = 0, mTrailingVehicle = 0, mPathType = 1;
    std::vector<tPiece> mPieces;
    std::vector<tCell> mPieceCells; // the cell of each waiting piece
    std::vector<tStep> mSteps;
    std::vector<tCell> mCells;
    std::vector<tCrewData> mCrews;
};

namespace nVX9ConstructionCrews {
// The running crews (one reference each), in the order they started.
void Register(cVX9NetworkConstructionCrew* crew);
void Unregister(cVX9NetworkConstructionCrew* crew);
size_t RunningCount();
// The running crew at `index` (no reference added); null past the end.
cVX9NetworkConstructionCrew* RunningCrew(size_t index);
// Every running crew finishes at once: all its pieces open.
void FinishAllConstruction();
// Opens every network piece of the city that is neither usable nor a preview: a city saved while
// crews were at work.
uint32 OpenUnfinishedPieces();
} // namespace nVX9ConstructionCrews
