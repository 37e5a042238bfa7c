// A budget failure in the running game: while no dialog may open it waits, one of its kind at most,
// and at the first frame in which one may it is shown, or dropped without a dialog and without
// leaving the city when the player allows no pop-ups.
#include <gtest/gtest.h>

#include "app/city_life/city_app_fixture.h"
#include "city/city/vx9_city_interface.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "framework/messages/kw_message2.h"
#include "ground/auto_ref_count.h"
#include "view/vx9_view3d_win.h"

namespace cityviewbudget {

constexpr uint32 kMsgBudgetFailure = 0xAA5CF1E3;

class CityViewBudgetFailure : public citylife::CityAppTest {
protected:
    static void PostFailure() {
        cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard());
        message->SetType(kMsgBudgetFailure);
        ASSERT_TRUE(QP::spMS2->MessagePost(message, false));
    }
};

TEST_F(CityViewBudgetFailure, WaitsWhileUnsafeAndIsDroppedWithPopUpsOff) {
    cIVX9City* city = MakeCity();
    ASSERT_NE(city, nullptr);
    Run(2);
    auto* view = static_cast<cVX9View3DWin*>(QP::spView3D);
    ASSERT_NE(view, nullptr) << "the city view did not start";
    city->UIIncreaseLockCount();
    PostFailure();
    PostFailure();
    Run(3);
    EXPECT_EQ(view->DeferredMessageCount(), 1u) << "two failures wait as one";
    EXPECT_EQ(app->GetCity(), city);
    city->UIDecreaseLockCount();
    Run(3);
    EXPECT_EQ(view->DeferredMessageCount(), 0u);
    EXPECT_EQ(app->GetCity(), city) << "dropped without leaving the city";
}

} // namespace cityviewbudget

namespace cityviewbudget {

TEST_F(CityViewBudgetFailure, ShownOnceSafeWithPopUpsOnAndTheGameGoesToTheRegion) {
    cIVX9City* city = MakeCity();
    ASSERT_NE(city, nullptr);
    Run(2);
    auto* view = static_cast<cVX9View3DWin*>(QP::spView3D);
    ASSERT_NE(view, nullptr);
    app->SetPopupDialogsEnabled(true);
    city->UIIncreaseLockCount();
    PostFailure();
    Run(2);
    ASSERT_EQ(view->DeferredMessageCount(), 1u);
    city->UIDecreaseLockCount();
    Run(6);
    EXPECT_EQ(view->DeferredMessageCount(), 0u);
    EXPECT_EQ(app->GetCity(), nullptr) << "the game left the bankrupt city for the region";
    app->SetPopupDialogsEnabled(false);
}

} // namespace cityviewbudget
