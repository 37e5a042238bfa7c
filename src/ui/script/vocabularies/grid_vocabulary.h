// The grid in scripts: defaults, headers, selection rules, outline and style flags in pass 1, then
// its cells, columns and rows ("wingridcell", "wingridcol", "wingridrow", three walks in that order);
// the grid-line colours in pass 2. The cells, columns and rows stay on the window
// (script_tables.h) so that the writer can write them back. The grid makes its colours with the
// window's MakeFillColor.
// The control joins with JoinKWWinGridScript<cIKWWinGrid>(); the interface's CellFormat holds its
// defaults and the fields font, colors[6], wrapping, hAlign, vAlign, borderStyle and borderColor.
#pragma once

#include <cstdio>
#include <string>

#include "ui/script/vocabularies/script_tables.h"
#include "ui/script/vocabularies/vocabulary_support.h"

namespace nKWGridWords {
inline constexpr uint32 kFontColor = 0x1601, kTextAlign = 0x1602, kTextWrapping = 0x1603,
                        kOLineColor = 0x1604;
inline constexpr uint32 kSelRule = 0x1605, kMaxSelCount = 0x1606, kDColWidth = 0x1607, kDRowHeight = 0x1608;
inline constexpr uint32 kEnableHdr = 0x1609, kColHdrSz = 0x160a, kRowHdrSz = 0x160b, kFirstFlag = 0x160c;
inline constexpr uint32 kFdOutline = 0x1616, kColGridClr = 0x1623, kRowGridClr = 0x1624, kCell = 0x1625;
inline constexpr uint32 kColumn = 0x1626, kRow = 0x1627, kDefaultFont = 0x68963c4c;
inline constexpr uint32 kCellTable = 0x287a7136, kColumnTable = 0xc88ccb6d, kRowTable = 0xc88ccb6e;
// The flag bit of each flag word, in word order ("fnone" to "fall").
inline constexpr uint32 kFlagBits[23] = {
    0x0,   0x1,    0x2,    0x4,    0x8,    0x10,    0x20,    0x40,    0x80,    0x100,   0x200,     0x400,
    0x800, 0x1000, 0x2000, 0x4000, 0x8000, 0x10000, 0x20000, 0x40000, 0x80000, 0x19bff, 0xffffffff};
// A run of rows longer than this in one "wingridrow" entry is refused, and so is one that the
// script run's row allowance (script_classes.h) no longer covers.
inline constexpr int64 kMaxRowRun = 65536;
} // namespace nKWGridWords

template <class tFace>
uint32 GridColor(cIKWWin* window, const tKWScriptParams& params, uint32 key, bool& given) {
    uint8 r = 0, g = 0, b = 0;
    given = nKWScriptProps::GetPropertyColor(params, key, r, g, b);
    return window->MakeFillColor(r, g, b);
}

template <class tFace>
bool InterpretPropertiesKWWinGrid(cIKWWin* window, const tKWScriptParams& params, bool firstPass) {
    using namespace nKWScriptVocab;
    using namespace nKWGridWords;
    tScriptFace<tFace> face(window, nKWScriptClasses::kIGrid);
    if (!face)
        return false;
    bool given = false;
    if (!firstPass) {
        const uint32 column = GridColor<tFace>(window, params, kColGridClr, given);
        face->SetGridColors(column, GridColor<tFace>(window, params, kRowGridClr, given));
        return true;
    }
    const uint32 fontColor = GridColor<tFace>(window, params, kFontColor, given);
    if (given)
        face->SetDefaultFontColor(fontColor, 0);
    if (ApplyFontKey(window, params, kFont, 0,
                     [&](uint32 n) { face->SetDefaultFont(nKWScriptLook::SystemFont(n)); }) == 0)
        face->SetDefaultFont(nKWScriptLook::SystemFont(kDefaultFont));
    int32 s = 0, t = 0;
    uint32 v = 0;
    if (GetPropertySint32(params, kTextAlign, s))
        face->SetDefaultTextAlignment(s);
    face->SetDefaultTextWrapping(GetPropertyUint32(params, kTextWrapping, v) && v != 0);
    cJNRect gutters(0, 0, 0, 0);
    GetPropertyRect(params, kGutters, gutters);
    face->SetGutters(gutters.left, gutters.top, gutters.right, gutters.bottom);
    s = 2;
    t = 1;
    GetPropertySint32(params, kSelRule, s);
    GetPropertySint32(params, kMaxSelCount, t);
    face->SetSelectionRules(s, t);
    uint32 outline = 0;
    GetPropertyUint32(params, kFdOutline, outline);
    face->SetOutlineUse(outline == 1, GridColor<tFace>(window, params, kOLineColor, given));
    s = 100;
    GetPropertySint32(params, kDColWidth, s);
    face->SetDefaultColumnWidth(s);
    s = 20;
    GetPropertySint32(params, kDRowHeight, s);
    face->SetDefaultRowHeight(s);
    // Without "enablehdr", as for a value not listed: no headers.
    v = 3;
    GetPropertyUint32(params, kEnableHdr, v);
    face->EnableHeaders(v == 0 || v == 1, v == 0 || v == 2);
    s = 0;
    t = 0;
    GetPropertySint32(params, kColHdrSz, s);
    GetPropertySint32(params, kRowHdrSz, t);
    face->SetHeaderSizes(s, t);
    for (uint32 i = 0; i < 23; ++i) {
        if (!GetPropertyUint32(params, kFirstFlag + i, v))
            continue;
        if (v != 0) {
            face->SetFlag(kFlagBits[i]);
        } else {
            face->ClearFlag(kFlagBits[i]);
            if (kFlagBits[i] == 0x4)
                window->InvalidateSelfAndParents();
        }
    }

    cKWScriptGridTable* tables[3] = {nullptr, nullptr, nullptr};
    auto table = [&](int which) {
        if (tables[which] == nullptr) {
            tables[which] = new cKWScriptGridTable;
            tables[which]->AddRef();
        }
        return tables[which];
    };
    cJNString text;
    for (const auto& [key, value] : params) {
        if (key != kCell || !TextOf(value, text))
            continue;
        cKWScriptGridTable::tCell cell;
        int32 column = 0, row = 0;
        if (!GetCellInfo(text.str(), column, row, cell.flags, cell.text, cell.font, cell.format))
            continue;
        if ((cell.flags & 0x40000) != 0) {
            face->SetCellTextValue(column, row, cell.text.ToChar(), cell.text.Strlen(), 1,
                                   (cell.flags & 0x80000) != 0);
        } else {
            uint32 k[2];
            const bool keyed = ScriptScan(cell.text.str(), "%08x,%08x", k, 2) == 2;
            cell.text = "";
            if (keyed) {
                cell.group = k[0];
                cell.instance = k[1];
                if ((cell.flags & 0x2000) != 0) {
                    tScriptImage image(k[0], k[1]);
                    if (image)
                        face->SetCellBitmap(column, row, image.get(), 1);
                } else if ((cell.flags & 0x10000) != 0) {
                    cJNString loaded;
                    if (LoadStringA(k[0], k[1], loaded))
                        face->SetCellTextValue(column, row, loaded.ToChar(), loaded.Strlen(), 1,
                                               (cell.flags & 0x80000) != 0);
                }
            }
        }
        if ((cell.flags & 0x1000) != 0) {
            typename tFace::CellFormat format;
            format.font = cell.font != 0 ? nKWScriptLook::SystemFont(cell.font) : nullptr;
            format.colors[0] = cell.format[0];
            format.wrapping = (cell.flags & 0x100000) != 0 ? 1 : -1;
            format.hAlign = uint8(cell.format[1]);
            format.vAlign = uint8(cell.format[2]);
            format.borderStyle = uint8(cell.format[3]);
            format.borderColor = cell.format[4];
            face->SetCellFormat(column, row, format);
        }
        if (column != INT32_MIN && row != INT32_MIN)
            table(0)->cells[row][column] = cell;
    }
    for (int pass = 1; pass <= 2; ++pass) {
        for (const auto& [key, value] : params) {
            uint32 n[3];
            if (key != (pass == 1 ? kColumn : kRow) || !TextOf(value, text) ||
                ScriptScan(text.str(), "%d,%d,%d", n, 3) != 3)
                continue;
            const int32 first = int32(n[0]), second = int32(n[1]), size = int32(n[2]);
            if (pass == 1) {
                face->SetColumnWidth(first, 1, size);
            } else {
                // Rows first to second; a reversed or enormous run is refused.
                const int64 count = int64(second) - int64(first) + 1;
                if (count < 1 || count > kMaxRowRun || !nKWScriptClasses::TakeRunRows(uint64(count)))
                    continue;
                face->SetRowHeight(first, int32(count), size);
            }
            if (first != INT32_MIN)
                table(pass)->lines[first] = {first, second, size};
        }
    }
    static constexpr uint32 kTables[3] = {kCellTable, kColumnTable, kRowTable};
    for (int i = 0; i < 3; ++i)
        if (tables[i] != nullptr) {
            nKWScriptTables::Store(window, kTables[i], tables[i]);
            tables[i]->Release();
        }
    return true;
}

template <class tFace> bool UnscriptKWWinGrid(cIKWWin* window, cJNString& text) {
    using namespace nKWScriptVocab;
    using namespace nKWGridWords;
    tScriptFace<tFace> face(window, nKWScriptClasses::kIGrid);
    if (!face)
        return true;
    if (!WriteWindowFont(text, "font", window, 0))
        return false;
    uint32 color = 0, second = 0;
    face->GetDefaultFontColor(color, 0);
    TagNativeColor(text, "fontcolor", color);
    TagInt(text, "textalign", face->GetDefaultTextAlignment());
    TagInt(text, "textwrapping", face->GetDefaultTextWrapping() ? 1 : 0);
    int32 g[4] = {};
    face->GetGutters(g[0], g[1], g[2], g[3]);
    TagQuad(text, "gutters", g[0], g[1], g[2], g[3]);
    int32 a = 0, b = 0;
    face->GetSelectionRules(a, b);
    TagInt(text, "selrule", a);
    TagInt(text, "maxselcount", b);
    TagNativeColor(text, "olinecolor", face->GetOutlineColor());
    TagInt(text, "dcolwidth", face->GetDefaultColumnWidth());
    TagInt(text, "drowheight", face->GetDefaultRowHeight());
    face->GetHeaderSizes(a, b);
    TagInt(text, "colhdrsz", a);
    TagInt(text, "rowhdrsz", b);
    // The single flags say the whole flags word. "fnone", "fdefault" and "fall" are not written: read
    // after the single flags, "yes" for a combined mask would set every bit of it and "no" clear them.
    static const char* const kFlagWords[23] = {
        "fnone",        "fedit",       "fhscroll",    "fvscroll",   "fcolheading",   "frowheading",
        "fcolgrid",     "frowgrid",    "finsmode",    "fopqbkgnd",  "fdoutline",     "fdgridoutline",
        "fcellwrap",    "fallownosel", "ffixcolcnt",  "ffixrowcnt", "fdpastlastcol", "fdpastlastrow",
        "fcelloverlap", "fdrpdnmenu",  "fhlcelldata", "fdefault",   "fall"};
    for (uint32 i = 1; i < 21; ++i)
        TagBinary(text, kFlagWords[i], face->IsFlagSet(kFlagBits[i]));
    face->GetGridColors(color, second);
    TagNativeColor(text, "colgridclr", color);
    TagNativeColor(text, "rowgridclr", second);
    bool ok = true;
    if (cKWScriptGridTable* cells = nKWScriptTables::GetGridTable(window, kCellTable)) {
        for (const auto& [row, columns] : cells->cells)
            for (const auto& [column, cell] : columns) {
                uint32 flags = cell.flags;
                const bool appended = column == INT32_MAX || row == INT32_MAX;
                cJNString shown = cell.text;
                const bool keyed = (flags & 0x40000) == 0 && (cell.group != 0 || cell.instance != 0);
                bool converted = false;
                if (keyed && !appended && (flags & 0x2000) != 0) {
                    // A picture cell its owner cleared is left out while the key still gives the
                    // picture, which would come back.
                    cIKWBuffer* held = nullptr;
                    if (!(face->GetCellBitmap(column, row, held) && held != nullptr) &&
                        tScriptImage(cell.group, cell.instance))
                        continue;
                } else if (keyed && !appended && (flags & 0x10000) != 0) {
                    // A text-resource cell as it stands: left out once its owner cleared it, and
                    // written as a text cell once the owner gave it a text of its own, since the key
                    // would bring the resource's text back. A key that gives no text stays.
                    cJNString resource;
                    if (LoadStringA(cell.group, cell.instance, resource)) {
                        if (!face->GetCellTextValue(column, row, shown))
                            continue;
                        if (shown.str() != resource.str()) {
                            flags = (flags & ~uint32(0x10000)) | 0x40000;
                            converted = true;
                        }
                    }
                }
                char head[64];
                std::snprintf(head, sizeof head, "%d,%d,%08x,", column, row, flags);
                std::string value = head;
                if ((flags & 0x40000) != 0) {
                    // A text cell holds the text it shows now; one its owner cleared is left out. A
                    // cell given at the append place (column or row 0x7fffffff) went to the place the
                    // grid chose, so it is written as the script gave it. A text cell is one field:
                    // a comma would cut it.
                    if (!converted && !appended && !face->GetCellTextValue(column, row, shown))
                        continue;
                    ok = ok && shown.str().find(',') == std::string::npos;
                    value += shown.str();
                } else if (cell.group == 0 && cell.instance == 0) {
                    // No key (the value did not read as one): two empty fields, which read as none
                    // again. Written as {0,0}, the cell would load that resource when read back.
                    value += ",";
                } else {
                    char key[24];
                    std::snprintf(key, sizeof key, "%08x,%08x", cell.group, cell.instance);
                    value += key;
                }
                if ((cell.flags & 0x1000) != 0) {
                    cJNString fontName("NONAME");
                    nKWScriptLook::FontMappingName(cell.font, fontName);
                    char format[80];
                    // The format numbers are read as numbers: written with "0x" so they read as written.
                    std::snprintf(format, sizeof format, ",0x%08x,0x%08x,0x%08x,0x%08x,0x%08x",
                                  cell.format[0], cell.format[1], cell.format[2], cell.format[3],
                                  cell.format[4]);
                    value += "," + fontName.str() + format;
                }
                ok = ok && TagQuoted(text, "wingridcell", value);
            }
        cells->Release();
    }
    static constexpr struct {
        uint32 param;
        const char* key;
    } kLines[] = {{kColumnTable, "wingridcol"}, {kRowTable, "wingridrow"}};
    for (const auto& l : kLines)
        if (cKWScriptGridTable* lines = nKWScriptTables::GetGridTable(window, l.param)) {
            for (const auto& [index, record] : lines->lines) {
                char value[48];
                std::snprintf(value, sizeof value, "%d,%d,%d ", record[0], record[1], record[2]);
                TagQuoted(text, l.key, value);
            }
            lines->Release();
        }
    return ok;
}

template <class tFace> void JoinKWWinGridScript() {
    JoinScriptClass(nKWScriptClasses::kIGrid, &InterpretPropertiesKWWinGrid<tFace>,
                    &UnscriptKWWinGrid<tFace>);
}
