// Which file a city is saved to: its folder, and whether it keeps the file it has.
#include <gtest/gtest.h>

#include <fstream>

#include "app/city_life/city_save_path.h"
#include "platform/test_env.h"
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

} // namespace
