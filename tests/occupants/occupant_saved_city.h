// A saved-city round trip for the occupant tests, on top of a test world of the test's choosing: the
// city and the occupants are made through the object model by class id, the city is saved in a real
// saved-city file (in a fresh test folder, through the temporary file renamed into place) as the
// root record of a type of the test's own, and loaded back as the game loads a city: the class
// records first, then the root object.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "city/city/vx9_city.h"
#include "city/city_clock_classes.h"
#include "framework/object/game_class_ids.h"
#include "framework/object/game_directors.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "ground/auto_ref_count.h"
#include "occupants/filters/occupant_filter_classes.h"
#include "persist/persist_test_folder.h"
#include "persist/records/kw_persist_db_segment.h"
#include "persist/savegame/vx9_auto_records.h"
#include "persist/savegame/vx9_db_segment_interfaces.h"
#include "persist/savegame/vx9_save_game.h"
#include "persist/savegame/vx9_serializable_refs.h"
#include "util/text/jn_string.h"

namespace occtest {

template <typename tWorld> class SavedCityWorld : public tWorld {
protected:
    // The file's name in the test folder and the type of its root record. The city, its clock and
    // the occupant classes are registered with the object model.
    SavedCityWorld(const char* fileName, uint32 rootType) : mFileName(fileName), mRootType(rootType) {
        JNGetCOMDllDirector()->AddDirector(VX9GetCOMDirector());
        EXPECT_TRUE(VX9RegisterCityClockClasses());
        EXPECT_TRUE(VX9RegisterOccupantClasses());
    }

    // The object of the class, seen through the face; null when the object model makes none.
    template <typename T> cJNAutoRefCount<T> Make(uint32 clsid, uint32 iid) {
        void* out = nullptr;
        EXPECT_TRUE(KWCOM()->GetClassObject(clsid, iid, &out));
        cJNAutoRefCount<T> made(static_cast<T*>(out));
        if (out)
            static_cast<T*>(out)->Release(); // the reference of GetClassObject; `made` holds its own
        return made;
    }
    cJNAutoRefCount<cVX9City> NewCity() {
        cJNAutoRefCount<cIVX9City> made = Make<cIVX9City>(kVX9CityCLSID, kIVX9CityIID);
        return cJNAutoRefCount<cVX9City>(static_cast<cVX9City*>(made.get()));
    }

    cJNString Path() const { return cJNString((folder.Path() + mFileName).c_str()); }
    bool Save(cVX9City* city) {
        cJNString temporary;
        cIKWPersistDBSegment* segment = VX9BeginSaveGame(Path(), temporary);
        if (!segment)
            return false;
        bool written = false;
        {
            cVX9AutoSaveStream root(segment, mRootType, 0, 0, 1);
            written = root.IsOpen() &&
                      VX9WriteKWSerializable(*root.GetStream(), static_cast<cIKWSerializable*>(city));
        }
        return VX9CommitSaveGame(segment, temporary, Path()) && written;
    }
    // The city read back, or null when the file or any of its class records is refused.
    cJNAutoRefCount<cVX9City> Load() {
        cJNAutoRefCount<cVX9City> city;
        cIKWPersistDBSegment* segment = VX9OpenSaveGame(Path(), false, true);
        if (!segment)
            return city;
        {
            cJNAutoRefCount<cIVX9DBSegment> citySegment;
            EXPECT_TRUE(segment->QueryInterface(kIVX9DBSegmentIID, citySegment.AsPPVoidParam()));
            // A class record that fails refuses the whole city.
            const bool objects = citySegment->LoadClassObjects();
            cVX9AutoLoadStream root(segment, mRootType, 0, 0);
            cJNAutoRefCount<cIVX9City> loaded;
            if (objects && root.IsOpen() &&
                VX9ReadKWSerializable(*root.GetStream(), kIVX9CityIID, loaded.AsPPVoidParam(), false))
                city = static_cast<cVX9City*>(loaded.get());
        }
        VX9CloseSaveGame(segment);
        return city;
    }

    PersistTestFolder folder;

private:
    std::string mFileName;
    uint32 mRootType;
};

} // namespace occtest
