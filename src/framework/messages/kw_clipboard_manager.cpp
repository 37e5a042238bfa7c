#include "framework/messages/kw_clipboard_manager.h"

#include <string>
#include <vector>

#include "framework/messages/locked_release.h"
#include "util/text/jn_string.h"

namespace {

bool IsReservedID(uint32 id) {
    return id >= kKWClipboardIDNone;
}

} // namespace

cKWClipboardManager::cKWClipboardManager()
    : cJNSystemService(kKWClipboardManagerServiceID, kKWClipboardManagerPriority) {}

cKWClipboardManager::~cKWClipboardManager() {
    // Destroyed without its final Release (by its owner): still let go of every clipboard.
    RemoveClipboard(kKWClipboardIDAll);
}

bool cKWClipboardManager::QueryInterface(uint32 iid, void** out) {
    cJNLock lock(mCS);
    if (iid == kIKWClipboardManagerIID) {
        *out = static_cast<cIKWClipboardManager*>(this);
        ++mRefCount;
        return true;
    }
    return cJNSystemService::QueryInterface(iid, out);
}

uint32 cKWClipboardManager::AddRef() {
    cJNLock lock(mCS);
    return ++mRefCount;
}

uint32 cKWClipboardManager::Release() {
    return ReleaseUnderLock(this, mCS, mRefCount);
}

bool cKWClipboardManager::Init() {
    cJNLock lock(mCS);
    if (mInitialised)
        return true;
    mInitialised = true;
    auto* clipboard = new cKWClipboardManagerClipboard;
    clipboard->AddRef();
    clipboard->SetID(0);
    clipboard->Init();
    mClipboards[0] = clipboard;
    return true;
}

bool cKWClipboardManager::Shutdown() {
    cJNLock lock(mCS);
    if (mInitialised) {
        mInitialised = false;
        RemoveClipboard(kKWClipboardIDAll);
    }
    return true;
}

uint32 cKWClipboardManager::GetClipboardCount() {
    cJNLock lock(mCS);
    return static_cast<uint32>(mClipboards.size());
}

cIKWClipboard* cKWClipboardManager::GetClipboard(uint32 id) {
    cJNLock lock(mCS);
    auto it = mClipboards.find(id);
    return it == mClipboards.end() ? nullptr : it->second;
}

uint32 cKWClipboardManager::GetClipboards(cIKWClipboard** clipboards, uint32& count) {
    cJNLock lock(mCS);
    const uint32 held = static_cast<uint32>(mClipboards.size());
    if (clipboards == nullptr) {
        count = held;
        return count;
    }
    if (count > held)
        count = held;
    uint32 i = 0;
    for (auto it = mClipboards.begin(); i < count; ++it, ++i) {
        clipboards[i] = it->second;
        it->second->AddRef();
    }
    return count;
}

bool cKWClipboardManager::AddClipboard(cIKWClipboard* clipboard) {
    if (clipboard == nullptr)
        return false;
    const uint32 id = clipboard->GetID();
    if (IsReservedID(id))
        return false;
    cJNLock lock(mCS);
    // The new reference comes first: the clipboard may be the one stored now, and letting go of
    // that must not destroy it.
    clipboard->AddRef();
    RemoveClipboard(clipboard);
    RemoveClipboard(id);
    clipboard->Init();
    // Init tells of the start at once, and a target that hears it may have added a clipboard of
    // this id meanwhile (or this very one): this store comes last and wins, and the one it takes
    // the place of is shut down and let go of like any replaced clipboard.
    for (auto it = mClipboards.find(id); it != mClipboards.end(); it = mClipboards.find(id)) {
        if (it->second == clipboard) {
            clipboard->Release(); // stored already, with a reference of its own
            return true;
        }
        RemoveClipboard(id);
    }
    mClipboards[id] = clipboard;
    return true;
}

bool cKWClipboardManager::RemoveClipboard(cIKWClipboard* clipboard) {
    cIKWClipboard* found = nullptr;
    {
        cJNLock lock(mCS);
        for (auto it = mClipboards.begin(); it != mClipboards.end(); ++it) {
            if (it->second == clipboard) {
                found = it->second;
                mClipboards.erase(it);
                break;
            }
        }
        if (found == nullptr)
            return false;
        // Out of the table before it hears of its shutdown, so a target that asks finds it gone.
        found->Shutdown();
    }
    found->Release();
    return true;
}

bool cKWClipboardManager::RemoveClipboard(uint32 id) {
    if (id == kKWClipboardIDAll) {
        // Taken out whole, with no list of them made: a shutdown out of memory still lets go of
        // every clipboard.
        std::map<uint32, cIKWClipboard*> all;
        {
            cJNLock lock(mCS);
            all.swap(mClipboards);
            for (auto& [clipboardId, clipboard] : all)
                clipboard->Shutdown();
        }
        for (auto& [clipboardId, clipboard] : all)
            clipboard->Release();
        return true;
    }
    std::vector<cIKWClipboard*> removed;
    {
        cJNLock lock(mCS);
        if (auto it = mClipboards.find(id); it != mClipboards.end()) {
            removed.push_back(it->second);
            mClipboards.erase(it);
        } else {
            return false;
        }
        for (cIKWClipboard* clipboard : removed)
            clipboard->Shutdown();
    }
    for (cIKWClipboard* clipboard : removed)
        clipboard->Release();
    return true;
}

// One clipboard, or the first in id order that answers true for kKWClipboardIDAny.
template <typename Op> bool cKWClipboardManager::ReadOne(uint32 id, Op op) {
    cJNLock lock(mCS);
    if (id == kKWClipboardIDAny) {
        for (auto& [clipboardId, clipboard] : mClipboards) {
            if (op(clipboard))
                return true;
        }
        return false;
    }
    auto it = mClipboards.find(id);
    return it != mClipboards.end() && op(it->second);
}

// One clipboard (its answer; false when there is none), or every one in id order for
// kKWClipboardIDAll, which answers false whatever the clipboards answered: no single answer stands
// for them all.
template <typename Op> bool cKWClipboardManager::WriteOne(uint32 id, Op op) {
    cJNLock lock(mCS);
    if (id == kKWClipboardIDAll) {
        // A copy: a clipboard's change message may reach a target that adds or removes clipboards.
        std::vector<cIKWClipboard*> all;
        for (auto& [clipboardId, clipboard] : mClipboards) {
            clipboard->AddRef();
            all.push_back(clipboard);
        }
        for (cIKWClipboard* clipboard : all) {
            op(clipboard);
            clipboard->Release();
        }
        return false;
    }
    auto it = mClipboards.find(id);
    return it != mClipboards.end() && op(it->second);
}

bool cKWClipboardManager::IsClipboardDataTypeAvailable(uint32 type, uint32 id) {
    return ReadOne(id, [&](cIKWClipboard* c) { return c->IsClipboardDataTypeAvailable(type); });
}

uint32 cKWClipboardManager::GetAvailableClipboardDataTypes(uint32* types, uint32& count, uint32 id) {
    cJNLock lock(mCS);
    if (id == kKWClipboardIDAll) {
        uint32 written = 0;
        if (types != nullptr) {
            for (auto& [clipboardId, clipboard] : mClipboards) {
                if (written == count)
                    break;
                uint32 room = count - written;
                clipboard->GetAvailableClipboardDataTypes(types + written, room);
                written += room;
            }
        }
        count = written;
        return count;
    }
    auto it = mClipboards.find(id);
    if (it == mClipboards.end()) {
        count = 0;
        return 0;
    }
    return it->second->GetAvailableClipboardDataTypes(types, count);
}

uint32 cKWClipboardManager::GetClipboardWithDataTypeAvailable(uint32 type) {
    cJNLock lock(mCS);
    for (auto& [clipboardId, clipboard] : mClipboards) {
        if (clipboard->IsClipboardDataTypeAvailable(type))
            return clipboardId;
    }
    return kKWClipboardIDNone;
}

bool cKWClipboardManager::GetClipboardData(uint32 type, uint32 iid, void** out, uint32 id) {
    return ReadOne(id, [&](cIKWClipboard* c) { return c->GetClipboardData(type, iid, out); });
}

bool cKWClipboardManager::SetClipboardData(cIKWClipboardData* data, bool clear, uint32 id) {
    return WriteOne(id, [&](cIKWClipboard* c) { return c->SetClipboardData(data, clear); });
}

bool cKWClipboardManager::ClearClipboard(uint32 type, uint32 id) {
    return WriteOne(id, [&](cIKWClipboard* c) { return c->Clear(type); });
}

bool cKWClipboardManager::GetClipboardText(cIKWString& out, uint32 id) {
    return ReadOne(id, [&](cIKWClipboard* c) { return c->GetClipboardText(out); });
}

bool cKWClipboardManager::SetClipboardText(const cIKWString& text, bool clear, uint32 id) {
    if (id != kKWClipboardIDAll)
        return WriteOne(id, [&](cIKWClipboard* c) { return c->SetClipboardText(text, clear); });
    // Every clipboard from a copy: the text may be one a clipboard holds (GetClipboardData hands it
    // out without a reference), gone once that clipboard has stored the new one.
    const cJNString copy(text.Data(), text.Strlen());
    return WriteOne(id, [&](cIKWClipboard* c) { return c->SetClipboardText(copy, clear); });
}

bool cKWClipboardManager::GetClipboardText(char* buffer, uint32& length, uint32 option, uint32 id) {
    if (id == kKWClipboardIDAny) {
        cJNLock lock(mCS);
        const uint32 holder = GetClipboardWithDataTypeAvailable(kKWClipboardDataTypeText);
        if (holder == kKWClipboardIDNone)
            return false;
        id = holder;
    }
    return ReadOne(id, [&](cIKWClipboard* c) { return c->GetClipboardText(buffer, length, option); });
}

bool cKWClipboardManager::SetClipboardText(const char* buffer, uint32 length, uint32 option, bool clear,
                                           uint32 id) {
    // Every clipboard from a copy, as for the string form: the bytes may lie in a text a clipboard
    // holds. Texts too long for any clipboard go on as they are, to be refused.
    std::string copy;
    if (id == kKWClipboardIDAll && buffer != nullptr && length <= kKWClipboardMaxTextLength) {
        copy.assign(buffer, length);
        buffer = copy.data();
    }
    return WriteOne(id, [&](cIKWClipboard* c) { return c->SetClipboardText(buffer, length, option, clear); });
}
