#include <gtest/gtest.h>

#include <cstring>

#include "util/system/jn_url.h"

namespace {

struct ParseCase {
    const char* text;
    uint32 type;
    const char* scheme;
    const char* user;
    const char* password;
    const char* server;
    uint32 port;
    const char* path;
    const char* params;
    const char* query;
    const char* fragment;
};

void ExpectComponents(const cJNURL& u, const ParseCase& c) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(u.GetURLType(), c.type);
    EXPECT_STREQ(u.GetScheme().ToChar(), c.scheme);
    EXPECT_STREQ(u.GetUsername().ToChar(), c.user);
    EXPECT_STREQ(u.GetPassword().ToChar(), c.password);
    EXPECT_STREQ(u.GetServer().ToChar(), c.server);
    EXPECT_EQ(u.GetPort(), c.port);
    EXPECT_STREQ(u.GetAbsolutePath().ToChar(), c.path);
    EXPECT_STREQ(u.GetParameters().ToChar(), c.params);
    EXPECT_STREQ(u.GetQuery().ToChar(), c.query);
    EXPECT_STREQ(u.GetFragment().ToChar(), c.fragment);
}

cJNString Resolve(const char* text, const char* base) {
    cJNURL u;
    const cJNString b(base);
    EXPECT_EQ(u.ChangeURL(cJNString(text), &b), 1u);
    return u.GetFullURL();
}

} // namespace

TEST(JNURL, ParsesTextConstructedURLs) {
    const ParseCase cases[] = {
        {"HTTP://Host:8080/dir/page;p?q#f", 2, "http", "", "", "Host", 8080, "/dir/page", ";p", "?q", "#f"},
        {"https://host/", 3, "https", "", "", "host", 0, "/", "", "", ""},
        {"ftps://host/", 5, "ftps", "", "", "host", 0, "/", "", "", ""},
        {"http://host", 2, "http", "", "", "host", 0, "/", "", "", ""},
        {"http://host?x", 2, "http", "", "", "host", 0, "", "", "?x", ""},
        {"http://host:", 2, "http", "", "", "host", 0, "/", "", "", ""},
        {"http://host;p?q", 2, "http", "", "", "host", 0, "", ";p", "?q", ""},
        {"url:http://h/x", 2, "http", "", "", "h", 0, "/x", "", "", ""},
        {"http://u:pw@h:81/p", 2, "http", "u", "pw", "h", 81, "/p", "", "", ""},
        {"ftp://anon@h/dir;type=i", 5, "ftp", "anon", "", "h", 0, "/dir", ";type=i", "", ""},
        {"ftp://h", 5, "ftp", "", "", "h", 0, "/", "", "", ""},
        {"irc://irc.net:6667/chan", 8, "irc", "", "", "irc.net", 6667, "/chan", "", "", ""},
        {"file:///dir/name", 4, "file", "", "", "", 0, "/dir/name", "", "", ""},
        {"file://host/x", 4, "file", "", "", "", 0, "host/x", "", "", ""},
        {"mailto:name", 6, "mailto", "", "", "", 0, "name", "", "", ""},
        {"news://host/group", 7, "news", "", "", "", 0, "//host/group", "", "", ""},
        {"C:\\dir", 1, "C", "", "", "", 0, "\\dir", "", "", ""},
        {"a/b.html", 9, "", "", "", "", 0, "a/b.html", "", "", ""},
        {"//srv:9/a?b", 9, "", "", "", "srv", 9, "/a", "", "?b", ""},
        {"gopher://h/x", 9, "gopher", "", "", "h", 0, "/x", "", "", ""},
        // The fragment is not cut by a '?' inside it, and the parameters end at the '#'.
        {"http://h/p;a#b?c", 2, "http", "", "", "h", 0, "/p", ";a", "", "#b?c"},
        // A port too large for 32 bits counts as none; only the digit run is consumed.
        {"http://h:99999999999/x", 2, "http", "", "", "h", 0, "/x", "", "", ""},
        {"http://h:80x/y", 2, "http", "", "", "h", 80, "x/y", "", "", ""},
    };
    for (const auto& c : cases)
        ExpectComponents(cJNURL(cJNString(c.text)), c);
}

TEST(JNURL, AuthorityEndsAtPathQueryOrFragment) {
    // An '@' or ':' after the first '/', '?' or '#' belongs to the path, query or fragment and can
    // neither start the server nor give a port.
    const ParseCase cases[] = {
        {"http://h/p?e=a@b", 2, "http", "", "", "h", 0, "/p", "", "?e=a@b", ""},
        {"http://h?e=a@evil/x", 2, "http", "", "", "h", 0, "", "", "?e=a@evil/x", ""},
        {"http://h#a@evil", 2, "http", "", "", "h", 0, "", "", "", "#a@evil"},
        {"http://good/x@evil/y", 2, "http", "", "", "good", 0, "/x@evil/y", "", "", ""},
        {"http://u@good/x@evil", 2, "http", "u", "", "good", 0, "/x@evil", "", "", ""},
        {"http://h?x:1/y", 2, "http", "", "", "h", 0, "", "", "?x:1/y", ""},
        {"ftp://h?a@b", 5, "ftp", "", "", "h", 0, "?a@b", "", "", ""},
        {"//h#x:5", 9, "", "", "", "h", 0, "", "", "", "#x:5"},
        // A "://" inside the query of a relative text is no scheme.
        {"page.html?next=http://evil/x", 9, "", "", "", "", 0, "page.html", "", "?next=http://evil/x", ""},
    };
    for (const auto& c : cases)
        ExpectComponents(cJNURL(cJNString(c.text)), c);
}

TEST(JNURL, EmptyConstructedObjectReadsServerNames) {
    const ParseCase cases[] = {
        {"www.a/x", 2, "", "", "", "www.a", 0, "/x", "", "", ""},
        {"ftp.b", 5, "", "", "", "ftp.b", 0, "/", "", "", ""},
        {"irc.c:7/x", 8, "", "", "", "irc.c", 7, "/x", "", "", ""},
        {"http://h/x", 2, "http", "", "", "h", 0, "/x", "", "", ""},
    };
    for (const auto& c : cases) {
        cJNURL u;
        u.SetFullURL(cJNString(c.text), true);
        ExpectComponents(u, c);
    }
    // No recognised kind: type 0, no components, and the text is read again at each query.
    cJNURL u;
    u.SetFullURL(cJNString("example.org/x"), true);
    EXPECT_EQ(u.GetURLType(), 0u);
    EXPECT_STREQ(u.GetAbsolutePath().ToChar(), "");
    u.SetFullURL(cJNString("www.example.org/x"), false); // no reparse flag needed: never parsed
    EXPECT_EQ(u.GetURLType(), 2u);
}

TEST(JNURL, MailToWithoutAddressStaysUnparsed) {
    cJNURL u(cJNString("mailto:"));
    EXPECT_EQ(u.GetURLType(), 6u);
    EXPECT_STREQ(u.GetScheme().ToChar(), "mailto");
    // Still unparsed: a later change of the text is picked up without asking for a reparse.
    u.SetFullURL(cJNString("mailto:a@b"), false);
    EXPECT_STREQ(u.GetAbsolutePath().ToChar(), "a@b");
}

TEST(JNURL, SetFullURLWithoutReparseKeepsComponents) {
    cJNURL u(cJNString("http://a/x"));
    EXPECT_STREQ(u.GetServer().ToChar(), "a");
    u.SetFullURL(cJNString("http://b/y"), false);
    EXPECT_STREQ(u.GetServer().ToChar(), "a");
    u.SetFullURL(cJNString("http://b/y"), true);
    EXPECT_STREQ(u.GetServer().ToChar(), "b");
}

TEST(JNURL, RebuildsTextFromComponents) {
    const struct {
        const char* text;
        const char* rebuilt;
    } cases[] = {
        {"http://user:pw@host:8080/a;p?q#f", "http://user:pw@host:8080/a;p?q#f"},
        {"HTTP://user@Host/", "http://user@Host/"},
        {"http://host", "http://host/"},
        {"file:///dir/name", "file:///dir/name"},
        {"mailto:name@x", "mailto:name@x"},
        {"news://host/group", "news://host/group"},
        {"C:\\dir", "C:\\dir"},
        {"urn:isbn:123", "urn:isbn:123"},
        {"a/b.html", "a/b.html"},
        {"//srv/a", "//srv/a"},
        // What follows a port that is no number stays apart from the server.
        {"http://h:-1/", "http://h:-1/"},
        {"ftp://h:x/y", "ftp://h:x/y"},
        {"http://h:80x/y", "http://h:80x/y"},
        {"http://h:;p", "http://h;p"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        cJNURL u(cJNString(c.text));
        EXPECT_EQ(u.MakeURLStringFromComponents(), 1u);
        EXPECT_STREQ(u.GetFullURL().ToChar(), c.rebuilt);
        // The rebuilt text names the same server and port (the server is read first: reading the
        // port alone does not parse).
        const cJNURL again(u.GetFullURL());
        EXPECT_STREQ(again.GetServer().ToChar(), u.GetServer().ToChar());
        EXPECT_EQ(again.GetPort(), u.GetPort());
    }

    // Setters feed the rebuild; type and flags stay.
    cJNURL u(cJNString("http://h/x"));
    EXPECT_EQ(u.GetURLType(), 2u);
    u.SetServer(cJNString("other"));
    u.SetPort(99);
    u.SetQuery(cJNString("?k=v"));
    EXPECT_STREQ(u.GetFullURL().ToChar(), "http://h/x"); // not before the rebuild
    u.MakeURLStringFromComponents();
    EXPECT_STREQ(u.GetFullURL().ToChar(), "http://other:99/x?k=v");
    EXPECT_EQ(u.GetURLType(), 2u);

    // Nothing recognised: the text is kept rather than replaced by an empty rebuild.
    cJNURL none;
    none.SetFullURL(cJNString("example.org"), true);
    none.MakeURLStringFromComponents();
    EXPECT_STREQ(none.GetFullURL().ToChar(), "example.org");
}

TEST(JNURL, ResolvesAgainstBase) {
    const struct {
        const char* base;
        const char* text;
        const char* result;
    } cases[] = {
        {"http://host/a/b/c.html", "../d.html", "http://host/a/d.html"},
        {"http://host/a/b/c.html", "./d.html", "http://host/a/b/d.html"},
        {"http://host/a/b/c.html", "/x", "http://host/x"},
        {"http://host/a/b/c.html", "?x", "http://host/a/b/c.html?x"},
        {"http://host/a/b/c.html", "#f", "http://host/a/b/c.html#f"},
        {"http://host/a/b/c.html", "", "http://host/a/b/c.html"},
        {"http://host/p?y#z", "?x", "http://host/p?x"},
        {"http://host/p;q?y#z", "#f", "http://host/p;q?y#f"},
        {"http://host/a/b", "../../../../x", "http://host/x"},
        {"http://u:pw@host:81/a/b", "c", "http://u:pw@host:81/a/c"},
        {"http://host/a/b", "ftp://other/x", "ftp://other/x"},
        {"file:///dir/a.txt", "b.txt", "file:///dir/b.txt"},
        {"dir/page.html", "x.html", "dir/x.html"},
        // A base path without '/' has no directory to merge with.
        {"page.html", "x.html", "x.html"},
        // A "://" in the query of the relative text does not make it absolute.
        {"http://host/a/b", "c?u=http://evil/", "http://host/a/c?u=http://evil/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " + " + c.text);
        EXPECT_STREQ(Resolve(c.text, c.base).ToChar(), c.result);
    }
}

TEST(JNURL, BaseCredentialsStayWithTheBaseServer) {
    // A relative text that names its own server does not inherit the base's user, password or
    // port: they belong to the base's server.
    EXPECT_STREQ(Resolve("//evil/y", "http://user:secret@good:8080/x").ToChar(), "http://evil/y");
    EXPECT_STREQ(Resolve("//evil:9/y", "http://user:secret@good/x").ToChar(), "http://evil:9/y");
}

TEST(JNURL, ChangeURLVariants) {
    // Without a base the text is parsed at once and the parse result returned.
    cJNURL u;
    EXPECT_EQ(u.ChangeURL(cJNString("http://h/x"), static_cast<const cJNString*>(nullptr)), 1u);
    EXPECT_STREQ(u.GetServer().ToChar(), "h");
    const cJNString empty;
    EXPECT_EQ(u.ChangeURL(cJNString("mailto:"), &empty), 0u); // an empty base counts as none

    // The relative result takes the type of the text.
    cJNURL base(cJNString("http://host/a/b.html"));
    cJNURL r;
    EXPECT_EQ(r.ChangeURL(cJNString("c.html"), &base), 1u);
    EXPECT_STREQ(r.GetFullURL().ToChar(), "http://host/a/c.html");
    EXPECT_EQ(r.GetURLType(), 9u);
    EXPECT_STREQ(r.GetServer().ToChar(), "host");

    // The base may be the object itself.
    EXPECT_EQ(base.ChangeURL(cJNString("../z"), &base), 1u);
    EXPECT_STREQ(base.GetFullURL().ToChar(), "http://host/z");
    const cJNString own = base.GetFullURL();
    EXPECT_EQ(base.ChangeURL(base.GetFullURL(), &own), 1u);
    EXPECT_STREQ(base.GetFullURL().ToChar(), "http://host/z");

    // An empty base URL object counts as none.
    cJNURL noBase;
    cJNURL v;
    EXPECT_EQ(v.ChangeURL(cJNString("http://a/"), &noBase), 1u);
    EXPECT_STREQ(v.GetFullURL().ToChar(), "http://a/");
}

TEST(JNURL, AssignmentCopiesEverything) {
    cJNURL a(cJNString("http://u:p@h:5/x;y?z#w"));
    EXPECT_EQ(a.GetURLType(), 2u);
    cJNURL b;
    b = a;
    cJNURL& alias = b;
    b = alias;
    EXPECT_EQ(b.GetURLType(), 2u);
    EXPECT_EQ(b.GetPort(), 5u);
    EXPECT_STREQ(b.GetPassword().ToChar(), "p");
    EXPECT_STREQ(b.GetFullURL().ToChar(), "http://u:p@h:5/x;y?z#w");
    // The text-constructed flag travels with it: a relative text stays relative on reparse.
    b.SetFullURL(cJNString("x/y"), true);
    EXPECT_EQ(b.GetURLType(), 9u);
}

TEST(JNURL, CanonicalizePath) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"a/b/../c", "a/c"},
        {"/../x", "/x"},
        {"a/b/..", "a/"},
        {"./a", "a"},
        {"a/.", "a/"},
        {"../../x", "x"},
        {".", ""},
        {"/a/./b/./c", "/a/b/c"},
        {"a/././b", "a/b"},
        {"a./b", "a./b"},
        {"a/..b/c", "a/..b/c"},
        {"/a/b/../../c", "/c"},
        {"/a/../../../etc", "/etc"},
        {"/..", "/"},
        {"/a/..", "/"},
        {"a/../../x", "x"},
        {"../x", "x"},
        {"..", ""},
        {"", ""},
        {"/", "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        cJNString p(c.in);
        EXPECT_EQ(cJNURL::CanonicalizePath(p), 1u);
        EXPECT_STREQ(p.ToChar(), c.out);
    }
}

TEST(JNURL, PercentDecoding) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"%41%62c", "Abc"}, {"%zz1", " 1"},   {"50%", "50%"},
        {"%4", "%4"},       {"a+b", "a+b"},   {"%e0%B8%81", "\xe0\xb8\x81"},
        {"%00x", "%00x"},   {"a%2Fb", "a/b"}, {"%%41", " 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        cJNString out("junk");
        cJNURL::ConvertPathFromEndodedForm(cJNString(c.in), out);
        EXPECT_STREQ(out.ToChar(), c.out);
        EXPECT_EQ(std::strlen(out.ToChar()), out.Strlen()); // never an embedded NUL
    }
    // In place.
    cJNString s("%41%42");
    cJNURL::ConvertPathFromEndodedForm(s, s);
    EXPECT_STREQ(s.ToChar(), "AB");
}

TEST(JNURL, LocalFormKeepsPathStructure) {
    const struct {
        const char* in;
        uint32 result;
        const char* out;
    } cases[] = {
        {"/dir/my%20file.txt", 1, "/dir/my file.txt"},
        {"/a/%41/b", 1, "/a/A/b"},
        {"/a/..%2e./b", 1, "/a/..../b"}, // four dots: a name, not a climb
        {"/a/%2e%2e%2e/b", 1, "/a/.../b"},
        {"/a/.%2ehidden", 1, "/a/..hidden"},
        // Refused: dot segments written with escapes, encoded separators and NUL.
        {"/files/%2e%2e/%2e%2e/etc/passwd", 0, ""},
        {"/files/%2E./x", 0, ""},
        {"/files/.%2e", 0, ""},
        {"%2e%2e/x", 0, ""},
        {"/files/%2e/x", 0, ""},
        {"/files/..%2fetc", 0, ""},
        {"/files/..%5Cetc", 0, ""},
        {"/files/a%00.txt", 0, ""},
        {"/files/%/../x", 0, ""},
        {"/files/a%x/..", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        cJNString out("junk");
        EXPECT_EQ(cJNURL::ConvertPathFromURLToLocalForm(cJNString(c.in), out), c.result);
        EXPECT_STREQ(out.ToChar(), c.out);
    }

    // The whole chain a file URL goes through: canonicalising the encoded path and decoding it
    // never yields a path that climbs out.
    cJNURL u(cJNString("file:///data/maps/%2e%2e/%2e%2e/etc/passwd"));
    cJNString path = u.GetAbsolutePath();
    cJNURL::CanonicalizePath(path);
    cJNString local;
    EXPECT_EQ(cJNURL::ConvertPathFromURLToLocalForm(path, local), 0u);
    EXPECT_EQ(local.Find("..", 0, true), kJNStringNPos);
}
