#include "util/system/language/language_tables.h"

#include <gtest/gtest.h>

#include <string>

#include "util/system/language/language_calendar_names.h"

namespace {

TEST(LanguageTables, EveryRowIsComplete) {
    for (uint32 id = 1; id <= kJNLanguageCount; ++id) {
        const sJNLanguageRecord* l = JNGetLanguageRecord(id);
        ASSERT_NE(l, nullptr) << id;
        EXPECT_GT(std::string(l->englishName).size(), 1u) << id;
        EXPECT_EQ(std::string(l->iso639Code).size(), 2u) << id;
        EXPECT_FALSE(std::string(l->directoryName).empty()) << id;
        EXPECT_LE(std::string(l->directoryName).size(), 8u) << id; // folder names of the shipped data
        ASSERT_NE(JNGetLanguageRecord(l->alias), nullptr) << id;
        EXPECT_EQ(JNGetLanguageRecord(l->alias)->alias, l->alias) << id; // aliases are base languages
        EXPECT_NE(JNGetCountryRecord(l->defaultCountry), nullptr) << id;
    }
    for (uint32 id = 1; id <= kJNCountryCount; ++id) {
        const sJNCountryRecord* c = JNGetCountryRecord(id);
        ASSERT_NE(c, nullptr) << id;
        EXPECT_LE(c->primaryLanguage, kJNLanguageCount) << id;
        if (id > 1) { // alphabetical by English name
            EXPECT_LT(std::string(JNGetCountryRecord(id - 1)->englishName), c->englishName) << id;
        }
        if (c->iso3166Code) {
            EXPECT_EQ(std::string(c->iso3166Code).size(), 2u) << id;
        }
    }
    for (uint32 id : {0u, kJNLanguageCount + 1, 0xFFFFFFFFu})
        EXPECT_EQ(JNGetLanguageRecord(id), nullptr) << id;
    for (uint32 id : {0u, kJNCountryCount + 1, 0xFFFFFFFFu})
        EXPECT_EQ(JNGetCountryRecord(id), nullptr) << id;
}

TEST(LanguageTables, CalendarNamesStayInsideTheirTables) {
    for (uint32 language : {0u, 1u, 15u, 44u, 45u, 0xFFFFFFFFu}) {
        for (uint32 index : {0u, 8u, 0xFFFFFFFFu}) {
            EXPECT_EQ(JNGetDayName(language, index), nullptr);
            EXPECT_EQ(JNGetAbbrDayName(language, index), nullptr);
        }
        for (uint32 index : {0u, 13u, 0xFFFFFFFFu}) {
            EXPECT_EQ(JNGetMonthName(language, index), nullptr);
            EXPECT_EQ(JNGetAbbrMonthName(language, index), nullptr);
        }
    }
    EXPECT_STREQ(JNGetAbbrDayName(13, 2), "Вт");
    EXPECT_STREQ(JNGetAbbrDayName(13, 7), "Вс");
    EXPECT_STREQ(JNGetAbbrDayName(19, 5), "ศ");
    EXPECT_STREQ(JNGetAbbrMonthName(20, 5), "오월");
    EXPECT_STREQ(JNGetMonthName(12, 12), "December");
}

} // namespace
