// The font system, `cIKWFontSys` (system service 0x20673960, reached with JN::FO()): it knows
// which font files exist and which family and style each holds, which names stand in for which,
// and hands out fonts, shared between users or private to one. The slot order below is the
// interface's contract.
#pragma once

#include "ground/kw_unknown.h"

inline constexpr uint32 kIKWFontSysIID = 0x00673960;
inline constexpr uint32 kKWFontSysServiceID = 0x20673960;

class cIKWString;
class cIKWFont;
class cIKWFontRenderer;

class cIKWFontSys : public cIKWUnknown {
public:
    // One registered font file as EnumerateFontInfo reports it.
    struct FontInfo {
        char name[128]; // the family name, NUL-terminated
        int32 style;    // bold 0x1, italic 0x2
        int32 type;     // 1 proportional, 2 fixed pitch
    };

    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual bool SetDefaultCodePage(int32 codePage) = 0;
    virtual bool SetDefaultFontRenderer(cIKWFontRenderer* renderer) = 0;
    virtual bool SetDefaultFontAntialiasing(int32 mode) = 0;
    // Sizes min to max (both included) are drawn without antialiasing: by default when name is
    // null, else for that family (min >= max removes the family's range).
    virtual bool SetDefaultUnantialiasedSizeRange(int32 min, int32 max, const cIKWString* name) = 0;
    // The face that best matches a comma-separated list of family names (pitch type `family`
    // when the list is empty) and a style; the caller owns one reference.
    virtual cIKWFont* FontAcquire(const cIKWString& names, int32 family, uint32 size, int32 style,
                                  bool shared) = 0;
    // A font of one registered or unregistered file.
    virtual cIKWFont* FontAcquire(const cIKWString& path, uint32 size, int32 style, bool shared) = 0;
    // Gives a shared font back; the result of the last Release, 0 when the font is not held.
    virtual uint32 FontRelease(cIKWFont* font) = 0;
    virtual bool AddFont(const cIKWString& path) = 0;
    virtual uint32 AddAllFontsFromDirectory(const cIKWString& directory) = 0;
    virtual bool AddFont(cIKWFont* font) = 0;
    virtual bool RemoveFontByFile(const cIKWString& path) = 0;
    virtual bool RemoveFontByName(const cIKWString& name) = 0;
    virtual uint32 EnumerateFontInfo(FontInfo* infos, uint32 count) = 0;
    virtual uint32 EnumerateManagedFonts(cIKWFont** fonts, uint32 count) = 0;
    virtual bool AddSubstitution(const cIKWString& font, const cIKWString& alias) = 0;
    virtual uint32 EnumerateFontSubstitutions(const cIKWString& font, cIKWString** aliases, uint32 count) = 0;
    virtual bool IsFontAvailable(const cIKWString& name, uint32 type, int32 style) = 0;
    virtual bool IsSubstitutionAvailable(const cIKWString& font, cIKWString& alias) = 0;
    // FontAcquire by names with an empty list, coloured (no background).
    virtual cIKWFont* FontAcquire(int32 family, uint32 size, int32 style, uint32 colour, bool shared) = 0;

protected:
    ~cIKWFontSys() = default;
};
