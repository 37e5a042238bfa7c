// Arbitrary bytes as the Lua scripts of a packed file's script group and as loose "*.lua" files that
// replace them: the package headers are read within each script, the packages load in the order of
// their ids into a sandboxed script state held to its instruction budget and memory cap, and
// whatever the scripts do, the game can still look up and call the globals they may have defined
// (lua_host_calls.h) and the state still runs a chunk afterwards. The input is split into scripts
// at each line "--@@".
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/fuzz_scratch_folder.h"
#include "lua_host_calls.h"
#include "persist/ram_record.h"
#include "persist/resources/kw_persist_resource_manager_impl.h"
#include "script/resources/vx_lua_resource_scripts.h"
#include "script/vx_lua.h"

namespace {

constexpr uint32 kGroup = 0x4A5E8EF6;

void Require(bool condition) {
    if (!condition)
        std::abort();
}

void Quiet(cIKWLua5Thread*, int32, const char*) {}

std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (parts.size() < 6) {
        const size_t mark = text.find("\n--@@", start);
        if (mark == std::string::npos)
            break;
        parts.push_back(text.substr(start, mark - start));
        start = mark + 5;
    }
    parts.push_back(text.substr(start));
    return parts;
}

// A folder of loose files, made once and emptied for every input.
const std::filesystem::path& LooseFolder() {
    static const std::filesystem::path folder(fuzzfile::ScratchFolder("lua_scripts_fuzz"));
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > (1u << 16))
        return 0;
    const uint8 options = data[0];
    const std::vector<std::string> scripts =
        Split(std::string(reinterpret_cast<const char*>(data + 1), size - 1));

    cJNAutoRefCount<cKWPersistResourceManager> manager(new cKWPersistResourceManager);
    cJNAutoRefCount<cRamSegment> segment(new cRamSegment);
    segment->mId = 1;
    // Script i is packed under the name "s<i>"; with option bit 0 the last one is also a loose
    // file that replaces the first, and a loose file that matches nothing is beside it.
    for (size_t i = 0; i < scripts.size(); ++i) {
        const std::string name = "s" + std::to_string(i);
        segment->mRecords[{VXLuaHelp::kLuaScriptResourceType, kGroup,
                           VX9GetResourceIDFromString(name.c_str())}] =
            std::vector<uint8>(scripts[i].begin(), scripts[i].end());
        VXLuaHelp::GetPackageID(scripts[i].data(), static_cast<uint32>(scripts[i].size()));
    }
    manager->RegisterDBSegment(*segment);
    VXLuaHelp::SetResourceManager(manager);
    VXLuaHelp::ClearResourceOverrides();
    if (options & 1) {
        const std::filesystem::path& folder = LooseFolder();
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            std::filesystem::remove(entry.path());
        for (const char* name : {"s0.lua", "none.lua"}) {
            FILE* file = std::fopen((folder / name).c_str(), "wb");
            Require(file != nullptr);
            std::fwrite(scripts.back().data(), 1, scripts.back().size(), file);
            std::fclose(file);
        }
        const int32 missed =
            VXLuaHelp::UpdateResourcesFromDirectory(kGroup, cJNString((folder.string() + "/").c_str()));
        Require(missed >= 1 && missed <= 2);
    }

    auto* lua = new cVXLua;
    lua->AddRef();
    tKWLua5Limits limits;
    limits.instructions = 200000;
    limits.memoryBytes = uint64(32) << 20;
    lua->SetLimits(limits);
    lua->SetErrorReporter(&Quiet, false);
    Require(lua->Open(kLua5LibAll));
    lua->Register(&VXLuaHelp::LUAExtension_print, "print");
    lua->Register(&VXLuaHelp::LUAExtension_dofile_from_resource, "_dofile_from_resource");
    const uint32 first =
        options & 2 ? VXLuaHelp::GetPackageID(scripts[0].data(), uint32(scripts[0].size())) : 0;
    const int32 missing = VXLuaHelp::LoadPackageScripts(lua, kGroup, first);
    Require(missing >= 0 && missing <= int32(scripts.size()));
    if (options & 4)
        VXLuaHelp::LoadResourceScript(lua, kGroup, "x/s1.lua");
    lua->SetTop(0);
    // The game calls what the scripts defined; the state's own limits hold each call.
    luafuzz::CallScriptGlobals(lua->AsIKWLua5Thread(), scripts.back().substr(0, 40), [] { return true; });
    lua->SetGCThreshold(0);
    // The state still runs a chunk that touches no global (the scripts may have given the globals
    // metamethods of their own).
    Require(lua->DoString("local x = 1 + 1 return x") == kLua5StatusOK);
    lua->Close();
    lua->Release();
    VXLuaHelp::SetResourceManager(nullptr);
    VXLuaHelp::ClearResourceOverrides();
    manager->UnregisterDBSegment(*segment);
    return 0;
}
