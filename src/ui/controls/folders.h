// cKWWinFolders, tabbed folders: the caller adds named folders with ids; the control deals them
// into as many rows of tabs as its width needs (each row a child cKWWinFolderRow), and a click on a
// tab selects that folder, brings its row to the bottom (next to the folder's content) and sends the
// notification target a command (0xE87111BE, the control's id). Tabs are drawn from a two-state
// outline image (the left half normal, the right half selected), each half cut into a left edge, a
// tiled middle and a right edge.
//
// Geometry: H the image height, hw half its width, e = max(hw / 8, 4) the edge width; a tab with text
// width t is t + 2e + 10 wide; rows overlap by 4 pixels, so the control is rows x (H - 4) + 4 high.
//
// Without a font no tab can be measured: the tabs are not laid out (rather than adding rows for ever
// that take nothing). A selection that names no tab leaves the selection there is.
#pragma once

#include <list>
#include <string>
#include <vector>

#include "ui/base/win/kw_win.h"

class cIKWFont;

inline constexpr uint32 kIKWWinFoldersIID = 0xa13351b8;
inline constexpr uint32 kIKWWinFolderRowIID = 0xa13351a3;

// One tab of a row, or one folder of the control (whose rectangle is not used).
struct tFolderTab {
    std::string name;
    cJNRect rect;
    uint32 id = 0;
};

class cKWWinFolderRow : public cKWWin {
public:
    cKWWinFolderRow() = default;
    ~cKWWinFolderRow() override;

    bool QueryInterface(uint32 iid, void** out) override;

    bool CanThisTabBeAdded(const cIKWString* name);
    // False without a font, or when the tab would reach past the row.
    bool AddTab(const cIKWString* name, uint32 id);
    // Spreads the spare width over the tabs a pixel at a time, from the first.
    bool StretchToFit();
    bool SetFont(cIKWFont* font);
    void SetOutlineBmp(cIKWBuffer* image);
    void ClearSelection() { mSelected = -1; }
    int32 GetSelection() const { return mSelected; }
    bool GetSelectedTabName(cIKWString& out);
    bool GetSelectedTabID(uint32& out);
    bool SelectTab(const cIKWString& name);
    bool SelectTab(uint32 id);
    // Selects the tab at `index` of the row's tabs; false past the last.
    bool SelectTabAt(size_t index);
    // Whether a tab has the name or id, without selecting it.
    bool HasTab(const std::string* name, uint32 id) const;
    const std::vector<tFolderTab>& Tabs() const { return mTabs; }
    int32 EdgeWidth() const;

    bool Init() override;
    bool Shutdown() override;
    bool KWPaint() override;
    bool KWOnMouseDownL(int32 x, int32 y, uint32 flags) override;

private:
    int32 tabs_width() const { return mTabs.empty() ? 0 : mTabs.back().rect.right; }
    int32 name_width(const cIKWString* name) const;
    void draw_tab(size_t index);

    cIKWBuffer* mpImage = nullptr;
    uint32 mHalfWidth = 0;
    uint32 mImageHeight = 0;
    std::vector<tFolderTab> mTabs;
    cIKWFont* mpFont = nullptr;
    int32 mSelected = -1;
};

// The interface its id answers is the class itself.
using cIKWWinFolderRow = cKWWinFolderRow;

class cIKWWinFolders : public cIKWUnknown {
public:
    virtual cIKWWin* AsIKWWin() = 0;
    virtual bool AddFolder(const cIKWString& name, uint32 id) = 0;
    virtual bool SetSelectedFolder(const cIKWString& name) = 0;
    virtual bool SetSelectedFolder(uint32 id) = 0;
    virtual bool DeleteAllFolders() = 0;
    virtual bool GetSelectedFolderName(cIKWString& out) = 0;
    virtual bool GetSelectedFolderID(uint32& out) = 0;
    virtual bool SetFont(cIKWFont* font) = 0;
    virtual bool SetOutlineBmp(cIKWBuffer* image) = 0;
    virtual bool RecalcTabs() = 0;
    virtual bool GetCount(uint32& count) = 0;
    virtual bool GetFolderByIndex(uint32 index, cIKWString& out) = 0;

protected:
    ~cIKWWinFolders() = default;
};

class cKWWinFolders : public cKWWin, public cIKWWinFolders {
public:
    static constexpr uint32 kFolderSelected = 0xe87111be;

    cKWWinFolders();
    ~cKWWinFolders() override;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cKWWin::AddRef(); }
    uint32 Release() override { return cKWWin::Release(); }
    cIKWWin* AsIKWWin() override { return this; }

    bool AddFolder(const cIKWString& name, uint32 id) override;
    bool SetSelectedFolder(const cIKWString& name) override;
    bool SetSelectedFolder(uint32 id) override;
    bool DeleteAllFolders() override;
    bool GetSelectedFolderName(cIKWString& out) override;
    bool GetSelectedFolderID(uint32& out) override;
    bool SetFont(cIKWFont* font) override;
    bool SetOutlineBmp(cIKWBuffer* image) override;
    bool RecalcTabs() override;
    bool GetCount(uint32& count) override {
        count = uint32(mFolders.size());
        return true;
    }
    bool GetFolderByIndex(uint32 index, cIKWString& out) override;

    // The rows, the bottom one (which holds the selection) first.
    const std::list<cKWWinFolderRow*>& Rows() const { return mRows; }
    bool NeedsRecalc() const { return mNeedsRecalc; }

    bool Init() override;
    bool Shutdown() override;
    bool KWPaint() override;
    bool KWOnMouseDownL(int32 x, int32 y, uint32 flags) override;

private:
    cKWWinFolderRow* add_row();
    void remove_rows();
    bool select(const std::string* name, uint32 id);
    // Chooses the tab that folder `index` of the last layout went to.
    void select_folder(size_t index);
    // The folder of the last layout whose tab is chosen; false when none is.
    bool chosen_folder(size_t& index) const;
    void place_rows();

    std::vector<tFolderTab> mFolders;
    std::list<cKWWinFolderRow*> mRows; // children: the parent's references keep them
    // Where each folder went in the last layout: its row and its index among the row's tabs.
    std::vector<std::pair<cKWWinFolderRow*, size_t>> mPlaces;
    cIKWFont* mpFont = nullptr;
    cIKWBuffer* mpImage = nullptr;
    uint32 mHalfWidth = 0;
    uint32 mImageHeight = 0;
    bool mNeedsRecalc = true;
};
