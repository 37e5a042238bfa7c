#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

#include "util/text/jn_string.h"
#include "scoped_locale.h"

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

    cJNString pair("key;value;more");
    EXPECT_TRUE(pair.SplitTokenDelimited(';', out));
    EXPECT_EQ(out, cJNString("key"));
    EXPECT_EQ(pair, cJNString("value;more"));
    EXPECT_TRUE(pair.SplitTokenDelimited(';')) << "the token before the delimiter is dropped";
    EXPECT_EQ(pair, cJNString("more"));
    EXPECT_FALSE(pair.SplitTokenDelimited(';'));
    EXPECT_TRUE(pair.empty());
}

TEST(JNString, SubstringsAndReplace) {
    cJNString abc("abc");
    EXPECT_EQ(abc.Left(10), abc);
    EXPECT_TRUE(abc.Mid(3, 2).empty());
    EXPECT_EQ(abc.Right(1), cJNString("c"));
    EXPECT_EQ(abc.Right(5), abc);
    EXPECT_EQ(cJNString().Strncpy("abcdef", 3), cJNString("abc"));
    EXPECT_EQ(cJNString().Strncpy("ab", 5), cJNString("ab"));
    cJNString twice("ab");
    twice.Append(twice);
    EXPECT_EQ(twice, cJNString("abab")) << "a string appended to itself";
    twice.Insert(99, cJNString("!"));
    EXPECT_EQ(twice, cJNString("abab!")) << "past the end: at the end";
    cJNString s("abcd");
    s.Replace(1, "XY", 2);
    EXPECT_EQ(s, cJNString("aXYd"));
    cJNString t("abcd");
    t.Replace(1, "XYZ", 1);
    EXPECT_EQ(t, cJNString("aXYZcd"));
    EXPECT_TRUE(abc.BeginsWith("ab", 2));
    EXPECT_TRUE(abc.EndsWith("", 0));
    EXPECT_TRUE(abc.BeginsWith(nullptr, 0));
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

// A string handed out as an interface answers its own id and the root id, each adding a reference,
// and nothing else (the out pointer is left alone).
TEST(JNString, AnswersItsOwnIdAndTheRootIdOnly) {
    auto* s = new cJNString("held");
    EXPECT_EQ(s->AddRef(), 1u);
    void* out = nullptr;
    ASSERT_TRUE(s->QueryInterface(kIKWStringIID, &out));
    EXPECT_EQ(out, static_cast<cIKWString*>(s));
    ASSERT_TRUE(s->QueryInterface(1, &out));
    EXPECT_EQ(out, static_cast<cIKWUnknown*>(s));
    void* untouched = &out;
    EXPECT_FALSE(s->QueryInterface(0x12345678, &untouched));
    EXPECT_EQ(untouched, &out);
    EXPECT_EQ(s->Release(), 2u) << "each answer added one";
    EXPECT_EQ(s->Release(), 1u);
    EXPECT_EQ(s->Release(), 0u);
}

// The editing operations at their edges: what a trim takes, padding and cutting, erasing past the
// end, clearing from a null text, the string forms of insert and replace, and texts holding NULs.
TEST(JNString, EditingAtTheEdges) {
    const struct {
        const char* text;
        const char* trimmed;
        const char* left;
        const char* right;
    } trims[] = {
        {" \tx \t", "x", "x \t", " \tx"},
        {"\n x \r", "\n x \r", "\n x \r", "\n x \r"}, // only blanks and tabs are trimmed
        {" \t \t", "", "", ""},
        {"", "", "", ""},
    };
    for (const auto& t : trims) {
        cJNString both(t.text), left(t.text), right(t.text);
        EXPECT_EQ(both.Trim(), cJNString(t.trimmed)) << '"' << t.text << '"';
        EXPECT_EQ(left.LTrim(), cJNString(t.left)) << '"' << t.text << '"';
        EXPECT_EQ(right.RTrim(), cJNString(t.right)) << '"' << t.text << '"';
    }

    cJNString padded("ab");
    EXPECT_TRUE(padded.Resize(4));
    EXPECT_EQ(padded.Strlen(), 4u);
    EXPECT_EQ(std::string(padded.Data(), 5), std::string("ab\0\0\0", 5)) << "NUL padding, then the terminator";
    EXPECT_TRUE(padded.Resize(1));
    EXPECT_EQ(padded, cJNString("a"));

    cJNString erased("abcdef");
    erased.Erase(1, 2);
    EXPECT_EQ(erased, cJNString("adef"));
    erased.Erase(2, 100);
    EXPECT_EQ(erased, cJNString("ad")) << "clipped at the end";
    erased.Erase(2, 1);
    EXPECT_EQ(erased, cJNString("ad")) << "from the end: nothing";

    cJNString cleared("text");
    cleared.FromChar(nullptr);
    EXPECT_TRUE(cleared.empty());
    cleared.FromChar("text");
    cleared.FromChar(nullptr, 3);
    EXPECT_TRUE(cleared.empty());

    EXPECT_EQ(cJNString("ab").Strcat("cd").Strcat(""), cJNString("abcd"));
    cJNString inserted("abc");
    inserted.Insert(1, "XYZ", 2);
    EXPECT_EQ(inserted, cJNString("aXYbc")) << "n bytes of the text";
    inserted.Insert(0, cJNString("<"));
    EXPECT_EQ(inserted, cJNString("<aXYbc"));
    cJNString replaced("abcd");
    replaced.Replace(1, cJNString("XY"));
    EXPECT_EQ(replaced, cJNString("aXYd")) << "as many bytes as the other string is long";

    // NUL bytes inside a text are kept and counted; a searched text ends at its first NUL.
    cJNString inner("a\0b", 3);
    EXPECT_EQ(inner.Strlen(), 3u);
    inner.Append("\0c", 2);
    EXPECT_EQ(inner.Strlen(), 5u);
    EXPECT_EQ(inner.Find(cJNString("b\0z", 3), 0, true), 2u);
    EXPECT_EQ(inner.RFind("c", kJNStringNPos, true), 4u);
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

namespace {

// Formats through the va_list worker, so that the test can hand the formatter formats that the
// compiler's printf check would refuse.
std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    cJNString s("previous text");
    s.VSprintf(format, args);
    va_end(args);
    return s.str();
}

std::string CFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    char buf[4096];
    const int n = std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    return std::string(buf, n);
}

} // namespace

TEST(JNStringSprintf, Integers) {
    EXPECT_EQ(Format("%05d", -42), "-0042");
    EXPECT_EQ(Format("%+d", 5), "+5");
    EXPECT_EQ(Format("% d|% d", 5, -5), " 5|-5");
    EXPECT_EQ(Format("%+ d", 5), "+5");
    EXPECT_EQ(Format("%-05d|", 5), "5    |");
    EXPECT_EQ(Format("%#08x", 255), "0x0000ff");
    EXPECT_EQ(Format("%#X %x %o %#o", 0xABCDEFu, 0xABCDEFu, 8u, 8u), "0XABCDEF abcdef 10 010");
    EXPECT_EQ(Format("%#x", 0u), "0x0"); // the prefix comes with every value
    EXPECT_EQ(Format("%d %i %u", INT32_MIN, 0, 4294967295u), "-2147483648 0 4294967295");
    EXPECT_EQ(Format("%lld %llu", -5LL, 18446744073709551615ULL), "-5 18446744073709551615");
    EXPECT_EQ(Format("%I64d", static_cast<long long>(INT64_MIN)), "-9223372036854775808");
    EXPECT_EQ(Format("%ld %lu", -7L, 9000000000UL), "-7 9000000000");
    EXPECT_EQ(Format("%hd %hd %hu %hx", 70000, 0x8000, -1, 0x12345), "4464 -32768 65535 2345");
    // Width and precision, from the format or the arguments.
    EXPECT_EQ(Format("%6d|%-6d|", 42, 42), "    42|42    |");
    EXPECT_EQ(Format("%*d|%*d|", 5, 42, -5, 42), "   42|42|");
    EXPECT_EQ(Format("%.3d %.3d %.0d", 7, -7, 0), "007 -007 0");
    EXPECT_EQ(Format("%8.3d|", -7), "    -007|");
    EXPECT_EQ(Format("%08.3d|", 7), "00000007|"); // the "0" flag stays in force with a precision
    EXPECT_EQ(Format("%.*d", -1, 7), "7");
    EXPECT_EQ(Format("%.d", 7), "7"); // "." alone is no precision
    EXPECT_EQ(Format("%#10.4x|", 0x1Fu), "    0x001f|");
}

TEST(JNStringSprintf, Floats) {
    EXPECT_EQ(Format("%f", 3.25), "3.250000");
    EXPECT_EQ(Format("%.2f", 3.14159), "3.14");
    EXPECT_EQ(Format("%.*f", 1, 2.25), CFormat("%.1f", 2.25));
    EXPECT_EQ(Format("%.f", 2.5), "2.500000");
    EXPECT_EQ(Format("%08.2f", -3.14159), "-0003.14");
    EXPECT_EQ(Format("%+f %+f", 1.5, 0.0), "+1.500000 +0.000000");
    EXPECT_EQ(Format("%-8.1f|", -0.5), "-0.5    |");
    EXPECT_EQ(Format("%e %E", 12345.678, 12345.678), "1.234568e+04 1.234568E+04");
    EXPECT_EQ(Format("%g %G %g", 0.0001, 1e-10, 100000.0), "0.0001 1E-10 100000");
    EXPECT_EQ(Format("%#.0f %#g", 3.0, 1.0), "3. 1.00000");
    EXPECT_EQ(Format("%.1f", 0.05), CFormat("%.1f", 0.05));
    // Longer than the number buffer.
    EXPECT_EQ(Format("%f", 1e300), CFormat("%f", 1e300));
    EXPECT_EQ(Format("%.100f", -1.0 / 3), CFormat("%.100f", -1.0 / 3));
    EXPECT_EQ(Format("%f", HUGE_VAL), "inf");
    EXPECT_EQ(Format("%5f", -HUGE_VAL), " -inf");
}

// A value whose sign bit is set (negative zero, a negative NaN) gets one "-" ahead of any zero
// padding, and infinities and NaNs are padded with blanks, never with zeros: as the C library
// lays them out.
TEST(JNStringSprintf, SignedZerosAndNonFiniteValuesKeepOneSignInFront) {
    const double values[] = {-0.0, 0.0, -NAN, NAN, -HUGE_VAL, HUGE_VAL};
    const char* formats[] = {"%f", "%+f", "% f", "%08.2f", "%+08.2f", "%-8.2f|", "%+.1f%%", "%e", "%g"};
    for (const double v : values)
        for (const char* f : formats)
            EXPECT_EQ(Format(f, v), CFormat(f, v)) << f << " of " << v;
    EXPECT_EQ(Format("%+.1f%%", -0.0), "-0.0%");
    EXPECT_EQ(Format("%07.1f", -0.0), "-0000.0");
}

TEST(JNStringSprintf, TextAndCharacters) {
    // Widths and precisions count characters, not bytes.
    EXPECT_EQ(Format("%-4s|", "\xC3\xA9"), "\xC3\xA9   |");
    EXPECT_EQ(Format("%4s|", "\xE2\x82\xAC"), "   \xE2\x82\xAC|");
    EXPECT_EQ(Format("%.1s", "\xC3\xA9"
                             "a"),
              "\xC3\xA9");
    EXPECT_EQ(Format("%.2s|", "\xE2\x82\xAC\xE2\x82\xAC"
                              "x"),
              "\xE2\x82\xAC\xE2\x82\xAC|");
    EXPECT_EQ(Format("%.9s|", "ab"), "ab|");
    EXPECT_EQ(Format("%.0s|", "ab"), "|");
    EXPECT_EQ(Format("%.1s|", "\xE2\x82"), "\xE2\x82|"); // a cut sequence counts as one character
    EXPECT_EQ(Format("%05s", "ab"), "000ab");
    EXPECT_EQ(Format("%+s", "ab"), "ab"); // no sign for text
    EXPECT_EQ(Format("%c%c", 13, 10), "\r\n");
    EXPECT_EQ(Format("%3c|%-3c|", 'x', 'y'), "  x|y  |");
    EXPECT_EQ(Format("a%cb", 0), std::string("a\0b", 3));
    EXPECT_EQ(Format("%c", 0x141), "A"); // the low 8 bits
    int dummy = 0;
    EXPECT_EQ(Format("%p", static_cast<void*>(&dummy)), CFormat("%p", static_cast<void*>(&dummy)));
    EXPECT_EQ(Format("100%% %-%|"), "100% %|");
    EXPECT_EQ(Format(""), "");
}

TEST(JNStringSprintf, UnknownConversionsAreReadAgainAsText) {
    EXPECT_EQ(Format("%y"), "y");
    EXPECT_EQ(Format("%5y"), "     y");
    EXPECT_EQ(Format("ab%"), "ab");
    EXPECT_EQ(Format("ab%5"), "ab     ");
    EXPECT_EQ(Format("%S|%C", 1), "S|C");
    // Sizes other than h, l, ll and I64 are unknown conversions; the argument stays unread.
    EXPECT_EQ(Format("%zu %d", 9), "zu 9");
    EXPECT_EQ(Format("%hhd %d", 9), "hd 9");
    EXPECT_EQ(Format("%I32d %d", 9), "I32d 9");
    EXPECT_EQ(Format("%5%d", 7), "     7");
}

TEST(JNStringSprintf, CountAndOwnText) {
    int n = -1;
    short h = -1;
    long long ll = -1;
    EXPECT_EQ(Format("abc%n%5d%hn|%lln", &n, 1, &h, &ll), "abc    1|");
    EXPECT_EQ(n, 3);
    EXPECT_EQ(h, 8);
    EXPECT_EQ(ll, 9);

    cJNString s("abc");
    s.Sprintf("%s!", s.ToChar());
    EXPECT_EQ(s, cJNString("abc!"));
    s.Sprintf("[%s|%s]", s.ToChar(), s.ToChar());
    EXPECT_EQ(s, cJNString("[abc!|abc!]"));
}

TEST(JNStringSprintf, LongOutputMovesToTheHeap) {
    const std::string big(3000, 'x');
    EXPECT_EQ(Format("<%s>", big.c_str()), "<" + big + ">");
    EXPECT_EQ(Format("%2000d|", 5), std::string(1999, ' ') + "5|");
    EXPECT_EQ(Format("%-1500s|%1500s", "a", "b"),
              "a" + std::string(1499, ' ') + "|" + std::string(1499, ' ') + "b");
    // A mixed line matches the C library's where the two agree.
    const char* line = "%s [%5d] %-8s %08x %.3f%%";
    EXPECT_EQ(Format(line, "12:00:01", 42, "render", 0xBEEFu, 99.5),
              CFormat(line, "12:00:01", 42, "render", 0xBEEFu, 99.5));
}

TEST(JNStringCase, OnlyASCIILettersChange) {
    const struct {
        const char* in;
        const char* lower;
        const char* upper;
    } table[] = {
        {"Hello, World 42", "hello, world 42", "HELLO, WORLD 42"},
        // The letters at the ends of both ranges, and the characters just outside them.
        {"@AZ[`az{", "@az[`az{", "@AZ[`AZ{"},
        {"caf\xC3\xA9", "caf\xC3\xA9", "CAF\xC3\xA9"},
        {"\xC3\x80"
         "B",
         "\xC3\x80"
         "b",
         "\xC3\x80"
         "B"},
        // Above U+FFFF, also a character whose low 16 bits would read as a letter (U+10041).
        {"x\xF0\x9F\x98\x80y", "x\xF0\x9F\x98\x80y", "X\xF0\x9F\x98\x80Y"},
        {"a\xF0\x90\x81\x81z", "a\xF0\x90\x81\x81z", "A\xF0\x90\x81\x81Z"},
        {"q\xFD\xBF\xBF\xBF\xBF\xBFq", "q\xFD\xBF\xBF\xBF\xBF\xBFq", "Q\xFD\xBF\xBF\xBF\xBF\xBFQ"},
        // Malformed UTF-8 (a Latin-1 name, a cut or overlong sequence) keeps every byte; the
        // letters after it still change.
        {"AB\xC3(CD", "ab\xC3(cd", "AB\xC3(CD"},
        {"Ab\xE9"
         "cd",
         "ab\xE9"
         "cd",
         "AB\xE9"
         "CD"},
        {"Ab\xC3\xA9x\xC0\xAFyz", "ab\xC3\xA9x\xC0\xAFyz", "AB\xC3\xA9X\xC0\xAFYZ"},
        {"Ab\xE2\x82", "ab\xE2\x82", "AB\xE2\x82"},
        {"", "", ""},
    };
    for (const auto& row : table) {
        cJNString lower(row.in);
        EXPECT_EQ(lower.MakeLower().str(), row.lower) << row.in;
        cJNString upper(row.in);
        EXPECT_EQ(upper.MakeUpper().str(), row.upper) << row.in;
    }
    // NUL bytes and 0x7F are carried through.
    cJNString inner(std::string("A\x7F\0B\xC3\xA9", 6));
    EXPECT_EQ(inner.MakeLower().str(), std::string("a\x7F\0b\xC3\xA9", 6));

    EXPECT_EQ(JNToupperWImp('a'), 'A');
    EXPECT_EQ(JNToupperWImp(0xE9), 0xE9);
    EXPECT_EQ(JNTolowerWImp(0xC0), 0xC0);
    EXPECT_EQ(JNTolowerWImp('Z'), 'z');
    char bytes[] = "mIx\xC3\xA9";
    EXPECT_STREQ(JNStruprAImp(bytes), "MIX\xC3\xA9");
    EXPECT_STREQ(JNStrlwrAImp(bytes), "mix\xC3\xA9");
}

TEST(JNStringCase, EnglishLettersUnderATurkishLocale) {
    // The Turkish locale's C library pairs I with a dotless i and i with a dotted I, neither of
    // them a byte: names with an i in them must still fold as in English.
    ScopedLocale turkish("tr_TR.UTF-8");
    if (!turkish.Active())
        GTEST_SKIP() << turkish.Missing();
    char upper[] = "FILE.INI";
    EXPECT_STREQ(JNStrlwrAImp(upper), "file.ini");
    char lower[] = "config.ini";
    EXPECT_STREQ(JNStruprAImp(lower), "CONFIG.INI");
    EXPECT_EQ(JNTolowerWImp('I'), 'i');
    EXPECT_EQ(JNToupperWImp('i'), 'I');
    EXPECT_TRUE(cJNString("INI").IsEqual("ini", kJNStringNPos, false));
    EXPECT_EQ(cJNString("Info").CompareTo("INFO", kJNStringNPos, false), 0);
}

// The caseless compares of the C library fold by the process locale: a Latin-1 one pairs the
// bytes 0xC0 to 0xDE with 0xE0 to 0xFE, a Turkish one I with a dotless i. These fold A-Z only.
TEST(JNStringCase, CaselessComparesFoldEnglishLettersOnlyUnderAnyLocale) {
    const struct {
        const char* a;
        const char* b;
        size_t n;
        int sign;
    } cases[] = {
        {"Plugins", "PLUGINS", SIZE_MAX, 0},
        {"abc", "ABD", SIZE_MAX, -1},
        {"abc", "AB", SIZE_MAX, 1},
        {"", "", SIZE_MAX, 0},
        {"\xC9", "\xE9", SIZE_MAX, -1}, // Latin-1 E and e with acute stay apart
        {"\xC3\x89", "\xC3\xA9", SIZE_MAX, -1},
        {"a\xE9", "A\xE9", SIZE_MAX, 0},
        {"\xE0", "a", SIZE_MAX, 1}, // bytes compare unsigned
        {"[", "{", SIZE_MAX, -1},   // the letters fold, not the marks beside them
        {"abcX", "ABCY", 3, 0},
        {"abX", "ABY", 3, -1},
        {"ab", "AB", 5, 0}, // stops at the ends
        {"x", "y", 0, 0},
    };
    const auto sign = [](int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
    const auto check = [&](const char* locale) {
        for (const auto& c : cases) {
            const std::string label = std::string(locale) + ": " + testing::PrintToString(std::string(c.a)) +
                                      " " + testing::PrintToString(std::string(c.b)) + " " + std::to_string(c.n);
            EXPECT_EQ(sign(JNStrnicmpAImp(c.a, c.b, c.n)), c.sign) << label;
            if (c.n == SIZE_MAX)
                EXPECT_EQ(sign(JNStricmpAImp(c.a, c.b)), c.sign) << label;
        }
    };
    check("C");
    for (const char* name : {"de_DE.ISO-8859-1", "tr_TR.UTF-8"}) {
        ScopedLocale locale(name);
        if (locale.Active())
            check(name);
    }
}

TEST(JNStringCase, CaselessOperationsUseLoweredCopies) {
    const cJNString cafe("CAF\xC3\xA9 Caf\xC3\xA9");
    EXPECT_TRUE(cafe.IsEqual("caf\xC3\xA9 CAF\xC3\xA9", kJNStringNPos, false));
    EXPECT_EQ(cafe.Find("caf\xC3\xA9", 1, false), 6u);
    EXPECT_EQ(cafe.RFind("CAF", kJNStringNPos, false), 6u);
    EXPECT_EQ(cafe.CompareTo("CAF\xC3\xA9 CAF\xC3\xA9", kJNStringNPos, false), 0);
    EXPECT_GT(cafe.CompareTo("CAF\xC3\xA9 CAF\xC3\xA8", kJNStringNPos, false), 0);
    EXPECT_EQ(cafe.str(), "CAF\xC3\xA9 Caf\xC3\xA9"); // the operands are not changed
    // Texts that differ only in bytes that are not UTF-8 stay different, and text after such a byte
    // is still compared and searched.
    EXPECT_FALSE(cJNString("AB\xFF").IsEqual("ab\xFE", 3, false));
    EXPECT_TRUE(cJNString("AB\xFF").IsEqual("ab\xFF", 3, false));
    EXPECT_NE(cJNString("x\xE9").CompareTo("X\xE8", kJNStringNPos, false), 0);
    const cJNString latin("Caf\xE9 NOIR");
    EXPECT_EQ(latin.Find("noir", 0, false), 5u);
    EXPECT_EQ(latin.RFind("CAF\xE9", kJNStringNPos, false), 0u);
}
