// Opens arbitrary bytes as a saved city and loads it with a handful of registered classes: the
// object index, every class record, the objects' own data and the references between them, then a
// root record of references read partly at once. Nothing may crash, hang, read outside a buffer or
// allocate from an unchecked count.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/fuzz_scratch_file.h"
#include "framework/core/kw_framework.h"
#include "persist/records/kw_persist_db_segment.h"
#include "persist/savegame/test_nodes.h"
#include "persist/savegame/vx9_auto_records.h"
#include "persist/savegame/vx9_db_segment_interfaces.h"
#include "persist/savegame/vx9_save_game.h"
#include "util/text/jn_string.h"

namespace {

constexpr uint32 kRootType = 0x7E57AAAA;
constexpr uint32 kRootGroup = 0x7E57BBBB;

void Load(const cJNString& path) {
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
                VX9ReadKWSerializable(*root.GetStream(), kIKWSerializableIID, node.AsPPVoidParam(), i % 2 == 1);
            }
        }
    }
    VX9CloseSaveGame(segment);
    savetest::BreakAllLinks();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    static cKWFramework* framework = [] {
        auto* fw = new cKWFramework;
        cKWFramework::sSetFrameWork(fw);
        savetest::RegisterNodeClasses();
        return fw;
    }();
    (void)framework;
    static const std::string path = fuzzfile::ScratchPath("saved_city_fuzz");
    if (!fuzzfile::WriteWhole(path, data, size))
        return 0;
    Load(cJNString(path.c_str()));
    if (!savetest::LiveNodes().empty())
        std::abort(); // every object made from the file is let go of again
    return 0;
}
