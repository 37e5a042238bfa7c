// Stand-ins for the game's windows and the region in the city life-cycle tests: they answer the
// dialogs as a test tells them, and write down what was shown and asked.
#pragma once

#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/seams/vx9_game_window_seam.h"
#include "framework/object/game_directors.h"
#include "framework/object/jn_com_dll_director.h"
#include "framework/object/kw_com_director.h"
#include "region/interfaces/vx9_region_seam.h"
#include "util/io/kw_stream.h"
#include "util/text/jn_string.h"

namespace citylife {

class FakeWindows final : public cIVX9GameWindowSeam {
public:
    FakeWindows() { VX9SetGameWindowSeam(this); }
    ~FakeWindows() override { VX9SetGameWindowSeam(nullptr); }

    uint32 DoScriptedModalDialog(uint32 scriptId, uint32) override {
        shown.push_back("dialog " + Hex(scriptId));
        return answers.count(scriptId) ? answers[scriptId] : 0;
    }
    void GenericNotificationDialog(const cIKWString&, const cIKWString& text) override {
        shown.push_back("notice " + std::string(text.Data()));
    }
    bool GenericConfirmationDialog(const cIKWString&, const cIKWString&) override {
        shown.push_back("question");
        return yes;
    }
    bool DestroyCurrentScreen() override {
        shown.push_back("destroy screen");
        return true;
    }
    bool CreateCityScreen() override {
        shown.push_back("city screen");
        return true;
    }
    bool CreateRegionScreen() override {
        shown.push_back("region screen");
        return true;
    }
    void Draw() override {
        if (onDraw)
            onDraw();
    }
    uint32 RunTerrainFilePicker(cJNString& folder, cJNString& path) override {
        startFolder = folder.str();
        folder = cJNString(pickerFolder.c_str());
        path = cJNString(pickerChoice.c_str());
        return pickerResult;
    }
    bool GetViewZoomAndRotation(int32& z, int32& r) override {
        z = zoom;
        r = rotation;
        return true;
    }
    void SetViewZoomAndRotation(int32 z, int32 r) override {
        zoom = z;
        rotation = r;
    }
    uint32 GetWindowID(cIKWWin*) override { return windowId; }
    bool PostWindowMessage(uint32 kind, cIKWWin*, uint32 value) override {
        shown.push_back("window message " + std::to_string(kind) + " " + Hex(value));
        return true;
    }

    // Only what the requests asked or said, without the screens.
    std::vector<std::string> Dialogs() const {
        std::vector<std::string> out;
        for (const std::string& s : shown)
            if (s.rfind("dialog", 0) == 0 || s.rfind("notice", 0) == 0 || s == "question")
                out.push_back(s);
        return out;
    }
    static std::string Hex(uint32 v) {
        char text[16];
        std::snprintf(text, sizeof text, "%08X", v);
        return text;
    }

    std::map<uint32, uint32> answers;
    // Called for every frame the game draws (none by default).
    std::function<void()> onDraw;
    bool yes = false;
    std::vector<std::string> shown;
    std::string startFolder, pickerFolder, pickerChoice;
    uint32 pickerResult = 0;
    int32 zoom = 0, rotation = 0;
    uint32 windowId = 0;
};

inline constexpr uint32 kRegionalCityClassID = 0x6A037C24;

// A regional city that keeps its serial number, its file and a note written into its record.
class TestRegionalCity final : public cIVX9RegionalCity, public cIKWSerializable {
public:
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid == kIVX9RegionalCityIID || iid == kIKWUnknownIID)
            *out = static_cast<cIVX9RegionalCity*>(this);
        else if (iid == kIKWSerializableIID)
            *out = static_cast<cIKWSerializable*>(this);
        else
            return false;
        AddRef();
        return true;
    }
    uint32 AddRef() override { return ++refs; }
    uint32 Release() override {
        if (refs <= 1) {
            delete this;
            return 0;
        }
        return --refs;
    }
    bool Init() override { return true; }
    bool Shutdown() override {
        ++shutdowns;
        return true;
    }
    uint32 GetCitySerialNumber() const override { return serial; }
    bool GetCitySaveFilePath(cIKWString& path) const override {
        path = cJNString(savePath.c_str());
        return true;
    }
    uint32 GetKWCLSID() const override { return kRegionalCityClassID; }
    bool Write(cIKWOStream& stream) const override {
        if (onWrite)
            onWrite();
        stream.SetUint32(serial);
        stream.SetKWStr(cJNString(note.c_str()));
        return !stream.GetError();
    }
    bool Read(cIKWIStream& stream) override {
        cJNString text;
        const bool ok = stream.GetUint32(serial) && stream.GetKWStr(text);
        note = text.str();
        return ok;
    }

    uint32 refs = 0;
    uint32 serial = 0;
    std::string savePath;
    std::string note;
    int shutdowns = 0;
    // Called as the record is written (while its file is under way), when set.
    std::function<void()> onWrite;
};

// Makes the regional-city class known to the object model.
inline void RegisterTestRegionalCity() {
    struct Director final : cJNCOMDllDirector {
        uint32 GetDirectorID() const override { return 0x7E57C17E; }
    };
    static Director director;
    static const bool added = [] {
        director.AddCls(kRegionalCityClassID,
                        +[]() -> cIKWUnknown* { return static_cast<cIVX9RegionalCity*>(new TestRegionalCity); });
        return true;
    }();
    (void)added;
    JNGetCOMDllDirector()->AddDirector(&director);
    // In place of the region's own class, which the game registers as it starts (the next start
    // registers it again).
    VX9GetCOMDirector()->ReplaceCls(
        kRegionalCityClassID,
        +[]() -> cIKWUnknown* { return static_cast<cIVX9RegionalCity*>(new TestRegionalCity); });
}

inline TestRegionalCity* AsTest(cIVX9RegionalCity* city) {
    return static_cast<TestRegionalCity*>(city);
}

// A region of tiles, each a regional city with its rectangle; writes down what it is asked.
class FakeRegion final : public cIVX9RegionSeam {
public:
    struct Tile {
        std::string name;
        int32 x, y, w, h;
        tVX9RegionalCitySlot slot;
    };

    FakeRegion() { VX9SetRegionSeam(this); }
    ~FakeRegion() override { VX9SetRegionSeam(nullptr); }

    tVX9RegionalCitySlot* Add(const std::string& name, int32 x, int32 y, int32 w, int32 h, uint32 serial,
                              const std::string& savePath) {
        auto* city = new TestRegionalCity;
        city->serial = serial;
        city->savePath = savePath;
        city->note = name;
        tiles.push_back(Tile{name, x, y, w, h, city});
        return &tiles.back().slot;
    }
    Tile* Find(const cIVX9RegionalCity* city) {
        for (Tile& t : tiles)
            if (t.slot.get() == city)
                return &t;
        return nullptr;
    }

    bool SetupCity(cIVX9RegionalCity* city, cIVX9City*) override {
        journal.push_back("setup " + Name(city));
        return true;
    }
    bool GetCityRectangle(cIVX9RegionalCity* city, int32& x, int32& y, int32& w, int32& h) override {
        Tile* t = Find(city);
        if (t == nullptr)
            return false;
        x = t->x, y = t->y, w = t->w, h = t->h;
        return true;
    }
    void GetAllCities(tVX9RegionalCityList& out) override {
        out.clear();
        for (Tile& t : tiles)
            out.push_back(t.slot);
    }
    tVX9RegionalCitySlot* GetCity(int32 x, int32 y) override {
        for (Tile& t : tiles)
            if (t.x == x && t.y == y)
                return &t.slot;
        return nullptr;
    }
    bool RemoveCity(tVX9RegionalCitySlot*& slot) override {
        journal.push_back("remove " + Name(slot->get()));
        return true;
    }
    bool ReloadCity(tVX9RegionalCitySlot*& slot) override {
        journal.push_back("reload " + Name(slot->get()));
        return true;
    }
    void GetAdjacentCities(tVX9RegionalCityList& out) override { out = adjacent; }
    bool GetRegionDirectory(cJNString& folder) override {
        if (directory.empty())
            return false;
        folder = cJNString(directory.c_str());
        return true;
    }

    std::string Name(const cIVX9RegionalCity* city) {
        Tile* t = Find(city);
        return t != nullptr ? t->name : "?";
    }

    std::deque<Tile> tiles;
    tVX9RegionalCityList adjacent;
    std::vector<std::string> journal;
    std::string directory;
};

} // namespace citylife
