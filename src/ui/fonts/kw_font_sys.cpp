#include "ui/fonts/kw_font_sys.h"

#include <algorithm>

#include "framework/object/game_class_ids.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "os/alerts.h"
#include "os/file_status.h"
#include "ui/fonts/freetype_glue.h"
#include "ui/fonts/kw_font.h"
#include "util/io/jn_directory.h"
#include "util/text/jn_delimited_text.h"
#include "util/text/jn_encoding.h"

namespace {

bool IsRegularFile(const cIKWString& path) {
    return platform::IsRegularFileAtPath(path.ToChar());
}

} // namespace

cKWFontSys::cKWFontSys()
    : cJNSystemService(kKWFontSysServiceID, kServicePriority),
      mDefaultCodePage(GetCurrentFrameworkCodePage()) {
    mFileFilters = {"*.tt?", "*.pfb", "*.qzf", "*.otf"};
}

cKWFontSys::~cKWFontSys() {
    ReleaseAll();
}

cIKWUnknown* KWCOM_CreatecKWFontSys() {
    return static_cast<cIKWFontSys*>(new cKWFontSys);
}

bool cKWFontSys::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWFontSysIID || iid == kIKWUnknownIID) {
        *out = static_cast<cIKWFontSys*>(this);
        AddRef();
        return true;
    }
    if (iid == kIKWSystemServiceIID) {
        *out = static_cast<cIKWSystemService*>(this);
        AddRef();
        return true;
    }
    return false;
}

uint32 cKWFontSys::Release() {
    if (mRefCount < 2) {
        Shutdown();
        delete this;
        return 0;
    }
    return --mRefCount;
}

cJNString cKWFontSys::Lower(const cIKWString& text) {
    cJNString lower(text);
    lower.MakeLower();
    return lower;
}

bool cKWFontSys::Init() {
    mInitialised = true;
    return true;
}

void cKWFontSys::ReleaseAll() {
    for (auto& [path, info] : mFontTable) {
        for (FontEntry& entry : info.entries)
            entry.font->Release();
        info.entries.clear();
    }
    mFontTable.clear();
    mAvailableNames.clear();
    mSubstitutions.clear();
    if (mpDefaultRenderer)
        mpDefaultRenderer->Release();
    mpDefaultRenderer = nullptr;
}

bool cKWFontSys::Shutdown() {
    if (mInitialised) {
        ReleaseAll();
        mInitialised = false;
    }
    return true;
}

bool cKWFontSys::SetDefaultCodePage(int32 codePage) {
    mDefaultCodePage = codePage;
    return true;
}

bool cKWFontSys::SetDefaultFontRenderer(cIKWFontRenderer* renderer) {
    if (renderer)
        renderer->AddRef();
    if (mpDefaultRenderer)
        mpDefaultRenderer->Release();
    mpDefaultRenderer = renderer;
    return true;
}

bool cKWFontSys::SetDefaultFontAntialiasing(int32 mode) {
    mDefaultAntialiasing = mode;
    return true;
}

bool cKWFontSys::SetDefaultUnantialiasedSizeRange(int32 min, int32 max, const cIKWString* name) {
    if (name == nullptr) {
        mUnantialiasedMin = uint32(min);
        mUnantialiasedMax = uint32(max);
        return true;
    }
    const cJNString key(*name);
    if (min < max)
        mUnantialiasedRanges.emplace(key, MinMax{min, max}); // an existing range stays
    else
        mUnantialiasedRanges.erase(key);
    return true;
}

bool cKWFontSys::AddFont(const cIKWString& path) {
    const cJNString key(path);
    if (mFontTable.count(key) || !IsRegularFile(path))
        return false;
    nKWFontGlue::cFace face;
    if (nKWFontGlue::OpenFace(key.ToChar(), 0, face) != 0)
        return false;
    nKWFontGlue::AttachMetricsFile(face.get(), key.ToChar());
    FontFixedInfo info;
    info.name = face.get()->family_name ? face.get()->family_name : "";
    info.lowerName = Lower(info.name);
    info.style = nKWFontGlue::FaceStyleFlags(face.get());
    info.type = FT_IS_FIXED_WIDTH(face.get()) ? cIKWFont::kPitchFixed : cIKWFont::kPitchProportional;
    face.Close();
    mAvailableNames.insert(info.lowerName);
    mFontTable.emplace(key, std::move(info));
    return true;
}

uint32 cKWFontSys::AddAllFontsFromDirectory(const cIKWString& directory) {
    cJNString folder(directory);
    if (folder.empty())
        return 0;
    if (folder[folder.Strlen() - 1] != '/')
        folder += "/";
    uint32 added = 0;
    for (const cJNString& filter : mFileFilters) {
        cJNDirectory lister(folder);
        lister.SetNewDirectoryEntryFilter(filter, false);
        std::list<cJNString> names;
        lister.ReadDirectoryFileEntriesIntoStringList(names);
        cJNDirectory::AlphabetizeEntryList(names);
        for (const cJNString& name : names) {
            const cJNString path = folder + name;
            if (mFontTable.count(path) || !IsRegularFile(path))
                continue;
            if (AddFont(path))
                ++added;
            else // a damaged or cut-short font file (a plug-in's download, say) is named, not passed over
                MacDebug::MessageToConsole("The font file \"%s\" cannot be read as a font; it is left out.",
                                           platform::ConsoleName(path.ToChar()).c_str());
        }
    }
    return added;
}

bool cKWFontSys::AddFont(cIKWFont* font) {
    if (font == nullptr)
        return false;
    cJNString path;
    font->GetFilePath(path);
    const auto found = mFontTable.find(path);
    if (found != mFontTable.end()) {
        for (const FontEntry& entry : found->second.entries)
            if (entry.font->GetSize() == font->GetSize())
                return false;
        font->AddRef();
        found->second.entries.push_back({font, font->GetStyle()});
        return true;
    }
    FontFixedInfo info;
    font->GetName(info.name);
    info.lowerName = Lower(info.name);
    info.style = font->GetStyle();
    info.type = font->GetType();
    font->AddRef();
    info.entries.push_back({font, font->GetStyle()});
    mAvailableNames.insert(info.lowerName);
    mFontTable.emplace(path, std::move(info));
    return true;
}

bool cKWFontSys::RemoveFontByFile(const cIKWString&) {
    return false;
}

bool cKWFontSys::RemoveFontByName(const cIKWString& name) {
    const cJNString lower = Lower(name);
    mAvailableNames.erase(lower);
    for (auto it = mFontTable.begin(); it != mFontTable.end();) {
        if (it->second.lowerName != lower) {
            ++it;
            continue;
        }
        for (FontEntry& entry : it->second.entries)
            entry.font->Release();
        it = mFontTable.erase(it);
    }
    // The answer says nothing of what went: the available names tell whether a family remains.
    return false;
}

uint32 cKWFontSys::EnumerateFontInfo(FontInfo* infos, uint32 count) {
    if (count == 0 || infos == nullptr)
        return uint32(mFontTable.size());
    uint32 filled = 0;
    for (const auto& [path, info] : mFontTable) {
        if (filled == count)
            break;
        FontInfo& out = infos[filled++];
        out = FontInfo{};
        const uint32 n = std::min<uint32>(info.name.Strlen(), sizeof out.name - 1);
        std::copy_n(info.name.Data(), n, out.name);
        out.style = info.style;
        out.type = info.type;
    }
    return filled;
}

uint32 cKWFontSys::EnumerateManagedFonts(cIKWFont** fonts, uint32 count) {
    uint32 n = 0;
    for (const auto& [path, info] : mFontTable)
        for (const FontEntry& entry : info.entries) {
            if (count != 0 && fonts != nullptr) {
                if (n == count)
                    return n;
                fonts[n] = entry.font;
            }
            ++n;
        }
    return n;
}

bool cKWFontSys::AddSubstitution(const cIKWString& font, const cIKWString& alias) {
    mSubstitutions[cJNString(font)].push_back(cJNString(alias));
    return true;
}

uint32 cKWFontSys::EnumerateFontSubstitutions(const cIKWString& font, cIKWString** aliases, uint32 count) {
    const auto found = mSubstitutions.find(cJNString(font));
    if (found == mSubstitutions.end())
        return 0;
    const uint32 k = std::min<uint32>(count, uint32(found->second.size()));
    for (uint32 i = 0; i < k; ++i)
        if (aliases && aliases[i])
            *aliases[i] = found->second[i];
    return k;
}

bool cKWFontSys::IsFontAvailable(const cIKWString& name, uint32, int32 style) {
    const cJNString lower = Lower(name);
    if (!mAvailableNames.count(lower))
        return false;
    for (const auto& [path, info] : mFontTable)
        if (info.style == (style & cIKWFont::kStyleFaceBits) && info.lowerName == lower)
            return true;
    return false;
}

bool cKWFontSys::IsSubstitutionAvailable(const cIKWString& font, cIKWString& alias) {
    const auto found = mSubstitutions.find(cJNString(font));
    if (found == mSubstitutions.end())
        return false;
    for (const cJNString& candidate : found->second)
        if (IsFontAvailable(candidate, 0, 0)) {
            alias = candidate;
            return true;
        }
    return false;
}

uint32 cKWFontSys::ScoreEntry(const FontFixedInfo& info, const std::vector<cJNString>& names, int32 family,
                              int32 style) {
    uint32 score;
    if (names.empty()) {
        score = info.type != family ? 4 : 0;
    } else if (info.lowerName == names[0]) {
        score = 0;
    } else {
        score = 32;
        for (size_t i = 1; i < names.size(); ++i)
            if (info.lowerName == names[i]) {
                score = 2;
                break;
            }
    }
    const int32 wanted = style & ~cIKWFont::kStyleObjectBits;
    if (info.style != wanted)
        score += (info.style & ~wanted) != 0 ? 16 : 8;
    return score;
}

cIKWFont* cKWFontSys::FontAcquire(const cIKWString& names, int32 family, uint32 size, int32 style,
                                  bool shared) {
    std::vector<cJNString> requested;
    const cJNString lower = Lower(names);
    if (!lower.empty()) {
        cJNString fields[kMaxRequestedNames];
        uint32 count = kMaxRequestedNames;
        JNParseDelimitedText(lower.Data(), lower.Strlen(), ',', fields, count);
        requested.assign(fields, fields + count);
    }
    // A requested name that no registered face has, but that is an alias, becomes its family.
    for (size_t i = requested.size(); i-- > 0;) {
        for (const auto& [key, aliases] : mSubstitutions) {
            for (const cJNString& alias : aliases) {
                if (alias.IsEqual(requested[i], false) && !mAvailableNames.count(requested[i])) {
                    requested[i] = Lower(key);
                    break;
                }
            }
        }
    }
    const std::pair<const cJNString, FontFixedInfo>* best = nullptr;
    uint32 bestScore = 1000;
    for (const auto& row : mFontTable) {
        const uint32 score = ScoreEntry(row.second, requested, family, style);
        if (score < bestScore) {
            bestScore = score;
            best = &row;
        }
    }
    if (best == nullptr)
        return nullptr;
    // A font holds at most its largest size: a request past it is for that size.
    const uint32 held = std::min(size, cKWFont::kMaxSize);
    if (shared)
        for (const FontEntry& entry : best->second.entries)
            if (entry.font->GetSize() == held && entry.style == style) {
                entry.font->AddRef();
                return entry.font;
            }
    return FontAcquire(best->first, size, style, shared);
}

cIKWFont* cKWFontSys::FontAcquire(const cIKWString& path, uint32 size, int32 style, bool shared) {
    if (size == 0 || !IsRegularFile(path))
        return nullptr;
    const cJNString key(path);
    if (shared) {
        const uint32 held = std::min(size, cKWFont::kMaxSize);
        const auto found = mFontTable.find(key);
        if (found != mFontTable.end())
            for (const FontEntry& entry : found->second.entries)
                if (entry.font->GetSize() == held && entry.style == style) {
                    entry.font->AddRef();
                    return entry.font;
                }
    }
    cIKWFont* font = nullptr;
    void* out = nullptr;
    if (cIKWCOM* com = KWCOM(); com && com->GetClassObject(kFontCLSID, kIKWFontIID, &out) && out) {
        font = static_cast<cIKWFont*>(out);
    } else {
        font = new cKWFont;
        font->AddRef();
    }
    font->SetFilePath(key);
    font->SetSize(size);
    font->SetStyle(style, true);
    font->SetCodePage(mDefaultCodePage);
    font->SetRenderer(mpDefaultRenderer);
    const bool defaultRange = size >= mUnantialiasedMin && size <= mUnantialiasedMax;
    font->SetAntialiasing(defaultRange ? cIKWFont::kAntialiasNone : mDefaultAntialiasing);
    if (!font->Init()) {
        font->Release();
        return nullptr;
    }
    // The family's own range, known once the face is open.
    if (!defaultRange) {
        cJNString name;
        font->GetName(name);
        const auto range = mUnantialiasedRanges.find(name);
        if (range != mUnantialiasedRanges.end() && int64(size) >= range->second.min &&
            int64(size) <= range->second.max)
            font->SetAntialiasing(cIKWFont::kAntialiasNone);
    }
    if (shared) {
        const auto found = mFontTable.find(key);
        if (found != mFontTable.end()) {
            found->second.entries.push_back({font, style});
        } else {
            FontFixedInfo info;
            font->GetName(info.name);
            info.lowerName = Lower(info.name);
            info.style = font->GetStyle();
            info.type = font->GetType();
            info.entries.push_back({font, style});
            mAvailableNames.insert(info.lowerName);
            mFontTable.emplace(key, std::move(info));
        }
    }
    font->AddRef();
    if (!shared)
        font->Release();
    return font;
}

cIKWFont* cKWFontSys::FontAcquire(int32 family, uint32 size, int32 style, uint32 colour, bool shared) {
    cIKWFont* font = FontAcquire(cJNString(), family, size, style, shared);
    if (font)
        font->SetFontColor(colour, cIKWFont::kNoBackground);
    return font;
}

uint32 cKWFontSys::FontRelease(cIKWFont* font) {
    if (font == nullptr)
        return 0;
    for (auto& [path, info] : mFontTable)
        for (auto it = info.entries.begin(); it != info.entries.end(); ++it) {
            if (it->font != font)
                continue;
            uint32 left = font->Release();
            if (left == 1) {
                left = font->Release();
                info.entries.erase(it);
            }
            return left;
        }
    return 0;
}
