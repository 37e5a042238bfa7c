#include "util/system/language/jn_language_manager_base.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/system/language/language_manager_test_support.h"

namespace {

std::vector<std::string> Strings(const ilist<cJNString>& list) {
    std::vector<std::string> out;
    for (const cJNString& s : list)
        out.push_back(s.str());
    return out;
}

TEST(JNLanguageManager, NewManagerIsEnglishInTheUnitedStatesWithEveryLanguageAllowed) {
    cTestLanguageManager lm;
    EXPECT_EQ(lm.GetCurrentLanguage(), 1u);
    EXPECT_EQ(lm.GetCurrentCountry(), 54u);
    for (uint32 id = 1; id <= 44; ++id)
        EXPECT_TRUE(lm.CanSwitchToLanguage(id)) << id;
    ilist<cJNString> names;
    names.push_back(cJNString("stale"));
    lm.GetAllAvailableLanguagesIntoStringList(names);
    ASSERT_EQ(names.size(), 44u);
    EXPECT_EQ(names.front().str(), "English");
    EXPECT_EQ(names.back().str(), "Vietnamese");
    ilist<uint32> ids{7};
    lm.GetAllAvailableLanguagesIntoIntList(ids);
    EXPECT_TRUE(ids.empty());
}

TEST(JNLanguageManager, OnlyRegisteredLanguagesCanBeChosen) {
    cTestLanguageManager lm;
    EXPECT_TRUE(lm.AddAvailableLanguage(6));
    EXPECT_TRUE(lm.AddAvailableLanguage(4));
    EXPECT_FALSE(lm.AddAvailableLanguage(45));
    EXPECT_FALSE(lm.AddAvailableLanguage(0));

    EXPECT_FALSE(lm.CanSwitchToLanguage(3));
    EXPECT_FALSE(lm.SetCurrentLanguage(3));
    EXPECT_EQ(lm.GetCurrentLanguage(), 1u);
    // The current language needs no registration to stay current.
    EXPECT_TRUE(lm.SetCurrentLanguage(1));

    ilist<cJNString> names;
    lm.GetAllAvailableLanguagesIntoStringList(names);
    EXPECT_EQ(Strings(names), (std::vector<std::string>{"German", "Spanish"}));
    ilist<uint32> ids;
    lm.GetAllAvailableLanguagesIntoIntList(ids);
    EXPECT_EQ(std::vector<uint32>(ids.begin(), ids.end()), (std::vector<uint32>{4, 6}));

    uint32 id = 4;
    EXPECT_TRUE(lm.GetNextAvailableLanguage(id));
    EXPECT_EQ(id, 6u);
    EXPECT_FALSE(lm.GetNextAvailableLanguage(id));
    EXPECT_EQ(id, 6u);
    id = 0;
    EXPECT_TRUE(lm.GetNextAvailableLanguage(id));
    EXPECT_EQ(id, 4u);

    EXPECT_TRUE(lm.SetCurrentLanguage(4));
    EXPECT_EQ(lm.GetCurrentLanguage(), 4u);
    // 0 asks for English, which is not installed here.
    EXPECT_FALSE(lm.SetCurrentLanguage(0));
    EXPECT_EQ(lm.GetCurrentLanguage(), 4u);

    EXPECT_TRUE(lm.RemoveAvailableLanguage(4));
    EXPECT_FALSE(lm.RemoveAvailableLanguage(4));
    lm.GetAllAvailableLanguagesIntoIntList(ids);
    EXPECT_EQ(std::vector<uint32>(ids.begin(), ids.end()), (std::vector<uint32>{6}));
}

TEST(JNLanguageManager, LanguageOutsideTheTableIsRefusedAndChangesNothing) {
    cTestLanguageManager lm;
    for (uint32 id : {45u, 1000u, 0xFFFFFFFFu}) {
        EXPECT_FALSE(lm.SetCurrentLanguage(id)) << id;
        EXPECT_EQ(lm.GetCurrentLanguage(), 1u);
        ASSERT_NE(lm.GetLanguageUtility(0), nullptr);
    }
    uint32 id = 44;
    EXPECT_FALSE(lm.GetNextAvailableLanguage(id));
    id = 0xFFFFFFFFu;
    EXPECT_FALSE(lm.GetNextAvailableLanguage(id));
    EXPECT_EQ(id, 0xFFFFFFFFu);
}

TEST(JNLanguageManager, CurrentLanguageDrivesTheOwnedUtility) {
    cTestLanguageManager lm;
    ASSERT_TRUE(lm.SetCurrentLanguage(4));
    EXPECT_EQ(lm.GetLanguageUtility(1), nullptr);
    cIKWLanguageUtility* utility = lm.GetLanguageUtility(0);
    ASSERT_NE(utility, nullptr);
    EXPECT_EQ(utility, lm.GetLanguageUtility(4));
    cJNString out;
    utility->MakeNumberString(1234567, out);
    EXPECT_EQ(out.str(), "1.234.567");

    EXPECT_TRUE(lm.SetCurrentCountry(53));
    EXPECT_EQ(utility->GetMeasurementSystem(), 1u);
    EXPECT_FALSE(lm.SetCurrentCountry(57));
    EXPECT_EQ(lm.GetCurrentCountry(), 53u);
    EXPECT_TRUE(lm.SetCurrentCountry(0));
    EXPECT_EQ(lm.GetCurrentCountry(), 54u);
    EXPECT_EQ(utility->GetMeasurementSystem(), 0u);
}

TEST(JNLanguageManager, ReferencesTakenOnTheOwnedUtilityLeaveItToTheManager) {
    cTestLanguageManager lm;
    cIKWLanguageUtility* utility = lm.GetLanguageUtility(0);
    ASSERT_NE(utility, nullptr);
    // A caller holding the utility for a while, by its object face and by a plain reference.
    void* face = nullptr;
    ASSERT_TRUE(utility->QueryInterface(kIKWLanguageUtilityIID, &face));
    static_cast<cIKWLanguageUtility*>(face)->Release();
    utility->AddRef();
    utility->Release();
    cJNString out;
    EXPECT_TRUE(lm.GetLanguageUtility(0)->MakeNumberString(1234, out));
    EXPECT_EQ(out.str(), "1,234");
}

TEST(JNLanguageManager, NewUtilityIsIndependentAndCounted) {
    cTestLanguageManager lm;
    cIKWLanguageUtility* french = lm.GetNewLanguageUtility(3);
    ASSERT_NE(french, nullptr);
    EXPECT_NE(french, lm.GetLanguageUtility(0));
    cJNString out;
    french->MakeMoneyString(1234, out, nullptr);
    EXPECT_EQ(out.str(), "1.234\xC2\xA0$");
    EXPECT_EQ(french->Release(), 0u);

    cIKWLanguageUtility* current = lm.GetNewLanguageUtility(0);
    current->MakeTimeString(13, 0, -1, out);
    EXPECT_EQ(out.str(), "1:00 pm");
    current->Release();
}

TEST(JNLanguageManager, LanguageNamesAndCodes) {
    cTestLanguageManager lm;
    struct Case {
        uint32 id;
        bool found;
        const char* expected;
    };
    cJNString out;
    for (const Case& c : {Case{2, true, "UKEnglsh"}, Case{4, true, "German"}, Case{0, true, "English"},
                          Case{25, true, "Ukranian"}, Case{44, true, "Vietnmse"}, Case{45, false, ""}}) {
        EXPECT_EQ(lm.GetLanguageDirectoryName(out, c.id), c.found) << c.id;
        EXPECT_EQ(out.str(), c.expected) << c.id;
    }
    for (const Case& c :
         {Case{3, true, "Français"}, Case{10, true, "Untranslated"}, Case{30, false, "Untranslated"},
          Case{35, true, "Portugues"}, Case{99, false, "Untranslated"}}) {
        EXPECT_EQ(lm.GetLanguageLocalName(out, c.id), c.found) << c.id;
        EXPECT_EQ(out.str(), c.expected) << c.id;
        EXPECT_EQ(lm.GetLanguageLocalNameFromLanguageID(out, c.id), c.found) << c.id;
    }
    for (const Case& c : {Case{25, true, "Ukrainian"}, Case{0, true, "English"}, Case{45, false, ""}}) {
        EXPECT_EQ(lm.GetLanguageEnglishName(out, c.id), c.found) << c.id;
        EXPECT_EQ(out.str(), c.expected) << c.id;
        EXPECT_EQ(lm.GetLanguageEnglishNameFromLanguageID(out, c.id), c.found) << c.id;
    }
    for (const Case& c : {Case{39, true, "gr"}, Case{42, true, "sp"}, Case{2, true, "uk"},
                          Case{0, true, "en"}, Case{45, false, ""}}) {
        EXPECT_EQ(lm.GetISO639LanguageCodeFromLanguageID(out, c.id), c.found) << c.id;
        EXPECT_EQ(out.str(), c.expected) << c.id;
        EXPECT_EQ(lm.GetLanguageRuntimeLibraryName(out, c.id), c.found) << c.id;
    }
}

TEST(JNLanguageManager, ReverseLookupsIgnoreCaseAndFallBack) {
    cTestLanguageManager lm;
    struct Case {
        bool (cTestLanguageManager::*lookup)(const cIKWString&, uint32&) const;
        const char* text;
        bool found;
        uint32 expected;
    } cases[] = {
        {&cTestLanguageManager::GetLanguageIDFromLanguageEnglishName, "german", true, 4},
        {&cTestLanguageManager::GetLanguageIDFromLanguageEnglishName, "Klingon", false, 1},
        {&cTestLanguageManager::GetLanguageIDFromLanguageLocalName, "DEUTSCH", true, 4},
        {&cTestLanguageManager::GetLanguageIDFromLanguageLocalName, "English", true, 1},
        {&cTestLanguageManager::GetISO639LanguageIDFromLanguageCode, "UK", true, 2},
        {&cTestLanguageManager::GetISO639LanguageIDFromLanguageCode, "vi", true, 44},
        {&cTestLanguageManager::GetISO639LanguageIDFromLanguageCode, "xx", false, 1},
        {&cTestLanguageManager::GetISO3166CountryIDFromCountryCode, "GB", true, 53},
        {&cTestLanguageManager::GetISO3166CountryIDFromCountryCode, "xx", false, 54},
        {&cTestLanguageManager::GetISO3166CountryIDFromCountryCode, "", false, 54},
        {&cTestLanguageManager::GetCountryIDFromCountryEnglishName, "hungary", true, 23},
        {&cTestLanguageManager::GetCountryIDFromCountryLocalName, "Yugoslavia", true, 56},
        {&cTestLanguageManager::GetCountryIDFromCountryEnglishName, "Atlantis", false, 54},
    };
    for (const Case& c : cases) {
        uint32 id = 777;
        EXPECT_EQ((lm.*c.lookup)(cJNString(c.text), id), c.found) << c.text;
        EXPECT_EQ(id, c.expected) << c.text;
    }
    for (const auto& [text, expected] :
         {std::pair{"Nederlands", 7u}, std::pair{"dutch", 7u}, std::pair{"?", 1u}}) {
        cJNString name(text);
        uint32 id = 0;
        EXPECT_EQ(lm.GetLanguageIDFromEitherEnglishOrLocalName(name, id), std::string(text) != "?") << text;
        EXPECT_EQ(id, expected) << text;
        EXPECT_EQ(name.str(), text);
    }
}

// Three names are shown in a corrected spelling; the spelling they had before still names them, so a
// language given as "-l:Ukranian", or a name a caller kept, keeps finding its language or country.
TEST(JNLanguageManager, ReverseLookupsTakeTheFormerSpellingsToo) {
    cTestLanguageManager lm;
    struct Case {
        bool (cTestLanguageManager::*lookup)(const cIKWString&, uint32&) const;
        const char* text;
        uint32 expected;
    } cases[] = {
        {&cTestLanguageManager::GetLanguageIDFromLanguageEnglishName, "Ukranian", 25},
        {&cTestLanguageManager::GetLanguageIDFromLanguageEnglishName, "UKRANIAN", 25},
        {&cTestLanguageManager::GetLanguageIDFromLanguageEnglishName, "Ukrainian", 25},
        {&cTestLanguageManager::GetLanguageIDFromLanguageLocalName, "FranÇais", 3},
        {&cTestLanguageManager::GetLanguageIDFromLanguageLocalName, "Français", 3},
        {&cTestLanguageManager::GetCountryIDFromCountryEnglishName, "Hungray", 23},
        {&cTestLanguageManager::GetCountryIDFromCountryLocalName, "hungray", 23},
        {&cTestLanguageManager::GetCountryIDFromCountryEnglishName, "Hungary", 23},
    };
    for (const Case& c : cases) {
        uint32 id = 777;
        EXPECT_TRUE((lm.*c.lookup)(cJNString(c.text), id)) << c.text;
        EXPECT_EQ(id, c.expected) << c.text;
    }
    // The former spellings are only looked up: the names given out stay the corrected ones.
    cJNString out;
    ASSERT_TRUE(lm.GetLanguageEnglishName(out, 25));
    EXPECT_EQ(out.str(), "Ukrainian");
    ASSERT_TRUE(lm.GetCountryEnglishName(out, 23));
    EXPECT_EQ(out.str(), "Hungary");
}

TEST(JNLanguageManager, CountriesAndDefaults) {
    cTestLanguageManager lm;
    cJNString out;
    EXPECT_TRUE(lm.GetCountryEnglishName(out, 23));
    EXPECT_EQ(out.str(), "Hungary");
    EXPECT_TRUE(lm.GetCountryLocalName(out, 0));
    EXPECT_EQ(out.str(), "United States");
    EXPECT_FALSE(lm.GetCountryEnglishName(out, 57));
    EXPECT_EQ(out.str(), "UnitedStates");
    EXPECT_FALSE(lm.GetISO3166CountryCodeFromCountryID(out, 21)); // the Holy See has no code here
    EXPECT_EQ(out.str(), "");
    EXPECT_TRUE(lm.GetISO3166CountryCodeFromCountryID(out, 53));
    EXPECT_EQ(out.str(), "gb");

    EXPECT_EQ(lm.GetPrimaryLanguageForCountry(56), 32u);
    EXPECT_EQ(lm.GetPrimaryLanguageForCountry(0), 1u);
    EXPECT_EQ(lm.GetPrimaryLanguageForCountry(57), 0u);
    EXPECT_EQ(lm.GetDefaultCountryForLanguage(39), 47u);
    EXPECT_EQ(lm.GetDefaultCountryForLanguage(45), 54u);

    const std::pair<uint32, uint32> aliases[] = {{2, 1},   {36, 3}, {37, 3}, {38, 3},   {39, 4},
                                                 {40, 5},  {41, 7}, {42, 6}, {23, 13},  {24, 13},
                                                 {25, 13}, {5, 5},  {0, 0},  {100, 100}};
    for (const auto& [id, alias] : aliases)
        EXPECT_EQ(lm.GetLanguageIDAlias(id), alias) << id;

    int64 big = 0;
    int32 small = 0;
    EXPECT_TRUE(lm.ConvertMoneyFromBaseToLocale(int64(1) << 40, big, 4));
    EXPECT_EQ(big, int64(1) << 40);
    EXPECT_TRUE(lm.ConvertMoneyFromLocaleToLocale(-17, 3, small, 4));
    EXPECT_EQ(small, -17);
    EXPECT_EQ(lm.GetCurrentSystemCountry(), 0xFFFFFFFFu);
}

} // namespace
