// A framework with the test node classes registered, a folder for saved cities, and the save and
// load sequence of the application in small: a save opens a new file, writes the load-save version
// and a root record of references, commits the objects and renames the file into place; a load
// opens the file, loads the class objects and reads the root record.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/framework_fixture.h"
#include "persist/records/kw_persist_db_segment.h"
#include "persist/persist_test_folder.h"
#include "persist/savegame/test_nodes.h"
#include "persist/savegame/vx9_auto_records.h"
#include "persist/savegame/vx9_db_segment_interfaces.h"
#include "persist/savegame/vx9_save_game.h"
#include "util/io/jn_file.h"
#include "util/text/jn_string.h"

namespace savetest {

inline constexpr uint32 kRootType = 0x7E57AAAA;
inline constexpr uint32 kRootGroup = 0x7E57BBBB;

// Writes the roots as a u32 count and references.
inline bool WriteRoots(cIKWPersistDBSegment* segment, const std::vector<cNode*>& roots) {
    cVX9AutoSaveStream root(segment, kRootType, kRootGroup, 0, 1);
    if (!root.IsOpen())
        return false;
    root.GetStream()->SetUint32(static_cast<uint32>(roots.size()));
    for (cNode* node : roots)
        VX9WriteKWSerializable(*root.GetStream(), static_cast<cIKWSerializable*>(node));
    return !root.GetStream()->GetError() && root.Close();
}

inline bool SaveRoots(const cJNString& path, const std::vector<cNode*>& roots) {
    cJNString temporary;
    cIKWPersistDBSegment* segment = VX9BeginSaveGame(path, temporary);
    if (!segment)
        return false;
    const bool written = VX9WriteAppLoadSaveVersion(segment) && WriteRoots(segment, roots);
    cJNAutoRefCount<cIVX9DBSegment> city;
    segment->QueryInterface(kIVX9DBSegmentIID, city.AsPPVoidParam());
    const bool objects = city && city->SaveClassObjects();
    city = nullptr;
    if (!(written && objects)) {
        VX9CloseSaveGame(segment);
        cJNFile::Remove(temporary);
        return false;
    }
    return VX9CommitSaveGame(segment, temporary, path);
}

struct LoadResult {
    bool opened = false;
    bool objects = false;
    bool roots = false;
    std::vector<cJNAutoRefCount<cNode>> nodes;
    bool ok() const { return opened && objects && roots; }
};

inline LoadResult LoadRoots(const cJNString& path, bool loadNow = false) {
    LoadResult result;
    cIKWPersistDBSegment* segment = VX9OpenSaveGame(path, false, true);
    if (!segment)
        return result;
    result.opened = true;
    {
        cJNAutoRefCount<cIVX9DBSegment> city;
        segment->QueryInterface(kIVX9DBSegmentIID, city.AsPPVoidParam());
        result.objects = city && city->LoadClassObjects();
        cVX9AutoLoadStream root(segment, kRootType, kRootGroup, 0);
        if (root.IsOpen()) {
            uint32 count = 0;
            root.GetStream()->GetUint32(count);
            result.roots = root.GetStream()->CheckCount(count, 4);
            for (uint32 i = 0; result.roots && i < count; ++i) {
                cJNAutoRefCount<cNode> node;
                result.roots = VX9ReadKWSerializable(*root.GetStream(), kIKWSerializableIID, node.AsPPVoidParam(),
                                                     loadNow);
                result.nodes.push_back(node);
            }
        }
    }
    VX9CloseSaveGame(segment);
    return result;
}

class SaveGameTest : public fwtest::FrameworkTest {
protected:
    SaveGameTest() {
        RegisterNodeClasses();
        gFaults = Faults{};
    }
    ~SaveGameTest() override {
        made.clear();
        BreakAllLinks();
        gFaults = Faults{};
    }

    cJNString PathOf(const std::string& name) const { return cJNString((folder.Path() + name).c_str()); }

    cNode* Make(uint32 classIndex, uint32 index, int32 value) {
        auto* node = new cNode(kNodeClassBase + classIndex);
        node->index = index;
        node->value = value;
        node->weight = index * 0.5;
        made.emplace_back(node);
        return node;
    }

    PersistTestFolder folder;
    std::vector<cJNAutoRefCount<cNode>> made;
};

} // namespace savetest
