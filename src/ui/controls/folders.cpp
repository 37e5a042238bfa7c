// Tabbed folders: a row of tabs (cKWWinFolderRow) and the control that deals its folders into rows.
#include "ui/controls/folders.h"

#include <algorithm>
#include <cmath>

#include "framework/core/jn_service_accessors.h"
#include "gfx2d/draw/kw_draw_context_interface.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "ui/controls/control_refs.h"
#include "ui/interfaces/kw_font_interface.h"
#include "ui/interfaces/kw_win_ctrl_mgr_interface.h"
#include "util/text/jn_string.h"

namespace {

constexpr uint32 kFolderTabImage = 0xe8963edf;
constexpr uint32 kFoldersDefaultFont = 0x68963c4c;
// The font's own colour, without a background.
constexpr uint32 kFolderFontOwnColour = 0x08000000;
constexpr int32 kFolderRowOverlap = 4;
constexpr int32 kFolderTabPadding = 10;

void TakeImage(cIKWBuffer*& held, uint32& halfWidth, uint32& height, cIKWBuffer* image) {
    nKWControls::ExchangeRef(held, image);
    halfWidth = image != nullptr ? image->Width() / 2 : 0;
    height = image != nullptr ? image->Height() : 0;
}

std::string TextOf(const cIKWString& s) {
    return std::string(s.Data(), s.Strlen());
}

} // namespace

// ---- A row of tabs ----

cKWWinFolderRow::~cKWWinFolderRow() {
    nKWControls::DropRef(mpImage);
    nKWControls::DropRef(mpFont);
}

bool cKWWinFolderRow::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWWinFolderRowIID) {
        if (out == nullptr)
            return false;
        *out = static_cast<cIKWWin*>(this);
        AddRef();
        return true;
    }
    return cKWWin::QueryInterface(iid, out);
}

int32 cKWWinFolderRow::EdgeWidth() const {
    return std::max<int32>(int32(mHalfWidth / 8), 4);
}

int32 cKWWinFolderRow::name_width(const cIKWString* name) const {
    if (mpFont == nullptr || name == nullptr)
        return 0;
    return mpFont->GetStringWidth(name->Data(), name->Strlen());
}

bool cKWWinFolderRow::CanThisTabBeAdded(const cIKWString* name) {
    const int32 w = name_width(name);
    if (mTabs.empty() && w >= GetW())
        return true;
    return tabs_width() + w + 2 * EdgeWidth() + kFolderTabPadding <= GetW();
}

bool cKWWinFolderRow::AddTab(const cIKWString* name, uint32 id) {
    if (mpFont == nullptr || name == nullptr)
        return false;
    const int32 x0 = tabs_width();
    const cJNRect rect(x0, 0, x0 + name_width(name) + 2 * EdgeWidth() + kFolderTabPadding,
                       int32(mImageHeight));
    if (rect.right > GetW())
        return false;
    mTabs.push_back(tFolderTab{TextOf(*name), rect, id});
    return true;
}

bool cKWWinFolderRow::StretchToFit() {
    if (mTabs.empty() || tabs_width() >= GetW())
        return true;
    // A pixel to each tab in turn from the first, as many rounds as the spare width allows.
    const int32 spare = GetW() - tabs_width();
    const int32 n = int32(mTabs.size());
    int32 shift = 0;
    for (int32 i = 0; i < n; ++i) {
        tFolderTab& tab = mTabs[size_t(i)];
        const int32 grow = spare / n + (i < spare % n ? 1 : 0);
        tab.rect.left += shift;
        shift += grow;
        tab.rect.right += shift;
    }
    InvalidateSelf();
    return true;
}

bool cKWWinFolderRow::SetFont(cIKWFont* font) {
    nKWControls::ExchangeRef(mpFont, font);
    return true;
}

void cKWWinFolderRow::SetOutlineBmp(cIKWBuffer* image) {
    TakeImage(mpImage, mHalfWidth, mImageHeight, image);
}

bool cKWWinFolderRow::GetSelectedTabName(cIKWString& out) {
    if (mSelected < 0)
        return false;
    const std::string& name = mTabs[size_t(mSelected)].name;
    out.FromChar(name.data(), uint32(name.size()));
    return true;
}

bool cKWWinFolderRow::GetSelectedTabID(uint32& out) {
    if (mSelected < 0)
        return false;
    out = mTabs[size_t(mSelected)].id;
    return true;
}

bool cKWWinFolderRow::HasTab(const std::string* name, uint32 id) const {
    return std::any_of(mTabs.begin(), mTabs.end(),
                       [&](const tFolderTab& t) { return name != nullptr ? t.name == *name : t.id == id; });
}

bool cKWWinFolderRow::SelectTab(const cIKWString& name) {
    const std::string wanted = TextOf(name);
    for (size_t i = 0; i < mTabs.size(); ++i)
        if (mTabs[i].name == wanted) {
            mSelected = int32(i);
            InvalidateSelf();
            return true;
        }
    return false;
}

bool cKWWinFolderRow::SelectTab(uint32 id) {
    for (size_t i = 0; i < mTabs.size(); ++i)
        if (mTabs[i].id == id) {
            mSelected = int32(i);
            InvalidateSelf();
            return true;
        }
    return false;
}

bool cKWWinFolderRow::SelectTabAt(size_t index) {
    if (index >= mTabs.size())
        return false;
    mSelected = int32(index);
    InvalidateSelf();
    return true;
}

bool cKWWinFolderRow::Init() {
    if (GetFlag(kWinFlagInit))
        return true;
    if (!cKWWin::Init())
        return false;
    if (mpImage == nullptr)
        if (cIKWWinCtrlMgr* wcm = JN::WCM())
            SetOutlineBmp(wcm->SystemBMP(kFolderTabImage));
    return true;
}

bool cKWWinFolderRow::Shutdown() {
    nKWControls::DropRef(mpImage);
    nKWControls::DropRef(mpFont);
    return cKWWin::Shutdown();
}

void cKWWinFolderRow::draw_tab(size_t index) {
    cIKWDrawContext* context = GetDrawContext();
    const cJNRect& a = *GetAreaToDrawTo();
    const tFolderTab& tab = mTabs[index];
    const bool selected = int32(index) == mSelected;
    const bool first = index == 0, last = index + 1 == mTabs.size();
    const int32 dl = selected && !first ? -2 : 0;
    const int32 dr = selected && !last ? 2 : 0;
    const int32 e = EdgeWidth(), h = int32(mImageHeight), hw = int32(mHalfWidth);
    if (mpImage != nullptr && hw > 0) {
        const int32 s = selected ? hw : 0;
        const int32 left = a.left + tab.rect.left + dl, right = a.left + tab.rect.right + dr;
        context->Blt(mpImage, cJNRect(s, 0, s + e, h), cJNRect(left, a.top, left + e, a.top + h));
        context->BltTiled(mpImage, cJNRect(s + e, 0, s + 2 * e, h),
                          cJNRect(left + e, a.top, right - e, a.top + h), 0, 0);
        context->Blt(mpImage, cJNRect(s + hw - e, 0, s + hw, h), cJNRect(right - e, a.top, right, a.top + h));
    }
    if (mpFont != nullptr) {
        cJNRect box = tab.rect;
        box.top += (box.Height() - int32(mpFont->CharHeight("A", 1))) / 2;
        box = cJNRect(box.left + a.left, box.top + a.top, box.right + a.left, box.bottom + a.top);
        mpFont->DrawTextParagraph(GetBufferToDrawTo(), box, tab.name.data(), uint32(tab.name.size()), 1,
                                  kFolderFontOwnColour, kFolderFontOwnColour, &a, nullptr);
    }
}

bool cKWWinFolderRow::KWPaint() {
    if (GetDrawContext() == nullptr)
        return true;
    for (size_t i = 0; i < mTabs.size(); ++i)
        if (int32(i) != mSelected)
            draw_tab(i);
    if (mSelected >= 0)
        draw_tab(size_t(mSelected));
    return true;
}

bool cKWWinFolderRow::KWOnMouseDownL(int32 x, int32 y, uint32 flags) {
    for (size_t i = 0; i < mTabs.size(); ++i)
        if (mTabs[i].rect.left <= x && x <= mTabs[i].rect.right) {
            mSelected = int32(i);
            InvalidateSelf();
            break;
        }
    cIKWWin* parent = GetParentWin();
    if (parent == nullptr)
        return false;
    return SendMsg(parent, nKWWinMsg::kMouseDownL, nKWWinMsg::Word(x + mArea.left),
                   nKWWinMsg::Word(y + mArea.top), uintptr_t(flags) << 16);
}

// ---- The folders ----

cKWWinFolders::cKWWinFolders() {
    cKWWin::SetArea(cJNRect(16, 16, 32, 32));
}

cKWWinFolders::~cKWWinFolders() {
    nKWControls::DropRef(mpImage);
    nKWControls::DropRef(mpFont);
}

bool cKWWinFolders::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWWinFoldersIID) {
        if (out == nullptr)
            return false;
        *out = static_cast<cIKWWinFolders*>(this);
        AddRef();
        return true;
    }
    return cKWWin::QueryInterface(iid, out);
}

bool cKWWinFolders::AddFolder(const cIKWString& name, uint32 id) {
    mFolders.push_back(tFolderTab{TextOf(name), cJNRect(), id});
    mNeedsRecalc = true;
    return true;
}

bool cKWWinFolders::DeleteAllFolders() {
    mFolders.clear();
    mNeedsRecalc = true;
    return true;
}

bool cKWWinFolders::GetFolderByIndex(uint32 index, cIKWString& out) {
    if (index >= mFolders.size())
        return false;
    out.FromChar(mFolders[index].name.data(), uint32(mFolders[index].name.size()));
    return true;
}

bool cKWWinFolders::GetSelectedFolderName(cIKWString& out) {
    return !mRows.empty() && mRows.front()->GetSelectedTabName(out);
}

bool cKWWinFolders::GetSelectedFolderID(uint32& out) {
    return !mRows.empty() && mRows.front()->GetSelectedTabID(out);
}

bool cKWWinFolders::select(const std::string* name, uint32 id) {
    if (mNeedsRecalc)
        RecalcTabs();
    // The row is found before any selection is cleared, so that a name no tab has changes nothing.
    auto found =
        std::find_if(mRows.begin(), mRows.end(), [&](cKWWinFolderRow* row) { return row->HasTab(name, id); });
    if (found == mRows.end())
        return false;
    cKWWinFolderRow* row = *found;
    for (cKWWinFolderRow* other : mRows)
        if (other != row)
            other->ClearSelection();
    if (name != nullptr)
        row->SelectTab(cJNString(name->c_str()));
    else
        row->SelectTab(id);
    mRows.erase(found);
    mRows.push_front(row);
    place_rows();
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinFolders::chosen_folder(size_t& index) const {
    if (mRows.empty() || mRows.front()->GetSelection() < 0)
        return false;
    const auto place = std::make_pair(mRows.front(), size_t(mRows.front()->GetSelection()));
    const auto found = std::find(mPlaces.begin(), mPlaces.end(), place);
    if (found == mPlaces.end())
        return false;
    index = size_t(found - mPlaces.begin());
    return true;
}

void cKWWinFolders::select_folder(size_t index) {
    if (index >= mPlaces.size())
        return;
    cKWWinFolderRow* row = mPlaces[index].first;
    for (cKWWinFolderRow* other : mRows)
        if (other != row)
            other->ClearSelection();
    row->SelectTabAt(mPlaces[index].second);
    mRows.remove(row);
    mRows.push_front(row);
    place_rows();
    InvalidateSelfAndParents();
}

bool cKWWinFolders::SetSelectedFolder(const cIKWString& name) {
    const std::string wanted = TextOf(name);
    return select(&wanted, 0);
}

bool cKWWinFolders::SetSelectedFolder(uint32 id) {
    return select(nullptr, id);
}

bool cKWWinFolders::SetFont(cIKWFont* font) {
    if (font == mpFont)
        return true;
    nKWControls::ExchangeRef(mpFont, font);
    mNeedsRecalc = true;
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinFolders::SetOutlineBmp(cIKWBuffer* image) {
    if (image == mpImage)
        return true;
    TakeImage(mpImage, mHalfWidth, mImageHeight, image);
    mNeedsRecalc = true;
    InvalidateSelfAndParents();
    return true;
}

cKWWinFolderRow* cKWWinFolders::add_row() {
    auto* row = new cKWWinFolderRow;
    row->SetFont(mpFont);
    row->SetOutlineBmp(mpImage);
    row->SetArea(cJNRect(0, 0, GetW(), int32(mImageHeight)));
    if (!ChildAdd(row)) {
        row->AddRef();
        row->Release();
        return nullptr;
    }
    row->SetFlag(kWinFlagSortable, true);
    mRows.push_back(row);
    return row;
}

void cKWWinFolders::remove_rows() {
    for (cKWWinFolderRow* row : mRows) {
        row->Shutdown();
        ChildDelete(row);
    }
    mRows.clear();
    mPlaces.clear();
}

bool cKWWinFolders::RecalcTabs() {
    if (!GetFlag(kWinFlagInit))
        return false;
    // The rows are made anew; the folder chosen in them stays chosen when it is still there, since
    // its owner goes on showing it. Folders may share a name (or an id): the one chosen is known by
    // its place in the folder list, and only when that place now holds another folder is it looked
    // for by its name and id, then by its name alone.
    cJNString chosenName;
    uint32 chosenID = 0;
    size_t chosenIndex = 0;
    const bool chosen = GetSelectedFolderName(chosenName) && GetSelectedFolderID(chosenID);
    const bool chosenPlace = chosen && chosen_folder(chosenIndex);
    remove_rows();
    // Without a font no tab can be measured, and no row would take one.
    if (mpFont == nullptr)
        return false;
    const int32 e = std::max<int32>(int32(mHalfWidth / 8), 4);
    int64 total = 0;
    int32 widest = 0;
    for (const tFolderTab& f : mFolders) {
        const int32 w =
            mpFont->GetStringWidth(f.name.data(), uint32(f.name.size())) + 2 * e + kFolderTabPadding;
        total += w;
        widest = std::max(widest, w);
    }
    if (widest > GetW() || GetW() <= 0)
        return false;
    const int32 rowCount = std::max(1, int32(std::ceil(float(total) / float(GetW()))));
    for (int32 i = 0; i < rowCount; ++i)
        if (add_row() == nullptr)
            return false;

    size_t cursor = 0;
    for (const tFolderTab& f : mFolders) {
        const cJNString name(f.name.c_str());
        if (cursor >= mRows.size())
            cursor = 0;
        bool taken = false;
        for (int attempt = 0; attempt < 2 && !taken; ++attempt) {
            size_t index = attempt == 0 ? cursor : 0;
            auto it = std::next(mRows.begin(), ptrdiff_t(index));
            for (; it != mRows.end(); ++it, ++index)
                if ((*it)->AddTab(&name, f.id)) {
                    mPlaces.emplace_back(*it, (*it)->Tabs().size() - 1);
                    cursor = index + 1;
                    taken = true;
                    break;
                }
            // No row takes it: a new row, and the offer starts again at the first row.
            if (!taken && attempt == 0 && add_row() == nullptr)
                return false;
        }
        if (!taken)
            return false;
    }
    for (cKWWinFolderRow* row : mRows)
        row->StretchToFit();
    const int32 h = int32(mImageHeight);
    SetH(int32(mRows.size()) * (h - kFolderRowOverlap) + kFolderRowOverlap);
    place_rows();
    InvalidateSelfAndParents();
    mNeedsRecalc = false;
    if (chosen) {
        const std::string name = TextOf(chosenName);
        const auto same = [&](const tFolderTab& f) { return f.name == name && f.id == chosenID; };
        if (!chosenPlace || chosenIndex >= mFolders.size() || !same(mFolders[chosenIndex]))
            chosenIndex = size_t(std::find_if(mFolders.begin(), mFolders.end(), same) - mFolders.begin());
        if (chosenIndex < mFolders.size())
            select_folder(chosenIndex);
        else
            select(&name, 0);
    }
    return true;
}

void cKWWinFolders::place_rows() {
    // The last row of the list at the top; the first (the selection's) at the bottom and in front.
    const int32 step = int32(mImageHeight) - kFolderRowOverlap;
    int32 y = 0;
    for (auto it = mRows.rbegin(); it != mRows.rend(); ++it, y += step) {
        (*it)->KWWinMoveTo(0, y);
        ChildToFront(*it);
    }
}

bool cKWWinFolders::Init() {
    if (GetFlag(kWinFlagInit))
        return true;
    if (!cKWWin::Init())
        return false;
    if (cIKWWinCtrlMgr* wcm = JN::WCM()) {
        if (mpFont == nullptr)
            SetFont(wcm->SystemFont(kFoldersDefaultFont));
        if (mpImage == nullptr)
            SetOutlineBmp(wcm->SystemBMP(kFolderTabImage));
    }
    if (mNeedsRecalc)
        RecalcTabs();
    return true;
}

bool cKWWinFolders::Shutdown() {
    nKWControls::DropRef(mpImage);
    nKWControls::DropRef(mpFont);
    const bool done = cKWWin::Shutdown();
    // The rows went with the other children: an owner that still holds the control finds none.
    mRows.clear();
    mPlaces.clear();
    mNeedsRecalc = true;
    return done;
}

bool cKWWinFolders::KWPaint() {
    if (mNeedsRecalc)
        RecalcTabs();
    return true;
}

bool cKWWinFolders::KWOnMouseDownL(int32, int32 y, uint32) {
    const int32 step = int32(mImageHeight) - kFolderRowOverlap;
    const int32 rows = int32(mRows.size());
    if (step <= 0 || rows == 0 || y < 0 || y >= rows * step + kFolderRowOverlap)
        return false;
    const int32 index = std::max(0, rows - y / step - 1);
    auto clicked = std::next(mRows.begin(), index);
    cKWWinFolderRow* row = *clicked;
    for (cKWWinFolderRow* other : mRows)
        if (other != row)
            other->ClearSelection();
    mRows.erase(clicked);
    mRows.push_front(row);
    place_rows();
    SendMsg(GetNotificationTarget(), nKWWinMsg::kCommand, kFolderSelected, GetID(), 0);
    InvalidateSelfAndParents();
    return false;
}
