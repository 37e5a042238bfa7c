// The font system service: the table of registered font files (family name, style and pitch of
// each, read once with FreeType when the file is added, and the shared fonts made from it), the
// aliases that stand in for missing families, the defaults every new font gets, and the face
// choice that turns a list of family names, a size and a style into a font.
//
// Tables are ordered by the bytes of their keys (file paths, names), so the face chosen among
// equal scores is always the same: the first by path.
#pragma once

#include <list>
#include <map>
#include <set>
#include <vector>

#include "framework/core/jn_system_service.h"
#include "ui/interfaces/kw_font_sys_interface.h"
#include "util/text/jn_string.h"

class cKWFontSys : public cIKWFontSys, public cJNSystemService {
public:
    static constexpr int32 kServicePriority = 900000;
    static constexpr uint32 kMaxRequestedNames = 32;

    struct FontEntry {
        cIKWFont* font = nullptr; // one reference held
        int32 style = 0;          // the style it was asked with
    };
    struct FontFixedInfo {
        std::vector<FontEntry> entries;
        cJNString name;
        cJNString lowerName;
        int32 style = 0;
        int32 type = 0;
    };
    struct MinMax {
        int32 min = 0;
        int32 max = 0;
    };

    cKWFontSys();
    ~cKWFontSys() override;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cJNSystemService::AddRef(); }
    uint32 Release() override;

    // cIKWFontSys and cIKWSystemService
    bool Init() override;
    bool Shutdown() override;
    bool SetDefaultCodePage(int32 codePage) override;
    bool SetDefaultFontRenderer(cIKWFontRenderer* renderer) override;
    bool SetDefaultFontAntialiasing(int32 mode) override;
    bool SetDefaultUnantialiasedSizeRange(int32 min, int32 max, const cIKWString* name) override;
    cIKWFont* FontAcquire(const cIKWString& names, int32 family, uint32 size, int32 style,
                          bool shared) override;
    cIKWFont* FontAcquire(const cIKWString& path, uint32 size, int32 style, bool shared) override;
    uint32 FontRelease(cIKWFont* font) override;
    bool AddFont(const cIKWString& path) override;
    uint32 AddAllFontsFromDirectory(const cIKWString& directory) override;
    bool AddFont(cIKWFont* font) override;
    bool RemoveFontByFile(const cIKWString& path) override;
    bool RemoveFontByName(const cIKWString& name) override;
    uint32 EnumerateFontInfo(FontInfo* infos, uint32 count) override;
    uint32 EnumerateManagedFonts(cIKWFont** fonts, uint32 count) override;
    bool AddSubstitution(const cIKWString& font, const cIKWString& alias) override;
    uint32 EnumerateFontSubstitutions(const cIKWString& font, cIKWString** aliases, uint32 count) override;
    bool IsFontAvailable(const cIKWString& name, uint32 type, int32 style) override;
    bool IsSubstitutionAvailable(const cIKWString& font, cIKWString& alias) override;
    cIKWFont* FontAcquire(int32 family, uint32 size, int32 style, uint32 colour, bool shared) override;

    bool OnTick(uint32) override { return true; }
    bool OnIdle(uint32) override { return false; }
    bool SetServiceRunning(bool) override { return true; }
    bool IsServiceRunning() const override { return true; }

    // The score of a font-table entry for a request (lower is better), for tests.
    static uint32 ScoreEntry(const FontFixedInfo& info, const std::vector<cJNString>& names, int32 family,
                             int32 style);
    const std::map<cJNString, FontFixedInfo>& GetFontTable() const { return mFontTable; }

private:
    void ReleaseAll();
    static cJNString Lower(const cIKWString& text);

    bool mInitialised = false;
    int32 mDefaultAntialiasing = 0;
    uint32 mUnantialiasedMin = 0;
    uint32 mUnantialiasedMax = 0;
    int32 mDefaultCodePage;
    cIKWFontRenderer* mpDefaultRenderer = nullptr;
    std::set<cJNString> mAvailableNames;
    std::map<cJNString, FontFixedInfo> mFontTable;
    std::map<cJNString, std::vector<cJNString>> mSubstitutions;
    std::list<cJNString> mFileFilters;
    std::map<cJNString, MinMax> mUnantialiasedRanges;
};

cIKWUnknown* KWCOM_CreatecKWFontSys();
