// The file browser's children and look: the thirteen child controls made by class id at their
// default places (the grids through the file-list seam), the column layout of the file list and how
// each row is filled, texts fitted with an ellipsis, the appearance operations, the icons and
// button pictures asked of the control manager or drawn, the background painting, and the life
// cycle that ties them together.
#include <algorithm>
#include <utility>

#include "framework/core/jn_service_accessors.h"
#include "framework/object/game_class_ids.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "gfx2d/buffer/saturate.h"
#include "gfx2d/draw/kw_draw_context_interface.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "ground/auto_ref_count.h"
#include "ui/base/controls/control_faces.h"
#include "ui/base/controls/grid_interface.h"
#include "ui/base/host/win_graphics.h"
#include "ui/base/manager/kw_win_mgr_interface.h"
#include "ui/controls/browser/file_browser.h"
#include "ui/controls/browser/file_list_view.h"
#include "ui/controls/buttons/button.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/control_refs.h"
#include "ui/controls/text/static_text.h"
#include "ui/controls/text/text_edit.h"
#include "ui/interfaces/kw_font_interface.h"
#include "ui/interfaces/kw_win_ctrl_mgr_interface.h"

namespace {

constexpr uint32 kSystemFontID = 0x68963c4c;
constexpr uint32 kIconStripID = 0xa8963eea;
constexpr uint32 kParentImageID = 0x683db4e5, kNewFolderImageID = 0x683db4e6, kDropArrowID = 0x68963ed8;
constexpr uint32 kEllipsisTextID = 0x5377be31;

const cJNRect kDefaultRects[13] = {
    {64, 4, 310, 26},    {64, 26, 310, 48},  {312, 7, 326, 25},  {335, 4, 356, 26},   {360, 4, 381, 26},
    {4, 32, 390, 170},   {86, 180, 302, 200}, {86, 210, 302, 230}, {316, 178, 390, 200}, {316, 208, 390, 230},
    {8, 4, 64, 24},      {8, 180, 86, 200},  {8, 210, 86, 230},
};

// A child made by class id and asked for its window; null when the class makes nothing.
cIKWWin* MakeChild(uint32 clsid) {
    cIKWCOM* com = KWCOM();
    void* out = nullptr;
    if (com == nullptr || !com->GetClassObject(clsid, kIKWWinIID, &out) || out == nullptr)
        return nullptr;
    return static_cast<cIKWWin*>(out);
}

template <class tFace> tFace* Face(cIKWWin* window, uint32 iid) {
    void* out = nullptr;
    if (window == nullptr || !window->QueryInterface(iid, &out))
        return nullptr;
    return static_cast<tFace*>(out);
}

} // namespace

nKWFileBrowserHost::tListMaker& ListMaker() {
    static nKWFileBrowserHost::tListMaker maker = nullptr;
    return maker;
}

cIKWFileBrowserListView* nKWFileBrowserHost::MakeListView() {
    return ListMaker() != nullptr ? ListMaker()() : nullptr;
}

nKWFileBrowserHost::tListMaker nKWFileBrowserHost::SetListMaker(tListMaker maker) {
    return std::exchange(ListMaker(), maker);
}

// ---- Life cycle ----

bool cKWWinFileBrowser::Init() {
    if (GetFlag(kWinFlagInit))
        return true;
    if (!cKWWin::Init())
        return false;
    SetSize(396, 236);
    for (uint32 type = 0; type < 7; ++type)
        LoadDefaultIcon(type);
    InitDriveList();
    InitKnownInitialDirectory();
    if (mCurrent.Strlen() == 0 || resolve_inside(mCurrent.str(), true).empty())
        mCurrent = mKnownInitial;
    mBackground = 0xff000000u | (124u << 16) | (144u << 8) | 255u;
    SetFileListLayout(0, 5, 1);
    cIKWWinCtrlMgr* wcm = JN::WCM();
    if (mpDefaultFont == nullptr && wcm != nullptr) {
        nKWControls::ExchangeRef(mpDefaultFont, wcm->SystemFont(kSystemFontID));
        if (mpDefaultFont != nullptr)
            mRowHeight = std::max(mRowHeight, mpDefaultFont->CharHeight(nullptr, 0));
    }
    SetGutters(5, 5, 5);
    mColumns[0].width = mDefaultColumnWidth;
    mColumns[2].width = mDefaultColumnWidth;
    SetLineGrid(false, 0);
    SetColumnGrid(false, 0);
    mFormats[2].vAlign = cIKWWinGrid::kAlignCenterV;
    mFormats[3].vAlign = cIKWWinGrid::kAlignCenterV;
    SetHighlightColor(MakeFillColor(255, 255, 255), MakeFillColor(8, 36, 107));
    SetOutlineUse(true);
    apply_drawing_flags();
    for (uint32 type : {uint32(kButtonParent), uint32(kButtonNewFolder)}) {
        cIKWBuffer* image = wcm != nullptr ? wcm->SystemBMP(type == kButtonParent ? kParentImageID : kNewFolderImageID)
                                           : nullptr;
        if (image != nullptr) {
            SetButtonBuffer(type, image);
        } else if (CreateDefaultButtonBuffer(type, image)) {
            SetButtonBuffer(type, image);
            image->Release();
        }
    }
    if (AddControls()) {
        SetCurrentFilterSet(mCurrentFilterSet);
        LayoutControls();
        UpdatePath();
    }
    mLayoutDirty = false;
    return true;
}

bool cKWWinFileBrowser::Shutdown() {
    if (mShutDown)
        return true;
    mShutDown = true;
    ClearFileList();
    ClearDirectoryList();
    ClearFilterList();
    for (cIKWWin*& c : mChildren)
        nKWControls::DropRef(c);
    for (cIKWFileBrowserListView** view : {&mpFileList, &mpLookIn, &mpDropDown, &mpRetiredDropDown}) {
        delete *view;
        *view = nullptr;
    }
    nKWControls::DropRef(mpDefaultFont);
    for (cIKWBuffer*& icon : mIcons)
        nKWControls::DropRef(icon);
    for (cIKWBuffer*& image : mButtonImages)
        nKWControls::DropRef(image);
    nKWControls::DropRef(mpBackgroundImage);
    for (FieldFormat& f : mFormats)
        nKWControls::DropRef(f.font);
    return cKWWin::Shutdown();
}

bool cKWWinFileBrowser::SetArea(int32 left, int32 top, int32 right, int32 bottom) {
    mLayoutDirty = true;
    InvalidateSelfAndParents();
    return cKWWin::SetArea(left, top, right, bottom);
}

void cKWWinFileBrowser::apply_drawing_flags() {
    const bool opaque = (mBrowserFlags & kOpaque) != 0;
    cKWWin::SetFlag(0x20000, !opaque);
    cKWWin::SetFlag(0x40000, !opaque);
    if (opaque)
        cKWWin::SetFlag(0x10000, true);
}

bool cKWWinFileBrowser::KWPaint() {
    cIKWDrawContext* context = GetDrawContext();
    if (mBackgroundFill && context != nullptr) {
        const cJNRect area = *GetAreaToDrawTo();
        if (mpBackgroundImage != nullptr) {
            cJNRect whole;
            mpBackgroundImage->GetBufferArea(whole);
            context->BltTiled(mpBackgroundImage, whole, area, 0, 0);
        } else {
            context->SetColor(mBackground);
            context->Fill(area);
        }
    }
    if (mLayoutDirty) {
        LayoutControls();
        UpdatePath();
        mLayoutDirty = false;
    }
    return true;
}

// ---- Children ----

bool cKWWinFileBrowser::AddControls() {
    static const uint32 kOrder[] = {0, 2, 5, 3, 4, 6, 7, 8, 9, 10, 11, 12};
    const uint32 black = MakeFillColor(0, 0, 0), white = MakeFillColor(255, 255, 255);
    cIKWWinCtrlMgr* wcm = JN::WCM();
    for (uint32 index : kOrder) {
        if (!mEnabled[index] || mChildren[index] != nullptr)
            continue;
        cIKWWin* made = nullptr;
        switch (index) {
        case 0:
        case 5: {
            // The grids: absent while no grid control is installed.
            cIKWFileBrowserListView*& view = index == 0 ? mpLookIn : mpFileList;
            if (view == nullptr)
                view = nKWFileBrowserHost::MakeListView();
            if (view == nullptr)
                break;
            made = view->AsIKWWin();
            made->AddRef();
            cIKWFileBrowserListView::Setup setup;
            setup.font = mpDefaultFont;
            setup.background = white;
            setup.text = black;
            setup.textBackground = white;
            setup.outline = mOutline;
            setup.outlineColor = black;
            const cIKWFileBrowserListView::CellLook drive = look_of(3);
            if (index == 0) {
                view->ActLikeAListbox(2, 0, true);
                setup.clearFlags = cIKWWinGrid::kFlagCellWrap | cIKWWinGrid::kFlagHScroll | cIKWWinGrid::kFlagVScroll;
                setup.setFlags = cIKWWinGrid::kFlagCellOverlap;
                setup.defaultLook = &drive;
            } else {
                view->ActLikeAListbox(mColumnCount, 1, false);
                setup.columnGrid = mColumnGrid;
                setup.rowGrid = mLineGrid;
                setup.clearFlags = cIKWWinGrid::kFlagHScroll;
                setup.setFlags = cIKWWinGrid::kFlagCellOverlap;
            }
            view->SetUp(setup);
            break;
        }
        case 2:
        case 3:
        case 4:
        case 8:
        case 9: {
            made = MakeChild(kKWWinBtnCLSID);
            auto* button = Face<cIKWWinBtnControl>(made, nKWControlIDs::kIButton);
            if (button == nullptr)
                break;
            button->SetBtnFlag(cKWWinBtn::kFlagAutoSize, false);
            if (mpDefaultFont != nullptr)
                button->SetFont(mpDefaultFont);
            if (index == 2) {
                cIKWBuffer* arrow = wcm != nullptr ? wcm->SystemBMP(kDropArrowID) : nullptr;
                bool drawn = false;
                if (arrow == nullptr)
                    drawn = CreateComboDownArrowBuffer(arrow);
                if (arrow != nullptr) {
                    cJNRect whole;
                    arrow->GetBufferArea(whole);
                    button->SetStyle(cKWWinBtn::kStylePush, arrow, &whole);
                    if (drawn)
                        arrow->Release();
                }
            } else if (index == 3 || index == 4) {
                cIKWBuffer* image = mButtonImages[index == 3 ? kButtonParent : kButtonNewFolder];
                if (image != nullptr)
                    button->SetStyle(cKWWinBtn::kStylePush, image, nullptr);
            } else {
                made->SetCaption(cJNString(index == 8 ? "OK" : "Cancel"));
                cIKWBuffer* image = mButtonImages[index == 8 ? kButtonOK : kButtonCancel];
                button->SetStyle(cKWWinBtn::kStylePush, image, nullptr);
            }
            button->Release();
            break;
        }
        case 6: {
            made = MakeChild(kKWWinTextEditCLSID);
            auto* edit = Face<cIKWWinTextEditControl>(made, nKWControlIDs::kITextEdit);
            if (edit == nullptr)
                break;
            edit->SetFlags(edit->GetFlags() | cKWWinTextEdit::kSingleLine | cKWWinTextEdit::kNotifyOnChange);
            if (mpDefaultFont != nullptr)
                edit->SetFont(mpDefaultFont);
            edit->SetFontColor(0, black);
            edit->SetFontColor(1, white);
            edit->SetFontColor(4, white);
            edit->SetFontColor(5, black);
            edit->Release();
            break;
        }
        case 7: {
            made = MakeChild(kKWWinComboCLSID);
            auto* box = Face<cIKWWinCombo>(made, kIKWWinComboIID);
            if (box == nullptr)
                break;
            box->SetEditable(false);
            if (mpDefaultFont != nullptr)
                box->SetFont(mpDefaultFont);
            made->SetFillColor(white);
            box->SetFontColor(0, black);
            box->SetFontColor(2, white);
            box->SetHighlightColor(black);
            for (size_t i = 0; i < mFilterDescriptions.size(); ++i)
                box->InsertString(mFilterDescriptions[i], int32(i));
            box->SetSelection(int32(mCurrentFilterSet), false);
            box->Release();
            break;
        }
        default: {
            made = MakeChild(kKWWinTextCLSID);
            auto* label = Face<cIKWWinText>(made, nKWControlIDs::kIText);
            if (label == nullptr)
                break;
            static const char* const kCaptions[3] = {"Look in:", "File name:", "Files of type:"};
            made->SetCaption(cJNString(kCaptions[index - 10]));
            if (mpDefaultFont != nullptr)
                label->SetFont(mpDefaultFont);
            label->SetTextColor(black);
            label->SetWinTextFlag(4, false);
            label->Release();
            break;
        }
        }
        if (made == nullptr)
            continue;
        made->SetID(0xbaa55d50u + index);
        made->SetArea(kDefaultRects[index]);
        if (index == 0)
            made->SetSize(made->GetW(), gfx2d::Saturate32(int64(mRowHeight) + 2)); // the row height is a script's
        if (index == 2)
            fit_drop_button(made);
        mChildren[index] = made; // the reference the object model gave
        if (!ChildAdd(made))
            nKWControls::DropRef(mChildren[index]); // it could not start (a combo without a font)
    }
    return true;
}

bool cKWWinFileBrowser::EnableChildControl(uint32 id, bool on) {
    if (id < kLookInID || id > kFileTypeLabelID)
        return false;
    const uint32 index = id - kLookInID;
    if (mEnabled[index] == on)
        return true;
    mEnabled[index] = on;
    if (!on && index != 1 && index != 5 && mChildren[index] != nullptr) {
        ChildDelete(mChildren[index]);
        nKWControls::DropRef(mChildren[index]);
    }
    return true;
}

// ---- Rows ----

void cKWWinFileBrowser::fill_file_list() {
    cIKWWin* list = child(5);
    const int32 listW = list != nullptr ? list->GetW() : kDefaultRects[5].Width();
    const int32 listH = list != nullptr ? list->GetH() : kDefaultRects[5].Height();
    // The name column takes what the others leave; never less than nothing.
    int64 width = int64(listW) - 2;
    if (mRowHeight != 0 && mEntries.size() > size_t(listH / int32(mRowHeight)))
        width -= mScrollBarWidth;
    if (mColumns[0].inUse)
        width -= mColumns[0].width;
    if (mColumns[5].inUse)
        width -= mColumns[5].width;
    if (mColumns[2].inUse)
        width -= mColumns[2].width;
    mNameWidth = uint32(std::max<int64>(width, 0));
    if (mpFileList == nullptr)
        return;
    mpFileList->SetRowCount(uint32(mEntries.size()), mRowHeight);
    for (uint32 kind : {0u, 5u, 1u, 2u})
        if (mColumns[kind].inUse)
            mpFileList->SetColumnWidth(uint32(mColumns[kind].column), kind == 1 ? mNameWidth : mColumns[kind].width);
    const cIKWFileBrowserListView::CellLook name = look_of(0), type = look_of(1), icons = look_of(2);
    for (size_t row = 0; row < mEntries.size(); ++row) {
        const FileListEntry& e = mEntries[row];
        const uint32 r = uint32(row);
        mpFileList->SetCellLook(mColumns[5].inUse ? uint32(mColumns[5].column) : cIKWFileBrowserListView::kWholeRow, r,
                                icons);
        if (mColumns[0].inUse) {
            cIKWBuffer* icon = e.tag == kTagParent      ? mIcons[kIconParent]
                               : e.tag == kTagDirectory ? mIcons[kIconFolder]
                               : e.icon != nullptr      ? e.icon
                                                        : mIcons[kIconFile];
            if (icon != nullptr)
                mpFileList->SetCellBitmap(uint32(mColumns[0].column), r, icon);
            mpFileList->SetCellLook(uint32(mColumns[0].column), r, icons);
        }
        if (mColumns[2].inUse)
            mpFileList->SetCellLook(uint32(mColumns[2].column), r, type);
        if (mColumns[2].inUse && e.tag == kTagFile) {
            std::string ext;
            const std::string name = e.name.str();
            const size_t dot = name.rfind('.');
            if (dot != std::string::npos)
                ext = name.substr(dot);
            if (ext.size() > 1)
                ext.erase(0, 1);
            JNStrlwrAImp(ext.data());
            cIKWFont* font = mFormats[1].font != nullptr ? mFormats[1].font : mpDefaultFont;
            mpFileList->SetCellText(uint32(mColumns[2].column), r,
                                    FitStringIntoWidth(cJNString(ext), int32(mColumns[2].width) - 2, font));
        }
        if (mColumns[1].inUse) {
            cIKWFont* font = mFormats[0].font != nullptr ? mFormats[0].font : mpDefaultFont;
            mpFileList->SetCellText(uint32(mColumns[1].column), r,
                                    FitStringIntoWidth(e.name, int32(mNameWidth) - 2, font));
            mpFileList->SetCellLook(uint32(mColumns[1].column), r, name);
        }
    }
}

cIKWFileBrowserListView::CellLook cKWWinFileBrowser::look_of(uint32 field) const {
    cIKWFileBrowserListView::CellLook look;
    const FieldFormat& f = mFormats[field];
    look.font = f.font;
    std::copy(std::begin(f.colors), std::end(f.colors), std::begin(look.colors));
    look.hAlign = uint8(f.alignment);
    look.vAlign = f.vAlign;
    return look;
}

// ---- The look-in field and the folder list under it ----

// The drop-down button shows one frame of its picture. A button whose size differs from its frame
// draws the frame stretched by its edges, which turns an arrow into two; so the button takes its
// frame's size, centred on its place.
void cKWWinFileBrowser::fit_drop_button(cIKWWin* window) {
    auto* button = Face<cIKWWinBtnControl>(window, nKWControlIDs::kIButton);
    if (button == nullptr)
        return;
    const int32 w = button->GetImageW(), h = button->GetImageH();
    button->Release();
    if (w <= 0 || h <= 0 || (w == window->GetW() && h == window->GetH()))
        return;
    const cJNRect& place = kDefaultRects[2];
    const int32 left = place.left + (place.Width() - w) / 2, top = place.top + (place.Height() - h) / 2;
    window->SetArea(cJNRect(left, top, left + w, top + h));
}

// What a folder-list entry shows: a root by its own folder's name, a folder below it by its name.
static cJNString ShownName(const cKWWinFileBrowser::DirectoryListEntry& e) {
    if (e.depth != 0)
        return e.name;
    const std::string path = e.name.str();
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash + 1 == path.size())
        return e.name.Strlen() != 0 ? e.name : cJNString("/");
    return cJNString(path.substr(slash + 1));
}

void cKWWinFileBrowser::fill_look_in() {
    cIKWWin* field = child(0);
    if (mpLookIn == nullptr || field == nullptr)
        return;
    if (mDirectoryIndex >= mDirectories.size()) {
        mpLookIn->ClearAll();
        return;
    }
    const DirectoryListEntry& e = mDirectories[mDirectoryIndex];
    const uint32 iconWidth = mColumns[0].width;
    mpLookIn->ClearSelection();
    if (e.icon != nullptr)
        mpLookIn->SetCellBitmap(0, 0, e.icon);
    mpLookIn->SetCellLook(0, 0, look_of(2));
    if (e.icon != nullptr)
        mpLookIn->SetColumnWidth(0, iconWidth + 2);
    cIKWFont* font = mFormats[3].font != nullptr ? mFormats[3].font : mpDefaultFont;
    mpLookIn->SetCellText(1, 0, FitStringIntoWidth(ShownName(e), field->GetW() - 3 - int32(iconWidth), font));
    mpLookIn->SetCellLook(1, 0, look_of(3));
}

bool cKWWinFileBrowser::PullDriveListDown() {
    cIKWWin* field = child(0);
    if (!mEnabled[1] || mpDropDown != nullptr || field == nullptr || mDirectories.empty())
        return false;
    cIKWFileBrowserListView* view = nKWFileBrowserHost::MakeListView();
    if (view == nullptr)
        return false;
    const uint32 count = uint32(mDirectories.size());
    const uint32 visible = std::min(count, mDriveListSize);
    const bool bar = count > mDriveListSize;
    view->ActLikeAListbox(mDirectoryColumns + 8, 1, false);
    cIKWFileBrowserListView::Setup setup;
    setup.font = mpDefaultFont;
    setup.background = MakeFillColor(255, 255, 255);
    setup.outline = mOutline;
    setup.outlineColor = 0;
    setup.clearFlags = cIKWWinGrid::kFlagCellWrap | cIKWWinGrid::kFlagHScroll;
    setup.setFlags = cIKWWinGrid::kFlagCellOverlap | cIKWWinGrid::kFlagHighlightCellData;
    view->SetUp(setup);
    cIKWWin* window = view->AsIKWWin();
    window->SetID(kDropDownID);
    const int32 top = field->GetT() + field->GetH() - 1;
    window->SetArea(field->GetL(), top, gfx2d::Saturate32(int64(field->GetL()) + field->GetW()),
                    gfx2d::Saturate32(int64(top) + int64(visible) * mRowHeight + 2));
    const uint32 iconWidth = mColumns[0].width;
    for (uint32 c = 0; c < mDirectoryColumns; ++c)
        view->SetColumnWidth(c, iconWidth * 9 / 16);
    view->SetColumnWidth(mDirectoryColumns, 300);
    const cIKWFileBrowserListView::CellLook drive = look_of(3), icons = look_of(2);
    cIKWFont* font = mFormats[3].font != nullptr ? mFormats[3].font : mpDefaultFont;
    for (uint32 r = 0; r < count; ++r) {
        const DirectoryListEntry& e = mDirectories[r];
        view->SetCellLook(cIKWFileBrowserListView::kWholeRow, r, drive);
        if (e.icon != nullptr) {
            view->SetCellBitmap(e.depth, r, e.icon);
            view->SetCellLook(e.depth, r, icons);
        }
        const int64 room = int64(window->GetW()) - int64(e.depth + 1) * iconWidth - 2 - (bar ? mScrollBarWidth : 0);
        view->SetCellText(e.depth + 2, r, FitStringIntoWidth(ShownName(e), int32(std::max<int64>(room, 0)), font));
    }
    view->SetRowCount(count, mRowHeight);
    // A drop-down put away earlier has long finished speaking; it can go now.
    delete mpRetiredDropDown;
    mpRetiredDropDown = nullptr;
    mpDropDown = view;
    window->AddRef();
    mChildren[1] = window;
    if (!ChildAdd(window)) {
        nKWControls::DropRef(mChildren[1]);
        delete mpDropDown;
        mpDropDown = nullptr;
        return false;
    }
    view->ScrollToRow(0);
    view->ClearSelection();
    view->SelectCell(0, mDirectoryIndex);
    if (!view->IsRowVisible(mDirectoryIndex))
        view->ScrollToRow(mDirectoryIndex + 1 - visible);
    if (mpWinMgr != nullptr)
        mpWinMgr->KWSetFocus(window);
    view->SetDropDown(true);
    return true;
}

bool cKWWinFileBrowser::PullDriveListUp() {
    if (mpDropDown == nullptr)
        return true;
    mpDropDown->SetDropDown(false);
    if (mChildren[1] != nullptr) {
        ChildDelete(mChildren[1]);
        nKWControls::DropRef(mChildren[1]);
    }
    // It may be the very grid whose message is being handled: it keeps living until the next
    // drop-down or the browser's end.
    delete mpRetiredDropDown;
    mpRetiredDropDown = mpDropDown;
    mpDropDown = nullptr;
    return true;
}

cJNString cKWWinFileBrowser::FitStringIntoWidth(const cJNString& text, int32 width, cIKWFont* font) {
    if (font == nullptr || text.Strlen() == 0)
        return text;
    if (width <= 0)
        return cJNString();
    const uint32 fits = font->CalculateCharsToFitInWidth(text.Data(), text.Strlen(), uint32(width), nullptr);
    if (fits == 0)
        return cJNString();
    if (fits >= text.Strlen())
        return text;
    cJNString ellipsis("...");
    if (cIKWWinCtrlMgr* wcm = JN::WCM())
        if (const cIKWString* t = wcm->DefaultText(kEllipsisTextID))
            ellipsis = cJNString(*t);
    int32 ellipsisWidth = 0;
    if (ellipsis.Strlen() != 0) {
        cJNRect area;
        font->TextArea(ellipsis.Data(), ellipsis.Strlen(), area);
        ellipsisWidth = area.Width();
    }
    if (ellipsisWidth >= width)
        return cJNString();
    const uint32 keep =
        font->CalculateCharsToFitInWidth(text.Data(), text.Strlen(), uint32(width - ellipsisWidth), nullptr);
    std::string kept(text.Data(), keep);
    while (!kept.empty() && (kept.back() == ' ' || kept.back() == '\t'))
        kept.pop_back();
    return cJNString(kept + ellipsis.str());
}

// ---- Layout of the file list ----

bool cKWWinFileBrowser::SetFileListLayout(const uint32* kinds, uint32 count) {
    for (ColumnRecord& c : mColumns) {
        c.inUse = false;
        c.column = -1;
    }
    for (uint32 i = 0; kinds != nullptr && i < count; ++i)
        if (kinds[i] < 6) {
            mColumns[kinds[i]].inUse = true;
            mColumns[kinds[i]].column = int32(i);
        }
    mColumnCount = count;
    bool result = true;
    if (!mColumns[1].inUse || count == 0) {
        for (ColumnRecord& c : mColumns) {
            c.inUse = false;
            c.column = -1;
        }
        mColumns[0] = {true, 0, mColumns[0].width};
        mColumns[1] = {true, 1, mColumns[1].width};
        mColumnCount = 2;
        result = false;
    }
    dirty();
    return result;
}

bool cKWWinFileBrowser::SetFileListLayout(uint32 first, uint32 second, uint32 third) {
    const uint32 kinds[3] = {first, second, third};
    return SetFileListLayout(kinds, 3);
}

bool cKWWinFileBrowser::GetFileListLayout(uint32* kinds, uint32& count) {
    const uint32 reported = std::min(count, mColumnCount);
    for (uint32 c = 0; kinds != nullptr && c < count; ++c) {
        kinds[c] = 5;
        if (c >= reported)
            continue;
        for (uint32 kind = 0; kind < 6; ++kind)
            if (mColumns[kind].inUse && mColumns[kind].column == int32(c))
                kinds[c] = kind;
    }
    count = reported;
    return true;
}

bool cKWWinFileBrowser::GetFileListLayout(uint32& first, uint32& second, uint32& third) {
    uint32 kinds[3] = {5, 5, 5};
    uint32 count = 3;
    GetFileListLayout(kinds, count);
    first = kinds[0];
    second = kinds[1];
    third = kinds[2];
    return true;
}

// ---- Appearance ----

uint32 cKWWinFileBrowser::field_color(uint32 field, uint32 index) const {
    return index < 6 ? mFormats[field].colors[index] : 0;
}

bool cKWWinFileBrowser::set_field_font(uint32 field, cIKWFont* font) {
    if (font != mFormats[field].font) {
        nKWControls::ExchangeRef(mFormats[field].font, font);
        dirty();
    }
    return true;
}

bool cKWWinFileBrowser::set_field_color(uint32 field, uint32 index, uint32 colour) {
    if (index >= 6)
        return false;
    mFormats[field].colors[index] = colour;
    dirty();
    return true;
}

bool cKWWinFileBrowser::set_field_alignment(uint32 field, uint32 alignment) {
    mFormats[field].alignment = alignment;
    dirty();
    return true;
}

bool cKWWinFileBrowser::SetIconColumnWidth(uint32 width) {
    mColumns[0].width = width;
    dirty();
    return true;
}

bool cKWWinFileBrowser::SetTypeColumnWidth(uint32 width) {
    mColumns[2].width = width;
    dirty();
    return true;
}

bool cKWWinFileBrowser::SetRowHeight(uint32 height) {
    mRowHeight = height;
    dirty();
    return true;
}

bool cKWWinFileBrowser::SetLineGrid(bool on, uint32 colour) {
    mLineGrid = on ? colour : kNoLines;
    dirty();
    return true;
}

bool cKWWinFileBrowser::GetLineGrid(bool& on, uint32& colour) {
    on = mLineGrid != kNoLines;
    colour = mLineGrid;
    return true;
}

bool cKWWinFileBrowser::SetColumnGrid(bool on, uint32 colour) {
    mColumnGrid = on ? colour : kNoLines;
    dirty();
    return true;
}

bool cKWWinFileBrowser::GetColumnGrid(bool& on, uint32& colour) {
    on = mColumnGrid != kNoLines;
    colour = mColumnGrid;
    return true;
}

bool cKWWinFileBrowser::SetHighlightColor(uint32 text, uint32 background) {
    for (FieldFormat& f : mFormats) {
        f.colors[4] = text;
        f.colors[5] = background;
    }
    dirty();
    return true;
}

bool cKWWinFileBrowser::GetHighlightColor(uint32& text, uint32& background) {
    text = mFormats[0].colors[4];
    background = mFormats[0].colors[5];
    return true;
}

bool cKWWinFileBrowser::SetGutters(uint32 a, uint32 b, uint32 c) {
    mGutters[0] = a;
    mGutters[1] = b;
    mGutters[2] = c;
    dirty();
    return true;
}

bool cKWWinFileBrowser::GetGutters(uint32& a, uint32& b, uint32& c) {
    a = mGutters[0];
    b = mGutters[1];
    c = mGutters[2];
    return true;
}

bool cKWWinFileBrowser::SetDefaultFont(cIKWFont* font) {
    nKWControls::ExchangeRef(mpDefaultFont, font);
    dirty();
    return true;
}

bool cKWWinFileBrowser::SetParentDirectoryText(const cIKWString& text) {
    mParentText = cJNString(text);
    dirty();
    return true;
}

bool cKWWinFileBrowser::GetParentDirectoryText(cJNString& text) {
    text = mParentText;
    return true;
}

bool cKWWinFileBrowser::SetOutlineUse(bool on) {
    if (on != mOutline) {
        mOutline = on;
        dirty();
    }
    return true;
}

bool cKWWinFileBrowser::SetDriveListSize(uint32 size) {
    mDriveListSize = std::max(size, 4u);
    return true;
}

bool cKWWinFileBrowser::SetBackgroundColor(uint32 native) {
    mBackground = 0xff000000u | (ConvertNativeToPackedRGB(native) & 0x00ffffffu);
    mBackgroundFill = true;
    InvalidateSelfAndParents();
    return true;
}

uint32 cKWWinFileBrowser::GetBackgroundColor() {
    return ConvertPackedRGBToNative(mBackground & 0x00ffffffu);
}

bool cKWWinFileBrowser::SetBackgroundImage(cIKWBuffer* image) {
    if (image == mpBackgroundImage)
        return true;
    nKWControls::ExchangeRef(mpBackgroundImage, image);
    mBackgroundFill = true;
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinFileBrowser::SetBackgroundTransparent(bool on) {
    const bool fill = !on;
    const bool changed = fill != mBackgroundFill;
    mBackgroundFill = fill;
    if (on) {
        cKWWin::SetFlag(0x20000, true);
        cKWWin::SetFlag(0x40000, true);
    }
    if (changed)
        InvalidateSelfAndParents();
    return true;
}

bool cKWWinFileBrowser::SetIconBuffer(uint32 type, cIKWBuffer* buffer) {
    if (type >= 7)
        return false;
    // The lists take their icons as they are filled: they are filled again.
    if (buffer != mIcons[type]) {
        nKWControls::ExchangeRef(mIcons[type], buffer);
        dirty();
    }
    return true;
}

bool cKWWinFileBrowser::SetButtonBuffer(uint32 type, cIKWBuffer* buffer) {
    if (type >= 4)
        return false;
    if (buffer == mButtonImages[type])
        return true;
    nKWControls::ExchangeRef(mButtonImages[type], buffer);
    static const uint32 kButtonChild[4] = {8, 9, 3, 4};
    if (auto* button = Face<cIKWWinBtnControl>(child(kButtonChild[type]), nKWControlIDs::kIButton)) {
        button->SetBuffer(buffer);
        button->Release();
    }
    return true;
}

// An icon from the control manager's strip of seven, else drawn.
bool cKWWinFileBrowser::LoadDefaultIcon(uint32 type) {
    cIKWBuffer* made = nullptr;
    if (!nKWWinHost::Graphics().CreateBuffer(&made) || made == nullptr)
        return false;
    cJNAutoRefCount<cIKWBuffer> icon(made);
    made->Release();
    if (!icon->Init(18, 17, MakeColorType(cKWBufferColorType::kColorTypeARGB8888)))
        return false;
    cIKWWinCtrlMgr* wcm = JN::WCM();
    cIKWBuffer* strip = wcm != nullptr ? wcm->SystemBMP(kIconStripID) : nullptr;
    if (strip != nullptr) {
        const uint32 magenta = icon->ConvertRGBValueToNative(255, 0, 255);
        icon->Fill(magenta, nullptr);
        icon->SetTransparency(magenta);
        icon->Blt(strip, cJNRect(int32(type) * 18, 0, int32(type) * 18 + 18, 17), cJNRect(0, 0, 18, 17), nullptr);
    } else {
        CreateDefaultIcon(type, icon.get(), cJNRect(0, 0, 18, 17));
    }
    return SetIconBuffer(type, icon.get());
}
