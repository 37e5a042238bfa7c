// One URL held as text and split on demand into scheme, user name, password, server, port, path,
// parameters, query and fragment. Resolves a URL relative to a base, removes "." and ".." segments
// from merged paths, rebuilds the text from the components and decodes percent escapes.
//
// Parsing is positional: each component ends at the first occurrence of a fixed delimiter. No
// characters are validated, no default port is filled in and IPv6 literals are not understood.
// Parameters, query and fragment keep their leading ';', '?' and '#', so that path, parameters,
// query and fragment written one after the other give back that part of the text.
//
// A plain value class. The const queries parse lazily and cache the components in the object, so
// one object must not be queried from two threads at once.
#pragma once

#include "ground/types.h"
#include "util/text/jn_string.h"

class cJNURL {
public:
    enum : uint32 {
        kTypeNone = 0,    // not parsed yet, or no kind recognised
        kTypeUnknown = 1, // another scheme, written as a name and a colon
        kTypeHTTP = 2,
        kTypeHTTPS = 3,
        kTypeFile = 4,
        kTypeFTP = 5,
        kTypeMailTo = 6,
        kTypeNews = 7, // news and nntp
        kTypeIRC = 8,
        kTypeRelative = 9,
    };

    cJNURL() = default;
    // The text is parsed on the first query. A text without "://" is read as a relative URL (or a
    // "name:" URL); an object constructed empty reads such a text as a server name instead.
    explicit cJNURL(const cJNString& text);
    cJNURL(const cJNURL& other) = default;
    cJNURL& operator=(const cJNURL& other);
    ~cJNURL() = default;

    // Queries; each parses the full URL first when the components are not up to date.
    uint32 GetURLType() const;
    const cJNString& GetScheme() const; // without the ':'
    const cJNString& GetUsername() const;
    const cJNString& GetPassword() const;
    const cJNString& GetServer() const; // without "//" and without the port
    const cJNString& GetAbsolutePath() const;
    const cJNString& GetParameters() const;                  // begins with ';' when present
    const cJNString& GetQuery() const;                       // begins with '?' when present
    const cJNString& GetFragment() const;                    // begins with '#' when present
    const cJNString& GetFullURL() const { return mFullURL; } // never parses
    // The stored port (0: none given). Does not parse: query another component first.
    uint32 GetPort() const { return mPort; }

    // Stores the text; with reparse the components are read again on the next query, otherwise
    // they stay as they were.
    void SetFullURL(const cJNString& text, bool reparse);
    // Each stores one component; the full URL follows only through MakeURLStringFromComponents.
    void SetScheme(const cJNString& s) { mScheme = s; }
    void SetUsername(const cJNString& s) { mUsername = s; }
    void SetPassword(const cJNString& s) { mPassword = s; }
    void SetServer(const cJNString& s) { mServer = s; }
    void SetAbsolutePath(const cJNString& s) { mAbsolutePath = s; }
    void SetParameters(const cJNString& s) { mParameters = s; }
    void SetQuery(const cJNString& s) { mQuery = s; }
    void SetFragment(const cJNString& s) { mFragment = s; }
    void SetPort(uint32 port) { mPort = port; }

    // Makes the object the URL that `text` names, read relative to `base` when a non-empty base is
    // given. Without a base the result is that of parsing the text; with one it is 1.
    uint32 ChangeURL(const cJNString& text, const cJNString* base);
    uint32 ChangeURL(const cJNString& text, cJNURL* base);
    // Rebuilds the full URL from the components; returns 1.
    uint32 MakeURLStringFromComponents();

    // Removes "." and ".." segments in place; returns 1. A ".." never climbs above the start of
    // the path: "/../x" gives "/x", "../x" and "a/../../x" give "x".
    static uint32 CanonicalizePath(cJNString& path);
    // out = in with percent escapes decoded, for use as a local path. Returns 1; returns 0 with out
    // emptied when decoding would change the path's structure: an escape that decodes to '/', '\'
    // or NUL or that would swallow a '/' ("%/x"), or a "." or ".." segment written with escapes
    // ("%2e%2e"), which would climb out of a path that was canonicalised while still encoded.
    static uint32 ConvertPathFromURLToLocalForm(const cJNString& in, cJNString& out);
    // The decoder: "%" and two hexadecimal digits give that byte, "%" and two other characters give
    // a blank, a "%" with fewer than two characters after it is copied; "%00" is kept as it stands
    // so that the result never holds a NUL. in and out may be the same string.
    static void ConvertPathFromEndodedForm(const cJNString& in, cJNString& out);

    // Parsing steps. Each takes the rest of the text, removes from its front what it consumed,
    // stores what it found and returns 1 on success.
    uint32 ParseURL(cJNString& text);
    uint32 ParseURLConst(cJNString& text) const;
    uint32 ParseScheme(cJNString& text);
    uint32 ParseUsernameAndPassword(cJNString& text);
    uint32 ParseServerAndPort(cJNString& text);
    uint32 ParseURLHTTP(cJNString& text);
    uint32 ParseURLFILE(cJNString& text);
    uint32 ParseURLFTP(cJNString& text);
    uint32 ParseURLMailTo(cJNString& text);
    uint32 ParseURLNNTP(cJNString& text);
    uint32 ParseURLIRC(cJNString& text);
    uint32 ParseURLRelative(cJNString& text);
    uint32 ParseURLUnknown(cJNString& text);

private:
    void ParseIfNeeded() const;
    void ClearComponents();

    // The const queries fill the components lazily, hence mutable.
    uint8 mTextConstructed = 0;
    mutable uint8 mParsed = 0;
    mutable uint32 mType = kTypeNone;
    cJNString mFullURL;
    mutable cJNString mScheme;
    mutable cJNString mUsername;
    mutable cJNString mPassword;
    mutable cJNString mServer;
    mutable cJNString mAbsolutePath;
    mutable cJNString mParameters;
    mutable cJNString mQuery;
    mutable cJNString mFragment;
    mutable uint32 mPort = 0;
};
