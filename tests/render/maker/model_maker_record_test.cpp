// The model maker's saved record: refused on anything but version 2 and outside a saved city (its
// references exist only there), and read back from a real saved-city file with its view, its
// city's size, its last change and its reference to the occupant manager.
#include <gtest/gtest.h>

#include <string>

#include "framework/core/kw_framework.h"
#include "framework/object/game_directors.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "ground/auto_ref_count.h"
#include "maker_world.h"
#include "occupants/filters/occupant_filter_classes.h"
#include "persist/persist_test_folder.h"
#include "persist/records/kw_persist_db_segment.h"
#include "persist/savegame/vx9_auto_records.h"
#include "persist/savegame/vx9_db_segment_interfaces.h"
#include "persist/savegame/vx9_save_game.h"
#include "persist/savegame/vx9_serializable_refs.h"
#include "render/maker/vx9_model_maker.h"
#include "render/render_classes.h"
#include "util/io/jn_mem_stream.h"
#include "util/text/jn_string.h"

namespace {

using namespace makertest;

constexpr uint32 kRecordTestRootType = 0x4C0DE3A1;

TEST(ModelMakerRecord, OnlyVersionTwoInsideASavedCity) {
    cJNAutoRefCount<cVX9ModelMaker> maker(new cVX9ModelMaker);
    cJNMemOStream out;
    EXPECT_FALSE(maker->Write(out)) << "references cannot be written on a plain stream";
    for (uint16 version : {uint16(1), uint16(2), uint16(3)}) {
        cJNMemOStream bytes;
        bytes.SetUint16(version);
        for (int i = 0; i < 30; ++i)
            bytes.SetUint32(0);
        cJNMemIStream in(bytes.GetData(), bytes.GetSize());
        EXPECT_FALSE(maker->Read(in)) << version;
    }
    EXPECT_EQ(maker->GetZoom(), -1) << "a refused record changes nothing";
}

TEST(ModelMakerRecord, ReadsBackFromASavedCity) {
    // The framework's class registry makes the saved objects again.
    auto* fw = new cKWFramework;
    cKWFramework::sSetFrameWork(fw);
    JNGetCOMDllDirector()->AddDirector(VX9GetCOMDirector());
    ASSERT_TRUE(VX9RegisterOccupantClasses());
    ASSERT_TRUE(VX9RegisterRenderClasses());
    PersistTestFolder folder;
    const cJNString path((folder.Path() + "maker.vx9").c_str());

    cJNAutoRefCount<cVX9OccupantManager> manager(new cVX9OccupantManager);
    manager->SetCitySize(48 * 16.0f, 40 * 16.0f);
    manager->Init();
    QP::spOccupantManager = manager.get();
    MakerView view;
    view.zoom = 1;
    view.rotation = 2;
    cJNAutoRefCount<cVX9ModelMaker> maker(new cVX9ModelMaker);
    maker->SetView(&view);
    maker->SetBackgroundLoading(false);
    maker->SetCityCells(48, 40);
    ASSERT_TRUE(maker->Init());
    maker->DoPostCityInit();
    maker->DoZoomAndRotationChange(1, 2, 3, 1);
    QP::spOccupantManager = nullptr;

    cJNString temporary;
    cIKWPersistDBSegment* segment = VX9BeginSaveGame(path, temporary);
    ASSERT_NE(segment, nullptr);
    bool written = false;
    {
        cVX9AutoSaveStream root(segment, kRecordTestRootType, 0, 0, 1);
        written = root.IsOpen() &&
                  VX9WriteKWSerializable(*root.GetStream(), static_cast<cIKWSerializable*>(maker.get()));
    }
    ASSERT_TRUE(VX9CommitSaveGame(segment, temporary, path));
    ASSERT_TRUE(written);

    cJNAutoRefCount<cVX9ModelMaker> loaded;
    segment = VX9OpenSaveGame(path, false, true);
    ASSERT_NE(segment, nullptr);
    {
        cJNAutoRefCount<cIVX9DBSegment> citySegment;
        ASSERT_TRUE(segment->QueryInterface(kIVX9DBSegmentIID, citySegment.AsPPVoidParam()));
        EXPECT_TRUE(citySegment->LoadClassObjects());
        cVX9AutoLoadStream root(segment, kRecordTestRootType, 0, 0);
        cJNAutoRefCount<cIKWSerializable> object;
        ASSERT_TRUE(root.IsOpen());
        ASSERT_TRUE(VX9ReadKWSerializable(*root.GetStream(), kIKWSerializableIID, object.AsPPVoidParam(), false));
        ASSERT_TRUE(object);
        ASSERT_EQ(object->GetKWCLSID(), kVX9ModelMakerCLSID);
        loaded = static_cast<cVX9ModelMaker*>(object.get());
    }
    VX9CloseSaveGame(segment);

    EXPECT_EQ(loaded->GetZoom(), maker->GetZoom());
    EXPECT_EQ(loaded->GetRotation(), maker->GetRotation());
    EXPECT_EQ(loaded->GetCityRect(), VX9Rect<int32>(0, 0, 47, 39));
    EXPECT_EQ(std::vector<int32>(loaded->GetLastChange(), loaded->GetLastChange() + 4),
              (std::vector<int32>{1, 2, 3, 1}));
    EXPECT_EQ(std::vector<float>(loaded->GetViewAngles(), loaded->GetViewAngles() + 4),
              std::vector<float>(maker->GetViewAngles(), maker->GetViewAngles() + 4));
    EXPECT_FLOAT_EQ(loaded->GetViewAngles()[1], 1.5707964f) << "rotation 1's angle";
    ASSERT_NE(loaded->GetOccupantManager(), nullptr) << "the occupant manager comes back with the city";
    EXPECT_NE(loaded->GetOccupantManager(), static_cast<cIVX9OccupantManager*>(manager.get()));
    maker->Shutdown();
    manager->Shutdown();
    loaded = nullptr;
    cKWFramework::sSetFrameWork(nullptr);
    delete fw;
}

} // namespace
