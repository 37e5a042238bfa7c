#include "util/system/jn_url.h"

#include <string>

namespace {

constexpr std::string::size_type kNPos = std::string::npos;

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

// A character that may stand in a scheme name.
bool IsSchemeChar(char c) {
    return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '+' || c == '.' || c == '-';
}

bool IsSchemeName(const std::string& s, std::string::size_type n) {
    for (std::string::size_type i = 0; i < n; ++i)
        if (!IsSchemeChar(s[i]))
            return false;
    return true;
}

bool StartsWith(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

std::string LowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The end of the authority (user information, server and port) of a text that follows "//": the
// first '/', '?' or '#', else the end of the text. Nothing after it can change the server.
std::string::size_type AuthorityEnd(const std::string& s, std::string::size_type from) {
    const auto end = s.find_first_of("/?#", from);
    return end == kNPos ? s.size() : end;
}

} // namespace

cJNURL::cJNURL(const cJNString& text) : mTextConstructed(1), mFullURL(text) {}

cJNURL& cJNURL::operator=(const cJNURL& other) {
    if (this == &other)
        return *this;
    mTextConstructed = other.mTextConstructed;
    mParsed = other.mParsed;
    mType = other.mType;
    mFullURL = other.mFullURL;
    mScheme = other.mScheme;
    mUsername = other.mUsername;
    mPassword = other.mPassword;
    mServer = other.mServer;
    mAbsolutePath = other.mAbsolutePath;
    mParameters = other.mParameters;
    mQuery = other.mQuery;
    mFragment = other.mFragment;
    mPort = other.mPort;
    return *this;
}

void cJNURL::ParseIfNeeded() const {
    if (mParsed)
        return;
    cJNString copy(mFullURL);
    ParseURLConst(copy);
}

uint32 cJNURL::GetURLType() const {
    ParseIfNeeded();
    return mType;
}

const cJNString& cJNURL::GetScheme() const {
    ParseIfNeeded();
    return mScheme;
}

const cJNString& cJNURL::GetUsername() const {
    ParseIfNeeded();
    return mUsername;
}

const cJNString& cJNURL::GetPassword() const {
    ParseIfNeeded();
    return mPassword;
}

const cJNString& cJNURL::GetServer() const {
    ParseIfNeeded();
    return mServer;
}

const cJNString& cJNURL::GetAbsolutePath() const {
    ParseIfNeeded();
    return mAbsolutePath;
}

const cJNString& cJNURL::GetParameters() const {
    ParseIfNeeded();
    return mParameters;
}

const cJNString& cJNURL::GetQuery() const {
    ParseIfNeeded();
    return mQuery;
}

const cJNString& cJNURL::GetFragment() const {
    ParseIfNeeded();
    return mFragment;
}

void cJNURL::SetFullURL(const cJNString& text, bool reparse) {
    mFullURL = text;
    if (reparse)
        mParsed = 0;
}

void cJNURL::ClearComponents() {
    mScheme = "";
    mUsername = "";
    mPassword = "";
    mServer = "";
    mAbsolutePath = "";
    mParameters = "";
    mQuery = "";
    mFragment = "";
}

// ---- Parsing ----------------------------------------------------------------------------------

uint32 cJNURL::ParseURLConst(cJNString& text) const {
    // Every member a parse writes is mutable, so this is sound even on a const object.
    return const_cast<cJNURL*>(this)->ParseURL(text);
}

uint32 cJNURL::ParseURL(cJNString& text) {
    mType = kTypeNone;
    ClearComponents();
    mPort = 0;
    ParseScheme(text);

    uint32 result = 0;
    switch (mType) {
    case kTypeHTTP:
    case kTypeHTTPS:
        ParseUsernameAndPassword(text);
        ParseServerAndPort(text);
        result = ParseURLHTTP(text);
        break;
    case kTypeFile:
        ParseServerAndPort(text);
        result = ParseURLFILE(text);
        break;
    case kTypeFTP:
        ParseUsernameAndPassword(text);
        ParseServerAndPort(text);
        result = ParseURLFTP(text);
        break;
    case kTypeMailTo:
        result = ParseURLMailTo(text);
        break;
    case kTypeNews:
        result = ParseURLNNTP(text);
        break;
    case kTypeIRC:
        ParseUsernameAndPassword(text);
        ParseServerAndPort(text);
        result = ParseURLIRC(text);
        break;
    case kTypeRelative:
        ParseServerAndPort(text);
        result = ParseURLRelative(text);
        break;
    case kTypeUnknown:
        result = ParseURLUnknown(text);
        break;
    default:
        result = 0;
        break;
    }
    // A text of no recognised kind, or a mail or news URL with nothing after the scheme, stays
    // unparsed and is read again at the next query.
    mParsed = result ? 1 : 0;
    return result;
}

uint32 cJNURL::ParseScheme(cJNString& text) {
    mType = kTypeNone;
    mScheme = "";
    std::string t = text.str();

    if (StartsWith(t, "URL:") || StartsWith(t, "url:"))
        t.erase(0, 4);

    if (StartsWith(t, "mailto:")) {
        mScheme = "mailto";
        mType = kTypeMailTo;
        t.erase(0, 7);
        text = cJNString(t);
        return 1;
    }

    // Only a scheme name may stand before "://"; a "://" inside a path or query of a relative
    // text ("page.html?next=http://x/") is part of that text.
    const auto sep = t.find("://");
    if (sep != kNPos && IsSchemeName(t, sep)) {
        mScheme = cJNString(LowerAscii(t.substr(0, sep)));
        t.erase(0, sep + 1);
    }

    if (!mScheme.empty()) {
        // Prefix tests in this order: "ftps" counts as ftp, "https" is tested before "http".
        static const struct {
            const char* prefix;
            uint32 type;
        } kSchemes[] = {{"https", kTypeHTTPS},   {"http", kTypeHTTP}, {"file", kTypeFile}, {"ftp", kTypeFTP},
                        {"mailto", kTypeMailTo}, {"news", kTypeNews}, {"nntp", kTypeNews}, {"irc", kTypeIRC}};
        for (const auto& s : kSchemes) {
            if (StartsWith(mScheme.str(), s.prefix)) {
                mType = s.type;
                break;
            }
        }
    }

    if (mType == kTypeNone) {
        if (!mTextConstructed) {
            // Read as a bare server name, the kind guessed from its first label.
            if (StartsWith(t, "www."))
                mType = kTypeHTTP;
            else if (StartsWith(t, "ftp."))
                mType = kTypeFTP;
            else if (StartsWith(t, "news.") || StartsWith(t, "nntp."))
                mType = kTypeNews;
            else if (StartsWith(t, "irc."))
                mType = kTypeIRC;
            t.insert(0, "//");
        } else {
            mType = kTypeRelative;
            const auto colon = t.find(':');
            if (colon != kNPos && colon > 0 && IsSchemeName(t, colon)) {
                mType = kTypeUnknown;
                mScheme = cJNString(t.substr(0, colon));
                t.erase(0, colon + 1);
            }
        }
    }
    text = cJNString(t);
    return 1;
}

uint32 cJNURL::ParseUsernameAndPassword(cJNString& text) {
    mUsername = "";
    mPassword = "";
    std::string t = text.str();
    if (!StartsWith(t, "//"))
        return 1;
    // The user information ends at an '@' inside the authority only: an '@' in the path, query or
    // fragment never changes the server.
    const auto end = AuthorityEnd(t, 2);
    const auto at = t.find('@', 2);
    if (at == kNPos || at >= end)
        return 1;
    const std::string info = t.substr(2, at - 2);
    t.erase(2, at - 2 + 1);
    const auto colon = info.find(':');
    if (colon != kNPos) {
        mUsername = cJNString(info.substr(0, colon));
        mPassword = cJNString(info.substr(colon + 1));
    } else {
        mUsername = cJNString(info);
    }
    text = cJNString(t);
    return 1;
}

uint32 cJNURL::ParseServerAndPort(cJNString& text) {
    mServer = "";
    mPort = 0;
    std::string t = text.str();
    if (!StartsWith(t, "//"))
        return 1; // a relative path keeps its form
    t.erase(0, 2);
    if (mType == kTypeFile) {
        // Everything after "//", a host name included, becomes the path.
        text = cJNString(t);
        return 1;
    }

    const auto end = AuthorityEnd(t, 0);
    const auto colon = t.find(':');
    if (colon < end) {
        mServer = cJNString(t.substr(0, colon));
        auto digitsEnd = colon + 1;
        while (digitsEnd < t.size() && IsAsciiDigit(t[digitsEnd]))
            ++digitsEnd;
        // Only the first 15 digits count; a value that does not fit 32 bits gives no port.
        uint64 value = 0;
        for (auto i = colon + 1; i < digitsEnd && i < colon + 1 + 15; ++i)
            value = value * 10 + static_cast<uint64>(t[i] - '0');
        mPort = value <= 0xFFFFFFFFu ? static_cast<uint32>(value) : 0;
        t.erase(0, digitsEnd);
    } else if (end < t.size() && t[end] == '/') {
        mServer = cJNString(t.substr(0, end));
        t.erase(0, end);
    } else {
        // The authority ends at '?', '#' or the end of the text. For http a ';' ends the server
        // as well, starting the parameters.
        std::string::size_type cut = kNPos;
        if (mType == kTypeHTTP || mType == kTypeHTTPS) {
            const auto semi = t.find(';');
            if (semi != kNPos && semi > 0 && semi < end)
                cut = semi;
        }
        if (cut == kNPos)
            cut = end;
        mServer = cJNString(t.substr(0, cut));
        t.erase(0, cut);
    }
    text = cJNString(t);
    return 1;
}

uint32 cJNURL::ParseURLHTTP(cJNString& text) {
    mAbsolutePath = "";
    mParameters = "";
    mQuery = "";
    mFragment = "";
    std::string t = text.str();
    if (t.empty()) {
        if (mType != kTypeRelative)
            mAbsolutePath = "/";
        return 1;
    }

    std::string path;
    // Parameters: a ';' before any '?' and '#' starts them; they run to the first '?' or '#'.
    const auto semi = t.find(';');
    if (semi != kNPos && semi < t.find_first_of("?#")) {
        const auto end = t.find_first_of("?#", semi);
        const auto stop = end == kNPos ? t.size() : end;
        mParameters = cJNString(t.substr(semi, stop - semi));
        path = t.substr(0, semi);
        t.erase(0, stop);
    }
    // Query: a '?' before any '#' starts it; it runs to the first '#'.
    const auto q = t.find('?');
    if (q != kNPos && q < t.find('#')) {
        const auto hash = t.find('#', q);
        const auto stop = hash == kNPos ? t.size() : hash;
        mQuery = cJNString(t.substr(q, stop - q));
        if (path.empty())
            path = t.substr(0, q);
        t.erase(0, stop);
    }
    // Fragment: from the '#' to the end.
    const auto hash = t.find('#');
    if (hash != kNPos) {
        mFragment = cJNString(t.substr(hash));
        if (path.empty())
            path = t.substr(0, hash);
        t.clear();
    }
    if (path.empty())
        path = t;
    mAbsolutePath = cJNString(path);
    text = "";
    return 1;
}

uint32 cJNURL::ParseURLIRC(cJNString& text) {
    return ParseURLHTTP(text);
}

uint32 cJNURL::ParseURLRelative(cJNString& text) {
    return ParseURLHTTP(text);
}

uint32 cJNURL::ParseURLFILE(cJNString& text) {
    mParameters = "";
    mQuery = "";
    mFragment = "";
    mAbsolutePath = text;
    text = "";
    return 1;
}

uint32 cJNURL::ParseURLFTP(cJNString& text) {
    mParameters = "";
    mQuery = "";
    mFragment = "";
    const std::string& t = text.str();
    const auto semi = t.find(';');
    if (semi != kNPos) {
        mAbsolutePath = cJNString(t.substr(0, semi));
        mParameters = cJNString(t.substr(semi));
    } else {
        mAbsolutePath = text;
    }
    if (t.empty())
        mAbsolutePath = "/";
    text = "";
    return 1;
}

uint32 cJNURL::ParseURLMailTo(cJNString& text) {
    mParameters = "";
    mQuery = "";
    mFragment = "";
    mAbsolutePath = text;
    text = "";
    return mAbsolutePath.empty() ? 0 : 1;
}

uint32 cJNURL::ParseURLNNTP(cJNString& text) {
    return ParseURLMailTo(text);
}

uint32 cJNURL::ParseURLUnknown(cJNString& text) {
    ParseURLFILE(text);
    return 1;
}

// ---- Rebuilding and resolving -----------------------------------------------------------------

uint32 cJNURL::MakeURLStringFromComponents() {
    ParseIfNeeded();
    if (mType == kTypeNone && !mParsed)
        return 1; // nothing was recognised: keep the text rather than replace it with nothing

    const bool hasAuthority = !mServer.empty() || !mUsername.empty() || !mPassword.empty() || mPort != 0;
    std::string out;
    if (!mScheme.empty()) {
        out += mScheme.str();
        out += ':';
    }
    // "//" goes before an authority, and after a scheme whose URLs carry one even when it is
    // empty ("file:///dir"). Mail URLs and "name:" URLs never had it; a news path keeps its own.
    const bool slashes = mType != kTypeMailTo && mType != kTypeUnknown &&
                         (hasAuthority || (!mScheme.empty() && !mAbsolutePath.BeginsWith("//", 2)));
    if (slashes)
        out += "//";
    if (!mUsername.empty() || !mPassword.empty()) {
        out += mUsername.str();
        if (!mPassword.empty()) {
            out += ':';
            out += mPassword.str();
        }
        out += '@';
    }
    out += mServer.str();
    if (mPort != 0) {
        out += ':';
        out += std::to_string(mPort);
    } else if (hasAuthority) {
        // No port is written for 0, but a rest that does not end the authority (what followed a
        // port that was no number, as in "h:-1/") would then join the server: an empty port keeps
        // it apart, and reads back as the same components.
        const std::string rest = mAbsolutePath.str() + mParameters.str() + mQuery.str() + mFragment.str();
        const bool semicolonEnds = mType == kTypeHTTP || mType == kTypeHTTPS;
        const bool apart = rest.empty() || rest[0] == '/' || rest[0] == '?' || rest[0] == '#' ||
                           (semicolonEnds && rest[0] == ';');
        if (!apart)
            out += ':';
    }
    out += mAbsolutePath.str();
    out += mParameters.str();
    out += mQuery.str();
    out += mFragment.str();
    mFullURL = cJNString(out);
    return 1;
}

uint32 cJNURL::ChangeURL(const cJNString& textIn, const cJNString* baseIn) {
    // Either argument may be this object's own full URL, which the reset below empties.
    const cJNString text(textIn);
    const bool hasBase = baseIn && !baseIn->empty();
    const cJNString base = hasBase ? *baseIn : cJNString();

    mParsed = 0;
    mType = kTypeNone;
    mPort = 0;
    mFullURL = "";

    if (!hasBase) {
        mFullURL = text;
        cJNString copy(text);
        return ParseURL(copy);
    }
    if (text.empty()) {
        mFullURL = base;
        return 1;
    }

    cJNURL n(text);
    n.ParseIfNeeded();
    cJNURL b(base);
    b.ParseIfNeeded();

    if (!n.mScheme.empty()) {
        mFullURL = text;
        return 1;
    }

    n.mScheme = b.mScheme;
    if (n.mServer.empty()) {
        // The whole authority comes from the base. A text that names its own server keeps its
        // own (empty) user information and port: the base's password never goes to another host.
        n.mServer = b.mServer;
        if (n.mUsername.empty())
            n.mUsername = b.mUsername;
        if (n.mPassword.empty())
            n.mPassword = b.mPassword;
        if (n.mPort == 0)
            n.mPort = b.mPort;
    }

    const std::string& np = n.mAbsolutePath.str();
    if (!np.empty() && np[0] != '/') {
        // Merge with the directory of the base path (empty when the base path has no '/').
        const std::string& bp = b.mAbsolutePath.str();
        const auto slash = bp.rfind('/');
        cJNString merged(slash == kNPos ? np : bp.substr(0, slash + 1) + np);
        CanonicalizePath(merged);
        n.mAbsolutePath = merged;
    } else if (np.empty()) {
        n.mAbsolutePath = b.mAbsolutePath;
        if (n.mParameters.empty()) {
            n.mParameters = b.mParameters;
            if (n.mQuery.empty()) {
                n.mQuery = b.mQuery;
                if (n.mFragment.empty())
                    n.mFragment = b.mFragment;
            }
        }
    }

    n.MakeURLStringFromComponents();
    *this = n;
    return 1;
}

uint32 cJNURL::ChangeURL(const cJNString& text, cJNURL* base) {
    if (base && !base->mFullURL.empty()) {
        const cJNString baseText(base->mFullURL);
        return ChangeURL(text, &baseText);
    }
    return ChangeURL(text, static_cast<const cJNString*>(nullptr));
}
