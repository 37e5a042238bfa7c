#include "util/system/language/language_folders.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "util/system/language/language_manager_test_support.h"

namespace {

namespace fs = std::filesystem;

class LanguageFolders : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = testing::TempDir() + "vd_languages_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        mRoot = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(mRoot, ignored);
    }
    void Touch(const std::string& relative) {
        const fs::path path = fs::path(mRoot) / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "x";
    }
    std::vector<uint32> Available(const cTestLanguageManager& lm) {
        ilist<uint32> ids;
        lm.GetAllAvailableLanguagesIntoIntList(ids);
        return {ids.begin(), ids.end()};
    }

    std::string mRoot; // no trailing '/'
};

TEST_F(LanguageFolders, RegistersLanguagesWhoseFolderHoldsStringOrDataFiles) {
    Touch("German/Strings.STR");    // letter case ignored
    Touch("Spanish/texts.dat");     // data files when there are no string files
    Touch("UKEnglsh/a.str.backup"); // "*.str*"
    Touch("Ukranian/b.dat");        // folder name as it is on disk
    Touch("French/readme.txt");     // no language files
    Touch("Italian/old.data");      // "*.dat" must end the name
    Touch("Polish/x.Dat");
    fs::create_directories(fs::path(mRoot) / "Dutch");
    Touch("Danish/sub/deep.str"); // only the folder itself counts
    Touch("English/a.str");       // the first language id
    Touch("Vietnmse/b.dat");      // and the last

    cTestLanguageManager lm;
    EXPECT_EQ(JNFindAndRegisterAllAvailableLanguages(lm, cJNString(mRoot.c_str())), 7u);
    EXPECT_EQ(Available(lm), (std::vector<uint32>{1, 2, 4, 6, 16, 25, 44}));
    EXPECT_FALSE(lm.SetCurrentLanguage(3));
    EXPECT_TRUE(lm.SetCurrentLanguage(4));

    // The same with a trailing '/' registers nothing new.
    EXPECT_EQ(JNFindAndRegisterAllAvailableLanguages(lm, cJNString((mRoot + "/").c_str())), 7u);
    EXPECT_EQ(Available(lm).size(), 7u);
}

TEST_F(LanguageFolders, MissingDataFolderRegistersNothing) {
    cTestLanguageManager lm;
    EXPECT_EQ(JNFindAndRegisterAllAvailableLanguages(lm, cJNString((mRoot + "/nowhere").c_str())), 0u);
    EXPECT_TRUE(Available(lm).empty());
    EXPECT_TRUE(lm.CanSwitchToLanguage(3)); // with nothing registered every language is allowed
    EXPECT_FALSE(JNLanguageFolderHasLanguageFiles(cJNString("")));
}

TEST_F(LanguageFolders, FolderCheck) {
    Touch("a/one.dat");
    Touch("b/one.strings");
    Touch("c/one.txt");
    EXPECT_TRUE(JNLanguageFolderHasLanguageFiles(cJNString((mRoot + "/a/").c_str())));
    EXPECT_TRUE(JNLanguageFolderHasLanguageFiles(cJNString((mRoot + "/b").c_str())));
    EXPECT_FALSE(JNLanguageFolderHasLanguageFiles(cJNString((mRoot + "/c/").c_str())));
}

} // namespace
