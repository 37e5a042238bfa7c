// The window toolkit's set-up at application start. The steps follow the order the toolkit needs:
// colours before fonts, the font folders before the fonts are asked for, the aliases before the
// styles that may name them, and bitmaps, cursors and texts last.
#include "app/win_ctrl_mgr_setup.h"

#include <algorithm>

#include "app/game/vx9_game_utilities.h"
#include "framework/core/jn_service_accessors.h"
#include "framework/core/jn_service_ids.h"
#include "framework/core/kw_framework_interface.h"
#include "framework/core/qp_pointers.h"
#include "framework/object/game_class_ids.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "gfx2d/cursors/cursor_manager.h"
#include "gfx2d/cursors/jn_cursor.h"
#include "gfx2d/holders/qp_buffer.h"
#include "gfx2d/holders/qp_cursor.h"
#include "ground/auto_ref_count.h"
#include "os/alerts.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "persist/resources/kw_persist_resource_key_list.h"
#include "persist/savegame/vx9_save_game.h"
#include "props/rules/vx9_render_properties.h"
#include "props/strings/vx9_load_string.h"
#include "ui/base/host/win_graphics.h"
#include "ui/base/manager/kw_win_mgr_interface.h"
#include "ui/fonts/font_style_spec.h"
#include "ui/fonts/kw_font_renderer.h"
#include "ui/interfaces/kw_font_interface.h"
#include "ui/interfaces/kw_font_sys_interface.h"
#include "ui/interfaces/kw_win_ctrl_mgr_interface.h"
#include "ui/script/service/ui_script_interfaces.h"
#include "ui/script/terp/script_interfaces.h"
#include "util/io/jn_file.h"
#include "util/io/jn_ini_file.h"
#include "util/system/language/kw_language_manager.h"
#include "util/text/jn_cmd_line.h"

namespace nVX9WinCtrlSetup {

const tColor kColors[19] = {
    {0x08963f6c, 255, 0, 255},   {0x68963f6f, 189, 188, 188}, {0xc8963f7a, 255, 255, 255},
    {0x68963f7d, 0, 0, 0},       {0x28963fc5, 128, 0, 0},     {0xa8963f82, 0, 128, 0},
    {0x48963f84, 128, 128, 64},  {0x68963f8a, 0, 0, 128},     {0xa8963f8c, 128, 0, 128},
    {0x68963f8f, 0, 128, 128},   {0x08963f91, 128, 128, 128}, {0x28963f93, 192, 192, 192},
    {0xe8963f95, 255, 0, 0},     {0x28963f98, 0, 255, 0},     {0xe8963f9a, 255, 255, 0},
    {0xc8963fa2, 0, 0, 255},     {0x08963fa5, 0, 255, 255},   {0x28963fa8, 255, 255, 255},
    {0xbb5b2ec6, 124, 144, 255},
};

const tSystemBitmap kSystemBitmaps[15] = {
    {0x46a006a2, {0xa8963eb8, 0xe8963ef1}}, {0x144161ea, {0x68963ebe, 0xa8963ef3}},
    {0x0000000a, {0xc8963ef6, 0}},          {0x82b99d9d, {0x68963ed6, 0}},
    {0x62b99d31, {0x68963ed8, 0}},          {0x42e55fd4, {0x48963eee, 0}},
    {0xe78ffc90, {0xe8963edf, 0}},          {0xc2b66daa, {0xe8963ee5, 0}},
    {0x46a006a4, {0xc8963ed3, 0}},          {0x46a006a6, {0xe8963ec7, 0}},
    {0x46a006a7, {0x88963ec1, 0}},          {0x46a006a8, {0xa8963ec4, 0}},
    {0x46a006a5, {0xa8963eea, 0}},          {0xe2b14588, {0xe2b14588, 0}},
    {0x62b19ce9, {0xe2b14589, 0}},
};

const tDefaultText kDefaultTexts[8] = {
    {0x5301814c, 0x0a56b09e}, {0x53018149, 0x8a56b0af}, {0x5301814a, 0x4a56b0b4}, {0x53018147, 0x6a56b0bb},
    {0x53018146, 0x2a56b0be}, {0x5301814b, 0xaa56b0c3}, {0x53018148, 0xca56b0c8}, {0x5377be31, 0},
};

namespace {

constexpr uint32 kBuiltInFontStyleGroup = 0x4a87bfe8;
constexpr uint32 kBuiltInFontStyleInstance = 0x2a87bffc;
constexpr uint32 kFontRendererCLSID = 0x8b3255f9;
constexpr int32 kCursorTypeProperty = 15;
constexpr const char* kSystemFontFace = "Arta";

// The vocabulary that UI scripts name font styles by, while "Font Styles" is read.
cIKWScriptVocab* gpFontStyleVocabulary = nullptr;

// A-Z only, whatever the C library's locale (a Turkish one pairs I with a dotless i).
std::string Lower(const char* text) {
    std::string out(text != nullptr ? text : "");
    JNStrlwrAImp(out.data());
    return out;
}

void SetFontAlias(const cJNString& key, const cJNString& value, void*) {
    if (cIKWFontSys* fonts = JN::FO())
        fonts->AddSubstitution(value, key);
}

void SetFontStyle(const cJNString& key, const cJNString& value, void*) {
    uint32 id = 0;
    cIKWFont* font = CreateFontStyleFromSpecification(value, id);
    if (font == nullptr) {
        // Controls and scripts that name the style get no font and draw no text: say which line.
        MacDebug::MessageToConsole("The font style \"%s\" (\"%s\") makes no font; it is left out.",
                                   key.ToChar(), value.ToChar());
        return;
    }
    if (cIKWWinCtrlMgr* wcm = JN::WCM()) {
        wcm->SetSystemFont(id, font);
        // The manager keeps a reference to the name: it must live on the heap.
        cJNAutoRefCount<cJNString> name(new cJNString(key));
        wcm->SetFontMapping(id, name);
        if (gpFontStyleVocabulary != nullptr)
            gpFontStyleVocabulary->AddTranslation(key, id);
    }
    font->Release();
}

void SetupSystemFonts(cIKWFontSys& fonts) {
    uint32 black = 0;
    nKWWinHost::Graphics().ConvertRGBValueToNative(black, 0, 0, 0);
    const struct {
        uint32 size;
        std::vector<uint32> ids;
    } kFonts[] = {{12, {0x68963c4c, 0xc8963c5c, 0x68963c54, 0xa2cae9df}}, {20, {0x28963c70}}};
    cIKWWinCtrlMgr* wcm = JN::WCM();
    for (const auto& entry : kFonts) {
        cIKWFont* font = fonts.FontAcquire(cJNString(kSystemFontFace), 0, entry.size, 2, true);
        if (font == nullptr)
            continue;
        font->SetFontColor(black, 0x08000000);
        if (wcm != nullptr)
            for (uint32 id : entry.ids)
                wcm->SetSystemFont(id, font);
        font->Release();
    }
}

void SetupFontStyles(const tFolders& folders) {
    cJNString path = folders.plugins;
    path += "FontStyle.ini";
    cJNString temporary;
    if (folders.plugins.empty() || !cJNFile::FileExists(path)) {
        path = folders.data;
        path += "FontStyle.ini";
        if (folders.data.empty() || !cJNFile::FileExists(path)) {
            path = cJNString();
            if (cJNFile::MakeTempPathName(temporary, nullptr) &&
                VX9ReadBinaryRecord(cKWPersistResourceKey(0, kBuiltInFontStyleGroup, kBuiltInFontStyleInstance),
                                    temporary) != kJNInvalidSize)
                path = temporary;
        }
    }
    if (!path.empty())
        ReadFontStyleIni(path);
    if (!temporary.empty())
        cJNFile::Remove(temporary);
}

void SetupSystemBitmaps(cIKWWinCtrlMgr& wcm) {
    for (const tSystemBitmap& bitmap : kSystemBitmaps) {
        cQPBuffer holder(kQPImageResourceType, kSystemBitmapGroup, bitmap.instance,
                         cKWBufferColorType::kColorTypeUnspecified);
        if (holder.Buffer() == nullptr)
            continue;
        for (uint32 id : bitmap.ids)
            if (id != 0)
                wcm.SetSystemBMP(id, holder.Buffer());
        holder.Unload();
    }
}

void SetupCursors(const cIKWCmdLine* commandLine) {
    bool custom = true;
    cJNString value;
    if (commandLine != nullptr && commandLine->IsSwitchPresent(cJNString("CustomCursors"), value, true)) {
        value.MakeLower();
        custom = !(value == cJNString("off") || value == cJNString("disabled"));
    }
    cIVX9RenderProperties* properties = QP::spRenderProperties;
    // Without render properties the cursors are those of type 0 unless the switch names another.
    int32 cursorType = properties != nullptr ? properties->IntValue(kCursorTypeProperty) : 0;
    if (commandLine != nullptr && commandLine->IsSwitchPresent(cJNString("cursors"), value, true) &&
        CursorTypeFromSwitch(value, cursorType) && properties != nullptr)
        properties->SetIntValue(kCursorTypeProperty, cursorType);
    const uint32 group = CursorDepthGroup(cursorType);

    cIKWWinMgr* windows = JN::WM();
    cIKWCursorManager* cursors = windows != nullptr ? windows->GetCursorManager() : nullptr;
    cJNAutoRefCount<cIKWPersistResourceManager> manager;
    if (cIKWFrameWork* fw = JNGetFramework())
        fw->GetSystemService(kKWPersistResourceManagerServiceID, kIKWPersistResourceManagerIID,
                             manager.AsPPVoidParam());
    if (cursors == nullptr || !manager)
        return;
    cJNAutoRefCount<cIKWPersistResourceKeyList> list;
    manager->GetAvailableResourceListForType(list.AsPPTypeParam(), kCursorResourceType);
    for (uint32 i = 0; list && i < list->Size(); ++i) {
        const cKWPersistResourceKey key = list->GetKey(i);
        if (!custom && IsLeftOutWithoutCustomCursors(key.mInstance))
            continue;
        if (key.mGroup != group)
            continue;
        cQPCursor cursor(key);
        if (cursor.Cursor() != nullptr)
            cursors->AddCursor(cursor.Cursor(), key.mInstance);
    }
}

void SetupDefaultTexts(cIKWWinCtrlMgr& wcm) {
    for (const tDefaultText& entry : kDefaultTexts) {
        // The manager keeps a reference to the text: it must live on the heap.
        cJNAutoRefCount<cJNString> text(new cJNString());
        if (entry.stringInstance == 0)
            *text = "\xE2\x80\xA6";
        else if (!VX9LoadString(*text, kDefaultTextGroup, entry.stringInstance, nullptr))
            continue;
        wcm.SetDefaultText(entry.id, text);
    }
}

} // namespace

uint32 CursorDepthGroup(int32 cursorType) {
    switch (cursorType) {
    case 0:
        return 0;
    case 1:
        return 1;
    case 2:
        return 4;
    case 3:
        return 8;
    case 4:
        return 32;
    default:
        return uint32(cursorType) + 0x4a708efbu;
    }
}

bool CursorTypeFromSwitch(const cJNString& value, int32& cursorType) {
    const std::string v = Lower(value.ToChar());
    if (v == "off" || v == "disabled")
        cursorType = 0;
    else if (v == "bw")
        cursorType = 1;
    else if (v == "color16")
        cursorType = 2;
    else if (v == "color" || v == "color256")
        cursorType = 3;
    else if (v == "fullcolor")
        cursorType = 4;
    else
        return false;
    return true;
}

bool IsLeftOutWithoutCustomCursors(uint32 instance) {
    static constexpr uint32 kLeftOut[] = {1,          3,          15,         16,         17,         18,
                                          0x43401c71, 0x68024b0e, 0x88024b02, 0xc8024b17, 0xe8024b13};
    return std::find(std::begin(kLeftOut), std::end(kLeftOut), instance) != std::end(kLeftOut);
}

std::vector<std::string> FontRemovalTexts(uint32 language, bool thaiFontAdded, bool koreanFontAdded) {
    std::vector<std::string> texts;
    switch (language) {
    case 15:
        texts = {"mhei gb ", "mhei b5", "hy round gothic", "cordiaupc"};
        break;
    case 17:
        texts = {"hg-gothic", "mhei b5", "hy round gothic", "cordiaupc"};
        break;
    case 18:
        texts = {"hg-gothic", "mhei gb", "hy round gothic", "cordiaupc"};
        break;
    case 19:
        texts = {"hg-gothic", "mhei gb", "mhei b5", "hy round gothic"};
        if (thaiFontAdded)
            texts.push_back("cordiaupc");
        break;
    case 20:
        texts = {"hg-gothic", "mhei gb", "mhei b5", "cordiaupc"};
        if (koreanFontAdded)
            texts.push_back("hy round gothic");
        break;
    default:
        return texts;
    }
    texts.insert(texts.begin(), {"arial mt", "arta", "courier ld", "stoclet"});
    return texts;
}

bool ReadFontStyleIni(const cJNString& path) {
    cJNIniFile ini(path);
    if (!cJNFile::FileExists(path))
        return false;
    ini.EnumEntries(cJNString("Font Aliases"), &SetFontAlias, nullptr);
    cIKWUIScriptService* scripts = nullptr;
    cJNAutoRefCount<cIKWUIScriptService> service;
    if (cIKWFrameWork* fw = JNGetFramework())
        fw->GetSystemService(nJNServiceIDs::kUIScriptService, nJNServiceIDs::kIUIScriptService,
                             service.AsPPVoidParam());
    scripts = service;
    cIKWScriptTerp* terp = scripts != nullptr ? scripts->GetScriptInterpreter() : nullptr;
    cIKWScriptVocab* vocabulary = nullptr;
    if (terp != nullptr && KWCOM() != nullptr) {
        void* made = nullptr;
        if (KWCOM()->GetClassObject(kKWScriptVocabCLSID, kIKWScriptVocabIID, &made) && made != nullptr) {
            vocabulary = static_cast<cIKWScriptVocab*>(made);
            terp->PushVocabulary(vocabulary);
        }
    }
    gpFontStyleVocabulary = vocabulary;
    ini.EnumEntries(cJNString("Font Styles"), &SetFontStyle, nullptr);
    gpFontStyleVocabulary = nullptr;
    if (vocabulary != nullptr)
        vocabulary->Release();
    return true;
}

void SetupFontSet(const tFolders& folders) {
    cIKWFontSys* fonts = JN::FO();
    if (fonts == nullptr)
        return;
    uint32 added = 0;
    if (!folders.plugins.empty())
        added += fonts->AddAllFontsFromDirectory(folders.plugins);
    cJNString path = folders.data;
    path += "Fonts/";
    if (!folders.data.empty())
        added += fonts->AddAllFontsFromDirectory(path);
    // Without a font every text of the game is blank, and each font style says only that it makes
    // no font: the folder the fonts were looked for in is named once.
    if (added == 0 && fonts->EnumerateFontInfo(nullptr, 0) == 0)
        MacDebug::MessageToConsole(
            "No font was found in \"%s\" or among the plug-ins, so no text can be shown: "
            "the game's font files belong in that folder (the build puts them there).",
            platform::ConsoleName(path.ToChar()).c_str());
    cIKWLanguageManager* languages = JN::LM();
    const uint32 language = languages != nullptr ? languages->GetCurrentLanguage() : 0;
    if (language != 15 && language < 17)
        return;
    if (language > 20)
        return;
    // The system fonts folder is not known on this platform, so the Thai and Korean fonts that
    // would come from it are never added.
    bool thaiAdded = false;
    bool koreanAdded = false;
    cJNString systemFonts;
    if ((language == 19 || language == 20) && VX9GetSystemFontsDirectory(systemFonts)) {
        cJNString file = systemFonts;
        file += language == 19 ? "micross.ttf" : "Gulim.ttc";
        const bool added = cJNFile::FileExists(file) && fonts->AddFont(file);
        (language == 19 ? thaiAdded : koreanAdded) = added;
    }
    const std::vector<std::string> texts = FontRemovalTexts(language, thaiAdded, koreanAdded);
    cIKWFontSys::FontInfo infos[64];
    const uint32 count = std::min<uint32>(fonts->EnumerateFontInfo(infos, 64), 64);
    for (uint32 i = 0; i < count; ++i) {
        infos[i].name[sizeof infos[i].name - 1] = '\0';
        const std::string name = Lower(infos[i].name);
        for (const std::string& text : texts)
            if (name.find(text) != std::string::npos) {
                fonts->RemoveFontByName(cJNString(infos[i].name));
                break;
            }
    }
}

void SetupWinCtrlMgr(const tFolders& folders, const cIKWCmdLine* commandLine) {
    cIKWWinCtrlMgr* wcm = JN::WCM();
    if (wcm != nullptr)
        for (const tColor& c : kColors)
            wcm->SetDefaultColor(c.id, c.r, c.g, c.b);

    if (cIKWFontSys* fonts = JN::FO()) {
        fonts->SetDefaultFontAntialiasing(3);
        cJNAutoRefCount<cIKWUnknown> drawSystem;
        cIKWFrameWork* fw = JNGetFramework();
        if (fw != nullptr && KWCOM() != nullptr &&
            fw->GetSystemService(nJNServiceIDs::kDrawSystem, nJNServiceIDs::kIDrawSystem, drawSystem.AsPPVoidParam())) {
            void* made = nullptr;
            if (KWCOM()->GetClassObject(kFontRendererCLSID, kIKWFontRendererIID, &made) && made != nullptr) {
                auto* renderer = static_cast<cIKWFontRenderer*>(made);
                fonts->SetDefaultFontRenderer(renderer);
                renderer->Release();
            }
        }
        SetupFontSet(folders);
        SetupSystemFonts(*fonts);
        SetupFontStyles(folders);
    }

    if (wcm != nullptr)
        SetupSystemBitmaps(*wcm);
    SetupCursors(commandLine);
    if (wcm != nullptr)
        SetupDefaultTexts(*wcm);
}

} // namespace nVX9WinCtrlSetup
