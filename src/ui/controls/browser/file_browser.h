// cKWWinFileBrowser, the file browser: a composite window that lists one folder as rows (a
// parent-folder row, folders, files through the current filter set), lets the player move through
// the folder tree, pick a filter set, type a file name and make or delete a folder, and tells its
// notification target what is selected.
//
// Where it may go: the browser lists only folders below its root folders (by default the player's
// folder and the game's data folder). Every path it is handed or finds on the disk is resolved
// (links and ".." included) before it is used, and one that leads outside the roots is refused: a
// linked folder that points elsewhere is not even listed. The roots take the place of the drives of
// the folder list, and a root counts as a top folder (no parent row, no way up). Names from the
// disk are only ever data: they are never used as formats.
//
// Making a folder never reports success for a folder it did not make; deleting one asks the player
// first and removes only an empty folder inside the folder shown.
//
// The listing, filters, sorting, the folder list and the selection are in file_browser.cpp; the
// children, appearance and painting in file_browser_children.cpp; the drawn icons and button
// pictures in file_browser_images.cpp. The rows are shown in a grid reached through
// file_list_view.h; without one the browser keeps and reports its rows all the same.
#pragma once

#include <string>
#include <vector>

#include "ui/base/win/kw_win.h"
#include "ui/controls/browser/file_list_view.h"

class cIKWBuffer;
class cIKWFont;

inline constexpr uint32 kKWWinFileBrowserClassID = 0x1aa52ea4;
inline constexpr uint32 kIKWWinFileBrowserIID = 0x3aa52e64;

class cIKWWinFileBrowser : public cIKWUnknown {
public:
    enum tBrowserFlag : uint32 { kListParent = 0x1, kOpaque = 0x2, kListDirectories = 0x4, kListFiles = 0x8 };
    enum IconType : uint32 { kIconParent, kIconFolder, kIconFile, kIconDrive, kIconNetDrive, kIconDisc, kIconFloppy };
    enum ButtonType : uint32 { kButtonOK, kButtonCancel, kButtonParent, kButtonNewFolder };
    // Selection types.
    enum : uint32 { kSelectParent = 0, kSelectDirectory = 1, kSelectFile = 2 };
    // Notifications: the kind of the message sent to the notification target.
    static constexpr uint32 kSelectionChanged = 0x7abe7203;   // id, Selection*
    static constexpr uint32 kSelectionActivated = 0x7abe7204; // id, Selection*
    static constexpr uint32 kDirectoryChanged = 0x7abe7205;   // id, cIKWString* current directory
    // Child window ids: 0xbaa55d50 + index.
    static constexpr uint32 kLookInID = 0xbaa55d50, kDropDownID = 0xbaa55d51, kDropButtonID = 0xbaa55d52;
    static constexpr uint32 kParentButtonID = 0xbaa55d53, kNewFolderButtonID = 0xbaa55d54;
    static constexpr uint32 kFileListID = 0xbaa55d55, kFileNameID = 0xbaa55d56, kFileTypeID = 0xbaa55d57;
    static constexpr uint32 kOKID = 0xbaa55d58, kCancelID = 0xbaa55d59;
    static constexpr uint32 kLookInLabelID = 0xbaa55d5a, kFileNameLabelID = 0xbaa55d5b, kFileTypeLabelID = 0xbaa55d5c;

    // Filled by GetSelection; the texts belong to the browser and change with its selection.
    struct Selection {
        uint32 type = 0xffffffffu;
        uint32 value = 0xffffffffu;
        cIKWString* path = nullptr;
        cIKWString* directory = nullptr;
        cIKWString* name = nullptr;
    };

    virtual cIKWWin* AsIKWWin() = 0;
    virtual bool EndDialog(uint32 result) = 0;
    virtual bool SetFlag(uint32 bits) = 0;
    virtual bool SetFlags(uint32 flags) = 0;
    virtual bool ClearFlag(uint32 bits) = 0;
    virtual bool IsFlagSet(uint32 bits) = 0;
    virtual uint32 GetFlags() = 0;
    virtual cIKWWin* GetChildControl(uint32 id) = 0;
    virtual bool EnableChildControl(uint32 id, bool on) = 0;
    virtual bool SetIconBuffer(uint32 type, cIKWBuffer* buffer) = 0;
    virtual bool SetButtonBuffer(uint32 type, cIKWBuffer* buffer) = 0;
    virtual bool GetDefaultDirectoryLocation(cJNString& path) = 0;
    virtual bool SetDefaultDirectoryLocation(const cIKWString& path) = 0;
    virtual bool GetCurrentDirectoryLocation(cJNString& path) = 0;
    virtual bool SetCurrentDirectoryLocation(const cIKWString& path) = 0;
    virtual bool GetSelection(Selection& out) = 0;
    virtual bool SetSelection(const cIKWString& path) = 0;
    virtual bool GetFilter(uint32 index, cJNString& pattern, cIKWBuffer*& icon, int32& value, uint32 set) = 0;
    virtual bool AddFilter(const cIKWString& pattern, cIKWBuffer* icon, int32 value, uint32 set) = 0;
    virtual bool AddFilterSetDescription(const cIKWString& text, uint32 set) = 0;
    virtual bool RemoveFilter(int32 value, uint32 set) = 0;
    virtual bool RemoveFilter(const cIKWString& pattern, uint32 set) = 0;
    virtual bool RemoveAllFilters() = 0;
    virtual bool SetCurrentFilterSet(uint32 index) = 0;
    virtual bool GetDefaultSelection(uint32& type, cJNString& name, cJNString& extension) = 0;
    virtual bool SetDefaultSelection(uint32 type, const cIKWString& name, const cIKWString& extension) = 0;
    virtual bool SetNewDirectoryName(const cIKWString& name) = 0;
    virtual bool GoToParentDirectory() = 0;
    virtual bool ChangeDirectory(const cIKWString& path) = 0;
    virtual bool CreateNewDirectory() = 0;
    virtual bool DeleteDirectory(const cIKWString& path) = 0;
    virtual bool GetFileSort(uint32& primary, uint32& secondary) = 0;
    virtual bool SetFileSort(uint32 primary, uint32 secondary) = 0;
    virtual uint32 GetDirectorySort() = 0;
    virtual bool SetDirectorySort(uint32 sort) = 0;
    virtual bool GetFileListLayout(uint32* kinds, uint32& count) = 0;
    virtual bool SetFileListLayout(const uint32* kinds, uint32 count) = 0;
    virtual bool GetFileListLayout(uint32& first, uint32& second, uint32& third) = 0;
    virtual bool SetFileListLayout(uint32 first, uint32 second, uint32 third) = 0;
    virtual cIKWFont* GetNameFieldFont() = 0;
    virtual uint32 GetNameFieldColors(uint32 index) = 0;
    virtual uint32 GetNameFieldAlignment() = 0;
    virtual bool SetNameFieldFont(cIKWFont* font) = 0;
    virtual bool SetNameFieldColors(uint32 index, uint32 colour) = 0;
    virtual bool SetNameFieldAlignment(uint32 alignment) = 0;
    virtual cIKWFont* GetTypeFieldFont() = 0;
    virtual uint32 GetTypeFieldColors(uint32 index) = 0;
    virtual uint32 GetTypeFieldAlignment() = 0;
    virtual bool SetTypeFieldFont(cIKWFont* font) = 0;
    virtual bool SetTypeFieldColors(uint32 index, uint32 colour) = 0;
    virtual bool SetTypeFieldAlignment(uint32 alignment) = 0;
    virtual cIKWFont* GetDriveFieldFont() = 0;
    virtual uint32 GetDriveFieldColors(uint32 index) = 0;
    virtual uint32 GetDriveFieldAlignment() = 0;
    virtual bool SetDriveFieldFont(cIKWFont* font) = 0;
    virtual bool SetDriveFieldColors(uint32 index, uint32 colour) = 0;
    virtual bool SetDriveFieldAlignment(uint32 alignment) = 0;
    virtual uint32 GetIconColumnWidth() = 0;
    virtual bool SetIconColumnWidth(uint32 width) = 0;
    virtual uint32 GetTypeColumnWidth() = 0;
    virtual bool SetTypeColumnWidth(uint32 width) = 0;
    virtual uint32 GetRowHeight() = 0;
    virtual bool SetRowHeight(uint32 height) = 0;
    virtual bool GetLineGrid(bool& on, uint32& colour) = 0;
    virtual bool SetLineGrid(bool on, uint32 colour) = 0;
    virtual bool GetColumnGrid(bool& on, uint32& colour) = 0;
    virtual bool SetColumnGrid(bool on, uint32 colour) = 0;
    virtual bool GetHighlightColor(uint32& text, uint32& background) = 0;
    virtual bool SetHighlightColor(uint32 text, uint32 background) = 0;
    virtual bool GetGutters(uint32& a, uint32& b, uint32& c) = 0;
    virtual bool SetGutters(uint32 a, uint32 b, uint32 c) = 0;
    virtual cIKWFont* GetDefaultFont() = 0;
    virtual bool SetDefaultFont(cIKWFont* font) = 0;
    virtual bool GetParentDirectoryText(cJNString& text) = 0;
    virtual bool SetParentDirectoryText(const cIKWString& text) = 0;
    virtual bool GetOutlineUse() = 0;
    virtual bool SetOutlineUse(bool on) = 0;
    virtual uint32 GetDriveListSize() = 0;
    virtual bool SetDriveListSize(uint32 size) = 0;
    virtual uint32 GetBackgroundColor() = 0;
    virtual bool SetBackgroundColor(uint32 native) = 0;
    virtual cIKWBuffer* GetBackgroundImage() = 0;
    virtual bool SetBackgroundImage(cIKWBuffer* image) = 0;
    virtual bool GetBackgroundTransparent() = 0;
    virtual bool SetBackgroundTransparent(bool on) = 0;
    virtual bool Refresh() = 0;

protected:
    ~cIKWWinFileBrowser() = default;
};

class cKWWinFileBrowser : public cKWWin, public cIKWWinFileBrowser {
public:
    static constexpr uint32 kTagParent = 0xbaa88501, kTagDirectory = 0xbaa88502, kTagFile = 0xbaa88503;
    static constexpr uint32 kChildCount = 13;
    static constexpr uint32 kNoLines = 0x40000000;

    struct FileListEntry {
        uint32 tag = 0;
        uint32 value = 0;
        cIKWBuffer* icon = nullptr; // not held; null: the default icon of its kind
        cJNString name;
    };
    struct FilterListEntry {
        int32 value = 0;
        cIKWBuffer* icon = nullptr; // held
        cJNString pattern;
    };
    // A folder of the folder list: a root (kind 0, depth 0, `name` its whole path without the
    // final '/') or a component of the current path (kind 5, depth 1 upwards).
    struct DirectoryListEntry {
        cJNString name;
        uint32 kind = 0;
        cIKWBuffer* icon = nullptr; // not held
        uint32 depth = 0;
    };
    struct SelectionInternal {
        uint32 type = 0xffffffffu;
        uint32 value = 0xffffffffu;
        cJNString path, directory, name;
    };
    struct ColumnRecord {
        bool inUse = false;
        int32 column = -1;
        uint32 width = 10;
    };
    struct FieldFormat {
        cIKWFont* font = nullptr; // held
        uint32 colors[6] = {kNoLines, kNoLines, kNoLines, kNoLines, kNoLines, kNoLines};
        uint32 alignment = 1;
        uint8 vAlign = 0;
    };
    // The sort comparison: whether a goes before b.
    using tSortFunction = bool (*)(const FileListEntry& a, const FileListEntry& b, uint32 primary,
                                   uint32 secondary, uint32 directorySort);
    static bool FileBrowserSortFunction(const FileListEntry& a, const FileListEntry& b, uint32 primary,
                                        uint32 secondary, uint32 directorySort);
    // "*" any run, "?" one character; letter case ignored unless asked.
    static bool WildcardMatch(const char* pattern, const char* name, bool caseSensitive);
    // The text that fits `width` with the font, cut with the ellipsis when it does not fit.
    static cJNString FitStringIntoWidth(const cJNString& text, int32 width, cIKWFont* font);

    cKWWinFileBrowser();
    ~cKWWinFileBrowser() override;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cKWWin::AddRef(); }
    uint32 Release() override { return cKWWin::Release(); }
    cIKWWin* AsIKWWin() override { return this; }

    // The folders the browser may show (each resolved; ones that do not exist are left out). By
    // default the player's folder and the game's data folder. Call before Init.
    void SetRootFolders(const std::vector<std::string>& roots);
    const std::vector<std::string>& RootFolders() const { return mRoots; }

    bool EndDialog(uint32 result) override;
    bool SetFlag(uint32 bits) override { return SetFlags(mBrowserFlags | bits); }
    bool SetFlags(uint32 flags) override;
    bool ClearFlag(uint32 bits) override { return SetFlags(mBrowserFlags & ~bits); }
    bool IsFlagSet(uint32 bits) override { return (mBrowserFlags & bits) != 0; }
    uint32 GetFlags() override { return mBrowserFlags; }
    using cKWWin::SetFlag;
    uint32 SetFlag(uint32 flag, bool on) override { return cKWWin::SetFlag(flag, on); }
    cIKWWin* GetChildControl(uint32 id) override { return GetChildWindowFromID(id); }
    bool EnableChildControl(uint32 id, bool on) override;
    bool SetIconBuffer(uint32 type, cIKWBuffer* buffer) override;
    bool SetButtonBuffer(uint32 type, cIKWBuffer* buffer) override;
    bool GetDefaultDirectoryLocation(cJNString& path) override;
    bool SetDefaultDirectoryLocation(const cIKWString& path) override;
    bool GetCurrentDirectoryLocation(cJNString& path) override { return GetDefaultDirectoryLocation(path); }
    bool SetCurrentDirectoryLocation(const cIKWString& path) override;
    bool GetSelection(Selection& out) override;
    bool SetSelection(const cIKWString& path) override;
    bool GetFilter(uint32 index, cJNString& pattern, cIKWBuffer*& icon, int32& value, uint32 set) override;
    bool AddFilter(const cIKWString& pattern, cIKWBuffer* icon, int32 value, uint32 set) override;
    bool AddFilterSetDescription(const cIKWString& text, uint32 set) override;
    bool RemoveFilter(int32 value, uint32 set) override;
    bool RemoveFilter(const cIKWString& pattern, uint32 set) override;
    bool RemoveAllFilters() override {
        ClearFilterList();
        return true;
    }
    bool SetCurrentFilterSet(uint32 index) override;
    bool GetDefaultSelection(uint32& type, cJNString& name, cJNString& extension) override;
    bool SetDefaultSelection(uint32 type, const cIKWString& name, const cIKWString& extension) override;
    bool SetNewDirectoryName(const cIKWString& name) override;
    bool GoToParentDirectory() override;
    bool ChangeDirectory(const cIKWString& path) override;
    bool CreateNewDirectory() override;
    bool DeleteDirectory(const cIKWString& path) override;
    bool GetFileSort(uint32& primary, uint32& secondary) override;
    bool SetFileSort(uint32 primary, uint32 secondary) override;
    uint32 GetDirectorySort() override { return mDirectorySort; }
    bool SetDirectorySort(uint32 sort) override;
    bool GetFileListLayout(uint32* kinds, uint32& count) override;
    bool SetFileListLayout(const uint32* kinds, uint32 count) override;
    bool GetFileListLayout(uint32& first, uint32& second, uint32& third) override;
    bool SetFileListLayout(uint32 first, uint32 second, uint32 third) override;
    cIKWFont* GetNameFieldFont() override { return mFormats[0].font; }
    uint32 GetNameFieldColors(uint32 index) override { return field_color(0, index); }
    uint32 GetNameFieldAlignment() override { return mFormats[0].alignment; }
    bool SetNameFieldFont(cIKWFont* font) override { return set_field_font(0, font); }
    bool SetNameFieldColors(uint32 index, uint32 colour) override { return set_field_color(0, index, colour); }
    bool SetNameFieldAlignment(uint32 alignment) override { return set_field_alignment(0, alignment); }
    cIKWFont* GetTypeFieldFont() override { return mFormats[1].font; }
    uint32 GetTypeFieldColors(uint32 index) override { return field_color(1, index); }
    uint32 GetTypeFieldAlignment() override { return mFormats[1].alignment; }
    bool SetTypeFieldFont(cIKWFont* font) override { return set_field_font(1, font); }
    bool SetTypeFieldColors(uint32 index, uint32 colour) override { return set_field_color(1, index, colour); }
    bool SetTypeFieldAlignment(uint32 alignment) override { return set_field_alignment(1, alignment); }
    cIKWFont* GetDriveFieldFont() override { return mFormats[3].font; }
    uint32 GetDriveFieldColors(uint32 index) override { return field_color(3, index); }
    uint32 GetDriveFieldAlignment() override { return mFormats[3].alignment; }
    bool SetDriveFieldFont(cIKWFont* font) override { return set_field_font(3, font); }
    bool SetDriveFieldColors(uint32 index, uint32 colour) override { return set_field_color(3, index, colour); }
    bool SetDriveFieldAlignment(uint32 alignment) override { return set_field_alignment(3, alignment); }
    uint32 GetIconColumnWidth() override { return mColumns[0].width; }
    bool SetIconColumnWidth(uint32 width) override;
    uint32 GetTypeColumnWidth() override { return mColumns[2].width; }
    bool SetTypeColumnWidth(uint32 width) override;
    uint32 GetRowHeight() override { return mRowHeight; }
    bool SetRowHeight(uint32 height) override;
    bool GetLineGrid(bool& on, uint32& colour) override;
    bool SetLineGrid(bool on, uint32 colour) override;
    bool GetColumnGrid(bool& on, uint32& colour) override;
    bool SetColumnGrid(bool on, uint32 colour) override;
    bool GetHighlightColor(uint32& text, uint32& background) override;
    bool SetHighlightColor(uint32 text, uint32 background) override;
    bool GetGutters(uint32& a, uint32& b, uint32& c) override;
    bool SetGutters(uint32 a, uint32 b, uint32 c) override;
    cIKWFont* GetDefaultFont() override { return mpDefaultFont; }
    bool SetDefaultFont(cIKWFont* font) override;
    bool GetParentDirectoryText(cJNString& text) override;
    bool SetParentDirectoryText(const cIKWString& text) override;
    bool GetOutlineUse() override { return mOutline; }
    bool SetOutlineUse(bool on) override;
    uint32 GetDriveListSize() override { return mDriveListSize; }
    bool SetDriveListSize(uint32 size) override;
    uint32 GetBackgroundColor() override;
    bool SetBackgroundColor(uint32 native) override;
    cIKWBuffer* GetBackgroundImage() override { return mpBackgroundImage; }
    bool SetBackgroundImage(cIKWBuffer* image) override;
    bool GetBackgroundTransparent() override { return !mBackgroundFill; }
    bool SetBackgroundTransparent(bool on) override;
    bool Refresh() override { return KWPaint(); }

    bool Init() override;
    bool Shutdown() override;
    using cKWWin::SetArea;
    bool SetArea(int32 left, int32 top, int32 right, int32 bottom) override;
    bool KWPaint() override;
    bool DoMessage(cKWMessage& message) override;

    // The class's own operations.
    bool GetSelectionInternal(Selection& out);
    bool UpdatePath();
    bool UpdateFileList();
    bool UpdateDirectoryList();
    bool HandleSelectionChange(int32 row);
    bool HandleSelectionDoubleClick(int32 row);
    bool HandleFileListDoubleClick(int32 row);
    bool HandleDriveListClick(int32 row);
    // The folder list pulled down under the look-in field, and put away.
    bool PullDriveListDown();
    bool PullDriveListUp();
    void ClearFileList() { mEntries.clear(); }
    void ClearDirectoryList() { mDirectories.clear(); }
    void ClearFilterList();

    // For tests and the drawing code.
    const std::vector<FileListEntry>& Entries() const { return mEntries; }
    const std::vector<DirectoryListEntry>& DirectoryList() const { return mDirectories; }
    uint32 CurrentDirectoryIndex() const { return mDirectoryIndex; }
    uint32 DirectoryColumnCount() const { return mDirectoryColumns; }
    int32 SelectedRow() const { return mSelectedRow; }
    uint32 NameColumnWidth() const { return mNameWidth; }
    cIKWBuffer* Icon(uint32 type) const { return type < 7 ? mIcons[type] : nullptr; }
    cIKWBuffer* ButtonImage(uint32 type) const { return type < 4 ? mButtonImages[type] : nullptr; }
    const cJNString& KnownInitialDirectory() const { return mKnownInitial; }

    // The drawn pictures (file_browser_images.cpp); each buffer 32-bit, magenta transparent.
    static bool CreateDefaultIcon(uint32 type, cIKWBuffer* buffer, const cJNRect& rect);
    static bool CreateDefaultButtonBuffer(uint32 type, cIKWBuffer*& out);
    static bool CreateComboDownArrowBuffer(cIKWBuffer*& out);

private:
    // Paths (file_browser.cpp).
    std::string resolve_inside(const std::string& path, bool mustBeDirectory) const;
    bool is_root(const std::string& directory) const;
    bool InitDriveList();
    bool InitKnownInitialDirectory();
    void build_selection(int32 row, SelectionInternal& out);
    void send_selection(uint32 kind);
    void sort_by_column(int32 column);
    void dirty();
    std::vector<std::vector<FilterListEntry>>::size_type set_index(uint32 set) const;
    // The index of the filter set for an adder, its filters and description made when the set is
    // new; false for a set past the last one a browser may have.
    bool make_filter_set(uint32 set, size_t& index);

    // Children and look (file_browser_children.cpp).
    bool AddControls();
    bool LayoutControls() { return true; }
    bool LoadDefaultIcon(uint32 type);
    void apply_drawing_flags();
    void fill_file_list();
    void fill_look_in();
    void fit_drop_button(cIKWWin* window);
    cIKWFileBrowserListView::CellLook look_of(uint32 field) const;
    uint32 field_color(uint32 field, uint32 index) const;
    bool set_field_font(uint32 field, cIKWFont* font);
    bool set_field_color(uint32 field, uint32 index, uint32 colour);
    bool set_field_alignment(uint32 field, uint32 alignment);
    cIKWWin* child(uint32 index) const { return index < kChildCount ? mChildren[index] : nullptr; }

    uint32 mBrowserFlags = kListParent | kListDirectories | kListFiles;
    std::vector<std::string> mRoots; // resolved, each ending '/'
    bool mRootsSet = false;
    cJNString mCurrent;
    cJNString mKnownInitial;
    cJNString mParentText{".."};
    cJNString mNewDirectoryName{"New Folder"};
    uint32 mDefaultType = 0;
    cJNString mDefaultName;
    uint32 mFileSort[2] = {0, 2};
    uint32 mDirectorySort = 0;
    tSortFunction mSortFunction = &FileBrowserSortFunction;
    std::vector<std::vector<FilterListEntry>> mFilterSets;
    std::vector<cJNString> mFilterDescriptions;
    uint32 mCurrentFilterSet = 0;
    bool mCaseSensitiveFilters = false;
    std::vector<FileListEntry> mEntries;
    int32 mSelectedRow = 0;
    std::vector<DirectoryListEntry> mDirectories;
    uint32 mDirectoryIndex = 0;
    uint32 mDirectoryColumns = 0;
    SelectionInternal mSelection;
    bool mLayoutDirty = false;
    bool mShutDown = false;
    bool mUpdatingName = false;
    // The name field's text as it reads back after the browser put a file's name there, and that
    // name: a single-line field shows some names otherwise (a line break in them), and the file
    // chosen is still that file until the player changes the text.
    cJNString mNameShown;
    cJNString mNameShownFor;

    // Children and look.
    bool mEnabled[kChildCount] = {true, true, true, true, true, true, true, true, true, true, true, true, true};
    cIKWWin* mChildren[kChildCount] = {}; // one reference each
    cIKWFileBrowserListView* mpFileList = nullptr; // the grids behind children 5, 0 and 1
    cIKWFileBrowserListView* mpLookIn = nullptr;
    cIKWFileBrowserListView* mpDropDown = nullptr;
    // A drop-down put away while it was telling the browser something: kept until the next one.
    cIKWFileBrowserListView* mpRetiredDropDown = nullptr;
    ColumnRecord mColumns[6];
    uint32 mColumnCount = 0;
    uint32 mRowHeight = 20;
    uint32 mGutters[3] = {0, 0, 0};
    FieldFormat mFormats[4]; // name, type, icon, drive
    cIKWFont* mpDefaultFont = nullptr;
    cIKWBuffer* mIcons[7] = {};
    uint32 mDefaultColumnWidth = 20;
    cIKWBuffer* mButtonImages[4] = {};
    uint32 mLineGrid = 0, mColumnGrid = 0;
    bool mOutline = false;
    bool mBackgroundFill = false;
    uint32 mBackground = 0xffffffffu; // packed
    cIKWBuffer* mpBackgroundImage = nullptr;
    uint32 mScrollBarWidth = 20;
    uint32 mDriveListSize = 8;
    uint32 mNameWidth = 0;
};
