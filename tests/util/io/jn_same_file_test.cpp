#include "util/io/jn_same_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "io_test_folder.h"

TEST(SameFile, EveryNameOfOneObjectIsTheSameAndOthersAreNot) {
    TestFolder folder;
    folder.WriteFile("city.vx9", "one");
    folder.WriteFile("copy.vx9", "one");
    ASSERT_EQ(symlink((folder / "city.vx9").c_str(), (folder / "link.vx9").c_str()), 0);
    ASSERT_EQ(mkdir((folder / "Regions").c_str(), 0700), 0);
    const std::string city = folder / "city.vx9";

    bool isFolder = true;
    EXPECT_TRUE(JNSameFile(city.c_str(), city.c_str(), &isFolder));
    EXPECT_FALSE(isFolder);
    EXPECT_TRUE(JNSameFile(city.c_str(), (folder.Path() + "//city.vx9").c_str()));
    EXPECT_TRUE(JNSameFile((folder / "link.vx9").c_str(), city.c_str()));
    EXPECT_TRUE(JNSameFile((folder / "Regions/../city.vx9").c_str(), city.c_str()));
    EXPECT_TRUE(JNSameFile((folder / "Regions").c_str(), (folder / "Regions/").c_str(), &isFolder));
    EXPECT_TRUE(isFolder);

    // Equal content is not one file; a missing name or none at all is never the same as anything.
    EXPECT_FALSE(JNSameFile(city.c_str(), (folder / "copy.vx9").c_str()));
    EXPECT_FALSE(JNSameFile((folder / "missing").c_str(), (folder / "missing").c_str()));
    EXPECT_FALSE(JNSameFile(nullptr, city.c_str()));
    EXPECT_FALSE(JNSameFile(city.c_str(), nullptr));

    // A dangling link leads nowhere, even to itself.
    ASSERT_EQ(symlink((folder / "gone").c_str(), (folder / "dangling").c_str()), 0);
    EXPECT_FALSE(JNSameFile((folder / "dangling").c_str(), (folder / "dangling").c_str()));
}
