#include <gtest/gtest.h>

#include "util/text/jn_string.h"

TEST(JNString, EqualityComparesLengthsFirst) {
    cJNString abc("ABC");
    EXPECT_TRUE(abc.IsEqual("abc", kJNStringNPos, false));
    EXPECT_FALSE(cJNString("ABCD").IsEqual("abc", kJNStringNPos, false));
    EXPECT_FALSE(abc.IsEqual("abc", kJNStringNPos, true));
    EXPECT_EQ(cJNString("ab").CompareTo("abc", kJNStringNPos, true), -1);
    EXPECT_EQ(cJNString("abc").CompareTo("ab", kJNStringNPos, true), 1);
    EXPECT_LT(cJNString("abd").CompareTo("ABE", kJNStringNPos, false), 0);
}

TEST(JNString, SplitRules) {
    cJNString s("a,b,c");
    EXPECT_EQ(s.SplitToken(","), cJNString("a"));
    EXPECT_EQ(s, cJNString("b,c"));
    cJNString none("abc");
    EXPECT_TRUE(none.SplitToken(",").empty());
    EXPECT_EQ(none, cJNString("abc"));
    EXPECT_EQ(none.SplitToken(""), cJNString("abc"));
    EXPECT_EQ(none, cJNString("abc"));

    cJNString sep("  a  b");
    cJNString out;
    EXPECT_TRUE(sep.SplitTokenSeparated(' ', out));
    EXPECT_EQ(out, cJNString("a"));
    EXPECT_EQ(sep, cJNString("b"));
    EXPECT_TRUE(sep.SplitTokenSeparated(' ', out));
    EXPECT_EQ(out, cJNString("b"));
    EXPECT_TRUE(sep.empty());
    EXPECT_FALSE(sep.SplitTokenSeparated(' ', out));

    cJNString x("x");
    EXPECT_FALSE(x.SplitTokenDelimited(';', out));
    EXPECT_EQ(out, cJNString("x"));
    EXPECT_TRUE(x.empty());
}

TEST(JNString, SubstringsAndReplace) {
    cJNString abc("abc");
    EXPECT_EQ(abc.Left(10), abc);
    EXPECT_TRUE(abc.Mid(3, 2).empty());
    EXPECT_EQ(abc.Right(1), cJNString("c"));
    cJNString s("abcd");
    s.Replace(1, "XY", 2);
    EXPECT_EQ(s, cJNString("aXYd"));
    cJNString t("abcd");
    t.Replace(1, "XYZ", 1);
    EXPECT_EQ(t, cJNString("aXYZcd"));
    EXPECT_TRUE(abc.BeginsWith("ab", 2));
    EXPECT_TRUE(abc.EndsWith("", 0));
    EXPECT_FALSE(abc.EndsWith("xabc", 4));
}

TEST(JNString, SearchAndTrim) {
    cJNString s("Hello hello");
    EXPECT_EQ(s.Find("hello", 0, true), 6u);
    EXPECT_EQ(s.Find("HELLO", 0, false), 0u);
    EXPECT_EQ(s.RFind("hello", kJNStringNPos, false), 6u);
    EXPECT_EQ(s.RFind("hello", 5, false), 0u);
    EXPECT_EQ(s.Find("absent", 0, true), kJNStringNPos);
    cJNString t(" \t x \t");
    t.Trim();
    EXPECT_EQ(t, cJNString("x"));
}

TEST(JNString, ReleaseAtOneDestroys) {
    auto* s = new cJNString("heap");
    s->AddRef();
    EXPECT_EQ(s->Release(), 0u);
}

TEST(JNString, WideConversions) {
    std::u16string wide;
    JNStringToWideString(cJNString("a\xE9"), wide);
    ASSERT_EQ(wide.size(), 2u);
    EXPECT_EQ(wide[1], char16_t(0xFFE9));
    cJNString back;
    WideStringToJNString(u"a\u00e9", back);
    EXPECT_EQ(back, cJNString("a?"));
}
