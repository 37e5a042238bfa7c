#include "framework/core/jn_language_manager.h"

#include <gtest/gtest.h>

#include "framework/core/kw_framework.h"
#include "ground/auto_ref_count.h"
#include "util/system/language/jn_language_utility.h"

namespace {

TEST(JNLanguageManagerService, AnswersItsTwoFacesOnly) {
    auto* lm = new cJNLanguageManager;
    lm->AddRef();
    EXPECT_EQ(lm->GetServiceID(), 0x441E5070u);
    EXPECT_EQ(lm->GetServicePriority(), -3000000);
    EXPECT_FALSE(lm->IsServiceRunning());
    EXPECT_TRUE(lm->Init());
    EXPECT_TRUE(lm->Shutdown());

    cJNAutoRefCount<cIKWLanguageManager> manager;
    ASSERT_TRUE(lm->QueryInterface(kIKWLanguageManagerIID, manager.AsPPVoidParam()));
    EXPECT_EQ(manager.get(), static_cast<cIKWLanguageManager*>(lm));
    cJNAutoRefCount<cIKWSystemService> service;
    ASSERT_TRUE(lm->QueryInterface(kIKWSystemServiceIID, service.AsPPVoidParam()));
    EXPECT_EQ(service.get(), static_cast<cIKWSystemService*>(lm));
    void* other = nullptr;
    EXPECT_FALSE(lm->QueryInterface(kIKWUnknownIID, &other));
    EXPECT_FALSE(lm->QueryInterface(kIKWLanguageUtilityIID, &other));
    EXPECT_EQ(other, nullptr);

    // Both faces share one count: the object lives until the last of them lets go.
    EXPECT_EQ(manager->GetCurrentLanguage(), 1u);
    manager = nullptr;
    EXPECT_EQ(lm->Release(), 1u);
    EXPECT_EQ(service->GetServiceID(), 0x441E5070u);
    service = nullptr; // destroys the manager (checked by the address sanitizer)
}

TEST(JNLanguageManagerService, FoundThroughTheFrameworkByServiceAndInterfaceId) {
    auto* fw = new cKWFramework;
    auto* lm = new cJNLanguageManager;
    ASSERT_TRUE(fw->AddSystemService(lm));

    cJNAutoRefCount<cIKWLanguageManager> manager;
    ASSERT_TRUE(
        fw->GetSystemService(kJNLanguageManagerServiceID, kIKWLanguageManagerIID, manager.AsPPVoidParam()));
    ASSERT_TRUE(manager->SetCurrentLanguage(2));
    cJNString out;
    manager->GetLanguageUtility(0)->MakeDateString(2, 5, 2037, out,
                                                   cIKWLanguageUtility::kDateMonthNameDayYear);
    EXPECT_EQ(out.str(), "5 February, 2037");
    manager = nullptr;
    delete fw;
}

} // namespace
