// Which file a city is saved to: its folder, and whether it keeps the file it has.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include "app/city_life/city_save_path.h"
#include "at_scope_end.h"
#include "os/folders.h"
#include "os/test_env.h"
#include "region/interfaces/vx9_region_seam.h"
#include "util/io/jn_path_utils.h"
#include "util/text/jn_string.h"

namespace {

std::string Stripped(const char* path) {
    cJNString out;
    VX9StripCitySaveCopyNumber(cJNString(path), out);
    return out.str();
}

TEST(CitySavePath, OnlyACopyNumberRightBeforeTheExtensionIsStripped) {
    EXPECT_EQ(Stripped("/r/City - Lakeside (2).vx9"), "/r/City - Lakeside.vx9");
    EXPECT_EQ(Stripped("/r/City - Lakeside (12).vx9"), "/r/City - Lakeside.vx9");
    EXPECT_EQ(Stripped("/r/City - Lakeside.vx9"), "/r/City - Lakeside.vx9");
    EXPECT_EQ(Stripped("/r/City - Lakeside (a).vx9"), "/r/City - Lakeside (a).vx9");
    EXPECT_EQ(Stripped("/r/City - Lakeside ().vx9"), "/r/City - Lakeside ().vx9");
    EXPECT_EQ(Stripped("/r/City - Lakeside(2).vx9"), "/r/City - Lakeside(2).vx9");
    EXPECT_EQ(Stripped("/r (2)/City.vx9"), "/r (2)/City.vx9");
    EXPECT_EQ(Stripped("/r.d/City (2)"), "/r.d/City");
    EXPECT_EQ(Stripped("(2).vx9"), "(2).vx9");
}

TEST(CitySavePath, TheFolderIsThePreviousFilesElseTheRegionsFolder) {
    cJNString folder;
    VX9CitySaveFolder(cJNString("/a/b/City - X.vx9"), nullptr, cJNString("/regions"), folder);
    EXPECT_EQ(folder.str(), "/a/b/");
    VX9CitySaveFolder(cJNString(""), nullptr, cJNString("/regions"), folder);
    EXPECT_EQ(folder.str(), "/regions/");
    VX9CitySaveFolder(cJNString("SavedCity.vx9"), nullptr, cJNString("/regions/"), folder);
    EXPECT_EQ(folder.str(), "/regions/");
}

TEST(CitySavePath, ACityKeepsItsFileWhileItsNameLeadsThereAndMovesWhenRenamed) {
    TempFolder root;
    const std::string folder = root.path() + "/";
    const cJNString dir(folder.c_str());
    cJNString out;
    VX9ChooseCitySavePath(dir, cJNString("Lake/side"), 17, cJNString(""), out);
    EXPECT_EQ(out.str(), folder + "City - Lakeside.vx9") << "a never-saved city is named from its name";

    // Another city's file holds the name: the next number, kept from then on.
    std::ofstream(folder + "City - Lakeside.vx9") << "someone else";
    VX9ChooseCitySavePath(dir, cJNString("Lakeside"), 17, cJNString(""), out);
    EXPECT_EQ(out.str(), folder + "City - Lakeside (2).vx9");
    std::ofstream(folder + "City - Lakeside (2).vx9") << "this city, read by nobody";
    VX9ChooseCitySavePath(dir, cJNString("Lakeside"), 17, out, out);
    EXPECT_EQ(out.str(), folder + "City - Lakeside (2).vx9");

    VX9ChooseCitySavePath(dir, cJNString("Hillview"), 17, cJNString((folder + "City - Lakeside (2).vx9").c_str()), out);
    EXPECT_EQ(out.str(), folder + "City - Hillview.vx9");
}

// Without a folder given, a city's save path is made in the active region's folder; with no active
// region there is none.
TEST(CitySavePath, TheNameAloneLeadsIntoTheActiveRegionsFolder) {
    class Region final : public cIVX9RegionSeam {
    public:
        bool SetupCity(cIVX9RegionalCity*, cIVX9City*) override { return false; }
        bool GetCityRectangle(cIVX9RegionalCity*, int32&, int32&, int32&, int32&) override { return false; }
        void GetAllCities(tVX9RegionalCityList&) override {}
        tVX9RegionalCitySlot* GetCity(int32, int32) override { return nullptr; }
        bool RemoveCity(tVX9RegionalCitySlot*&) override { return false; }
        bool ReloadCity(tVX9RegionalCitySlot*&) override { return false; }
        void GetAdjacentCities(tVX9RegionalCityList&) override {}
        bool GetRegionDirectory(cJNString& out) override {
            out = cJNString(folder.c_str());
            return !folder.empty();
        }
        std::string folder;
    } region;
    cJNString out("left over");
    VX9CreateSavePathForCity(cJNString("Lakeside"), 0, out);
    EXPECT_EQ(out.str(), "") << "no region at all";

    VX9SetRegionSeam(&region);
    const AtScopeEnd noRegion([] { VX9SetRegionSeam(nullptr); });
    VX9CreateSavePathForCity(cJNString("Lakeside"), 0, out);
    EXPECT_EQ(out.str(), "") << "a region without an active one";

    TempFolder root;
    region.folder = root.path() + "/";
    std::ofstream(region.folder + "City - Lakeside.vx9") << "someone else";
    VX9CreateSavePathForCity(cJNString("Lakeside"), 0, out);
    EXPECT_EQ(out.str(), region.folder + "City - Lakeside (2).vx9");
}

// A name too long for a file name is cut, and a numbered name is cut further to make room for its
// number: the city keeps its numbered file all the same, when the plain name comes free and when the
// next free number would be a digit longer.
TEST(CitySavePath, ACityOfALongNameKeepsItsNumberedFile) {
    TempFolder root;
    const std::string folder = root.path() + "/";
    const cJNString dir(folder.c_str());
    const std::string name(250, 'a');
    const auto file = [&](size_t length, const std::string& number) {
        return folder + "City - " + std::string(length, 'a') + number + ".vx9";
    };
    std::ofstream(file(244, "")) << "someone else";
    cJNString out;
    VX9ChooseCitySavePath(dir, cJNString(name.c_str()), 17, cJNString(""), out);
    ASSERT_EQ(out.str(), file(240, " (2)"));
    std::ofstream(out.str()) << "this city, read by nobody";
    std::remove(file(244, "").c_str());
    VX9ChooseCitySavePath(dir, cJNString(name.c_str()), 17, out, out);
    EXPECT_EQ(out.str(), file(240, " (2)")) << "the plain name came free";

    std::ofstream(file(244, "")) << "someone else";
    for (int n = 3; n <= 9; ++n)
        std::ofstream(file(240, " (" + std::to_string(n) + ")")) << "someone else, or this city";
    const std::string ninth = file(240, " (9)");
    VX9ChooseCitySavePath(dir, cJNString(name.c_str()), 17, cJNString(ninth.c_str()), out);
    EXPECT_EQ(out.str(), ninth) << "the next free number has two digits";
}

// In a folder so deep that the plain name just fits within a path's length and a numbered one does
// not, a second city of the name has no file it can be saved to: it is told so, with no path.
TEST(CitySavePath, ANumberedNameLongerThanAPathMayBeGivesNoPath) {
    TempFolder root;
    std::string folder = root.path() + "/";
    const std::string plain = "City - Lakeside.vx9";
    while (folder.size() + plain.size() + 3 <= kJNFullpathMaxLength) {
        const size_t left = kJNFullpathMaxLength - plain.size() - 2 - folder.size();
        folder += std::string(std::min<size_t>(left, 200), 'd') + "/";
    }
    ASSERT_LE(folder.size() + plain.size(), kJNFullpathMaxLength);
    ASSERT_GT(folder.size() + plain.size() + 4, kJNFullpathMaxLength);
    ASSERT_TRUE(platform::MakeDirectories(folder, 0755));
    std::ofstream(folder + plain) << "someone else";
    cJNString out;
    VX9ChooseCitySavePath(cJNString(folder.c_str()), cJNString("Lakeside"), 17, cJNString(""), out);
    EXPECT_EQ(out.str(), "");
}

} // namespace
