#include <gtest/gtest.h>

#include "framework/core/framework_fixture.h"
#include "framework/core/jn_language_manager.h"
#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "persist/ram_record.h"
#include "persist/records/kw_persist_db_serial_record.h"
#include "persist/resources/jn_string_resource.h"
#include "persist/resources/jn_string_resource_factory.h"
#include "persist/resources/kw_persist_resource_manager_impl.h"
#include "props/strings/qp_string.h"
#include "props/strings/vx9_load_string.h"
#include "props/strings/vx_detokenizer_game_sources.h"
#include "props/strings/vx_string_detokenizer_default.h"
#include "props/vx_property_help.h"
#include "props/vx_property_holder.h"
#include "props/vx_res_exemplar.h"

namespace {

constexpr uint32 T = kVX9TextStringType;
constexpr uint32 kOtherTextType = 0x7E570002;
constexpr uint32 kGerman = 2;

// Text resources of another type, as a plug-in's own factory might serve them.
class cOtherTextFactory : public cKWPersistResourceFactory {
public:
    using cKWPersistResourceFactory::CreateInstance;
    bool CreateInstance(uint32 type, uint32 iid, void** out) override {
        if (type != kOtherTextType)
            return false;
        auto* resource = new cJNStringResource;
        resource->AddRef();
        bool ok = resource->QueryInterface(iid, out);
        resource->Release();
        return ok;
    }
    bool SerialRead(cIKWPersistResource& resource, cIKWPersistDBSerialRecord& record) override {
        cIKWString* text = nullptr;
        if (!resource.QueryInterface(kIKWStringIID, reinterpret_cast<void**>(&text)))
            return false;
        cJNString read;
        bool ok = record.GetFieldString(read);
        if (ok)
            text->Copy(read);
        text->Release();
        return ok;
    }
    bool SerialWrite(cIKWPersistResource&, cIKWPersistDBSerialRecord&) override { return false; }
};

std::vector<uint8> StringRecord(const std::string& text) {
    std::vector<uint8> bytes(4);
    store_le32(bytes.data(), static_cast<uint32>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

// A resource manager over one RAM segment of texts, the application's default detokenizer and a
// language manager, as the application sets them up; every token kind has a source.
class LocalisedStringsTest : public fwtest::FrameworkTest {
protected:
    LocalisedStringsTest() {
        lm = new cJNLanguageManager;
        fw->AddSystemService(lm);
        rm = new cKWPersistResourceManager;
        segment = new cRamSegment;
        segment->mRecords[{T, 0x100, 1}] = StringRecord("#City# grows \xE2\x80\xA2 #Year#");
        segment->mRecords[{T, 0x100 + kGerman, 1}] =
            StringRecord("#Mayor# \xE2\x80\xA2 #Population# \xE2\x80\xA2 #Region#");
        segment->mRecords[{T, 0x200, 1}] = StringRecord("only neutral #T#");
        segment->mRecords[{T, 0x300, 1}] = StringRecord("100# of #2");
        segment->mRecords[{kOtherTextType, 0x400, 1}] = StringRecord("other type");
        segment->mRecords[{T, 0x400, 1}] = StringRecord("text type");
        rm->RegisterDBSegment(*segment);
        rm->RegisterObjectFactory(kJNStringResourceFactoryClassID, T, new cJNStringResourceFactory);
        rm->RegisterObjectFactory(0x7E570003, kOtherTextType, new cOtherTextFactory);
        QP::spRM = rm;
        detok->Init();
        detok->SetTokenReplacementValue(cJNString("T"), cJNString("value"));
        QP::spStringDetokenizer = detok;

        auto& sources = VXDetokenizerGameSources();
        sources.cityName = [](cIKWString& out) { return out.FromChar("Elmford"); };
        sources.mayorName = [](cIKWString& out) { return out.FromChar("Ann"); };
        sources.simulationYear = [](int64& year) { return (year = 2031), true; };
        sources.residentialPopulation = [](int64& people) { return (people = 12345), true; };
        sources.activeRegionName = [](cIKWString& out) { return out.FromChar("Vale"); };
    }
    ~LocalisedStringsTest() override {
        VXDetokenizerGameSources() = tVXDetokenizerGameSources{};
        QP::spRM = nullptr;
        QP::spStringDetokenizer = nullptr;
    }
    std::string Load(uint32 group, uint32 instance, bool* ok = nullptr) {
        cJNString out("old");
        bool result = VX9LoadString(out, group, instance, nullptr);
        if (ok)
            *ok = result;
        return out.str();
    }
    void SetLanguage(uint32 language) {
        cJNAutoRefCount<cIKWLanguageManager> manager;
        ASSERT_TRUE(lm->QueryInterface(kIKWLanguageManagerIID, manager.AsPPVoidParam()));
        if (language != 0)
            ASSERT_TRUE(manager->SetCurrentLanguage(language));
    }

    cJNLanguageManager* lm;
    cJNAutoRefCount<cKWPersistResourceManager> rm;
    cJNAutoRefCount<cRamSegment> segment;
    cJNAutoRefCount<cVXStringDetokenizerDefault> detok{new cVXStringDetokenizerDefault};
};

} // namespace

TEST_F(LocalisedStringsTest, TwoLanguagesWithTheNeutralFallbackAndEveryTokenKind) {
    bool ok = false;
    // The neutral language: bullets become zero-width spaces, years are written as numbers.
    EXPECT_EQ(Load(0x100, 1, &ok), "Elmford grows \xE2\x80\x8B 2,031");
    EXPECT_TRUE(ok);
    SetLanguage(kGerman);
    EXPECT_EQ(Load(0x100, 1, &ok), "Ann \xE2\x80\x8B 12,345 \xE2\x80\x8B Vale");
    EXPECT_TRUE(ok);
    EXPECT_EQ(Load(0x200, 1, &ok), "only neutral value") << "no German copy: the neutral one";
    EXPECT_TRUE(ok);
    EXPECT_EQ(Load(0x999, 1, &ok), "");
    EXPECT_FALSE(ok);
}

TEST_F(LocalisedStringsTest, UnresolvedTokensKeepTheText) {
    bool ok = false;
    EXPECT_EQ(Load(0x300, 1, &ok), "100of2");
    EXPECT_TRUE(ok);
    cQPString text(0x300, 1, true);
    EXPECT_EQ(text.str(), "100of2");
}

TEST_F(LocalisedStringsTest, ExplicitDetokenizerAndNoDetokenizer) {
    cJNAutoRefCount<cVXStringDetokenizer> plain(new cVXStringDetokenizer);
    cJNString out;
    EXPECT_TRUE(VX9LoadString(out, 0x200, 1, plain));
    EXPECT_EQ(out.str(), "only neutral T");
    QP::spStringDetokenizer = nullptr;
    EXPECT_TRUE(VX9LoadString(out, 0x200, 1, nullptr));
    EXPECT_EQ(out.str(), "only neutral #T#");
    QP::spRM = nullptr;
    EXPECT_FALSE(VX9LoadString(out, 0x200, 1, nullptr));
    EXPECT_EQ(out.str(), "");
}

TEST_F(LocalisedStringsTest, QPStringRemembersItsKey) {
    cQPString other(cKWPersistResourceKey(kOtherTextType, 0x400, 1), false);
    EXPECT_EQ(other.str(), "other type") << "the key's own type is used";

    cQPString text(0x200, 1, false);
    EXPECT_EQ(text.str(), "only neutral #T#");
    EXPECT_TRUE(text.Load(true, false));
    EXPECT_EQ(text.str(), "only neutral value");

    text.SetKey(cKWPersistResourceKey(T, 0x100, 1));
    EXPECT_EQ(text.str(), "only neutral value") << "SetKey does not reload";
    static_cast<cIKWString&>(text) = cJNString("plain");
    cKWPersistResourceKey key;
    text.GetKey(key);
    EXPECT_EQ(key, cKWPersistResourceKey(T, 0x100, 1)) << "assigning text keeps the key";

    cQPString copy;
    copy = text;
    copy.GetKey(key);
    EXPECT_EQ(copy.str(), "plain");
    EXPECT_EQ(key, cKWPersistResourceKey(T, 0x100, 1));

    detok->SetTokenReplacementValue(cJNString("City"), cJNString("<A&B>"));
    EXPECT_TRUE(copy.Load(true, true));
    EXPECT_EQ(copy.str(), "&lt;A&amp;B&gt; grows \xE2\x80\x8B 2,031");
    EXPECT_FALSE(detok->GetHTMLCleanMode()) << "the mode is restored";

    copy.SetKey(cKWPersistResourceKey(T, 0x999, 1));
    EXPECT_FALSE(copy.Load(true, false));
    EXPECT_EQ(copy.str(), "");
}

TEST_F(LocalisedStringsTest, ExemplarStringsComeThroughAKeyProperty) {
    constexpr uint32 kNameKey = 0x8A416A99, kNotAKey = 0x20;
    cJNAutoRefCount<cVXResExemplar> exemplar(new cVXResExemplar);
    exemplar->SetKey(cKWPersistResourceKey(0x6534284A, 0xABC, 0xDEF));
    // The key's own type is not used: texts are always looked up as text strings.
    cVXPropertyHelp::SetPropertyValue(exemplar->AsIVXPropertyHolder(), kNameKey,
                                      std::vector<uint32>{0x1234, 0x200, 1});
    cVXPropertyHelp::SetPropertyValue(exemplar->AsIVXPropertyHolder(), kNotAKey, uint32(5));
    cIKWPersistResource* resource = nullptr;
    ASSERT_TRUE(exemplar->QueryInterface(kIKWPersistResourceIID, reinterpret_cast<void**>(&resource)));
    ASSERT_TRUE(rm->RegisterResource(resource));
    resource->Release();

    cJNString out("kept");
    EXPECT_TRUE(VX9LoadExemplarString(out, exemplar->AsIVXPropertyHolder(), kNameKey, nullptr));
    EXPECT_EQ(out.str(), "only neutral value");
    out = cJNString("kept");
    EXPECT_TRUE(VX9LoadExemplarString(out, 0xABC, 0xDEF, kNameKey, nullptr));
    EXPECT_EQ(out.str(), "only neutral value");

    out = cJNString("kept");
    EXPECT_FALSE(VX9LoadExemplarString(out, exemplar->AsIVXPropertyHolder(), 0x999, nullptr))
        << "no property";
    EXPECT_FALSE(VX9LoadExemplarString(out, exemplar->AsIVXPropertyHolder(), kNotAKey, nullptr))
        << "not a key";
    EXPECT_FALSE(VX9LoadExemplarString(out, 0xABC, 0x777, kNameKey, nullptr)) << "no exemplar";
    EXPECT_EQ(out.str(), "kept") << "left as it was";
    rm->UnregisterResource(cKWPersistResourceKey(0x6534284A, 0xABC, 0xDEF));
}

// The detokenizer reads a text resource by its exact key (no language copy, no bullets swapped)
// and expands it; a key without a resource is a failure that leaves the output alone.
TEST_F(LocalisedStringsTest, TheDetokenizerExpandsATextResourceByItsKey) {
    cJNString out("old");
    EXPECT_TRUE(detok->Detokenize(cKWPersistResourceKey(T, 0x100, 1), out));
    EXPECT_EQ(out.str(), "Elmford grows \xE2\x80\xA2 2,031");
    EXPECT_TRUE(detok->Detokenize(cKWPersistResourceKey(kOtherTextType, 0x400, 1), out)) << "any text type";
    EXPECT_EQ(out.str(), "other type");
    out = cJNString("old");
    EXPECT_FALSE(detok->Detokenize(cKWPersistResourceKey(T, 0x999, 1), out));
    EXPECT_EQ(out.str(), "old");
    QP::spRM = nullptr;
    EXPECT_FALSE(detok->Detokenize(cKWPersistResourceKey(T, 0x100, 1), out)) << "no resource manager";
}
