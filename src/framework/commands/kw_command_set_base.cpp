#include "framework/commands/kw_command_set_base.h"

#include <algorithm>

#include "framework/commands/kw_command_server.h"
#include "framework/core/kw_framework_interface.h"
#include "util/data/kw_variant.h"

bool cKWCommandSystemSupport::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWMessageTarget2IID) {
        *out = static_cast<cIKWMessageTarget2*>(this);
        AddRef();
        return true;
    }
    return false;
}

uint32 cKWCommandSystemSupport::Release() {
    if (mRefCount < 2) {
        FinalRelease();
        return 0;
    }
    return --mRefCount;
}

cKWCommandSystemSupport::~cKWCommandSystemSupport() = default;

void cKWCommandSystemSupport::FinalRelease() {
    delete this;
}

bool cKWCommandSystemSupport::GetCommandParameterSets(cIKWMessage2* message, cIKWCommandParameterSet*& input,
                                                      cIKWCommandParameterSet*& output) {
    if (!message)
        return false;
    void* marker = nullptr;
    if (!message->QueryInterface(kIKWCommandDispatcherObjectIID, &marker))
        return false;
    static_cast<cIKWUnknown*>(marker)->Release();
    void* found = nullptr;
    if (!message->QueryInterface(kIKWMessage2StandardIID, &found))
        return false;
    auto* standard = static_cast<cIKWMessage2Standard*>(found);
    input = static_cast<cIKWCommandParameterSet*>(standard->GetVoid1());
    output = static_cast<cIKWCommandParameterSet*>(standard->GetVoid2());
    standard->Release();
    return input != nullptr && output != nullptr;
}

cIKWCommandServer* cKWCommandSystemSupport::FetchCommandServer() {
    cIKWFrameWork* framework = JNGetFramework();
    void* found = nullptr;
    if (framework && framework->GetSystemService(kKWCommandServerServiceID, kIKWCommandServerIID, &found))
        return static_cast<cIKWCommandServer*>(found);
    return nullptr;
}

void cKWCommandSystemSupport::AddCommandSubscriptions(const cKWCommandSetEntry* table, uint32 count) {
    for (uint32 i = 0; i < count; ++i)
        mSubscriptions.AddMessageType(table[i].id);
}

void cKWCommandSystemSupport::RegisterCommandTable(cIKWCommandServer* server, const cKWCommandSetEntry* table,
                                                   uint32 count) {
    if (!server)
        return;
    for (uint32 i = 0; i < count; ++i)
        if (server->RegisterCommand(table[i].id, table[i].name, nullptr))
            mRegisteredIds.push_back(table[i].id);
}

void cKWCommandSystemSupport::UnregisterCommandTable(cIKWCommandServer* server,
                                                     const cKWCommandSetEntry* table, uint32 count) {
    if (!server)
        return;
    for (uint32 i = 0; i < count; ++i)
        if (std::find(mRegisteredIds.begin(), mRegisteredIds.end(), table[i].id) != mRegisteredIds.end())
            server->UnregisterCommand(table[i].id);
    mRegisteredIds.clear();
}

bool cKWCommandSystemSupport::InitCommandTable(const cKWCommandSetEntry* table, uint32 count) {
    if (mInitialised)
        return true;
    mInitialised = true;
    mSubscriptions.AddAllNotifications(this);
    if (cIKWCommandServer* server = FetchCommandServer()) {
        RegisterCommandTable(server, table, count);
        server->Release();
    }
    return true;
}

bool cKWCommandSystemSupport::ShutdownCommandTable(const cKWCommandSetEntry* table, uint32 count) {
    if (!mInitialised)
        return true;
    mInitialised = false;
    if (cIKWCommandServer* server = FetchCommandServer()) {
        UnregisterCommandTable(server, table, count);
        server->Release();
    }
    mSubscriptions.RemoveAllNotifications(this);
    return true;
}

const char* cKWCommandSystemSupport::CommandName(const cKWCommandSetEntry* table, uint32 count, uint32 id) {
    for (uint32 i = 0; i < count; ++i)
        if (table[i].id == id)
            return table[i].name;
    return "";
}

void ConvertCommandParametersToStringArray(cIKWCommandParameterSet& parameters, uint32 firstId,
                                           std::vector<cJNString>& out) {
    for (uint32 id = parameters.GetFirstParameterID(); id != kKWCommandNoParameterID;
         id = parameters.GetNextParameterID(id)) {
        if (id < firstId || id == kKWCommandStatusParameterID)
            continue;
        out.emplace_back();
        parameters[id].GetValString(out.back());
    }
}

namespace {

// A line feed too: a script's argument text is split as a command line, which ends an argument
// there as well.
bool IsArgumentBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

} // namespace

bool ConvertStringArrayToArgumentString(const std::vector<cJNString>& elements, cJNString& out,
                                        uint32* failedIndex) {
    std::string text;
    for (size_t i = 0; i < elements.size(); ++i) {
        const std::string& e = elements[i].str();
        if (i > 0)
            text += ' ';
        if (e.empty()) {
            text += "\"\"";
            continue;
        }
        const bool alreadyQuoted = e.size() >= 2 && e.front() == '"' && e.back() == '"';
        // Walk the element as the splitter will: each quote toggles quoting, and a blank outside
        // quoting would end the field.
        uint32 quotes = 0;
        bool blank = false;
        bool splitsApart = false;
        for (char c : e) {
            if (c == '"') {
                ++quotes;
            } else if (IsArgumentBlank(c)) {
                blank = true;
                // Inside our outer quotes a blank stays in the field while the quotes before it
                // in the element are even; in a pre-quoted element the first quote opens instead.
                if ((quotes % 2 == 1) != alreadyQuoted)
                    splitsApart = true;
            }
        }
        if (quotes % 2 == 1 || splitsApart) {
            if (failedIndex)
                *failedIndex = static_cast<uint32>(i);
            return false;
        }
        if (blank && !alreadyQuoted) {
            text += '"';
            text += e;
            text += '"';
        } else {
            text += e;
        }
    }
    out += text.c_str();
    return true;
}
