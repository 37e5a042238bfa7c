// The data folder the build packs from data/: every packed file opens, every record reads through
// the resource manager, each resource that start-up looks up is there, the graphics rules parse,
// and packing is deterministic and reports broken sources by file and line.
#include <gtest/gtest.h>

#include "tools/data_packer/cursor_files.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "develop/buildings/vx9_building_development_simulator.h"
#include "develop/buildings/vx9_building_type_registry.h"
#include "develop/configurations/vx9_lot_configuration_manager.h"
#include "framework/core/framework_fixture.h"
#include "framework/core/qp_pointers.h"
#include "framework/object/game_directors.h"
#include "framework/object/kw_com_director.h"
#include "ground/auto_ref_count.h"
#include "model3d/resources/y3d_fsh_texture.h"
#include "model3d/resources/y3d_res_model_factory.h"
#include "model3d/resources/y3d_res_model_interface.h"
#include "model3d/textures/y3d_falloff_textures.h"
#include "persist/packed/packed_file_segment.h"
#include "persist/records/kw_persist_db_record.h"
#include "persist/resources/jn_string_resource_factory.h"
#include "persist/resources/kw_persist_resource.h"
#include "persist/resources/kw_persist_resource_key_list_impl.h"
#include "persist/resources/kw_persist_resource_manager_impl.h"
#include "props/rules/rules_test_support.h"
#include "props/rules/vx9_graphics_rules_reader.h"
#include "props/rules/vx9_register_rules_classes.h"
#include "props/vx_property_help.h"
#include "props/vx_res_exemplar_factory.h"
#include "props/vx_res_exemplar_interfaces.h"
#include "terrain/lnd_terrain_seams.h"
#include "tools/data_packer/data_packer.h"
#include "util/io/file_size_limit.h"
#include "util/text/jn_string.h"

namespace fs = std::filesystem;

namespace {

using Key = cKWPersistResourceKey;

const fs::path kDataFolder = VELDRANE_DATA_FOLDER;
const fs::path kSources = VELDRANE_DATA_SOURCES;

std::vector<fs::path> PackedFiles(const fs::path& folder, bool recursive) {
    std::vector<fs::path> files;
    if (recursive) {
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (entry.is_regular_file() && entry.path().extension() == ".dat")
                files.push_back(entry.path());
    } else {
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file() && entry.path().extension() == ".dat")
                files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::map<std::string, std::string> FilesWithBytes(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            files[entry.path().lexically_relative(folder).generic_string()] =
                std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        }
    return files;
}

// The resource manager over every packed file of the built data folder, as start-up registers
// them, with the factories of the resource types the starter data holds.
class DataFolder : public ::testing::Test {
protected:
    void SetUp() override {
        rm = new cKWPersistResourceManager;
        rm->AddRef();
        rm->RegisterObjectFactory(0x453429B3, kExemplarTypeID, new cVXResExemplarFactory);
        rm->RegisterObjectFactory(0x053429C8, kExemplarCohortTypeID, new cVXResExemplarCohortFactory);
        rm->RegisterObjectFactory(kJNStringResourceFactoryClassID, 0x2026960B, new cJNStringResourceFactory);
        rm->RegisterObjectFactory(0xFAD0F0B6, kY3DResModelType, new cY3DResModelFactory);
        rm->RegisterObjectFactory(0x3AB50E2A, kY3DFSHTextureType, new cY3DFSHTextureFactory);
        QP::spRM = rm;
        uint32 id = 1;
        for (const fs::path& path : PackedFiles(kDataFolder, true)) {
            auto* segment = new cKWDBSegmentPackedFile;
            segment->AddRef();
            const cJNString name(path.c_str());
            ASSERT_TRUE(segment->Init(id++, &name, false)) << path;
            ASSERT_TRUE(segment->Open(true, false)) << path;
            ASSERT_TRUE(rm->RegisterDBSegment(*segment));
            segments.push_back(segment);
        }
    }
    void TearDown() override {
        QP::spRM = nullptr;
        for (cKWDBSegmentPackedFile* segment : segments) {
            rm->UnregisterDBSegment(*segment);
            segment->Close();
            segment->Release();
        }
        rm->Release();
    }

    cKWPersistResourceManager* rm = nullptr;
    std::vector<cKWDBSegmentPackedFile*> segments;
};

TEST_F(DataFolder, HasWhatStartUpNeedsToRegister) {
    EXPECT_GE(PackedFiles(kDataFolder, false).size(), 3u) << "SetupResources needs three segments";
    EXPECT_FALSE(PackedFiles(kDataFolder / "English", false).empty())
        << "the language folder registers English";
    EXPECT_TRUE(fs::is_regular_file(kDataFolder / "Graphics Rules.sgr"));
    EXPECT_TRUE(fs::is_regular_file(kDataFolder / "Sys" / "Resources.ini"));
    EXPECT_TRUE(fs::is_regular_file(kDataFolder.parent_path() / "Veldrane 4.ini"));
}

// The type of the packed key accelerator tables.
constexpr uint32 kKeyAcceleratorTablesType = 0xa2e3d533;
constexpr uint32 kTileRuleTextType = 0x0A5BCF4B;

TEST_F(DataFolder, EveryRecordReadsThroughTheResourceManager) {
    uint32 records = 0;
    for (cKWDBSegmentPackedFile* segment : segments) {
        cJNAutoRefCount<cKWPersistResourceKeyList> keys(new cKWPersistResourceKeyList);
        segment->GetResourceKeyList(*keys);
        EXPECT_GT(keys->Size(), 0u);
        for (uint32 i = 0; i < keys->Size(); ++i, ++records) {
            const Key key = keys->GetKey(i);
            // Image resources (the control skin) belong to the image library, which this program
            // does not link; the controls' drawing tests decode every one of them.
            if (key.mType == 0x856DDBAC)
                continue;
            if (key.mType == 0 || key.mType == kKeyAcceleratorTablesType || key.mType == kVXCursorRecordType ||
                key.mType == kTileRuleTextType) {
                // Text resources (the terrain and network ini files, UI scripts), key accelerator
                // tables, whose resource objects the window toolkit makes, cursors, which the cursor
                // holder reads, and the networks' tile rules, which the network tool reads as text,
                // are read here as records.
                cIKWPersistDBRecord* record = nullptr;
                EXPECT_TRUE(rm->OpenDBRecord(key, &record, false) && record && record->GetSize() > 0)
                    << std::hex << key.mGroup << " " << key.mInstance;
                if (record)
                    rm->CloseDBRecord(key, &record);
                continue;
            }
            cJNAutoRefCount<cIKWPersistResource> resource;
            EXPECT_TRUE(
                rm->GetPrivateResource(key, kIKWPersistResourceIID, resource.AsPPVoidParam(), 0, nullptr))
                << std::hex << key.mType << " " << key.mGroup << " " << key.mInstance;
        }
    }
    EXPECT_GT(records, 0u);
}

TEST_F(DataFolder, HoldsEveryResourceThatStartUpLooksUp) {
    constexpr uint32 kStrings = 0x2026960B, kTexts = 0x6A231EAA;
    const struct {
        Key key;
        const char* what;
    } table[] = {
        {{kExemplarTypeID, 0xE7E2C2DB, 0xE9590E52}, "simulator tuning exemplar"},
        {{kExemplarTypeID, 0xE7E2C2DB, 0xE7E2C8D8}, "land value tuning exemplar"},
        {{kExemplarTypeID, 0x7A4A8458, 0x1A2FDB6B}, "weather tuning exemplar"},
        {{kExemplarTypeID, 0x88CD66E9, 1}, "default retaining wall"},
        {{kStrings, kTexts, 0x2A56B0BE}, "Abort"},
        {{kStrings, kTexts, 0x6A56B0BB}, "Cancel"},
        {{kStrings, kTexts, 0xCA56B0C8}, "Ignore"},
        {{kStrings, kTexts, 0x8A56B0AF}, "No"},
        {{kStrings, kTexts, 0x4A56B0B4}, "OK"},
        {{kStrings, kTexts, 0xAA56B0C3}, "Retry"},
        {{kStrings, kTexts, 0x0A56B09E}, "Yes"},
        {{kStrings, kTexts, 0xCA56CE8C}, "load-failed title"},
        {{kStrings, kTexts, 0x4A56CEA6}, "load-failed text"},
        {{kStrings, kTexts, 0x2A56CDA8}, "city notice title"},
        {{kStrings, kTexts, 0x2A56CD9B}, "close confirmation"},
        {{kStrings, kTexts, 0xAA666AFD}, "save-disabled title"},
        {{kStrings, kTexts, 0xCA666B15}, "save-disabled text"},
        {{kStrings, kTexts, 0x4A56CE71}, "save-failed text"},
        {{kStrings, kTexts, 0x2A56CE36}, "saved text"},
        {{kStrings, kTexts, 0x8A56CE7A}, "failed quit save: the quit stays"},
        {{kStrings, kTexts, 0x8A56CE7B}, "failed quit save: the next quit asks"},
        {{kStrings, kTexts, 0x8A56CE7C}, "failed quit save: the quit goes on"},
        {{kStrings, kTexts, 0xAA738C4E}, "default city name"},
        {{kStrings, kTexts, 0x6A89C0D9}, "pack label"},
    };
    for (const auto& row : table) {
        const uint32 iid = row.key.mType == kStrings ? kIKWStringIID : kIVXResExemplarIID;
        // Strings: the language-neutral copy and the English one (language id 1).
        for (uint32 language : {0u, 1u}) {
            if (language == 1 && row.key.mType != kStrings)
                continue;
            const Key key(row.key.mType, row.key.mGroup + language, row.key.mInstance);
            cJNAutoRefCount<cIKWUnknown> found;
            EXPECT_TRUE(rm->GetResource(key, iid, found.AsPPVoidParam(), 0, nullptr))
                << row.what << " " << language;
            if (row.key.mType == kStrings && found) {
                auto* text = static_cast<cIKWString*>(static_cast<void*>(found.get()));
                EXPECT_GT(text->Strlen(), 0u) << row.what;
                EXPECT_EQ(std::string(text->ToChar()).find('#'), std::string::npos) << "no detokenizer token";
            }
        }
    }
}

TEST_F(DataFolder, SimulatorTuningAndWallHoldValuesOfTheRightShape) {
    cJNAutoRefCount<cIVXResExemplar> tuning, wall;
    ASSERT_TRUE(rm->GetResource(Key(kExemplarTypeID, 0xE7E2C2DB, 0xE9590E52), kIVXResExemplarIID,
                                tuning.AsPPVoidParam(), 0, nullptr));
    std::vector<uint32> days;
    ASSERT_TRUE(cVXPropertyHelp::GetPropertyValue(tuning->AsIVXPropertyHolder(), 0x89590E6D, days));
    EXPECT_EQ(days.size(), 3u) << "exactly three day lengths, or the scheduler ignores them";
    std::vector<float> dilation;
    ASSERT_TRUE(cVXPropertyHelp::GetPropertyValue(tuning->AsIVXPropertyHolder(), 0x89590E6E, dilation));
    ASSERT_EQ(dilation.size(), 5u);
    EXPECT_GT(dilation[1], 0.0f) << "animations run at normal speed";
    float magnification = 0;
    EXPECT_TRUE(cVXPropertyHelp::GetPropertyValue(tuning->AsIVXPropertyHolder(), 0x897E709F, magnification));
    uint32 nightStart = 99, nightEnd = 99;
    EXPECT_TRUE(cVXPropertyHelp::GetPropertyValue(tuning->AsIVXPropertyHolder(), 0x09B73421, nightStart));
    EXPECT_TRUE(cVXPropertyHelp::GetPropertyValue(tuning->AsIVXPropertyHolder(), 0x09B73422, nightEnd));
    EXPECT_LT(nightStart, 24u);
    EXPECT_LT(nightEnd, 24u);

    ASSERT_TRUE(rm->GetResource(Key(kExemplarTypeID, 0x88CD66E9, 1), kIVXResExemplarIID, wall.AsPPVoidParam(),
                                0, nullptr));
    std::vector<uint32> textures;
    ASSERT_TRUE(cVXPropertyHelp::GetPropertyValue(wall->AsIVXPropertyHolder(), 0x295961F2, textures));
    EXPECT_EQ(textures.size(), 5u);
    float repeat = 0;
    EXPECT_TRUE(cVXPropertyHelp::GetPropertyValue(wall->AsIVXPropertyHolder(), 0x295961F3, repeat));
}

// The development content as a city's development simulator takes it: every developer and the
// tuning taken, every lot template's building family holding buildings that fit it, and a capacity
// for each kind of building in its zones.
TEST_F(DataFolder, TheDevelopmentContentIsTakenWhole) {
    cVX9BuildingTypeRegistry& registry = cVX9BuildingTypeRegistry::Get();
    registry.StaticShutdown();
    cVX9LotConfigurationManager::StaticShutdown();
    cVX9LotConfigurationManager::StaticInit(3);
    cJNAutoRefCount<cVX9BuildingDevelopmentSimulator> sim(new cVX9BuildingDevelopmentSimulator);
    ASSERT_TRUE(sim->Init());
    EXPECT_TRUE(sim->GetDeveloperFaults().empty()) << sim->GetDeveloperFaults().front();
    EXPECT_EQ(sim->GetTuningFault(), "");
    EXPECT_FLOAT_EQ(sim->GetStagePopulationMultiplier(), 1.25f);

    for (const auto& [id, configuration] : cVX9LotConfigurationManager::GetLotConfigurationMap()) {
        const cVX9LotConfigurationObject* building = configuration->GetPrimaryConfigurationObject(0);
        ASSERT_NE(building, nullptr) << std::hex << id;
        for (uint32 family : building->candidates) {
            std::vector<uint32> members;
            EXPECT_GT(registry.GetBuildingTypesByFamily(members, family), 0u) << std::hex << family;
        }
    }
    const struct {
        int32 zone;
        uint32 purpose, wealth;
    } kinds[] = {{1, 1, 1}, {2, 1, 2}, {3, 1, 3}, {4, 2, 1}, {5, 2, 2}, {8, 6, 2}, {9, 7, 2}};
    for (const auto& k : kinds)
        EXPECT_GE(sim->GetMaxCapacity(k.zone, k.purpose, k.wealth), 1.0f) << k.zone << " " << k.purpose;
    for (uint32 rubble : {0x1DCF0000u, 0x1DD00000u, 0x1DD10000u, 0x1DD20000u, 0x1DD30000u}) {
        cJNAutoRefCount<cIVXResExemplar> prop;
        EXPECT_TRUE(rm->GetResource(Key(kExemplarTypeID, 0x6B0D4C00, rubble), kIVXResExemplarIID,
                                    prop.AsPPVoidParam(), 0, nullptr))
            << std::hex << rubble;
    }
    std::vector<uint32> foundations, walls;
    sim->GetAllFoundationTypes(foundations);
    sim->GetAllLotRetainingWallTypes(walls);
    EXPECT_EQ(foundations, std::vector<uint32>{0x890B7312});
    EXPECT_FALSE(walls.empty());
    sim->Shutdown();
    registry.StaticShutdown();
    cVX9LotConfigurationManager::StaticShutdown();
}

TEST_F(DataFolder, TheRendererExemplarGivesEveryHighlightColour) {
    cJNAutoRefCount<cIVXResExemplar> renderer;
    ASSERT_TRUE(rm->GetResource(Key(kExemplarTypeID, 0x690F693F, 0x4A639EF2), kIVXResExemplarIID,
                                renderer.AsPPVoidParam(), 0, nullptr));
    for (uint32 i = 0; i < 11; ++i) {
        std::vector<float> colour;
        ASSERT_TRUE(cVXPropertyHelp::GetPropertyValue(renderer->AsIVXPropertyHolder(), 0xEA639FB1 + i, colour)) << i;
        ASSERT_EQ(colour.size(), 4u) << "four values, or the renderer keeps its own colour " << i;
        for (float c : colour) {
            EXPECT_GE(c, 0.0f) << i;
            EXPECT_LE(c, 1.0f) << i;
        }
    }
}

TEST_F(DataFolder, TerrainTuningBrushesAndTexturesHoldWhatTheTerrainReads) {
    const auto holder = [this](const Key& key) {
        cJNAutoRefCount<cIVXResExemplar> exemplar;
        EXPECT_TRUE(rm->GetResource(key, kIVXResExemplarIID, exemplar.AsPPVoidParam(), 0, nullptr))
            << std::hex << key.mGroup << " " << key.mInstance;
        return exemplar;
    };
    auto tuning = holder(Key(kExemplarTypeID, 0x88CD66E9, 1));
    ASSERT_TRUE(tuning);
    std::vector<uint32> grid;
    ASSERT_TRUE(cVXPropertyHelp::GetPropertyValue(tuning->AsIVXPropertyHolder(), 0x89A312C2, grid));
    EXPECT_EQ(grid.size(), 5u) << "one texture grid size per zoom";
    EXPECT_EQ(std::count(grid.begin(), grid.end(), 0u), 0) << "the grid size divides";
    std::vector<float> perSize;
    ASSERT_TRUE(cVXPropertyHelp::GetPropertyValue(tuning->AsIVXPropertyHolder(), 0x48CD7B20, perSize));
    EXPECT_EQ(perSize.size(), 3u) << "one highest normal altitude per city size";
    float temperature = 0;
    ASSERT_TRUE(cVXPropertyHelp::GetPropertyValue(tuning->AsIVXPropertyHolder(), 0x48CD7B30, temperature));
    EXPECT_GT(temperature, 0.0f) << "the temperature range factor divides";
    for (uint32 brush : {0xEA312EF9u, 0xCA313035u, 0xEA312F77u, 0x2A312F97u, 0xEA313BB9u, 0x8A31301Cu, 0x2A31304Eu}) {
        auto exemplar = holder(Key(kExemplarTypeID, 0x6A01FC2A, brush));
        ASSERT_TRUE(exemplar);
        std::vector<float> sizes, strengths;
        EXPECT_TRUE(cVXPropertyHelp::GetPropertyValue(exemplar->AsIVXPropertyHolder(), 0x8A020202, sizes));
        EXPECT_TRUE(cVXPropertyHelp::GetPropertyValue(exemplar->AsIVXPropertyHolder(), 0x8A020203, strengths));
        EXPECT_EQ(sizes.size(), 5u);
        EXPECT_EQ(strengths.size(), 5u);
        EXPECT_EQ(std::count_if(sizes.begin(), sizes.end(), [](float s) { return !(s > 0); }), 0);
        // A falloff texture that does not load leaves the brush doing nothing at all: each one named
        // loads as the brushes read it, full at the centre and nothing in the corners.
        Y3DInstallFalloffTextures();
        for (uint32 slot = 0; slot < 4; ++slot) {
            uint32 instance = 0;
            if (!cVXPropertyHelp::GetPropertyValue(exemplar->AsIVXPropertyHolder(), 0x8A020200 + 0x100 * slot,
                                                   instance) ||
                instance == 0)
                continue;
            SCOPED_TRACE(testing::Message() << std::hex << "brush " << brush << " falloff " << instance);
            tLNDFalloffTexture falloff;
            ASSERT_TRUE(LNDGetFalloffTextures() && LNDGetFalloffTextures()->Load(instance, falloff));
            ASSERT_GE(falloff.width, 8u);
            ASSERT_GE(falloff.height, 8u);
            const auto texel = [&](uint32 x, uint32 z) { return falloff.texels[size_t(z) * falloff.width + x]; };
            EXPECT_GE(texel(falloff.width / 2, falloff.height / 2), 250);
            EXPECT_EQ(texel(0, 0), 0);
            EXPECT_EQ(texel(falloff.width - 1, falloff.height - 1), 0);
            const uint8 between = texel(falloff.width / 4, falloff.height / 2);
            EXPECT_GT(between, 0);
            EXPECT_LT(between, 250);
        }
    }
    for (uint32 texture : {19u, 20u, 224u, 9u, 10u, 11u})
        EXPECT_TRUE(holder(Key(kExemplarTypeID, 0x89C2A517, texture))) << texture;
}

// What the game reads from the built folder is what the sources in data/ say, read here by their
// own plain rules: every text of every string table (in its group, and in the language's group
// beside it), every UI script and key table (less an editor's mark and the opening "#" lines),
// and every file copied into the data folder and beside the program, byte for byte (beside the
// program, unless the game has written into it since).
TEST_F(DataFolder, HoldsWhatItsSourcesSay) {
    auto read = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    auto withoutMark = [](std::string text) {
        return text.rfind("\xEF\xBB\xBF", 0) == 0 ? text.substr(3) : text;
    };
    auto trim = [](std::string text) {
        const size_t first = text.find_first_not_of(" \t\r\n");
        return first == std::string::npos ? std::string()
                                          : text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
    };
    auto number = [](const std::string& text) { return uint32(std::stoul(text, nullptr, 0)); };

    uint32 texts = 0;
    for (const auto& entry : fs::directory_iterator(kSources / "strings")) {
        std::istringstream lines(withoutMark(read(entry.path())));
        std::string line;
        uint32 language = 0, group = 0;
        bool neutral = false, inGroup = false;
        while (std::getline(lines, line)) {
            line = trim(line);
            if (line.empty() || line[0] == '#')
                continue;
            if (line[0] == '[') {
                group = number(line.substr(1, line.size() - 2));
                inGroup = true;
                continue;
            }
            const size_t equals = line.find('=');
            ASSERT_NE(equals, std::string::npos) << line;
            const std::string name = trim(line.substr(0, equals)), value = trim(line.substr(equals + 1));
            if (!inGroup) {
                if (name == "Language")
                    language = number(value);
                else if (name == "Neutral")
                    neutral = value == "yes";
                continue;
            }
            std::string text;
            for (size_t i = 0; i < value.size(); ++i) {
                if (value[i] != '\\' || i + 1 == value.size()) {
                    text += value[i];
                    continue;
                }
                const char escaped = value[++i];
                text += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
            }
            for (const uint32 copy : {neutral ? group : group + language, group + language}) {
                cJNAutoRefCount<cIKWUnknown> found;
                ASSERT_TRUE(rm->GetResource(Key(0x2026960B, copy, number(name)), kIKWStringIID,
                                            found.AsPPVoidParam(), 0, nullptr))
                    << entry.path().filename() << ": " << std::hex << copy << " " << name;
                EXPECT_EQ(std::string(static_cast<cIKWString*>(static_cast<void*>(found.get()))->ToChar()),
                          text)
                    << entry.path().filename() << ": " << std::hex << copy << " " << name;
            }
            ++texts;
        }
    }
    EXPECT_GT(texts, 20u);

    uint32 scripts = 0;
    for (const auto& entry : fs::directory_iterator(kSources / "ui")) {
        const std::string file = entry.path().filename().string();
        const bool accelerators = entry.path().extension() == ".accel";
        std::string body = withoutMark(read(entry.path()));
        while (!body.empty() && body[0] == '#')
            body = body.find('\n') == std::string::npos ? std::string() : body.substr(body.find('\n') + 1);
        const Key key(accelerators ? kVXAcceleratorType : 0,
                      accelerators ? kVXAcceleratorGroup : kVXUIScriptGroup,
                      number(file.substr(0, file.find(' '))));
        cIKWPersistDBRecord* record = nullptr;
        ASSERT_TRUE(rm->OpenDBRecord(key, &record, false) && record) << file;
        std::string bytes(record->GetSize(), '\0');
        EXPECT_TRUE(record->GetFieldVoid(bytes.data(), uint32(bytes.size()))) << file;
        rm->CloseDBRecord(key, &record);
        EXPECT_EQ(bytes, body) << file;
        ++scripts;
    }
    EXPECT_GT(scripts, 2u);

    const std::map<std::string, std::string> built = FilesWithBytes(kDataFolder);
    for (const auto& [name, bytes] : FilesWithBytes(kSources / "data_folder")) {
        ASSERT_TRUE(built.count(name)) << name;
        EXPECT_TRUE(built.at(name) == bytes) << name;
    }
    // A file beside the program is its source's copy unless the game has written into it since
    // (the terrain folder the player chose goes into the ini): the packer keeps such a file, and
    // its note of what it copied there then names other bytes, or none.
    std::map<std::string, std::string> copied;
    {
        std::ifstream note(kDataFolder / ".beside-copies");
        std::string hash, name;
        while (note >> hash && std::getline(note >> std::ws, name))
            copied[name] = hash;
    }
    auto hashOf = [](const std::string& bytes) {
        uint64_t hash = 14695981039346656037ull; // 64-bit FNV-1a, as the note writes it
        for (const char c : bytes)
            hash = (hash ^ uint8_t(c)) * 1099511628211ull;
        char text[24];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
        return std::string(text);
    };
    for (const auto& entry : fs::directory_iterator(kSources / "beside_program")) {
        const std::string name = entry.path().filename().string();
        const std::string there = read(kDataFolder.parent_path() / name);
        if (there == read(entry.path()))
            continue;
        const bool gamesOwn = !copied.count(name) || copied.at(name) != hashOf(there);
        EXPECT_TRUE(gamesOwn) << name << " is the packer's last copy, not its source's bytes";
    }
}

// Content the running game fetches beyond start-up: the intro's logo script and picture, the
// dialog frame and file icons the control set-up loads, the shadow mask, the lava's textures, and
// a ripple tuning whose every zoom list has five values (with fewer there are no ripples at all).
TEST_F(DataFolder, HoldsTheLogoSkinShadowLavaAndRippleContent) {
    constexpr uint32 kImages = 0x856DDBAC, kSkin = 0x46A006B0, kTextures = 0x7AB50E44;
    const struct {
        Key key;
        const char* what;
    } table[] = {
        {{0, 0x96A006B0, 0xAAAAF3D1}, "the maker's logo script"},
        {{kImages, kSkin, 0x4AAAF3D2}, "the maker's logo picture"},
        {{kImages, kSkin, 0x46A006A4}, "the code-built dialog's frame"},
        {{kImages, kSkin, 0x46A006A5}, "the file browser's icons"},
        {{kTextures, 0x1ABE787D, 0xAA592B77}, "the shadow mask"},
        {{kTextures, 0x891B0E1A, 0x699CA236}, "the lava's side"},
        {{kTextures, 0x891B0E1A, 0x0999D1B7}, "the lava's scorch mark"},
        {{kTextures, 0x891B0E1A, 0x09909B00}, "the lava's surface, zoom 0"},
        {{kTextures, 0x891B0E1A, 0x09909B04}, "the lava's surface, zoom 4"},
    };
    for (const auto& row : table)
        EXPECT_TRUE(rm->TestForKey(row.key)) << row.what;
    for (uint32 instance : {0xAA592B77u, 0x09909B02u}) {
        const Key key(kTextures, instance == 0xAA592B77u ? 0x1ABE787Du : 0x891B0E1Au, instance);
        cJNAutoRefCount<cIKWPersistResource> texture;
        EXPECT_TRUE(rm->GetPrivateResource(key, kIKWPersistResourceIID, texture.AsPPVoidParam(), 0, nullptr))
            << std::hex << instance;
    }

    cJNAutoRefCount<cIVXResExemplar> ripples;
    ASSERT_TRUE(rm->GetResource(Key(kExemplarTypeID, 0x88CD66E9, 2), kIVXResExemplarIID,
                                ripples.AsPPVoidParam(), 0, nullptr));
    const cIVXPropertyHolder* holder = ripples->AsIVXPropertyHolder();
    for (uint32 id : {0x491C9C02u, 0x491C9C04u, 0x491C9C05u, 0x491C9C06u, 0x491C9C0Au, 0x491C9C0Bu}) {
        std::vector<float> values;
        ASSERT_TRUE(cVXPropertyHelp::GetPropertyValue(holder, id, values)) << std::hex << id;
        EXPECT_EQ(values.size(), 5u) << std::hex << id;
    }
    for (uint32 id : {0x491C9C08u, 0x491C9C09u}) {
        std::vector<uint8> alphas;
        ASSERT_TRUE(cVXPropertyHelp::GetPropertyValue(holder, id, alphas)) << std::hex << id;
        EXPECT_EQ(alphas.size(), 5u) << std::hex << id;
    }
}

class GraphicsRules : public fwtest::FrameworkTest {};

TEST_F(GraphicsRules, ParseAndGiveTheSoftwareRendererItsRule) {
    JNGetCOMDllDirector()->AddDirector(GetVX9ResourceLibCOMDirector());
    ASSERT_TRUE(VX9RegisterRulesClasses());
    rulestest::ScratchFolder user;
    cJNAutoRefCount<rulestest::FakeRenderProperties> properties(new rulestest::FakeRenderProperties);
    cVX9GraphicsRulesReader manager;
    manager.SetDataDirectory(cJNString((kDataFolder.string() + "/").c_str()));
    manager.SetUserDataDirectory(cJNString(user.Path().c_str()));
    manager.SetRenderProperties(properties);
    manager.SetAdapterIds(0, 0);
    manager.SetGLStrings(cJNString("Mesa"), cJNString("llvmpipe (LLVM 15.0.7, 256 bits)"));
    ASSERT_TRUE(manager.ReadRules()) << manager.ErrorText().str();
    std::vector<std::string> fitting;
    // Option group 13, as the rules that fit recommend it (later rules override earlier ones): 1
    // turns day and night on for the first run, the light following the clock.
    uint32 dayNight = 99;
    for (uint32 i : manager.FittingRules(tVX9MachineInfo())) {
        fitting.push_back(manager.Rules()[i].name.str());
        for (const auto& [group, option] : manager.Rules()[i].options)
            if (group == 13)
                dayNight = option;
    }
    EXPECT_EQ(fitting, (std::vector<std::string>{"Any adapter", "Software renderer"}));
    EXPECT_EQ(dayNight, 1u);
    EXPECT_EQ(manager.OptionGroups().size(), 10u) << "groups 0 to 9";
}

TEST(DataPacker, PacksTheSameBytesEveryTime) {
    rulestest::ScratchFolder a, b;
    std::vector<tVXPackError> errors;
    ASSERT_TRUE(VXPackDataFolder(kSources.string(), a / "data", a.Path(), errors));
    ASSERT_TRUE(VXPackDataFolder(kSources.string(), b / "data", b.Path(), errors));
    const auto first = FilesWithBytes(a / "data"), second = FilesWithBytes(b / "data");
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, FilesWithBytes(kDataFolder)) << "the build's folder matches its sources";
}

// Every file the packer writes is readable by every user of the installation (rw-r--r--), and
// every folder it makes open to them (rwxr-xr-x), whatever the packing user's umask.
TEST(DataPacker, WritesWorldReadableFiles) {
    rulestest::ScratchFolder a;
    std::vector<tVXPackError> errors;
    const mode_t old = ::umask(077);
    const bool packed = VXPackDataFolder(kSources.string(), a / "data", a.Path(), errors);
    ::umask(old);
    ASSERT_TRUE(packed);
    size_t files = 0, folders = 0;
    for (const auto& entry : fs::recursive_directory_iterator(a.Path())) {
        if (entry.is_directory()) {
            ++folders;
            EXPECT_EQ(entry.status().permissions() & fs::perms::all,
                      fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                          fs::perms::others_read | fs::perms::others_exec)
                << entry.path();
        }
        if (!entry.is_regular_file())
            continue;
        ++files;
        EXPECT_EQ(entry.status().permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read)
            << entry.path();
    }
    EXPECT_GT(files, 3u);
    EXPECT_GE(folders, 3u) << "the data folder, its language and font folders";
}

TEST(DataPacker, ReportsABrokenSourceByFileAndLine) {
    rulestest::ScratchFolder sources, out;
    sources.Write("exemplars/Test.dat/broken.exemplar", "# a comment\n"
                                                        "Resource=0x6534284A,0x1,0x2\n"
                                                        "EQZT1###\n"
                                                        "ParentCohort=Key:{0x0,0x0,0x0}\n"
                                                        "PropCount=0x2\n"
                                                        "0x10:{\"a\"}=Uint32:0:{1}\n"
                                                        "\n"
                                                        "0x11:{\"b\"}=Uint32:2:{1}\n");
    sources.Write("strings/English.strings", "Language=1\n[0x10]\n0x1=fine\n0x2=bad \\q escape\n");
    sources.Write("data_folder/kept.txt", "x");
    std::vector<tVXPackError> errors;
    EXPECT_FALSE(VXPackDataFolder(sources.Path(), out / "data", out.Path(), errors));
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].file, "exemplars/Test.dat/broken.exemplar");
    EXPECT_EQ(errors[0].line, 8u);
    EXPECT_EQ(errors[1].file, "strings/English.strings");
    EXPECT_EQ(errors[1].line, 4u);
    EXPECT_FALSE(fs::exists(out / "data/Test.dat")) << "nothing is packed from broken sources";

    // A parent that is not among the sources, and a cycle of two cohorts.
    rulestest::ScratchFolder cyclic, out2;
    auto cohort = [](uint32 self, uint32 parent) {
        return "Resource=0x05342861,0x1," + std::to_string(self) + "\nCQZT1###\nParentCohort=Key:{0x1," +
               std::to_string(parent) + ",0x05342861}\nPropCount=0\n";
    };
    cyclic.Write("exemplars/C.dat/a.exemplar", cohort(1, 2));
    cyclic.Write("exemplars/C.dat/b.exemplar", cohort(2, 1));
    cyclic.Write("exemplars/C.dat/c.exemplar", cohort(3, 9));
    errors.clear();
    EXPECT_FALSE(VXPackDataFolder(cyclic.Path(), out2 / "data", out2.Path(), errors));
    ASSERT_EQ(errors.size(), 3u);
    for (const tVXPackError& e : errors)
        EXPECT_EQ(e.line, 3u) << e.file << ": " << e.message;
}

// A source whose name cannot be looked up (a link that leads back to itself) is reported as a file
// that cannot be read, wherever the packer looks at it first; the packer does not stop at it.
TEST(DataPacker, ReportsASourceItCannotLookAt) {
    for (const char* name : {"shapes/art.fsh/format", "data_folder/Graphics Rules.sgr"}) {
        SCOPED_TRACE(name);
        rulestest::ScratchFolder sources, out;
        sources.Write("data_folder/kept.txt", "x");
        fs::create_directories(fs::path(sources / name).parent_path());
        fs::create_symlink(fs::path(name).filename(), sources / name);
        std::vector<tVXPackError> errors;
        EXPECT_FALSE(VXPackDataFolder(sources.Path(), out / "data", out.Path(), errors));
        bool reported = false;
        std::string all;
        for (const tVXPackError& e : errors) {
            reported |= e.file == name && e.message == "cannot be read";
            all += e.file + ": " + e.message + "\n";
        }
        EXPECT_TRUE(reported) << all;
    }
}

// A text longer than a string record is ever read back (200,000 bytes) is reported at its line
// instead of packed into a record the game cannot load; one of exactly that length packs.
TEST(DataPacker, ReportsATextTooLongToReadBack) {
    for (const size_t length : {size_t(200000), size_t(200001)}) {
        SCOPED_TRACE(length);
        rulestest::ScratchFolder sources, out;
        sources.Write("strings/English.strings",
                      "Language=1\n[0x10]\n0x1=short\n0x2=" + std::string(length, 'w') + "\n");
        std::vector<tVXPackError> errors;
        const bool packed = VXPackDataFolder(sources.Path(), out / "data", out.Path(), errors);
        if (length == 200000) {
            EXPECT_TRUE(packed) << (errors.empty() ? "" : errors[0].message);
            continue;
        }
        EXPECT_FALSE(packed);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].file, "strings/English.strings");
        EXPECT_EQ(errors[0].line, 4u);
    }
    // The same for a text property of an exemplar, whose binary record would not load.
    for (const size_t length : {size_t(200000), size_t(200001)}) {
        SCOPED_TRACE(length);
        rulestest::ScratchFolder sources, out;
        sources.Write("exemplars/Long.dat/long.exemplar", "Resource=0x6534284A,0x1,0x2\n"
                                                          "EQZT1###\n"
                                                          "ParentCohort=Key:{0x0,0x0,0x0}\n"
                                                          "PropCount=0x1\n"
                                                          "0x10:{\"a\"}=String:0:{\"" +
                                                              std::string(length, 'w') + "\"}\n");
        std::vector<tVXPackError> errors;
        const bool packed = VXPackDataFolder(sources.Path(), out / "data", out.Path(), errors);
        EXPECT_EQ(packed, length == 200000) << (errors.empty() ? "" : errors[0].message);
        if (length == 200001) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0].file, "exemplars/Long.dat/long.exemplar");
            EXPECT_FALSE(fs::exists(out / "data/Long.dat"));
        }
    }
}

TEST(DataPacker, ReportsEachBrokenExemplarHeadByItsLine) {
    const std::string resource = "Resource=0x6534284A,0x1,0x2\n";
    const std::string head = resource + "EQZT1###\nParentCohort=Key:{0x0,0x0,0x0}\n";
    const struct {
        const char* what;
        std::string text;
        uint32 line;
        const char* message;
    } cases[] = {
        {"an empty source", "", 1, "expected Resource="},
        {"two key words", "Resource=0x6534284A,0x1\nEQZT1###\n", 1, "expected Resource="},
        {"four key words", "Resource=0x6534284A,1,2,3\nEQZT1###\n", 1, "expected Resource="},
        {"another first entry", "Name=0x6534284A,1,2\nEQZT1###\n", 1, "expected Resource="},
        {"no signature", resource + "XQZT1###\nParentCohort=Key:{0x0,0x0,0x0}\nPropCount=0\n", 2, "signature"},
        {"the head cut short", "# note\n" + resource + "EQZT1###\n", 3, "signature"},
        {"a cohort's signature on an exemplar's type",
         resource + "CQZT1###\nParentCohort=Key:{0x0,0x0,0x0}\nPropCount=0\n", 1, "a cohort's type"},
        {"a parent of two words", resource + "EQZT1###\nParentCohort=Key:{0x0,0x0}\nPropCount=0\n", 3,
         "expected ParentCohort="},
        {"a parent without braces", resource + "EQZT1###\nParentCohort=0x0,0x0,0x0\nPropCount=0\n", 3,
         "expected ParentCohort="},
        {"a count that is no number", head + "PropCount=many\n", 4, "expected PropCount="},
        {"a count beyond the lines", head + "PropCount=0x1\n", 4, "PropCount is 1 but 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rulestest::ScratchFolder sources, out;
        sources.Write("exemplars/Test.dat/broken.exemplar", c.text);
        std::vector<tVXPackError> errors;
        EXPECT_FALSE(VXPackDataFolder(sources.Path(), out / "data", out.Path(), errors));
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].file, "exemplars/Test.dat/broken.exemplar");
        EXPECT_EQ(errors[0].line, c.line) << errors[0].message;
        EXPECT_NE(errors[0].message.find(c.message), std::string::npos) << errors[0].message;
    }

    // Two sources of one key: the second is refused at its resource line.
    rulestest::ScratchFolder sources, out;
    sources.Write("exemplars/Test.dat/a.exemplar", head + "PropCount=0\n");
    sources.Write("exemplars/Test.dat/b.exemplar", "\n" + head + "PropCount=0\n");
    std::vector<tVXPackError> errors;
    EXPECT_FALSE(VXPackDataFolder(sources.Path(), out / "data", out.Path(), errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].file, "exemplars/Test.dat/b.exemplar");
    EXPECT_EQ(errors[0].line, 2u);
    EXPECT_NE(errors[0].message.find("same resource key"), std::string::npos) << errors[0].message;
}

// A property value the game's reader would take as another number (300 as a Uint8 read back as
// 44, "1O" as 1, a Bool "1" as False) or a property given twice (the first value lost) is reported
// at its line; the forms the game writes itself, and their decimal and signed spellings, pack.
TEST(DataPacker, ReportsPropertyValuesOutOfRangeAndPropertiesGivenTwice) {
    const struct {
        const char* value;
        const char* message; // empty when the value packs
    } cases[] = {
        {"Uint8:0:{0xFF}", ""},
        {"Uint8:0:{255}", ""},
        {"Uint8:0:{300}", "out of range"},
        {"Uint16:0:{65536}", "out of range"},
        {"Uint32:0:{0xFFFFFFFF}", ""},
        {"Uint32:0:{0x100000000}", "out of range"},
        {"Uint32:0:{4294967296}", "out of range"},
        {"Uint32:0:{-1}", "out of range"},
        {"Uint32:0:{1O}", "no number"},
        {"Uint32:0:{}", ""}, // an empty array
        {"Uint32:3:{1, 2,3}", ""},
        {"Uint32:3:{1,2,x}", "no number"},
        {"Sint8:0:{-128}", ""},
        {"Sint8:0:{0xffffff80}", ""},
        {"Sint8:0:{-129}", "out of range"},
        {"Sint16:0:{40000}", "out of range"},
        {"Sint32:0:{-2147483648}", ""},
        {"Sint32:0:{99999999999}", "out of range"},
        {"Bool:0:{true}", ""},
        {"Bool:0:{False}", ""},
        {"Bool:0:{1}", "True or False"},
        {"Bool:0:{Ture}", "True or False"},
        {"Float32:0:{1.5}", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        rulestest::ScratchFolder sources, out;
        sources.Write("exemplars/Test.dat/a.exemplar",
                      std::string("Resource=0x6534284A,0x1,0x2\nEQZT1###\n"
                                  "ParentCohort=Key:{0x0,0x0,0x0}\nPropCount=0x1\n"
                                  "0x10:{\"a\"}=") +
                          c.value + "\n");
        std::vector<tVXPackError> errors;
        const bool packed = VXPackDataFolder(sources.Path(), out / "data", out.Path(), errors);
        if (*c.message == '\0') {
            EXPECT_TRUE(packed) << (errors.empty() ? "" : errors[0].message);
            continue;
        }
        EXPECT_FALSE(packed);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].line, 5u);
        EXPECT_NE(errors[0].message.find(c.message), std::string::npos) << errors[0].message;
    }

    rulestest::ScratchFolder sources, out;
    sources.Write("exemplars/Test.dat/a.exemplar",
                  "Resource=0x6534284A,0x1,0x2\nEQZT1###\n"
                  "ParentCohort=Key:{0x0,0x0,0x0}\nPropCount=0x2\n"
                  "0x10:{\"a\"}=Uint32:0:{1}\n0x00000010:{\"b\"}=Uint32:0:{2}\n");
    std::vector<tVXPackError> errors;
    EXPECT_FALSE(VXPackDataFolder(sources.Path(), out / "data", out.Path(), errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].line, 6u);
    EXPECT_NE(errors[0].message.find("line 5"), std::string::npos) << errors[0].message;
}

TEST(DataPacker, RemovesWhatItNoLongerMakes) {
    rulestest::ScratchFolder sources, out;
    sources.Write("data_folder/old.txt", "old");
    sources.Write("data_folder/kept.txt", "kept");
    std::vector<tVXPackError> errors;
    ASSERT_TRUE(VXPackDataFolder(sources.Path(), out / "data", out.Path(), errors));
    std::ofstream(out / "data/Plugins.txt") << "the player's";
    fs::remove(sources / "data_folder/old.txt");
    ASSERT_TRUE(VXPackDataFolder(sources.Path(), out / "data", out.Path(), errors));
    EXPECT_FALSE(fs::exists(out / "data/old.txt"));
    EXPECT_TRUE(fs::exists(out / "data/kept.txt"));
    EXPECT_TRUE(fs::exists(out / "data/Plugins.txt")) << "files the packer did not make stay";
}

// A run killed while writing leaves its "<name>.packing" copy beside the target; the next run takes
// such copies away in the folders it writes, whether or not it makes their targets again. A file a
// source makes under such a name, and files in folders the packer does not write, stay.
TEST(DataPacker, RemovesTheCopiesAKilledRunLeft) {
    rulestest::ScratchFolder sources, out;
    sources.Write("data_folder/kept.txt", "kept");
    sources.Write("data_folder/Sub/gone.txt", "gone");
    sources.Write("data_folder/own.packing", "a source's");
    sources.Write("beside_program/Game.ini", "[Game]\n");
    std::vector<tVXPackError> errors;
    ASSERT_TRUE(VXPackDataFolder(sources.Path(), out / "data", out.Path(), errors));
    const char* left[] = {"data/kept.txt.packing", "data/Sub/gone.txt.packing", "data/New.dat.packing",
                          "Game.ini.packing"};
    for (const char* name : left)
        out.Write(name, "half written");
    out.Write("elsewhere/x.packing", "not in a folder the packer writes");
    fs::remove(sources / "data_folder/Sub/gone.txt");
    ASSERT_TRUE(VXPackDataFolder(sources.Path(), out / "data", out.Path(), errors));
    for (const char* name : left)
        EXPECT_FALSE(fs::exists(out / name)) << name;
    EXPECT_TRUE(fs::exists(out / "data/own.packing"));
    EXPECT_TRUE(fs::exists(out / "elsewhere/x.packing"));
}

// The list of what the last run made names files inside the data folder and the folder beside the
// program; a line that would reach outside them (an absolute path, a step up) removes nothing.
TEST(DataPacker, RemovesStaleFilesOnlyInsideItsFolders) {
    rulestest::ScratchFolder sources, out, outside;
    sources.Write("data_folder/kept.txt", "kept");
    std::vector<tVXPackError> errors;
    ASSERT_TRUE(VXPackDataFolder(sources.Path(), out / "data", out.Path(), errors));
    const std::string up = "../" + fs::path(outside.Path()).parent_path().filename().string() + "/";
    const std::vector<std::string> lines = {outside / "absolute.txt",
                                            "beside:" + outside / "beside-absolute.txt",
                                            "beside:" + up + "beside-up.txt", "../" + up + "up.txt"};
    std::string manifest;
    for (const std::string& line : lines)
        manifest += line + "\n";
    out.Write("data/stale.txt", "stale");
    out.Write("stale-beside.txt", "stale");
    manifest += "stale.txt\nbeside:stale-beside.txt\n";
    out.Write("data/.packed-files", manifest);
    for (const char* name : {"absolute.txt", "beside-absolute.txt", "beside-up.txt", "up.txt"})
        outside.Write(name, "not the packer's");
    ASSERT_TRUE(VXPackDataFolder(sources.Path(), out / "data", out.Path(), errors));
    for (const char* name : {"absolute.txt", "beside-absolute.txt", "beside-up.txt", "up.txt"})
        EXPECT_TRUE(fs::exists(outside / name)) << name;
    EXPECT_FALSE(fs::exists(out / "data/stale.txt"));
    EXPECT_FALSE(fs::exists(out / "stale-beside.txt"));
}

// Sources the packer cannot read fail the run by their names: a link that leads round in a circle
// (the packer ended on an uncaught error, leaving no word of which file), a link that leads to
// nothing (left out without a word, the run reported packed), a link to a folder. A sources folder that is
// not there (a mistyped path) fails the run too, and leaves the data folder packed before as it was: it
// packed nothing, reported success, and removed every file of the earlier run.
TEST(DataPacker, ReportsSourcesItCannotReadAndKeepsTheDataFolderThen) {
    const struct {
        const char* link;
        const char* target;
    } cases[] = {{"data_folder/circle.txt", "circle.txt"},
                 {"data_folder/nothing.txt", "not-there.txt"},
                 {"records/Test.dat/circle.record", "circle.record"},
                 {"strings/Nothing.strings", "not-there.strings"}};
    for (const auto& c : cases) {
        rulestest::ScratchFolder sources, out;
        sources.Write("data_folder/kept.txt", "kept");
        sources.Write("records/Test.dat/a.record", "Resource=0x1,0x2,0x3\nbytes");
        fs::create_directories(fs::path(sources / c.link).parent_path());
        fs::create_symlink(c.target, sources / c.link);
        std::vector<tVXPackError> errors;
        EXPECT_FALSE(VXPackDataFolder(sources.Path(), out / "data", out.Path(), errors)) << c.link;
        ASSERT_EQ(errors.size(), 1u) << c.link;
        EXPECT_EQ(errors[0].file, c.link);
        EXPECT_NE(errors[0].message.find("cannot be read"), std::string::npos) << errors[0].message;
    }

    // A link to a folder, which the walk through the sources does not follow: what the folder held
    // was left out without a word (a link round in a circle among them).
    for (const auto& [link, target] :
         {std::pair{"data_folder/Sys", "../.elsewhere"}, std::pair{"data_folder/loop", "."},
          std::pair{"exemplars/Terrain.dat", "../.elsewhere"}}) {
        rulestest::ScratchFolder sources, out;
        sources.Write("data_folder/kept.txt", "kept");
        sources.Write(".elsewhere/a.exemplar", "not packed");
        fs::create_directories(fs::path(sources / link).parent_path());
        fs::create_symlink(target, sources / link);
        std::vector<tVXPackError> errors;
        EXPECT_FALSE(VXPackDataFolder(sources.Path(), out / "data", out.Path(), errors)) << link;
        ASSERT_EQ(errors.size(), 1u) << link;
        EXPECT_EQ(errors[0].file, link);
        EXPECT_NE(errors[0].message.find("link to a folder"), std::string::npos) << errors[0].message;
    }

    rulestest::ScratchFolder sources, out;
    sources.Write("data_folder/kept.txt", "kept");
    std::vector<tVXPackError> errors;
    ASSERT_TRUE(VXPackDataFolder(sources.Path(), out / "data", out.Path(), errors));
    const auto before = FilesWithBytes(out / "data");
    EXPECT_FALSE(VXPackDataFolder(sources / "not-there", out / "data", out.Path(), errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].message.find("no folder"), std::string::npos) << errors[0].message;
    // Printed, it names the folder as given, where it read ".../not-there/.: error: ...".
    EXPECT_EQ(VXPackErrorText(sources / "not-there", errors[0]),
              sources / "not-there" + ": error: is no folder of sources");
    EXPECT_EQ(FilesWithBytes(out / "data"), before);
}

// Two sources that make the same file of the data folder (a file copied as it is over a packed
// file, say) fail the run by the second one's name; the copy silently replaced the packed file.
// So do two string tables that put the same text of a group into one packed file (both giving the
// language-neutral copy, or one language in two folders): the later table's text replaced the
// earlier's.
TEST(DataPacker, ReportsTwoSourcesThatMakeTheSameFileOrRecord) {
    rulestest::ScratchFolder sources, out;
    sources.Write("records/UI.dat/a.record", "Resource=0x1,0x2,0x3\nbytes");
    sources.Write("data_folder/UI.dat", "copied");
    std::vector<tVXPackError> errors;
    EXPECT_FALSE(VXPackDataFolder(sources.Path(), out / "data", out.Path(), errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].file, "data_folder/UI.dat");
    EXPECT_NE(errors[0].message.find("\"UI.dat\""), std::string::npos) << errors[0].message;
    EXPECT_NE(FilesWithBytes(out / "data")["UI.dat"], "copied") << "the packed file stands";

    const struct {
        const char *second, *text;
    } cases[] = {{"strings/German.strings", "Language=4\nNeutral=yes\n[0x10]\n0x2=zwei\n0x1=eins\n"},
                 {"strings/more/English.strings", "Language=1\n[0x10]\n0x2=two\n\n0x1=one again\n"}};
    for (const auto& c : cases) {
        rulestest::ScratchFolder tables, packed;
        tables.Write("strings/English.strings", "Language=1\nNeutral=yes\n[0x10]\n0x1=one\n");
        tables.Write(c.second, c.text);
        errors.clear();
        EXPECT_FALSE(VXPackDataFolder(tables.Path(), packed / "data", packed.Path(), errors)) << c.second;
        ASSERT_EQ(errors.size(), 1u) << c.second;
        EXPECT_EQ(errors[0].file, c.second);
        EXPECT_EQ(errors[0].line, 5u) << "the line of 0x1";
    }
}

// A source that is a folder (or a shape folder that is a file) and a description that is empty, or
// all comments, fail the run by the source's name: each was left out without a word, the run
// reported packed, and the game went without the content.
TEST(DataPacker, ReportsSourcesThatAreFoldersOrDescribeNothing) {
    const char* const kinds[] = {"strings/English.strings",
                                 "exemplars/A.dat/a.exemplar",
                                 "records/A.dat/a.record",
                                 "skin/a.skin",
                                 "lighting/a.lighting",
                                 "models/a.model",
                                 "terrain/a.textures",
                                 "fonts/a.fonts",
                                 "ui/0x10 a.ui",
                                 "ui/0x10 a.accel"};
    for (const char* kind : kinds) {
        for (const char* text : {"folder", "", "# only a comment\n\n"}) {
            SCOPED_TRACE(std::string(kind) + " as " + (*text == 'f' ? "a folder" : "an empty file"));
            rulestest::ScratchFolder sources, out;
            sources.Write("data_folder/kept.txt", "kept");
            if (*text == 'f')
                fs::create_directories(sources / kind);
            else
                sources.Write(kind, text);
            std::vector<tVXPackError> errors;
            EXPECT_FALSE(VXPackDataFolder(sources.Path(), out / "data", out.Path(), errors));
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0].file, kind) << errors[0].message;
        }
    }
    rulestest::ScratchFolder sources, out;
    sources.Write("shapes/icons.fsh", "a file");
    std::vector<tVXPackError> errors;
    EXPECT_FALSE(VXPackDataFolder(sources.Path(), out / "data", out.Path(), errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].file, "shapes/icons.fsh") << errors[0].message;
}

// An entry of the sources folder that is no folder of a kind of source (a mistyped "model", a
// stray file) fails the run by its name: it was left out without a word. Hidden entries stay.
TEST(DataPacker, ReportsAnEntryOfTheSourcesThatIsNoKindOfSource) {
    rulestest::ScratchFolder sources, out;
    sources.Write("model/house.model", "model=1\ntexture=2\n");
    sources.Write("notes.txt", "x");
    sources.Write("skin/README", "not a .skin file: left alone");
    sources.Write(".git-keep/x", "hidden");
    std::vector<tVXPackError> errors;
    EXPECT_FALSE(VXPackDataFolder(sources.Path(), out / "data", out.Path(), errors));
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].file, "model");
    EXPECT_EQ(errors[1].file, "notes.txt");
}

// Texts are UTF-8: a string table, UI script or exemplar saved in another encoding (here Latin-1) is
// reported at the line, where it was packed and the game cut the text at the first such byte
// ("Caf" for "Café"). A typo in a string table's yes-or-no entry is reported, where it was taken as
// no and the language-neutral copy left out.
TEST(DataPacker, ReportsTextsThatAreNotUTF8AndAMistypedNeutral) {
    const struct {
        const char *file, *text;
        uint32 line;
    } cases[] = {
        {"strings/English.strings", "Language=1\n[0x10]\n0x1=Caf\xC3\xA9\n0x2=Caf\xE9\n", 4},
        {"ui/0x10 a.ui",
         "# Caf\xE9 in a comment line\n<LEGACY caption=\"Caf\xC3\xA9\">\n<LEGACY caption=\"Caf\xE9\">\n", 3},
        {"ui/0x10 a.accel", "; \xE9\ncontrol q = 0x1\n", 1},
        {"exemplars/A.dat/a.exemplar",
         "Resource=0x6534284A,0x1,0x2\nEQZT1###\nParentCohort=Key:{0x0,0x0,0x0}\nPropCount=0x1\n"
         "0x10:{\"Name\"}=String:0:{\"Caf\xE9\"}\n",
         5},
        {"strings/English.strings", "Language=1\nNeutral=Yes\n[0x10]\n0x1=a\n", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        rulestest::ScratchFolder sources, out;
        sources.Write(c.file, c.text);
        std::vector<tVXPackError> errors;
        EXPECT_FALSE(VXPackDataFolder(sources.Path(), out / "data", out.Path(), errors));
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].file, c.file);
        EXPECT_EQ(errors[0].line, c.line) << errors[0].message;
    }
}

// A table is packed into the folder the game reads its language from, which the file names: a table
// named after another language's folder, or after a language by a name that is not its folder's
// ("Norwegian" for the folder "Norwgian"), or of a language the game does not know, was packed
// where the game never looks, and the game ran in English without a word.
TEST(DataPacker, PacksAStringTableOnlyUnderItsLanguagesFolderName) {
    const struct {
        const char *file, *text, *packed; // packed: the file made, or null for an error
    } cases[] = {
        {"strings/Norwgian.strings", "Language=10\n[0x10]\n0x1=en\n", "Norwgian/Strings Norwgian.dat"},
        {"strings/UKEnglsh.strings", "Language=2\n[0x10]\n0x1=one\n", "UKEnglsh/Strings UKEnglsh.dat"},
        {"strings/Norwegian.strings", "Language=10\n[0x10]\n0x1=en\n", nullptr},
        {"strings/German.strings", "Language=3\n[0x10]\n0x1=un\n", nullptr},
        {"strings/german.strings", "Language=4\n[0x10]\n0x1=eins\n", nullptr},
        {"strings/Klingon.strings", "Language=45\n[0x10]\n0x1=wa'\n", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        rulestest::ScratchFolder sources, out;
        sources.Write(c.file, c.text);
        std::vector<tVXPackError> errors;
        const bool packed = VXPackDataFolder(sources.Path(), out / "data", out.Path(), errors);
        if (c.packed != nullptr) {
            EXPECT_TRUE(packed);
            EXPECT_TRUE(errors.empty()) << errors[0].message;
            EXPECT_TRUE(fs::is_regular_file(fs::path(out / "data") / c.packed));
            continue;
        }
        EXPECT_FALSE(packed);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].file, c.file);
        EXPECT_EQ(errors[0].line, 1u) << "the Language line: " << errors[0].message;
        EXPECT_FALSE(fs::exists(out / "data")) << "nothing is packed from a misnamed table";
    }
    // The message names the file the table belongs in.
    rulestest::ScratchFolder sources, out;
    sources.Write("strings/Norwegian.strings", "Language=10\n[0x10]\n0x1=en\n");
    std::vector<tVXPackError> errors;
    EXPECT_FALSE(VXPackDataFolder(sources.Path(), out / "data", out.Path(), errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].message.find("Norwgian.strings"), std::string::npos) << errors[0].message;
}

// One resource packed into two files (a skin bitmap and a light map of one key) fails the run
// naming both files: which one the game read depended on the order it registered the files in.
TEST(DataPacker, ReportsAResourceThatTwoPackedFilesHold) {
    rulestest::ScratchFolder sources, out;
    sources.Write("skin/a.skin", "bitmap a 0x10 2 2 0xA9179251\nfill 0 0 2 2 #FF0000\n");
    sources.Write("lighting/a.lighting", "envmap 0x10 4 #202020 #C00000 -1,0,0 #000040 0,1,0\n");
    std::vector<tVXPackError> errors;
    EXPECT_FALSE(VXPackDataFolder(sources.Path(), out / "data", out.Path(), errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].message.find("{856DDBAC,A9179251,00000010}"), std::string::npos) << errors[0].message;
    EXPECT_NE((errors[0].file + errors[0].message).find("Skin.dat"), std::string::npos) << errors[0].message;
    EXPECT_NE((errors[0].file + errors[0].message).find("Lighting.dat"), std::string::npos)
        << errors[0].message;
}

// A UI script that names a picture no source makes fails the run at its line: the game showed
// nothing in its place.
TEST(DataPacker, ReportsAUIScriptPictureThatNoSourceMakes) {
    rulestest::ScratchFolder sources, out;
    sources.Write("skin/a.skin", "bitmap a 0x10 2 2\nfill 0 0 2 2 #FF0000\n");
    sources.Write("ui/0x20 a.ui", "# a window\n<LEGACY image={46A006B0,10} area=(0,0,2,2)>\n<children>\n"
                                  "<LEGACY image={46a006b0, 0x11} backimage={46A006B0,12}>\n</children>\n");
    std::vector<tVXPackError> errors;
    EXPECT_FALSE(VXPackDataFolder(sources.Path(), out / "data", out.Path(), errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].file, "ui/0x20 a.ui");
    EXPECT_EQ(errors[0].line, 4u);
    EXPECT_NE(errors[0].message.find("{46A006B0,00000011}"), std::string::npos) << errors[0].message;

    sources.Write("skin/a.skin", "bitmap a 0x10 2 2\nfill 0 0 2 2 #FF0000\nbitmap b 0x11 1 1\n");
    errors.clear();
    EXPECT_TRUE(VXPackDataFolder(sources.Path(), out / "data", out.Path(), errors))
        << (errors.empty() ? "" : errors[0].message);
}

// The files beside the program are the game's to write (it keeps the player's terrain folder in its
// ini file): a run copies a source there only over a file still as the last run copied it, or where
// none is. What the game wrote stays through every later run, also one after the data folder (and
// with it the note of what was copied) was removed.
TEST(DataPacker, CopiesBesideTheProgramOnlyOverItsOwnCopy) {
    rulestest::ScratchFolder sources, out;
    const std::string ini = out / "Game.ini";
    auto pack = [&] {
        std::vector<tVXPackError> errors;
        EXPECT_TRUE(VXPackDataFolder(sources.Path(), out / "data", out.Path(), errors))
            << (errors.empty() ? "" : errors[0].message);
    };
    auto bytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    sources.Write("beside_program/Game.ini", "[Game]\n");
    pack();
    EXPECT_EQ(bytes(ini), "[Game]\n");
    sources.Write("beside_program/Game.ini", "[Game]\nNew=1\n");
    pack();
    EXPECT_EQ(bytes(ini), "[Game]\nNew=1\n") << "the run's own copy takes the changed source";

    const std::string played = "[Game]\nNew=1\nTerrain Load/Save Location=/home/p\n";
    out.Write("Game.ini", played);
    sources.Write("beside_program/Game.ini", "[Game]\nNew=2\n");
    pack();
    EXPECT_EQ(bytes(ini), played) << "what the game wrote stays";
    fs::remove_all(out / "data");
    pack();
    EXPECT_EQ(bytes(ini), played) << "with no note of the last copy too";

    fs::remove(ini);
    pack();
    EXPECT_EQ(bytes(ini), "[Game]\nNew=2\n") << "a removed file is copied again";
}

// A source beside the program that is taken out of the sources: the run's own copy goes with it,
// but a file the game wrote over that copy (the player's settings) stays, as a changed source
// would have left it.
TEST(DataPacker, ASourceTakenOutBesideTheProgramTakesOnlyItsOwnCopy) {
    rulestest::ScratchFolder sources, out;
    auto pack = [&] {
        std::vector<tVXPackError> errors;
        EXPECT_TRUE(VXPackDataFolder(sources.Path(), out / "data", out.Path(), errors))
            << (errors.empty() ? "" : errors[0].message);
    };
    sources.Write("beside_program/Game.ini", "[Game]\n");
    sources.Write("beside_program/Readme.txt", "read me");
    pack();
    ASSERT_TRUE(fs::exists(out / "Readme.txt"));
    const std::string played = "[Game]\nTerrain Load/Save Location=/home/p\n";
    out.Write("Game.ini", played);
    fs::remove(sources / "beside_program/Game.ini");
    fs::remove(sources / "beside_program/Readme.txt");
    pack();
    EXPECT_FALSE(fs::exists(out / "Readme.txt")) << "the packer's own copy, unchanged, goes";
    std::ifstream in(out / "Game.ini", std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), played)
        << "what the game wrote stays";
}
// With a dependency file, a run names what it read and made as a make rule of the given target:
// the sources folder, each folder below it (which changes when a source in it is added, removed or
// renamed; the build packed nothing again then, and the data folder kept the source that had
// gone), each source with its spaces and "#" escaped, the font files outside the sources, and the
// files it made in the data folder with their list (the build did not pack again when the data
// folder was removed), but not those beside the program: the game writes its settings into its ini
// file there, and the build then packed again and put the source's copy back over them. A name a
// rule cannot hold (a line break) fails the run by its name.
TEST(DataPacker, NamesWhatItReadAndMadeInADependencyFile) {
    rulestest::ScratchFolder sources, out;
    sources.Write("ui/0x10 a #1.ui", "script");
    sources.Write("data_folder/Sys/kept.txt", "kept");
    sources.Write("beside_program/Game.ini", "[Game]");
    std::ifstream fontList(kSources / "fonts/starter.fonts");
    std::string font;
    while (std::getline(fontList, font) && (font.empty() || font[0] == '#')) {
    }
    ASSERT_FALSE(font.empty()) << "a font file of the starter fonts";
    sources.Write("fonts/starter.fonts", font + "\n");
    std::vector<tVXPackError> errors;
    ASSERT_TRUE(VXPackDataFolder(sources.Path(), out / "data", out.Path(), errors, out / "data.d",
                                 out / "data.stamp"))
        << (errors.empty() ? "" : errors[0].message);
    std::ifstream in(out / "data.d");
    std::string target;
    std::getline(in, target);
    std::vector<std::string> inputs;
    for (std::string line; std::getline(in, line);)
        inputs.push_back(line);
    auto escaped = [](std::string path) {
        for (size_t at = 0; (at = path.find_first_of(" #", at)) != std::string::npos; at += 2)
            path.insert(at, "\\");
        return path;
    };
    EXPECT_EQ(target, escaped(out / "data.stamp") + ": \\");
    ASSERT_FALSE(inputs.empty());
    EXPECT_EQ(inputs.back().find(" \\"), std::string::npos) << "the last input ends the rule";
    inputs.back() += " \\";
    const std::string root = fs::path(sources.Path()).parent_path().string();
    std::vector<std::string> expected;
    for (const char* input :
         {"", "/beside_program", "/beside_program/Game.ini", "/data_folder", "/data_folder/Sys",
          "/data_folder/Sys/kept.txt", "/fonts", "/fonts/starter.fonts", "/ui", "/ui/0x10 a #1.ui"})
        expected.push_back(root + input);
    expected.push_back(font);
    for (const char* made : {"data/.packed-files", "data/Sys/kept.txt", "data/UI.dat"})
        expected.push_back(out / made);
    expected.push_back(out / "data/Fonts/" + fs::path(font).stem().string() + ".qzf");
    for (std::string& input : expected)
        input = "  " + escaped(input) + " \\";
    // The folders' entries come in the order the file system lists them.
    std::sort(expected.begin(), expected.end());
    std::sort(inputs.begin(), inputs.end());
    EXPECT_EQ(inputs, expected);

    sources.Write("data_folder/two\nlines.txt", "x");
    errors.clear();
    EXPECT_FALSE(VXPackDataFolder(sources.Path(), out / "data", out.Path(), errors, out / "data.d",
                                  out / "data.stamp"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].file, "data_folder/two\nlines.txt");
}

// What the game reads from a packed folder is what the sources say: a string table's texts with
// their escapes, in the language's group and the language-neutral copy; a record's bytes after its
// resource line; a UI script less its opening "#" lines only; files copied byte for byte, into the
// data folder and beside the program.
TEST(DataPacker, TheGameReadsWhatTheSourcesSay) {
    rulestest::ScratchFolder sources, out;
    sources.Write(
        "strings/English.strings",
        "Language=1\nNeutral=yes\n[0x10]\n0x1 = Two\\nlines, a\\ttab, a \\\\, \\#1 and Caf\xC3\xA9  \n");
    sources.Write("records/Text.dat/a.record", "Resource=0x0,0x5,0x6\r\nline one\r\n# kept\n");
    sources.Write("ui/0x20 a.ui", "# opening\n# lines\n<LEGACY a>\n# kept\n");
    const std::string binary("\0\r\n\xFF end", 8);
    sources.Write("data_folder/Sub Dir/\xC3\xA9.bin", binary);
    sources.Write("beside_program/Game.ini", "[Game]\r\n");
    std::vector<tVXPackError> errors;
    ASSERT_TRUE(VXPackDataFolder(sources.Path(), out / "data", out.Path(), errors))
        << (errors.empty() ? "" : errors[0].message);

    cJNAutoRefCount<cKWPersistResourceManager> rm(new cKWPersistResourceManager);
    rm->RegisterObjectFactory(kJNStringResourceFactoryClassID, 0x2026960B, new cJNStringResourceFactory);
    std::vector<cJNAutoRefCount<cKWDBSegmentPackedFile>> segments;
    uint32 id = 1;
    for (const fs::path& path : PackedFiles(out / "data", true)) {
        segments.emplace_back(new cKWDBSegmentPackedFile);
        const cJNString name(path.c_str());
        ASSERT_TRUE(segments.back()->Init(id++, &name, false) && segments.back()->Open(true, false)) << path;
        ASSERT_TRUE(rm->RegisterDBSegment(*segments.back()));
    }
    ASSERT_EQ(segments.size(), 4u) << "Strings.dat, English/Strings English.dat, Text.dat and UI.dat";
    for (const uint32 group : {0x10u, 0x11u}) {
        cJNAutoRefCount<cIKWUnknown> found;
        ASSERT_TRUE(
            rm->GetResource(Key(0x2026960B, group, 1), kIKWStringIID, found.AsPPVoidParam(), 0, nullptr))
            << std::hex << group;
        EXPECT_EQ(std::string(static_cast<cIKWString*>(static_cast<void*>(found.get()))->ToChar()),
                  "Two\nlines, a\ttab, a \\, #1 and Caf\xC3\xA9");
    }
    auto record = [&](const Key& key) {
        cIKWPersistDBRecord* r = nullptr;
        std::string bytes;
        if (rm->OpenDBRecord(key, &r, false) && r != nullptr) {
            bytes.resize(r->GetSize());
            if (!r->GetFieldVoid(bytes.data(), uint32(bytes.size())))
                bytes = "(unreadable)";
            rm->CloseDBRecord(key, &r);
        }
        return bytes;
    };
    EXPECT_EQ(record(Key(0, 5, 6)), "line one\r\n# kept\n");
    EXPECT_EQ(record(Key(0, kVXUIScriptGroup, 0x20)), "<LEGACY a>\n# kept\n");
    auto files = FilesWithBytes(out.Path());
    EXPECT_EQ(files["data/Sub Dir/\xC3\xA9.bin"], binary);
    EXPECT_EQ(files["Game.ini"], "[Game]\r\n");
    for (cJNAutoRefCount<cKWDBSegmentPackedFile>& segment : segments) {
        rm->UnregisterDBSegment(*segment);
        segment->Close();
    }
}

// An editor's UTF-8 byte-order mark at the start of a text source is no part of its first line:
// a UI script packed it into its record, and a string table, record or exemplar that began with one
// failed at line 1 (its first entry, or its opening comment, no longer read as one). Lines keep
// their numbers.
TEST(DataPacker, SkipsAByteOrderMarkAtTheStartOfATextSource) {
    const std::string mark = "\xEF\xBB\xBF";
    rulestest::ScratchFolder sources, out;
    sources.Write("strings/English.strings", mark + "Language=1\nNeutral=yes\n[0x10]\n0x1 = One\n");
    sources.Write("records/Text.dat/a.record", mark + "Resource=0x0,0x5,0x6\nbody\n");
    sources.Write("exemplars/Test.dat/a.exemplar", mark + "# a comment\nResource=0x6534284A,0x1,0x2\nEQZT1###\n"
                                                              "ParentCohort=Key:{0x0,0x0,0x0}\nPropCount=0x0\n");
    sources.Write("ui/0x20 a.ui", mark + "<LEGACY a>\n");
    sources.Write("ui/0x21 b.ui", mark + "# opening\n<LEGACY b>\n");
    std::vector<tVXPackError> errors;
    ASSERT_TRUE(VXPackDataFolder(sources.Path(), out / "data", out.Path(), errors))
        << VXPackErrorText(sources.Path(), errors.empty() ? tVXPackError{} : errors[0]);

    cJNAutoRefCount<cKWPersistResourceManager> rm(new cKWPersistResourceManager);
    rm->RegisterObjectFactory(kJNStringResourceFactoryClassID, 0x2026960B, new cJNStringResourceFactory);
    std::vector<cJNAutoRefCount<cKWDBSegmentPackedFile>> segments;
    uint32 id = 1;
    for (const fs::path& path : PackedFiles(out / "data", true)) {
        segments.emplace_back(new cKWDBSegmentPackedFile);
        const cJNString name(path.c_str());
        ASSERT_TRUE(segments.back()->Init(id++, &name, false) && segments.back()->Open(true, false)) << path;
        ASSERT_TRUE(rm->RegisterDBSegment(*segments.back()));
    }
    auto record = [&](const Key& key) {
        cIKWPersistDBRecord* r = nullptr;
        std::string bytes = "(missing)";
        if (rm->OpenDBRecord(key, &r, false) && r != nullptr) {
            bytes.resize(r->GetSize());
            if (!r->GetFieldVoid(bytes.data(), uint32(bytes.size())))
                bytes = "(unreadable)";
            rm->CloseDBRecord(key, &r);
        }
        return bytes;
    };
    EXPECT_EQ(record(Key(0, 5, 6)), "body\n");
    EXPECT_EQ(record(Key(0, kVXUIScriptGroup, 0x20)), "<LEGACY a>\n");
    EXPECT_EQ(record(Key(0, kVXUIScriptGroup, 0x21)), "<LEGACY b>\n");
    cJNAutoRefCount<cIKWUnknown> found;
    EXPECT_TRUE(rm->GetResource(Key(0x2026960B, 0x10, 1), kIKWStringIID, found.AsPPVoidParam(), 0, nullptr));
    for (cJNAutoRefCount<cKWDBSegmentPackedFile>& segment : segments) {
        rm->UnregisterDBSegment(*segment);
        segment->Close();
    }

    // A broken line after the mark is reported by its own number.
    rulestest::ScratchFolder broken, out2;
    broken.Write("strings/English.strings", mark + "Language=1\n[0x10]\n0x1=bad \\q escape\n");
    errors.clear();
    EXPECT_FALSE(VXPackDataFolder(broken.Path(), out2 / "data", out2.Path(), errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].line, 3u) << errors[0].message;
}

// A file whose name is as long as a file name may be (255 bytes) is packed: its temporary copy,
// named "<name>.packing" beside it, was too long a name to be made, and the run failed.
TEST(DataPacker, PacksAFileOfTheLongestName) {
    rulestest::ScratchFolder sources, out;
    const std::string name = std::string(251, 'n') + ".txt";
    sources.Write("data_folder/" + name, "long");
    sources.Write("beside_program/" + name, "beside");
    std::vector<tVXPackError> errors;
    EXPECT_TRUE(VXPackDataFolder(sources.Path(), out / "data", out.Path(), errors))
        << (errors.empty() ? "" : errors[0].message);
    const auto packed = FilesWithBytes(out.Path());
    EXPECT_EQ(packed.count("data/" + name) ? packed.at("data/" + name) : "", "long");
    EXPECT_EQ(packed.count(name) ? packed.at(name) : "", "beside");
    EXPECT_EQ(packed.count("data/.beside-copies"), 1u);
    EXPECT_EQ(packed.size(), 4u) << "and the lists of what was made and copied, no copy beside";
}

// A file that cannot take its place (a folder stands where it goes) fails the run by its name, and
// leaves neither the folder changed nor the half-way copy beside it.
TEST(DataPacker, ReportsAFileThatCannotTakeItsPlace) {
    rulestest::ScratchFolder sources, out;
    sources.Write("data_folder/kept.txt", "kept");
    out.Write("data/kept.txt/inside", "a folder in the way");
    std::vector<tVXPackError> errors;
    EXPECT_FALSE(VXPackDataFolder(sources.Path(), out / "data", out.Path(), errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].file, "data_folder/kept.txt");
    EXPECT_NE(errors[0].message.find("cannot be copied"), std::string::npos) << errors[0].message;
    EXPECT_TRUE(fs::is_regular_file(out / "data/kept.txt/inside"));
    EXPECT_FALSE(fs::exists(out / "data/kept.txt.packing"));
}

// A write that fails part way (a full disk) fails the run by the file's name, and the half-written
// copy goes: the packed file and the copied file of the earlier run stay as they were.
TEST(DataPacker, AWriteThatFailsLeavesTheEarlierFilesAndNoCopyBeside) {
    rulestest::ScratchFolder sources, out;
    sources.Write("records/Test.dat/a.record", "Resource=0x1,0x2,0x3\nearlier");
    sources.Write("data_folder/copied.txt", "earlier");
    std::vector<tVXPackError> errors;
    ASSERT_TRUE(VXPackDataFolder(sources.Path(), out / "data", out.Path(), errors));
    const auto before = FilesWithBytes(out / "data");
    ASSERT_EQ(before.size(), 3u) << "the packed file, the copy and the list of what was made";

    const std::string large(64 * 1024, 'x');
    sources.Write("records/Test.dat/a.record", "Resource=0x1,0x2,0x3\n" + large);
    sources.Write("data_folder/copied.txt", large);
    bool packed = true;
    {
        const FileSizeLimit full(16 * 1024);
        packed = VXPackDataFolder(sources.Path(), out / "data", out.Path(), errors);
    }
    EXPECT_FALSE(packed);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].file, "Test.dat");
    EXPECT_NE(errors[0].message.find("cannot be written"), std::string::npos) << errors[0].message;
    EXPECT_EQ(errors[1].file, "data_folder/copied.txt");
    EXPECT_NE(errors[1].message.find("cannot be copied"), std::string::npos) << errors[1].message;
    const auto after = FilesWithBytes(out / "data");
    std::vector<std::string> namesBefore, namesAfter;
    for (const auto& [name, bytes] : before)
        namesBefore.push_back(name);
    for (const auto& [name, bytes] : after)
        namesAfter.push_back(name);
    EXPECT_EQ(namesAfter, namesBefore) << "no half-written copy is left beside";
    for (const auto& [name, bytes] : before)
        EXPECT_TRUE(after.count(name) != 0 && after.at(name) == bytes) << name << " changed";
}

} // namespace

namespace {

TEST(DataPacker, RefusesGraphicsRulesThatDoNotParse) {
    rulestest::ScratchFolder sources, out;
    sources.Write("data_folder/Graphics Rules.sgr",
                  "version 1\nrule fine\nend\nrule broken\n  has dxt\nend\n");
    std::vector<tVXPackError> errors;
    EXPECT_FALSE(VXPackDataFolder(sources.Path(), out / "data", out.Path(), errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].file, "data_folder/Graphics Rules.sgr");
    EXPECT_NE(errors[0].message.find("5"), std::string::npos) << "the line: " << errors[0].message;
    EXPECT_NE(errors[0].message.find("dxt"), std::string::npos) << errors[0].message;
}

} // namespace
