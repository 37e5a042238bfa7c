#include "gfx2d/cursors/cursor_manager.h"

#include "gfx2d/cursors/jn_cursor.h"
#include "platform/desktop/display.h"

namespace {
cJNCursorManager* gActiveManager = nullptr;
} // namespace

cIKWCursorManager* GetActiveCursorManager() {
    return gActiveManager;
}

cJNCursorManager::~cJNCursorManager() {
    Shutdown();
    // Cursors added or shown before Init or after Shutdown are held too.
    if (mpCurrent)
        mpCurrent->Release();
    for (auto& [id, cursor] : mCursors)
        cursor->Release();
    for (cIKWCursor* c : mAutoCursors)
        c->Release();
}

bool cJNCursorManager::QueryInterface(uint32 iid, void** out) {
    if (out == nullptr || (iid != kIKWUnknownIID && iid != kIKWCursorManagerIID))
        return false;
    *out = static_cast<cIKWCursorManager*>(this);
    AddRef();
    return true;
}

uint32 cJNCursorManager::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cJNCursorManager::Init() {
    if (mInitialised)
        return true;
    mInitialised = true;
    for (uint32 id : {1u, 3u, 15u, 16u, 17u}) {
        auto* cursor = new cJNSystemCursorW95(id);
        cursor->AddRef();
        AddCursor(cursor, id);
        cursor->Release();
    }
    gActiveManager = this;
    SetCursor(1u);
    return true;
}

bool cJNCursorManager::Shutdown() {
    if (!mInitialised)
        return true;
    if (mpCurrent) {
        mpCurrent->Release();
        mpCurrent = nullptr;
    }
    for (auto& [id, cursor] : mCursors)
        cursor->Release();
    mCursors.clear();
    mInitialised = false;
    if (gActiveManager == this)
        gActiveManager = nullptr;
    return true;
}

bool cJNCursorManager::AddCursor(cIKWCursor* cursor, uint32 id) {
    if (cursor)
        cursor->AddRef();
    const auto it = mCursors.find(id);
    if (it != mCursors.end()) {
        it->second->Release();
        mCursors.erase(it);
    }
    if (cursor)
        mCursors[id] = cursor;
    return true;
}

bool cJNCursorManager::AddCursor(const cIKWString& path, uint32 id) {
    auto* cursor = new cJNCursor(path);
    cursor->AddRef();
    AddCursor(cursor, id);
    cursor->Release();
    return true;
}

bool cJNCursorManager::RemoveCursor(uint32 id) {
    const auto it = mCursors.find(id);
    if (it == mCursors.end())
        return false;
    it->second->Release();
    mCursors.erase(it);
    return true;
}

cIKWCursor* cJNCursorManager::GetCursor(uint32 id) {
    const auto it = mCursors.find(id);
    return it == mCursors.end() ? nullptr : it->second;
}

bool cJNCursorManager::SetCursor(uint32 id) {
    cIKWCursor* cursor = GetCursor(id);
    if (cursor == nullptr)
        return false;
    return SetCursor(cursor);
}

bool cJNCursorManager::SetCursor(cIKWCursor* cursor) {
    if (cursor == nullptr)
        return false;
    cursor->AddRef();
    if (mpCurrent)
        mpCurrent->Release();
    mpCurrent = cursor;
    cursor->SetCursor(true);
    return true;
}

bool cJNCursorManager::PushAutoCursor(uint32 id) {
    cIKWCursor* previous = mpCurrent;
    if (previous == nullptr || GetCursor(id) == nullptr)
        return false;
    previous->AddRef();
    if (!SetCursor(id)) {
        previous->Release();
        return false;
    }
    mAutoCursors.push_back(previous);
    return true;
}

bool cJNCursorManager::PopAutoCursor() {
    if (mAutoCursors.empty())
        return false;
    cIKWCursor* cursor = mAutoCursors.back();
    mAutoCursors.pop_back();
    SetCursor(cursor);
    cursor->Release();
    return true;
}

bool cJNCursorManager::ShowCursor() {
    platform::SetSystemCursorVisible(true);
    return true;
}

bool cJNCursorManager::HideCursor() {
    platform::SetSystemCursorVisible(false);
    return true;
}

cJNAutoCursor::cJNAutoCursor(uint32 id) {
    if (cIKWCursorManager* manager = GetActiveCursorManager())
        mPushed = manager->PushAutoCursor(id);
}

cJNAutoCursor::~cJNAutoCursor() {
    if (!mPushed)
        return;
    if (cIKWCursorManager* manager = GetActiveCursorManager())
        manager->PopAutoCursor();
}
