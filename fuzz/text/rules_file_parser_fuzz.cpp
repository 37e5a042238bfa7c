// Arbitrary text through the file parser and the graphics-rules parser. The input is cut at its
// first zero byte into two files, main.sgr and other.sgr (an input that begins with a UTF-16
// byte-order mark is all main.sgr), in a scratch folder that is the only include root, so the two
// can include each other, themselves, a fixed third file, missing files and files outside the
// folder. Nothing may crash, hang, recurse without bound or allocate from an unchecked number; every
// failure must end as an error text.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/fuzz_scratch_folder.h"
#include "ground/auto_ref_count.h"
#include "props/rules/file_parser.h"
#include "props/rules/vx9_name_only_render_properties.h"
#include "props/rules/vx9_rule_parser.h"

namespace {

class cFuzzRenderProperties : public cVX9NameOnlyRenderProperties {
public:
    int BoolPropertyIDFromName(const char* name) override { return std::string(name) == "shadows" ? 0 : -1; }
    int IntPropertyIDFromName(const char* name) override { return std::string(name) == "detail" ? 0 : -1; }
    int FloatPropertyIDFromName(const char* name) override { return std::string(name) == "bias" ? 0 : -1; }
    uint32 NumBoolProperties() const override { return 1; }
    uint32 NumIntProperties() const override { return 1; }
    uint32 NumFloatProperties() const override { return 1; }
};

const std::string& Folder() {
    static const std::string folder = fuzzfile::ScratchFolder("rules_fuzz") + "/";
    return folder;
}

void WriteFile(const std::string& path, const char* data, size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        std::abort();
    std::fwrite(data, 1, size, file);
    std::fclose(file);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& folder = Folder();
    static bool fixed = [&] {
        const char third[] = "set third 3\nrule fromThird\nproperty detail 2\nend\n";
        WriteFile(folder + "third.sgr", third, sizeof third - 1);
        return true;
    }();
    (void)fixed;
    const char* text = reinterpret_cast<const char*>(data);
    // Text that begins with a byte-order mark is one UTF-16 file, zero bytes and all.
    const bool utf16 =
        size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF));
    size_t cut = utf16 ? size : 0;
    while (cut < size && data[cut] != 0)
        ++cut;
    WriteFile(folder + "main.sgr", text, cut);
    WriteFile(folder + "other.sgr", cut < size ? text + cut + 1 : text, cut < size ? size - cut - 1 : 0);

    cJNAutoRefCount<cFuzzRenderProperties> properties(new cFuzzRenderProperties);
    cJNAutoRefCount<cVX9RuleParser> parser(new cVX9RuleParser);
    parser->SetRenderProperties(properties);
    parser->SetAdapterIds(0x10de, 0x1234);
    cJNAutoRefCount<nVXRes::cFileParser> files(new nVXRes::cFileParser);
    files->SetParser(parser);
    files->AddIncludeRoot(folder.c_str());
    files->AddInputFilePath((folder + "main.sgr").c_str(), nVXRes::kInputFileRequired);
    files->AddInputFilePath((folder + "missing.sgr").c_str(), 0);
    parser->SetVariable("prefsFirstTime", "1");
    files->ParseFiles();
    // A second run over the same parser must start clean whatever the first left behind.
    files->ParseFiles();
    if (files->ErrorString() == nullptr)
        std::abort();
    return 0;
}
