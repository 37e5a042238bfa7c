#include "platform/system/localized_strings.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "os/test_env.h"

namespace {

class LocalizedStrings : public ::testing::Test {
protected:
    void SetUp() override { platform::SetLocalizedStringsDirectory(mFolder.path()); }
    void TearDown() override {
        platform::SetLocalizedStringsDirectory("");
        platform::SetPlayerLanguageCode("");
    }
    void Write(const std::string& code, const std::string& text) {
        std::ofstream(mFolder / (code + ".strings"), std::ios::binary) << text;
        platform::SetLocalizedStringsDirectory(mFolder.path()); // read again
    }
    TempFolder mFolder;
};

TEST_F(LocalizedStrings, TheLanguageFileWinsThenEnglishThenTheBuiltInTextThenTheKey) {
    Write("de", "# German\nsim-language = German\nonly-de=nur deutsch\n  bad line\n=x\n");
    Write("en", "only-en = English only\r\nlast = a last line without a line end");
    platform::SetPlayerLanguageCode("de");
    EXPECT_EQ(platform::LocalizedString("sim-language"), "German");
    EXPECT_EQ(platform::LocalizedString("only-en"), "English only");
    EXPECT_EQ(platform::LocalizedString("last"), "a last line without a line end");
    EXPECT_NE(platform::LocalizedString("no-data-folder").find("Veldrane 4 Data"), std::string::npos);
    EXPECT_EQ(platform::LocalizedString("unknown-key"), "unknown-key");
    platform::SetPlayerLanguageCode("fr");
    EXPECT_EQ(platform::LocalizedString("sim-language"), "English") << "no French file: the built-in text";
}

// A translator's editor may start the file with a UTF-8 byte-order mark: the key of the first line
// is still its key.
TEST_F(LocalizedStrings, AByteOrderMarkIsNoPartOfTheFirstKey) {
    Write("fr", "\xEF\xBB\xBFsim-language = Fran\xC3\xA7"
                "ais\nonly-fr = oui\n");
    platform::SetPlayerLanguageCode("fr");
    EXPECT_EQ(platform::LocalizedString("sim-language"), "Fran\xC3\xA7"
                                                         "ais");
    EXPECT_EQ(platform::LocalizedString("only-fr"), "oui");
}

TEST_F(LocalizedStrings, TheLanguageCodeComesFromTheEnvironment) {
    ScopedEnvironment env;
    env.Unset("LC_ALL");
    env.Unset("LC_MESSAGES");
    const std::pair<const char*, const char*> cases[] = {
        {"de_DE.UTF-8", "de"}, {"fr", "fr"}, {"pt_BR", "pt"}, {"C", "en"}, {"POSIX", "en"}, {"", "en"}, {"x", "en"}};
    for (const auto& [lang, code] : cases) {
        env.Set("LANG", lang);
        EXPECT_EQ(platform::PlayerLanguageCode(), code) << lang;
    }
    env.Set("LC_ALL", "it_IT.UTF-8");
    EXPECT_EQ(platform::PlayerLanguageCode(), "it") << "LC_ALL comes first";
}

TEST_F(LocalizedStrings, StringResourcesFitTheirBuffer) {
    Write("en", "short = fits\nlong = " + std::string(300, 'x') + "\n");
    platform::SetPlayerLanguageCode("en");
    char text[256];
    ASSERT_TRUE(MacTools::GetStringResource("short", text));
    EXPECT_STREQ(text, "fits");
    EXPECT_FALSE(MacTools::GetStringResource("long", text));
    EXPECT_STREQ(text, "");
}

} // namespace

namespace {

// Only the first 256 KiB of a strings file are read, whatever the file: the lines before the limit
// count, the one it cuts through and the rest do not, and a file with no line end at all (here an
// endless one) is read no further than the limit. Run in a child process so an unbounded read fails
// the test instead of taking the machine's memory.
TEST_F(LocalizedStrings, OnlyTheFirst256KiBOfAFileAreRead) {
    std::string text = "first = kept\n";
    while (text.size() < 256 * 1024 - 20)
        text += "# padding padding padding padding padding padding padding padding\n";
    text += "cut = " + std::string(100, 'x') + "\nafter = dropped\n";
    Write("en", text);
    platform::SetPlayerLanguageCode("en");
    EXPECT_EQ(platform::LocalizedString("first"), "kept");
    EXPECT_EQ(platform::LocalizedString("cut"), "cut");
    EXPECT_EQ(platform::LocalizedString("after"), "after");

    std::filesystem::create_symlink("/dev/zero", mFolder / "xx.strings");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(3);
        platform::SetLocalizedStringsDirectory(mFolder.path());
        platform::SetPlayerLanguageCode("xx");
        ::_exit(platform::LocalizedString("sim-language") == "English" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the endless file was read past the limit (signal "
                                   << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << ")";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
