// The file browser in scripts, pass 1 only (before the control's Init, which sets its own values for
// part of what the script set): default folder and selection, sorts, the file list's columns, the
// font, colours and alignment of its name, extension and drive fields, grids, highlight,
// background, and its filters ("filter", every one in script order); and the writer of the same keys.
// The control joins with JoinKWWinFileBrowserScript<cIKWWinFileBrowser>().
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "ui/script/vocabularies/vocabulary_support.h"

namespace nKWFileBrowserWords {
inline constexpr uint32 kDefaultPath = 0x1301, kBackDir = 0x1302, kDir = 0x1303, kFile = 0x1304;
inline constexpr uint32 kSelectionType = 0x1305, kSelectionName = 0x1306, kSelectionExtension = 0x1307;
inline constexpr uint32 kByNameAscending = 0x1308, kFileSortPrimary = 0x130c, kFileSortSecondary = 0x130d;
inline constexpr uint32 kTopAscending = 0x130e, kDirectorySort = 0x1312, kIcon = 0x1313, kName = 0x1314;
inline constexpr uint32 kExtension = 0x1315, kEmpty = 0x1316, kUnused = 0x1317, kDefault = 0x1318;
inline constexpr uint32 kColumn1 = 0x1319, kNameFont = 0x131c, kExtensionFont = 0x1324, kDriveFont = 0x132c;
inline constexpr uint32 kIconColumnWidth = 0x1334, kExtensionColumnWidth = 0x1335, kRowHeight = 0x1336;
inline constexpr uint32 kLineGridEnabled = 0x1337, kLineGridColor = 0x1338, kColumnGridEnabled = 0x1339;
inline constexpr uint32 kColumnGridColor = 0x133a, kHighlightForeground = 0x133b,
                        kHighlightBackground = 0x133c;
inline constexpr uint32 kBackDirText = 0x133d, kDriveListSize = 0x133e, kBackgroundColor = 0x133f;
inline constexpr uint32 kBackgroundImage = 0x1340, kBackgroundTransparent = 0x1341, kFilter = 0x1342;
// What a field colour no one gave holds: the field then draws in the browser's own look. No colour
// made from red, green and blue has this value.
inline constexpr uint32 kUnsetFieldColor = 0x40000000;
} // namespace nKWFileBrowserWords

// A field's alignment word as its number (unused 0, default 1, left 2, center 3, right 4); -1 when
// the value is none of them.
inline int32 FileBrowserAlignment(uint32 word) {
    using namespace nKWFileBrowserWords;
    return word == kUnused                   ? 0
           : word == kDefault                ? 1
           : word == nKWCommonWords::kLeft   ? 2
           : word == nKWCommonWords::kCenter ? 3
           : word == nKWCommonWords::kRight  ? 4
                                             : -1;
}

template <class tFace>
bool InterpretPropertiesKWWinFileBrowser(cIKWWin* window, const tKWScriptParams& params, bool firstPass) {
    using namespace nKWScriptVocab;
    using namespace nKWFileBrowserWords;
    tScriptFace<tFace> face(window, nKWScriptClasses::kIFileBrowser);
    if (!face || !firstPass)
        return false;
    cJNString text, name, extension;
    uint32 v = 0, native = 0;
    if (GetPropertyString(params, kDefaultPath, text))
        face->SetDefaultDirectoryLocation(text);
    if (GetPropertyUint32(params, kSelectionType, v) && v >= kBackDir && v <= kFile) {
        GetPropertyString(params, kSelectionName, name);
        GetPropertyString(params, kSelectionExtension, extension);
        face->SetDefaultSelection(v - kBackDir, name, extension);
    }
    uint32 sorts[2] = {0, 0};
    face->GetFileSort(sorts[0], sorts[1]);
    for (uint32 i = 0; i < 2; ++i)
        if (GetPropertyUint32(params, kFileSortPrimary + i, v) && v >= kByNameAscending &&
            v < kByNameAscending + 4)
            sorts[i] = v - kByNameAscending;
    face->SetFileSort(sorts[0], sorts[1]);
    if (GetPropertyUint32(params, kDirectorySort, v) && v >= kTopAscending && v < kTopAscending + 4)
        face->SetDirectorySort(v - kTopAscending);
    uint32 columns[3] = {0, 0, 0};
    face->GetFileListLayout(columns[0], columns[1], columns[2]);
    for (uint32 i = 0; i < 3; ++i)
        if (GetPropertyUint32(params, kColumn1 + i, v)) {
            if (v == kIcon)
                columns[i] = 0;
            else if (v == kName)
                columns[i] = 1;
            else if (v == kExtension)
                columns[i] = 2;
            else if (v == kEmpty)
                columns[i] = 5;
        }
    face->SetFileListLayout(columns[0], columns[1], columns[2]);
    // The three fields, each a font, six colours and an alignment in consecutive words.
    for (uint32 field = 0; field < 3; ++field) {
        const uint32 base = field == 0 ? kNameFont : field == 1 ? kExtensionFont : kDriveFont;
        ApplyFontKey(window, params, base, field, [&](uint32 n) {
            cIKWFont* font = nKWScriptLook::SystemFont(n);
            field == 0   ? face->SetNameFieldFont(font)
            : field == 1 ? face->SetTypeFieldFont(font)
                         : face->SetDriveFieldFont(font);
        });
        for (uint32 i = 0; i < 6; ++i)
            if (GetNativeColor(params, base + 1 + i, native))
                field == 0   ? face->SetNameFieldColors(i, native)
                : field == 1 ? face->SetTypeFieldColors(i, native)
                             : face->SetDriveFieldColors(i, native);
        int32 align = -1;
        if (GetPropertyUint32(params, base + 7, v) && (align = FileBrowserAlignment(v)) >= 0)
            field == 0   ? face->SetNameFieldAlignment(uint32(align))
            : field == 1 ? face->SetTypeFieldAlignment(uint32(align))
                         : face->SetDriveFieldAlignment(uint32(align));
    }
    if (GetPropertyUint32(params, kIconColumnWidth, v))
        face->SetIconColumnWidth(v);
    if (GetPropertyUint32(params, kExtensionColumnWidth, v))
        face->SetTypeColumnWidth(v);
    if (GetPropertyUint32(params, kRowHeight, v))
        face->SetRowHeight(v);
    bool on = false;
    uint32 color = 0, second = 0;
    face->GetLineGrid(on, color);
    if (GetPropertyUint32(params, kLineGridEnabled, v))
        on = v != 0;
    if (GetNativeColor(params, kLineGridColor, native))
        color = native;
    face->SetLineGrid(on, color);
    face->GetColumnGrid(on, color);
    if (GetPropertyUint32(params, kColumnGridEnabled, v))
        on = v != 0;
    if (GetNativeColor(params, kColumnGridColor, native))
        color = native;
    face->SetColumnGrid(on, color);
    face->GetHighlightColor(color, second);
    if (GetNativeColor(params, kHighlightForeground, native))
        color = native;
    if (GetNativeColor(params, kHighlightBackground, native))
        second = native;
    face->SetHighlightColor(color, second);
    if (GetPropertyString(params, kBackDirText, text))
        face->SetParentDirectoryText(text);
    if (GetPropertyUint32(params, kDriveListSize, v))
        face->SetDriveListSize(v);
    if (GetNativeColor(params, kBackgroundColor, native))
        face->SetBackgroundColor(native);
    if (GetPropertyUint32(params, kBackgroundTransparent, v))
        face->SetBackgroundTransparent(v != 0);
    if (GetPropertyUint32(params, kOutline, v))
        face->SetOutlineUse(v != 0);
    uint32 group = 0, instance = 0;
    if (ReadImageKey(window, params, kBackgroundImage, 0, 0, group, instance)) {
        tScriptImage image(group, instance);
        if (image)
            face->SetBackgroundImage(image.get());
    }
    // The icon of filter i is recorded as the window's image i + 1, where the writer reads it back.
    uint32 filters = 0;
    for (const auto& [key, value] : params) {
        if (key != kFilter || !TextOf(value, text))
            continue;
        const cJNString pattern = text.SplitToken(":");
        const cJNString valueField = text.SplitToken(":");
        uint32 number = 0, k[2];
        if (ScriptScan(valueField.str(), "%d", &number, 1) != 1)
            number = 0;
        std::optional<tScriptImage> loaded;
        if (ScriptScan(text.str(), "{%x,%x}", k, 2) == 2) {
            loaded.emplace(k[0], k[1]);
            SetKWWinImage(window, k[0], k[1], filters + 1);
        }
        face->AddFilter(pattern, loaded ? loaded->get() : nullptr, int32(number), 0);
        ++filters;
    }
    return true;
}

template <class tFace> bool UnscriptKWWinFileBrowser(cIKWWin* window, cJNString& text) {
    using namespace nKWScriptVocab;
    tScriptFace<tFace> face(window, nKWScriptClasses::kIFileBrowser);
    if (!face)
        return true;
    cJNString value, name, extension;
    face->GetDefaultDirectoryLocation(value);
    if (!TagQuoted(text, "defaultpath", value.str()))
        return false;
    uint32 type = 0;
    static constexpr tValueWord kTypes[] = {{0, "backdir"}, {1, "dir"}, {2, "file"}};
    if (face->GetDefaultSelection(type, name, extension)) {
        if (const char* word = WordOf(kTypes, type))
            TagSymbol(text, "defaultselectiontype", word);
        if (!TagQuoted(text, "defaultselectionname", name.str()) ||
            !TagQuoted(text, "defaultselectionextension", extension.str()))
            return false;
    }
    static constexpr tValueWord kSorts[] = {{0, "bynameascending"},
                                            {1, "bynamedescending"},
                                            {2, "byextensionascending"},
                                            {3, "byextensiondescending"}};
    uint32 sorts[2] = {0, 0};
    face->GetFileSort(sorts[0], sorts[1]);
    if (const char* word = WordOf(kSorts, sorts[0]))
        TagSymbol(text, "filesortprimary", word);
    if (const char* word = WordOf(kSorts, sorts[1]))
        TagSymbol(text, "filesortsecondary", word);
    static constexpr tValueWord kDirs[] = {
        {0, "topascending"}, {1, "topdescending"}, {2, "bottomascending"}, {3, "bottomdescending"}};
    if (const char* word = WordOf(kDirs, face->GetDirectorySort()))
        TagSymbol(text, "directorysort", word);
    static constexpr tValueWord kColumns[] = {{0, "icon"}, {1, "name"}, {2, "extension"}, {5, "empty"}};
    uint32 columns[3] = {0, 0, 0};
    face->GetFileListLayout(columns[0], columns[1], columns[2]);
    static const char* const kColumnKeys[3] = {"column1data", "column2data", "column3data"};
    for (uint32 i = 0; i < 3; ++i)
        if (const char* word = WordOf(kColumns, columns[i]))
            TagSymbol(text, kColumnKeys[i], word);
    static const char* const kPrefixes[3] = {"filename", "fileextension", "drivename"};
    static const char* const kColorKeys[6] = {"foregroundcolor",         "backgroundcolor",
                                              "foregroundcolordisabled", "backgroundcolordisabled",
                                              "foregroundcolorhilited",  "backgroundcolorhilited"};
    static constexpr tValueWord kAligns[] = {
        {0, "unused"}, {1, "default"}, {2, "left"}, {3, "center"}, {4, "right"}};
    for (uint32 field = 0; field < 3; ++field) {
        const std::string prefix = kPrefixes[field];
        if (!WriteWindowFont(text, (prefix + "font").c_str(), window, field))
            return false;
        for (uint32 i = 0; i < 6; ++i) {
            const uint32 color = field == 0   ? face->GetNameFieldColors(i)
                                 : field == 1 ? face->GetTypeFieldColors(i)
                                              : face->GetDriveFieldColors(i);
            // Written as a colour, an unset one would read back as black.
            if (color != nKWFileBrowserWords::kUnsetFieldColor)
                TagNativeColor(text, (prefix + kColorKeys[i]).c_str(), color);
        }
        const uint32 align = field == 0   ? face->GetNameFieldAlignment()
                             : field == 1 ? face->GetTypeFieldAlignment()
                                          : face->GetDriveFieldAlignment();
        if (const char* word = WordOf(kAligns, align))
            TagSymbol(text, (prefix + "alignment").c_str(), word);
    }
    TagInt(text, "iconcolumnwidth", int32(face->GetIconColumnWidth()));
    TagInt(text, "extensioncolumnwidth", int32(face->GetTypeColumnWidth()));
    TagInt(text, "rowheight", int32(face->GetRowHeight()));
    bool on = false;
    uint32 color = 0, second = 0;
    face->GetLineGrid(on, color);
    TagBinary(text, "linegridenabled", on);
    TagNativeColor(text, "linegridcolor", color);
    face->GetColumnGrid(on, color);
    TagBinary(text, "columngridenabled", on);
    TagNativeColor(text, "columngridcolor", color);
    face->GetHighlightColor(color, second);
    TagNativeColor(text, "highlightcolorforeground", color);
    TagNativeColor(text, "highlightcolorbackground", second);
    face->GetParentDirectoryText(value);
    if (!TagQuoted(text, "backdirtext", value.str()))
        return false;
    TagInt(text, "drivelistsize", int32(face->GetDriveListSize()));
    TagNativeColor(text, "backgroundcolor", face->GetBackgroundColor());
    TagBinary(text, "backgroundtransparent", face->GetBackgroundTransparent());
    TagBinary(text, "outline", face->GetOutlineUse());
    WriteWindowImage(text, "backgroundimage", window, 0);
    cJNString filter;
    int32 set = 0;
    cIKWBuffer* icon = nullptr;
    for (uint32 i = 0; face->GetFilter(i, filter, icon, set, 0); ++i) {
        if (filter.str().find(':') != std::string::npos)
            return false; // the pattern is the entry's first field
        uint32 group = 0, instance = 0;
        GetKWWinImage(window, group, instance, i + 1);
        char tail[48];
        std::snprintf(tail, sizeof tail, ":%d:{%08x,%08x}", set, group, instance);
        if (!TagQuoted(text, "filter", filter.str() + tail))
            return false;
    }
    return true;
}

template <class tFace> void JoinKWWinFileBrowserScript() {
    JoinScriptClass(nKWScriptClasses::kIFileBrowser, &InterpretPropertiesKWWinFileBrowser<tFace>,
                    &UnscriptKWWinFileBrowser<tFace>);
}
