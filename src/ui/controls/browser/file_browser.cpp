// The file browser's model: its root folders and the paths it accepts, the listing (folders and
// files through the current filter set, sorted), the folder list, the selection record and its
// notifications, new and deleted folders, and the messages of its children.
#include "ui/controls/browser/file_browser.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <list>
#include <system_error>

#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "os/folders.h"
#include "ui/base/controls/grid_interface.h"
#include "ui/base/manager/kw_win_mgr_interface.h"
#include "ui/controls/browser/file_list_view.h"
#include "ui/controls/buttons/button.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/control_refs.h"
#include "ui/controls/dialogs/message_box.h"
#include "ui/controls/text/text_edit.h"
#include "util/io/jn_directory.h"

namespace {

namespace fs = std::filesystem;

// Letter case is that of A-Z only, whatever the C library's locale (a Turkish one pairs I with a
// dotless i): names sort and filters match the same for every player.
std::string Lower(const cJNString& text) {
    std::string s = text.str();
    JNStrlwrAImp(s.data());
    return s;
}

// From the last '.' on ("" when there is none).
std::string ExtensionOf(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string WithSlash(std::string path) {
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

// The parent of a folder path ending in '/' ("" for "/").
std::string ParentOf(const std::string& directory) {
    if (directory.size() <= 1)
        return "";
    const size_t slash = directory.rfind('/', directory.size() - 2);
    return slash == std::string::npos ? "" : directory.substr(0, slash + 1);
}

// The data words of a grid click record: {column, row} or {kind, column, row}.
struct tGridClick {
    int32 column;
    int32 row;
};
struct tGridKindClick {
    int32 kind;
    int32 column;
    int32 row;
};

} // namespace

cKWWinFileBrowser::cKWWinFileBrowser() {
    mColumns[0] = {true, 0, 10};
    mColumns[1] = {true, 2, 10};
    mColumns[5] = {true, 1, 2};
}

cKWWinFileBrowser::~cKWWinFileBrowser() {
    if (!mShutDown)
        cKWWinFileBrowser::Shutdown();
}

bool cKWWinFileBrowser::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWWinFileBrowserIID && out != nullptr) {
        *out = static_cast<cIKWWinFileBrowser*>(this);
        AddRef();
        return true;
    }
    return cKWWin::QueryInterface(iid, out);
}

void cKWWinFileBrowser::dirty() {
    mLayoutDirty = true;
    InvalidateSelfAndParents();
}

// ---- Roots and paths ----

void cKWWinFileBrowser::SetRootFolders(const std::vector<std::string>& roots) {
    mRoots.clear();
    mRootsSet = true;
    for (const std::string& root : roots) {
        std::error_code ec;
        const fs::path resolved = fs::canonical(root, ec);
        if (ec || !fs::is_directory(resolved, ec))
            continue;
        const std::string path = WithSlash(resolved.string());
        if (std::find(mRoots.begin(), mRoots.end(), path) == mRoots.end())
            mRoots.push_back(path);
    }
}

// The path with every link and ".." resolved, when it exists and lies in a root; else "". A
// folder comes back ending in '/'.
std::string cKWWinFileBrowser::resolve_inside(const std::string& path, bool mustBeDirectory) const {
    if (path.empty())
        return "";
    std::error_code ec;
    const fs::path resolved = fs::canonical(path, ec);
    if (ec)
        return "";
    const bool directory = fs::is_directory(resolved, ec);
    if (mustBeDirectory && !directory)
        return "";
    const std::string text = directory ? WithSlash(resolved.string()) : resolved.string();
    for (const std::string& root : mRoots)
        if (text.compare(0, root.size(), root) == 0)
            return text;
    return "";
}

bool cKWWinFileBrowser::is_root(const std::string& directory) const {
    return std::find(mRoots.begin(), mRoots.end(), directory) != mRoots.end();
}

// The roots are the drives of the folder list.
bool cKWWinFileBrowser::InitDriveList() {
    if (!mRootsSet) {
        SetRootFolders({platform::UserDataDirectory(false), platform::DataDirectory()});
    }
    for (const std::string& root : mRoots) {
        DirectoryListEntry entry;
        entry.name = cJNString(root.substr(0, root.size() > 1 ? root.size() - 1 : root.size()));
        entry.kind = 0;
        entry.icon = mIcons[kIconDrive];
        entry.depth = 0;
        mDirectories.push_back(entry);
    }
    return true;
}

bool cKWWinFileBrowser::InitKnownInitialDirectory() {
    mKnownInitial = mRoots.empty() ? cJNString() : cJNString(mRoots.front());
    return true;
}

// ---- Folders ----

bool cKWWinFileBrowser::GetDefaultDirectoryLocation(cJNString& path) {
    path = mCurrent;
    return true;
}

bool cKWWinFileBrowser::SetDefaultDirectoryLocation(const cIKWString& path) {
    const std::string inside = resolve_inside(cJNString(path).str(), true);
    if (!inside.empty()) {
        mCurrent = cJNString(inside);
        return true;
    }
    mCurrent = mKnownInitial;
    return false;
}

bool cKWWinFileBrowser::SetCurrentDirectoryLocation(const cIKWString& path) {
    SetDefaultDirectoryLocation(path);
    dirty();
    return true;
}

bool cKWWinFileBrowser::ChangeDirectory(const cIKWString& path) {
    const std::string inside = resolve_inside(cJNString(path).str(), true);
    if (inside.empty())
        return false;
    mCurrent = cJNString(inside);
    UpdatePath();
    return true;
}

bool cKWWinFileBrowser::GoToParentDirectory() {
    const std::string current = mCurrent.str();
    if (current.empty() || is_root(current))
        return false;
    const std::string parent = ParentOf(current);
    if (parent.empty())
        return false;
    return ChangeDirectory(cJNString(parent));
}

bool cKWWinFileBrowser::UpdatePath() {
    // The target may close the browser when told of the folder; it stays until the lists are made.
    cBusyScope alive(this);
    if (resolve_inside(mCurrent.str(), true).empty())
        mCurrent = mKnownInitial;
    SendMsg(GetNotificationTarget(), kDirectoryChanged, GetID(), uintptr_t(static_cast<cIKWString*>(&mCurrent)), 0);
    UpdateDirectoryList();
    UpdateFileList();
    return true;
}

bool cKWWinFileBrowser::UpdateDirectoryList() {
    std::erase_if(mDirectories, [](const DirectoryListEntry& e) { return e.depth != 0; });
    mDirectoryColumns = 2;
    mDirectoryIndex = 0;
    // The root the current folder lies in: the longest that holds it.
    const std::string current = mCurrent.str();
    size_t match = mDirectories.size();
    size_t longest = 0;
    for (size_t i = 0; i < mDirectories.size(); ++i) {
        const std::string root = WithSlash(mDirectories[i].name.str());
        if (current.compare(0, root.size(), root) == 0 && root.size() > longest) {
            match = i;
            longest = root.size();
        }
    }
    if (match == mDirectories.size()) {
        mDirectoryIndex = uint32(mDirectories.size());
        fill_look_in();
        return true;
    }
    mDirectoryIndex = uint32(match);
    // The components below the root, each an entry after the root, deeper ones later.
    std::vector<std::string> parts;
    size_t from = longest;
    while (from < current.size() && parts.size() < 48) {
        const size_t slash = current.find('/', from);
        if (slash == std::string::npos)
            break;
        parts.push_back(current.substr(from, slash - from).substr(0, 256));
        from = slash + 1;
    }
    auto at = mDirectories.begin() + std::ptrdiff_t(match) + 1;
    for (size_t i = 0; i < parts.size(); ++i) {
        DirectoryListEntry entry;
        entry.name = cJNString(parts[i]);
        entry.kind = 5;
        entry.icon = mIcons[kIconFolder];
        entry.depth = uint32(i + 1);
        at = mDirectories.insert(at, entry) + 1;
        ++mDirectoryColumns;
        ++mDirectoryIndex;
    }
    fill_look_in();
    return true;
}

bool cKWWinFileBrowser::HandleDriveListClick(int32 row) {
    if (row < 0 || size_t(row) >= mDirectories.size() || uint32(row) == mDirectoryIndex)
        return false;
    std::string path;
    for (int32 i = 0; i <= row; ++i) {
        const DirectoryListEntry& e = mDirectories[size_t(i)];
        if (e.depth == 0)
            path = WithSlash(e.name.str());
        else
            path += e.name.str() + "/";
    }
    const std::string inside = resolve_inside(path, true);
    if (!inside.empty())
        mCurrent = cJNString(inside);
    return UpdatePath();
}

// ---- New and deleted folders ----

bool cKWWinFileBrowser::SetNewDirectoryName(const cIKWString& name) {
    mNewDirectoryName = cJNString(name);
    return true;
}

bool cKWWinFileBrowser::CreateNewDirectory() {
    const std::string base = mNewDirectoryName.str();
    // The name is one folder's name: no separators, nothing that names another folder.
    if (base.empty() || base == "." || base == ".." || base.find('/') != std::string::npos ||
        resolve_inside(mCurrent.str(), true).empty())
        return false;
    std::string name = base;
    std::error_code ec;
    auto exists = [&](const std::string& n) { return fs::exists(fs::symlink_status(mCurrent.str() + n, ec)); };
    for (int32 n = 2; exists(name) && n <= 256; ++n)
        name = base + " (" + std::to_string(n) + ")";
    if (exists(name))
        return false; // every number is taken: nothing was made
    if (!fs::create_directory(mCurrent.str() + name, ec) || ec)
        return false;
    // The target may close the browser when told of the new listing's selection; it stays until the
    // new folder's row is brought into view.
    cBusyScope alive(this);
    UpdateDirectoryList();
    UpdateFileList();
    if (mpFileList != nullptr) {
        for (size_t row = 0; row < mEntries.size(); ++row)
            if (mEntries[row].name.str() == name && !mpFileList->IsRowVisible(uint32(row)))
                mpFileList->ScrollToRow(uint32(row));
    }
    return true;
}

bool cKWWinFileBrowser::DeleteDirectory(const cIKWString& path) {
    const std::string current = mCurrent.str();
    const std::string given = cJNString(path).str();
    std::error_code ec;
    // The folder itself, not a link to one, and strictly inside the folder shown.
    const fs::path lexical = fs::path(given).lexically_normal();
    const fs::path last = lexical.has_filename() ? lexical : lexical.parent_path();
    if (fs::is_symlink(fs::symlink_status(last, ec)))
        return false;
    const std::string target = resolve_inside(given, true);
    if (target.empty() || current.empty() || target.size() <= current.size() ||
        target.compare(0, current.size(), current) != 0)
        return false;
    if (!fs::is_empty(target, ec) || ec)
        return false;
    // The player is asked; without a window manager there is nobody to ask, and nothing goes.
    if (mpWinMgr == nullptr)
        return false;
    cJNString question("Delete the folder \"");
    const std::string shown = target.substr(current.size(), target.size() - current.size() - 1);
    question.Append(shown.data(), uint32(shown.size()));
    question.Append("\"?", 2);
    // The dialog may close while the question is up; the browser stays until the answer is acted on.
    cBusyScope alive(this);
    if (mpWinMgr->KWMsgBox(question, cJNString(""), 3, false, 0) != cKWWinMsgBox::kYes)
        return false;
    if (!cJNDirectory::RemoveDirectoryA(cJNString(target)))
        return false;
    UpdatePath();
    return true;
}

// ---- Filters ----

std::vector<std::vector<cKWWinFileBrowser::FilterListEntry>>::size_type cKWWinFileBrowser::set_index(
    uint32 set) const {
    return set == 0xffffffffu ? mCurrentFilterSet : set;
}

bool cKWWinFileBrowser::make_filter_set(uint32 set, size_t& index) {
    index = set_index(set);
    if (index >= 4096)
        return false;
    if (mFilterSets.size() <= index)
        mFilterSets.resize(index + 1);
    if (mFilterDescriptions.size() <= index)
        mFilterDescriptions.resize(index + 1);
    return true;
}

bool cKWWinFileBrowser::AddFilter(const cIKWString& pattern, cIKWBuffer* icon, int32 value, uint32 set) {
    size_t index = 0;
    if (!make_filter_set(set, index))
        return false;
    FilterListEntry entry;
    entry.value = value;
    nKWControls::ExchangeRef(entry.icon, icon);
    entry.pattern = cJNString(pattern);
    mFilterSets[index].push_back(entry);
    dirty();
    return true;
}

bool cKWWinFileBrowser::AddFilterSetDescription(const cIKWString& text, uint32 set) {
    size_t index = 0;
    if (!make_filter_set(set, index))
        return false;
    mFilterDescriptions[index] = cJNString(text);
    void* face = nullptr;
    if (cIKWWin* box = child(7); box != nullptr && box->QueryInterface(kIKWWinComboIID, &face)) {
        static_cast<cIKWWinCombo*>(face)->InsertString(text, int32(index));
        static_cast<cIKWWinCombo*>(face)->Release();
    }
    return true;
}

bool cKWWinFileBrowser::GetFilter(uint32 index, cJNString& pattern, cIKWBuffer*& icon, int32& value, uint32 set) {
    const size_t s = set_index(set);
    if (s >= mFilterSets.size() || index >= mFilterSets[s].size())
        return false;
    const FilterListEntry& f = mFilterSets[s][index];
    pattern = f.pattern;
    icon = f.icon;
    value = f.value;
    return true;
}

bool cKWWinFileBrowser::RemoveFilter(int32 value, uint32 set) {
    const size_t s = set_index(set);
    if (s >= mFilterSets.size())
        return false;
    auto& filters = mFilterSets[s];
    auto it = std::find_if(filters.begin(), filters.end(), [&](const FilterListEntry& f) { return f.value == value; });
    if (it == filters.end())
        return false;
    nKWControls::DropRef(it->icon);
    filters.erase(it);
    dirty();
    return true;
}

bool cKWWinFileBrowser::RemoveFilter(const cIKWString& pattern, uint32 set) {
    const size_t s = set_index(set);
    if (s >= mFilterSets.size())
        return false;
    auto& filters = mFilterSets[s];
    auto it = std::find_if(filters.begin(), filters.end(),
                           [&](const FilterListEntry& f) { return f.pattern.IsEqual(pattern, true); });
    if (it == filters.end())
        return false;
    nKWControls::DropRef(it->icon);
    filters.erase(it);
    dirty();
    return true;
}

void cKWWinFileBrowser::ClearFilterList() {
    for (auto& filters : mFilterSets)
        for (FilterListEntry& f : filters)
            nKWControls::DropRef(f.icon);
    mFilterSets.clear();
    mCurrentFilterSet = 0;
}

bool cKWWinFileBrowser::SetCurrentFilterSet(uint32 index) {
    if (index >= mFilterSets.size())
        return false;
    mCurrentFilterSet = index;
    void* face = nullptr;
    if (cIKWWin* box = child(7); box != nullptr && box->QueryInterface(kIKWWinComboIID, &face)) {
        static_cast<cIKWWinCombo*>(face)->SetSelection(int32(index), false);
        static_cast<cIKWWinCombo*>(face)->Release();
    }
    dirty();
    return true;
}

bool cKWWinFileBrowser::WildcardMatch(const char* pattern, const char* name, bool caseSensitive) {
    auto same = [&](char a, char b) {
        if (caseSensitive)
            return a == b;
        return JNTolowerWImp(static_cast<unsigned char>(a)) == JNTolowerWImp(static_cast<unsigned char>(b));
    };
    // Greedy with one back-track point: the last '*' seen, so the match is linear in practice.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name != '\0') {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern != '\0' && (*pattern == '?' || same(*pattern, *name))) {
            ++pattern;
            ++name;
        } else if (star != nullptr) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}

// ---- Sorting ----

bool cKWWinFileBrowser::FileBrowserSortFunction(const FileListEntry& a, const FileListEntry& b, uint32 primary,
                                                uint32 secondary, uint32 directorySort) {
    if (a.tag == kTagParent)
        return true;
    if (b.tag == kTagParent)
        return false;
    const uint32 ka = a.tag & 0xf, kb = b.tag & 0xf;
    if (ka != kb)
        return directorySort <= 1 ? ka < kb : ka > kb;
    const std::string na = Lower(a.name), nb = Lower(b.name);
    if (a.tag == kTagDirectory) {
        if (directorySort == 0 || directorySort == 2)
            return na < nb;
        return na > nb;
    }
    if (a.tag != kTagFile)
        return false;
    const std::string ea = ExtensionOf(na), eb = ExtensionOf(nb);
    auto decides = [&](uint32 key) { return key <= 1 ? na != nb : key <= 3 ? ea != eb : false; };
    auto before = [&](uint32 key) {
        switch (key) {
        case 0:
            return na < nb;
        case 1:
            return na > nb;
        case 2:
            return ea < eb;
        case 3:
            return ea > eb;
        default:
            return false;
        }
    };
    return decides(primary) ? before(primary) : before(secondary);
}

bool cKWWinFileBrowser::SetFileSort(uint32 primary, uint32 secondary) {
    mFileSort[0] = primary;
    mFileSort[1] = secondary;
    dirty();
    return true;
}

bool cKWWinFileBrowser::GetFileSort(uint32& primary, uint32& secondary) {
    primary = mFileSort[0];
    secondary = mFileSort[1];
    return true;
}

bool cKWWinFileBrowser::SetDirectorySort(uint32 sort) {
    mDirectorySort = sort;
    dirty();
    return true;
}

// ---- Listing ----

bool cKWWinFileBrowser::UpdateFileList() {
    ClearFileList();
    if (mpFileList != nullptr) {
        mpFileList->ClearAll();
        mpFileList->ClearSelection(); // an empty folder shows no chosen row
    }
    const std::string current = mCurrent.str();
    const bool readable = !resolve_inside(current, true).empty();
    if ((mBrowserFlags & kListDirectories) != 0) {
        std::list<cJNString> names;
        if (readable) {
            cJNDirectory lister{cJNString(current)};
            lister.SetNewDirectoryEntryFilter(cJNString("*"), false);
            lister.ReadDirectoryDirectoryEntriesIntoStringList(names, 0);
            cJNDirectory::AlphabetizeEntryList(names);
        }
        const bool root = !readable || is_root(current);
        if (!root && (mBrowserFlags & kListParent) != 0)
            mEntries.push_back({kTagParent, 0, nullptr, mParentText});
        if (cIKWWin* up = child(3))
            up->SetFlag(kWinFlagEnabled, !root);
        for (const cJNString& name : names) {
            if (name.str() == "." || name.str() == "..")
                continue;
            if (resolve_inside(current + name.str(), true).empty())
                continue; // a link that leads outside the roots
            mEntries.push_back({kTagDirectory, 0, nullptr, name});
        }
    }
    if ((mBrowserFlags & kListFiles) != 0 && readable) {
        std::list<cJNString> names;
        cJNDirectory lister{cJNString(current)};
        lister.SetNewDirectoryEntryFilter(cJNString("*"), false);
        lister.ReadDirectoryFileEntriesIntoStringList(names);
        const bool filtered = !mFilterSets.empty() && mCurrentFilterSet < mFilterSets.size() &&
                              !mFilterSets[mCurrentFilterSet].empty();
        for (const cJNString& name : names) {
            if (filtered) {
                const auto& filters = mFilterSets[mCurrentFilterSet];
                if (std::none_of(filters.begin(), filters.end(), [&](const FilterListEntry& f) {
                        return WildcardMatch(f.pattern.ToChar(), name.ToChar(), mCaseSensitiveFilters);
                    }))
                    continue;
            }
            if (resolve_inside(current + name.str(), false).empty())
                continue;
            mEntries.push_back({kTagFile, 0, nullptr, name});
        }
    }
    std::stable_sort(mEntries.begin(), mEntries.end(), [&](const FileListEntry& a, const FileListEntry& b) {
        return mSortFunction(a, b, mFileSort[0], mFileSort[1], mDirectorySort);
    });

    int32 defaultRow = 0;
    if (mDefaultType == kSelectDirectory || mDefaultType == kSelectFile) {
        const uint32 tag = mDefaultType == kSelectDirectory ? kTagDirectory : kTagFile;
        for (size_t row = 0; row < mEntries.size(); ++row)
            if (mEntries[row].tag == tag &&
                (mDefaultName.Strlen() == 0 || mEntries[row].name.IsEqual(mDefaultName, false))) {
                defaultRow = int32(row);
                break;
            }
    }
    fill_file_list();
    if (mpFileList != nullptr && !mEntries.empty()) {
        mpFileList->ScrollToRow(0);
        mpFileList->SelectCell(0, uint32(defaultRow));
        if (!mpFileList->IsRowVisible(uint32(defaultRow)))
            mpFileList->ScrollToRow(uint32(defaultRow));
    }
    if (!mEntries.empty()) {
        HandleSelectionChange(defaultRow);
    } else if (mSelection.directory.str() != current) {
        // No row to select, and what was selected lay in another folder (or nowhere yet): a name
        // typed now names a file of the folder shown. A selection made in this folder (SetSelection
        // of a file still to be written) stays.
        mSelection = SelectionInternal();
        mSelection.directory = mCurrent;
        mSelection.path = mCurrent;
    }
    return true;
}

// ---- Selection ----

void cKWWinFileBrowser::build_selection(int32 row, SelectionInternal& out) {
    const FileListEntry& e = mEntries[size_t(row)];
    auto asFolder = [](const cJNString& name) {
        std::string s = name.str();
        if (s.empty() || s.back() != '/')
            s += '/';
        return cJNString(s);
    };
    out.type = e.tag == kTagFile ? kSelectFile : e.tag == kTagDirectory ? kSelectDirectory : kSelectParent;
    out.value = e.tag == kTagFile ? e.value : 0;
    out.directory = mCurrent;
    out.name = e.tag == kTagFile ? e.name : e.tag == kTagDirectory ? asFolder(e.name) : asFolder(mParentText);
    out.path = cJNString(mCurrent.str() + out.name.str());
}

void cKWWinFileBrowser::send_selection(uint32 kind) {
    Selection record;
    GetSelectionInternal(record);
    SendMsg(GetNotificationTarget(), kind, GetID(), uintptr_t(&record), 0);
}

bool cKWWinFileBrowser::HandleSelectionChange(int32 row) {
    if (row < 0 || size_t(row) >= mEntries.size())
        return false;
    const uint32 tag = mEntries[size_t(row)].tag;
    if (tag != kTagFile && tag != kTagDirectory && tag != kTagParent)
        return false;
    build_selection(row, mSelection);
    if (tag == kTagFile) {
        void* face = nullptr;
        if (cIKWWin* field = child(6); field != nullptr && field->QueryInterface(nKWControlIDs::kITextEdit, &face)) {
            auto* edit = static_cast<cIKWWinTextEditControl*>(face);
            mUpdatingName = true;
            edit->SetText(mSelection.name.Data(), mSelection.name.Strlen(), false);
            mUpdatingName = false;
            edit->GetText(mNameShown);
            mNameShownFor = mSelection.name;
            edit->Release();
        }
    }
    mSelectedRow = row;
    send_selection(kSelectionChanged);
    return true;
}

bool cKWWinFileBrowser::HandleSelectionDoubleClick(int32 row) {
    if (row < 0 || size_t(row) >= mEntries.size())
        return false;
    const uint32 tag = mEntries[size_t(row)].tag;
    if (tag != kTagFile && tag != kTagDirectory && tag != kTagParent)
        return false;
    build_selection(row, mSelection);
    send_selection(kSelectionActivated);
    return true;
}

bool cKWWinFileBrowser::HandleFileListDoubleClick(int32 row) {
    if (row < 0 || size_t(row) >= mEntries.size())
        return false;
    const FileListEntry e = mEntries[size_t(row)];
    if (e.tag != kTagDirectory && e.tag != kTagParent)
        return true;
    const bool entered = e.tag == kTagDirectory ? ChangeDirectory(cJNString(mCurrent.str() + e.name.str() + "/"))
                                                : GoToParentDirectory();
    // A folder that went from the disk since the listing (or now leads outside the roots) cannot
    // be entered: the listing of the folder shown is read again, so that its row goes rather than
    // staying there and doing nothing. A folder shown that went itself stays as it is, with its
    // way up.
    if (!entered && !resolve_inside(mCurrent.str(), true).empty())
        UpdatePath();
    return entered;
}

bool cKWWinFileBrowser::GetSelectionInternal(Selection& out) {
    out.type = mSelection.type;
    out.value = mSelection.value;
    out.path = &mSelection.path;
    out.directory = &mSelection.directory;
    out.name = &mSelection.name;
    return true;
}

bool cKWWinFileBrowser::GetSelection(Selection& out) {
    GetSelectionInternal(out);
    void* face = nullptr;
    cIKWWin* field = child(6);
    if (field == nullptr || !field->QueryInterface(nKWControlIDs::kITextEdit, &face))
        return true;
    auto* edit = static_cast<cIKWWinTextEditControl*>(face);
    cJNString typed;
    edit->GetText(typed);
    edit->Release();
    if (mNameShownFor.Strlen() != 0 && typed.str() == mNameShown.str())
        typed = mNameShownFor; // untouched since the browser put the name there
    // A typed name names a file in the folder shown: never a path of its own.
    const bool plain = typed.str().find('/') == std::string::npos && typed.str() != "." && typed.str() != "..";
    if (mSelection.type == kSelectFile) {
        if (!plain)
            return true;
        mSelection.name = typed;
        mSelection.path = cJNString(mSelection.directory.str() + typed.str());
    } else if (typed.Strlen() != 0 && plain) {
        mSelection.name = typed;
        mSelection.path = cJNString(mSelection.directory.str() + typed.str());
        out.type = kSelectFile;
    }
    return true;
}

bool cKWWinFileBrowser::SetSelection(const cIKWString& path) {
    const std::string text = cJNString(path).str();
    const size_t slash = text.rfind('/');
    if (slash == std::string::npos)
        return false;
    const std::string directory = resolve_inside(text.substr(0, slash + 1), true);
    const std::string name = text.substr(slash + 1);
    if (directory.empty())
        return false;
    mSelection.directory = cJNString(directory);
    mSelection.name = cJNString(name);
    mSelection.path = cJNString(directory + name);
    mSelection.type = kSelectFile;
    mCurrent = cJNString(directory);
    dirty();
    return true;
}

bool cKWWinFileBrowser::SetDefaultSelection(uint32 type, const cIKWString& name, const cIKWString& extension) {
    mDefaultType = type;
    mDefaultName = cJNString(name);
    // Layout scripts give the extension without its dot ("bmp"), callers often with it (".bmp"):
    // the listed names hold exactly one.
    const char* ext = extension.ToChar();
    if (ext[0] != 0 && ext[0] != '.')
        mDefaultName.Append(".", 1);
    mDefaultName.Append(extension);
    dirty();
    return true;
}

bool cKWWinFileBrowser::GetDefaultSelection(uint32& type, cJNString& name, cJNString&) {
    type = mDefaultType;
    name = mDefaultName;
    return true;
}

bool cKWWinFileBrowser::SetFlags(uint32 flags) {
    if (flags == mBrowserFlags)
        return true;
    const uint32 changed = flags ^ mBrowserFlags;
    mBrowserFlags = flags;
    if ((changed & kOpaque) != 0) {
        apply_drawing_flags();
        InvalidateSelfAndParents();
    } else if ((changed & (kListParent | kListDirectories | kListFiles)) != 0) {
        UpdatePath();
    }
    return true;
}

void cKWWinFileBrowser::sort_by_column(int32 column) {
    if (mColumns[1].inUse && column == mColumns[1].column) {
        const bool descending = mFileSort[0] == 0;
        SetDirectorySort((mDirectorySort & 2u) | (descending ? 1u : 0u));
        SetFileSort(descending ? 1 : 0, mFileSort[1]);
    } else if (mColumns[2].inUse && column == mColumns[2].column) {
        SetFileSort(mFileSort[0] == 2 ? 3 : 2, mFileSort[1]);
    }
}

bool cKWWinFileBrowser::EndDialog(uint32 result) {
    if (mpWinMgr == nullptr)
        return false;
    if (cKWWin::GetFlag(kWinFlagModal))
        return mpWinMgr->KWWinMsgPost(nKWWinMsg::kEndModal, nKWWinMsg::Word(static_cast<cIKWWin*>(this)), result);
    return PostMsg(GetParentWin(), nKWWinMsg::kChildDelete, uintptr_t(static_cast<cIKWWin*>(this)), 0, 0);
}

// ---- Messages ----

bool cKWWinFileBrowser::DoMessage(cKWMessage& m) {
    // The target may close the browser when it hears of OK or Cancel (a dialog closing on its
    // answer): the buttons post their press, and nothing else holds the browser while it passes it
    // on, so it stays until it is done with the message.
    cBusyScope alive(this);
    // Grid notifications name their grid in the first word; anything else sent with these kinds
    // is not ours to act on.
    const auto from = [&](cIKWFileBrowserListView* view) { return view != nullptr && view->IsSender(m.data1); };
    if (m.type == cIKWWinGrid::kMsgCellChosen && from(mpFileList) && m.data2 != 0) {
        const auto* click = reinterpret_cast<const tGridClick*>(m.data2);
        if (click->row != mSelectedRow)
            HandleSelectionChange(click->row);
    } else if (m.type == cIKWWinGrid::kMsgDoubleClick && from(mpFileList) && m.data2 != 0) {
        const auto* click = reinterpret_cast<const tGridKindClick*>(m.data2);
        if (click->kind == 5) {
            HandleSelectionDoubleClick(click->row);
            HandleFileListDoubleClick(click->row);
        }
    } else if (m.type == cIKWWinGrid::kMsgClick && from(mpFileList) && m.data2 != 0) {
        // A file list shown with headings sorts by the heading pressed, turning the order round
        // when it already sorts by it.
        const auto* click = reinterpret_cast<const tGridKindClick*>(m.data2);
        if (click->kind == cIKWWinGrid::kCursorOnColumnHeading)
            sort_by_column(click->column);
    } else if (m.type == cIKWWinGrid::kMsgClick && from(mpDropDown)) {
        const auto* click = reinterpret_cast<const tGridKindClick*>(m.data2);
        const int32 row = click != nullptr && click->kind == 5 ? click->row : -1;
        PullDriveListUp();
        if (row >= 0)
            HandleDriveListClick(row);
    } else if (m.type == cIKWWinGrid::kMsgClick && from(mpLookIn)) {
        mpLookIn->ClearSelection();
        PullDriveListDown();
    } else if (m.type == cIKWWinGrid::kMsgKeyDown && from(mpDropDown)) {
        if (m.data2 == 13) {
            const int32 row = mpDropDown->SelectedRow();
            PullDriveListUp();
            if (row >= 0)
                HandleDriveListClick(row);
        } else if (m.data2 == 27) {
            PullDriveListUp();
        }
    } else if (m.type == cIKWWinGrid::kMsgDropDownOutside && from(mpDropDown)) {
        PullDriveListUp();
    } else if (m.type == cKWWinTextEdit::kNotifyChanged && !mUpdatingName) {
        void* face = nullptr;
        cIKWWin* field = child(6);
        if (field != nullptr && field->QueryInterface(nKWControlIDs::kITextEdit, &face)) {
            const bool ours = m.data1 == uintptr_t(face);
            static_cast<cIKWWinTextEditControl*>(face)->Release();
            if (ours) {
                mNameShownFor = cJNString(); // the player's text now, whatever it reads
                send_selection(kSelectionChanged);
            }
        }
    } else if (m.type == nKWWinMsg::kCommand && m.data1 == cKWWinBtn::kActivated) {
        switch (uint32(m.data2)) {
        case kDropButtonID:
            PullDriveListDown();
            break;
        case kParentButtonID:
            GoToParentDirectory();
            break;
        case kNewFolderButtonID:
            CreateNewDirectory();
            break;
        case kOKID:
        case kCancelID: {
            cKWMessage copy = m;
            SendMsg(GetNotificationTarget(), copy);
            break;
        }
        default:
            break;
        }
    } else if (m.type == nKWWinMsg::kCommand && m.data1 == cKWWinCombo::kComboChanged && m.data2 == kFileTypeID) {
        void* face = nullptr;
        if (cIKWWin* box = child(7); box != nullptr && box->QueryInterface(kIKWWinComboIID, &face)) {
            const int32 chosen = static_cast<cIKWWinCombo*>(face)->GetSelection();
            static_cast<cIKWWinCombo*>(face)->Release();
            if (chosen >= 0 && uint32(chosen) != mCurrentFilterSet)
                SetCurrentFilterSet(uint32(chosen));
        }
    }
    return cKWWin::DoMessage(m);
}
