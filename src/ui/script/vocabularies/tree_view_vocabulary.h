// The tree view in scripts: its look in pass 1; in pass 2 its named images, its root, then its nodes
// ("node" entries of fifteen ':' fields, in any order), attached breadth first from the root: all the
// children of one parent in script order before any grandchild, a node under the first attached node
// of its parent's name, a node whose parent never appears dropped. The names the script used stay on
// the window (script_tables.h) so that the writer can write the images and nodes back.
// The control joins with JoinKWWinTreeViewScript<cIKWWinTreeView>().
#pragma once

#include <cstdio>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ui/script/vocabularies/script_tables.h"
#include "ui/script/vocabularies/vocabulary_support.h"

namespace nKWTreeViewWords {
inline constexpr uint32 kDisplayRoot = 0x1401, kIconGutter = 0x1405, kMinMaxBoxSize = 0x1406,
                        kRootText = 0x1407;
inline constexpr uint32 kRootIcon = 0x1408, kRootColor = 0x140c, kRootFont = 0x1410, kRootExpanded = 0x1411;
inline constexpr uint32 kRootSelected = 0x1412, kRowHeight = 0x1336, kBackgroundColor = 0x133f;
inline constexpr uint32 kHighlightColor = 0x408, kNode = 0x1102;
// The name tables on the window.
inline constexpr uint32 kImageIndexes = 0x46c207a5, kImageNames = 0xc6c207c8, kImageKeys = 0x66c20802;
inline constexpr uint32 kNodeFonts = 0x86c21da0, kNodeIds = 0xe6c21d83, kNodeNames = 0x26c21e35;
} // namespace nKWTreeViewWords

// One "node" entry until it is attached.
struct tKWScriptTreeNode {
    std::string name, text, parent;
    int32 position = -3;
    int32 icons[4] = {0, 1, 2, 3};
    uint32 colors[4] = {};
    cIKWFont* font = nullptr;
    bool expanded = false, selected = false;
};

template <class tFace>
bool InterpretPropertiesKWWinTreeView(cIKWWin* window, const tKWScriptParams& params, bool firstPass) {
    using namespace nKWScriptVocab;
    using namespace nKWTreeViewWords;
    tScriptFace<tFace> face(window, nKWScriptClasses::kITreeView);
    if (!face)
        return false;
    uint32 v = 0, native = 0;
    if (firstPass) {
        for (uint32 i = 0; i < 4; ++i)
            if (GetPropertyUint32(params, kDisplayRoot + i, v))
                face->SetTVFlag(2u << i, v != 0);
        if (GetPropertyUint32(params, kIconGutter, v))
            face->SetIconGutter(v);
        if (GetPropertyUint32(params, kRowHeight, v))
            face->SetRowHeight(v);
        if (GetPropertyUint32(params, kMinMaxBoxSize, v))
            face->SetMinMaxBoxSize(v);
        if (GetNativeColor(params, kBackgroundColor, native))
            face->SetBackgroundColor(native);
        if (GetNativeColor(params, kHighlightColor, native))
            face->SetHighlightColor(native);
        return true;
    }
    auto* indexes = new cKWScriptNameTable;
    auto* names = new cKWScriptNameTable;
    auto* keys = new cKWScriptNameTable;
    indexes->AddRef();
    names->AddRef();
    keys->AddRef();
    cJNString text;
    for (const auto& [key, value] : params) {
        if (key != kImage || !TextOf(value, text))
            continue;
        const std::string name = text.SplitToken(":").str();
        const cJNString keyField = text.SplitToken(":");
        uint32 k[2] = {0, 0}, r[4] = {0, 0, 0, 0};
        std::optional<tScriptImage> image;
        if (ScriptScan(keyField.str(), "{%x,%x}", k, 2) == 2)
            image.emplace(k[0], k[1]);
        else
            k[0] = k[1] = 0;
        // A second entry of a name whose image did not load leaves the name with the image it has
        // (and that image's key, which the writer writes beside it).
        const bool loaded = image && *image;
        if (loaded || indexes->byName.count(name) == 0)
            keys->keys[name] = {k[0], k[1]};
        ScriptScan(text.str(), "(%d,%d,%d,%d)", r, 4);
        if (loaded) {
            const cJNRect rect{int32(r[0]), int32(r[1]), int32(r[2]), int32(r[3])};
            const int32 index =
                face->AddImage(image->get(), (r[0] | r[1] | r[2] | r[3]) == 0 ? image->Area() : rect);
            indexes->byName[name] = uint32(index);
            names->byNumber[index] = name;
            names->images[index] = static_cast<cIKWUnknown*>(image->get());
        }
    }
    nKWScriptTables::Store(window, kImageIndexes, indexes);
    nKWScriptTables::Store(window, kImageNames, names);
    nKWScriptTables::Store(window, kImageKeys, keys);
    auto iconOf = [&](const std::string& name, int32 slot) {
        auto it = indexes->byName.find(name);
        return it != indexes->byName.end() ? int32(it->second) : slot;
    };

    if (GetPropertyString(params, kRootText, text))
        face->SetNodeText(0, text);
    for (int32 slot = 0; slot < 4; ++slot)
        if (GetPropertyString(params, kRootIcon + uint32(slot), text))
            face->SetNodeIcon(0, slot, iconOf(text.str(), slot));
    for (uint32 slot = 0; slot < 4; ++slot)
        if (GetNativeColor(params, kRootColor + slot, native))
            face->SetNodeTextColor(0, slot, native);
    ApplyFontKey(window, params, kRootFont, 0,
                 [&](uint32 n) { face->SetNodeFont(0, nKWScriptLook::SystemFont(n)); });
    if (GetPropertyUint32(params, kRootExpanded, v))
        face->SetNodeExpanded(0, v == 1);
    if (GetPropertyUint32(params, kRootSelected, v) && v == 1)
        face->AddSelection(0, false);
    uint32 black = 0;
    nKWScriptLook::NativeColor(0, 0, 0, black);
    face->SetLineProperties(black, 1);

    auto* fonts = new cKWScriptNameTable;
    fonts->AddRef();
    std::vector<tKWScriptTreeNode> nodes;
    for (const auto& [key, value] : params) {
        if (key != kNode || !TextOf(value, text))
            continue;
        tKWScriptTreeNode node;
        node.name = text.SplitToken(":").str();
        node.text = text.SplitToken(":").str();
        node.parent = text.SplitToken(":").str();
        const std::string position = text.SplitToken(":").str();
        node.position = position == "first" ? -2 : position == "sorted" ? -4 : -3;
        for (int32 slot = 0; slot < 4; ++slot)
            node.icons[slot] = iconOf(text.SplitToken(":").str(), slot);
        for (int32 slot = 0; slot < 4; ++slot) {
            uint32 c[3] = {0, 0, 0};
            ScriptScan(text.SplitToken(":").str(), "(%d,%d,%d)", c, 3);
            nKWScriptLook::NativeColor(uint8(c[0]), uint8(c[1]), uint8(c[2]), node.colors[slot]);
        }
        const uint32 fontId = nKWScriptLook::FontMappingID(text.SplitToken(":").ToChar());
        node.font = nKWScriptLook::SystemFont(fontId);
        fonts->byName[node.name] = fontId;
        node.expanded = text.SplitToken(":").str() == "yes";
        node.selected = text.str() == "yes";
        nodes.push_back(std::move(node));
    }
    nKWScriptTables::Store(window, kNodeFonts, fonts);

    // Breadth first from the root: the records waiting for each parent name, in script order.
    std::map<std::string, std::deque<size_t>> waiting;
    for (size_t i = 0; i < nodes.size(); ++i)
        waiting[nodes[i].parent].push_back(i);
    auto* ids = new cKWScriptNameTable;
    auto* nodeNames = new cKWScriptNameTable;
    ids->AddRef();
    nodeNames->AddRef();
    std::deque<std::pair<std::string, int32>> parents{{"Root", 0}};
    while (!parents.empty()) {
        const auto [parentName, parentId] = parents.front();
        parents.pop_front();
        auto it = waiting.find(parentName);
        if (it == waiting.end())
            continue;
        const std::deque<size_t> children = std::move(it->second);
        waiting.erase(it);
        for (size_t index : children) {
            // Each node comes out of the script run's node allowance (script_classes.h); a node
            // past it is not made, nor are the nodes under it.
            if (!nKWScriptClasses::TakeRunNodes(1))
                break;
            const tKWScriptTreeNode& node = nodes[index];
            const int32 id = face->InsertNode(parentId, node.position, cJNString(node.text.c_str()), nullptr);
            for (int32 slot = 0; slot < 4; ++slot)
                face->SetNodeIcon(id, slot, node.icons[slot]);
            face->SetNodeFont(id, node.font);
            for (uint32 slot = 0; slot < 4; ++slot)
                face->SetNodeTextColor(id, slot, node.colors[slot]);
            face->SetNodeExpanded(id, node.expanded);
            if (node.selected)
                face->AddSelection(id, false);
            ids->byName[node.name] = uint32(id);
            nodeNames->byNumber[id] = node.name;
            parents.emplace_back(node.name, id);
        }
    }
    nKWScriptTables::Store(window, kNodeIds, ids);
    nKWScriptTables::Store(window, kNodeNames, nodeNames);
    for (cKWScriptNameTable* table : {indexes, names, keys, fonts, ids, nodeNames})
        table->Release();
    return true;
}

template <class tFace> bool UnscriptKWWinTreeView(cIKWWin* window, cJNString& text) {
    using namespace nKWScriptVocab;
    using namespace nKWTreeViewWords;
    tScriptFace<tFace> face(window, nKWScriptClasses::kITreeView);
    if (!face)
        return true;
    static const char* const kFlags[4] = {"displayroot", "displaynodeicons", "displaytreelines",
                                          "multiselect"};
    for (uint32 i = 0; i < 4; ++i)
        TagBinary(text, kFlags[i], face->GetTVFlag(2u << i));
    TagInt(text, "icongutter", int32(face->GetIconGutter()));
    TagInt(text, "rowheight", int32(face->GetRowHeight()));
    TagInt(text, "minmaxboxsize", int32(face->GetMinMaxBoxSize()));
    TagNativeColor(text, "backgroundcolor", face->GetBackgroundColor());
    TagNativeColor(text, "highlightcolor", face->GetHighlightColor());

    cKWScriptNameTable* indexes = nKWScriptTables::GetNameTable(window, kImageIndexes);
    cKWScriptNameTable* names = nKWScriptTables::GetNameTable(window, kImageNames);
    cKWScriptNameTable* keys = nKWScriptTables::GetNameTable(window, kImageKeys);
    cKWScriptNameTable* fonts = nKWScriptTables::GetNameTable(window, kNodeFonts);
    cKWScriptNameTable* nodeNames = nKWScriptTables::GetNameTable(window, kNodeNames);
    bool ok = true;
    auto quoted = [&](const char* key, const std::string& value) { ok = ok && TagQuoted(text, key, value); };
    // Names are fields of ':' entries: one holding ':' cannot be written.
    auto field = [&](const std::string& value) {
        ok = ok && value.find(':') == std::string::npos;
        return value;
    };
    // The images the script named that the tree still holds under their numbers: one its owner has
    // cleared away since (or replaced by an image of its own) is neither written nor named as an icon,
    // where it would come back with the script's picture.
    auto held = [&](int32 index, cJNRect& rect) {
        cIKWBuffer* buffer = nullptr;
        if (names == nullptr || !face->GetImage(index, &buffer, rect))
            return false;
        auto it = names->images.find(index);
        return it != names->images.end() && it->second.get() == static_cast<cIKWUnknown*>(buffer);
    };
    if (indexes != nullptr)
        for (const auto& [name, index] : indexes->byName) {
            std::pair<uint32, uint32> key{0, 0};
            if (keys != nullptr && keys->keys.count(name) != 0)
                key = keys->keys[name];
            cJNRect rect;
            if (!held(int32(index), rect))
                continue;
            char tail[96];
            std::snprintf(tail, sizeof tail, ":{%08x,%08x}:(%d,%d,%d,%d)", key.first, key.second, rect.left,
                          rect.top, rect.right, rect.bottom);
            quoted("image", field(name) + tail);
        }
    cJNString value;
    face->GetNodeText(0, value);
    quoted("roottext", value.str());
    const bool iconRecords = names != nullptr && !names->byNumber.empty();
    auto iconName = [&](int32 index) -> const std::string* {
        if (!iconRecords)
            return nullptr;
        auto it = names->byNumber.find(index);
        cJNRect rect;
        return it != names->byNumber.end() && held(index, rect) ? &it->second : nullptr;
    };
    static const char* const kRootIcons[4] = {"rooticon", "rooticonselected", "rooticonexpanded",
                                              "rooticonexpandedselected"};
    for (int32 slot = 0; slot < 4 && iconRecords; ++slot)
        if (const std::string* name = iconName(face->GetNodeIcon(0, slot)))
            quoted(kRootIcons[slot], *name);
    static const char* const kRootColors[4] = {"rootcolorforeground", "rootcolorbackground",
                                               "rootcolorforegroundhilited", "rootcolorbackgroundhilited"};
    for (uint32 slot = 0; slot < 4; ++slot)
        TagNativeColor(text, kRootColors[slot], face->GetNodeTextColor(0, slot));
    ok = ok && WriteWindowFont(text, "rootfont", window, 0);
    TagBinary(text, "rootexpanded", face->GetNodeExpanded(0));
    TagBinary(text, "rootselected", face->IsNodeSelected(0));
    // The nodes in the order they were attached (their ids rise with it): read back breadth first,
    // each parent's children are inserted in the same order, so siblings placed first or last stand
    // as they stood; and every node is written, also one whose name an earlier node has. A node the
    // owner has removed since (with its subtree) is left out.
    if (nodeNames != nullptr)
        for (const auto& [id, name] : nodeNames->byNumber) {
            if (!face->GetNodeText(int32(id), value))
                continue;
            std::string node = field(name) + ":";
            node += field(value.str()) + ":";
            const int32 parent = face->GetNodeParent(int32(id));
            std::string parentName = "Root";
            if (nodeNames != nullptr && nodeNames->byNumber.count(parent) != 0)
                parentName = nodeNames->byNumber[parent];
            node += parentName + ":";
            const int32 position = face->GetNodeInsertAfter(int32(id));
            node += position == -2   ? "first:"
                    : position == -3 ? "last:"
                    : position == -4 ? "sorted:"
                                     : "Last:";
            for (int32 slot = 0; slot < 4; ++slot) {
                const std::string* icon = iconName(face->GetNodeIcon(int32(id), slot));
                node += (icon != nullptr ? *icon : "Default") + ":";
            }
            for (uint32 slot = 0; slot < 4; ++slot) {
                uint8 r = 0, g = 0, b = 0;
                const uint32 color = face->GetNodeTextColor(int32(id), slot);
                if (!nKWScriptLook::ColorComponents(color, r, g, b)) {
                    r = uint8(color >> 16);
                    g = uint8(color >> 8);
                    b = uint8(color);
                }
                char c[40];
                std::snprintf(c, sizeof c, "(%d,%d,%d):", r, g, b);
                node += c;
            }
            cJNString fontName("main9");
            if (fonts != nullptr && fonts->byName.count(name) != 0)
                nKWScriptLook::FontMappingName(fonts->byName[name], fontName);
            node += field(fontName.str()) + ":";
            node += face->GetNodeExpanded(int32(id)) ? "yes:" : "no:";
            node += face->IsNodeSelected(int32(id)) ? "yes" : "no";
            quoted("node", node);
        }
    for (cKWScriptNameTable* table : {indexes, names, keys, fonts, nodeNames})
        if (table != nullptr)
            table->Release();
    return ok;
}

template <class tFace> void JoinKWWinTreeViewScript() {
    JoinScriptClass(nKWScriptClasses::kITreeView, &InterpretPropertiesKWWinTreeView<tFace>,
                    &UnscriptKWWinTreeView<tFace>);
}
