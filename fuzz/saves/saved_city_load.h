// The load of the saved-city fuzz targets: a file opened as a saved city with the test node classes
// registered, its class objects loaded, then a root record of references read partly at once, and
// every object made from the file let go of again.
#pragma once

#include <cstdlib>

#include "framework/core/kw_framework.h"
#include "persist/records/kw_persist_db_segment.h"
#include "persist/savegame/test_nodes.h"
#include "persist/savegame/vx9_auto_records.h"
#include "persist/savegame/vx9_db_segment_interfaces.h"
#include "persist/savegame/vx9_save_game.h"
#include "util/text/jn_string.h"

namespace savedcityfuzz {

inline constexpr uint32 kRootType = 0x7E57AAAA;
inline constexpr uint32 kRootGroup = 0x7E57BBBB;

// The framework and the node classes, once per process.
inline void Start() {
    static cKWFramework* framework = [] {
        auto* fw = new cKWFramework;
        cKWFramework::sSetFrameWork(fw);
        savetest::RegisterNodeClasses();
        return fw;
    }();
    (void)framework;
}

inline void Load(const cJNString& path) {
    cIKWPersistDBSegment* segment = VX9OpenSaveGame(path, false, true);
    if (!segment)
        return;
    {
        cJNAutoRefCount<cIVX9DBSegment> city;
        if (segment->QueryInterface(kIVX9DBSegmentIID, city.AsPPVoidParam()))
            city->LoadClassObjects();
        cVX9AutoLoadStream root(segment, kRootType, kRootGroup, 0);
        if (root.IsOpen()) {
            uint32 count = 0;
            root.GetStream()->GetUint32(count);
            for (uint32 i = 0; i < count && !root.GetStream()->GetError(); ++i) {
                cJNAutoRefCount<savetest::cNode> node;
                VX9ReadKWSerializable(*root.GetStream(), kIKWSerializableIID, node.AsPPVoidParam(),
                                      i % 2 == 1);
            }
        }
    }
    VX9CloseSaveGame(segment);
    savetest::BreakAllLinks();
    if (!savetest::LiveNodes().empty())
        std::abort(); // every object made from the file is let go of again
}

} // namespace savedcityfuzz
