// URLs made of the delimiters the parser cuts on, in every order: parsing, resolving and cleaning
// paths must finish, stay within the text and keep the rules that hold for every input.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "util/system/jn_url.h"
#include "util/text/jn_string.h"

namespace {

std::string RandomText(std::mt19937& rng, size_t maxLength) {
    static const char alphabet[] = "/.:@?#;%a1Fhttps:/file:mailto:www.";
    std::string s(rng() % (maxLength + 1), ' ');
    for (char& c : s)
        c = alphabet[rng() % (sizeof(alphabet) - 1)];
    return s;
}

} // namespace

TEST(JNURLRandomText, EveryTextParsesResolvesAndCleansUp) {
    std::mt19937 rng(20261220);
    for (int round = 0; round < 20000; ++round) {
        const std::string text = RandomText(rng, 24);
        const std::string base = RandomText(rng, 24);
        SCOPED_TRACE("text '" + text + "' base '" + base + "'");

        const cJNURL url{cJNString(text.c_str())};
        const uint32 type = url.GetURLType();
        ASSERT_LE(type, 9u);
        // The components each keep their delimiter in front.
        const std::string params = url.GetParameters().ToChar();
        const std::string query = url.GetQuery().ToChar();
        const std::string fragment = url.GetFragment().ToChar();
        ASSERT_TRUE(params.empty() || params[0] == ';');
        ASSERT_TRUE(query.empty() || query[0] == '?');
        ASSERT_TRUE(fragment.empty() || fragment[0] == '#');

        cJNURL resolved;
        cJNString baseText(base.c_str());
        resolved.ChangeURL(cJNString(text.c_str()), &baseText);
        (void)resolved.GetAbsolutePath();
        cJNURL rebuilt(resolved);
        EXPECT_EQ(rebuilt.MakeURLStringFromComponents(), 1u);

        // Cleaning never lengthens a path and leaves no "/../" behind.
        cJNString path(text.c_str());
        ASSERT_EQ(cJNURL::CanonicalizePath(path), 1u);
        const std::string clean = path.ToChar();
        ASSERT_LE(clean.size(), text.size());
        ASSERT_EQ(clean.find("/../"), std::string::npos) << clean;

        cJNString decoded;
        cJNURL::ConvertPathFromEndodedForm(cJNString(text.c_str()), decoded);
        ASSERT_LE(decoded.Strlen(), text.size());
        cJNString local;
        cJNURL::ConvertPathFromURLToLocalForm(cJNString(text.c_str()), local);
    }
}
