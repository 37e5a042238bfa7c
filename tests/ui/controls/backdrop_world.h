// A controls world for the tests that paint controls and compare the pictures: the starter skin,
// the 11-point system font and a backdrop of one colour under everything, with the picture of the
// screen as drawn and a place to keep it when a comparison fails.
#pragma once

#include <string>

#include "control_pictures.h"
#include "controls_world.h"
#include "gfx2d/test_picture_folders.h"
#include "ui/interfaces/kw_font_interface.h"

namespace ctltest {

class BackdropWorld : public ControlsWorld {
protected:
    BackdropWorld(int32 width, int32 height) : ControlsWorld(width, height) {
        EXPECT_EQ(InstallSkin(controls), SkinEntries().size()) << "the starter skin of the built data folder";
        controls->SetSystemFont(0x68963c4c, SansFont(11));
        backdrop = AddProbe("backdrop", cJNRect(0, 0, width, height));
        backdrop->onPaint = [](ProbeWin& w) {
            w.GetDrawContext()->SetColor(0xff506070u);
            w.GetDrawContext()->Fill(*w.GetAreaToDrawTo());
        };
    }
    Picture Painted() {
        manager->Plot();
        return PictureOf(screen.pixels);
    }
    static void Keep(const Picture& p, const std::string& name) {
        WritePng(ActualPicturePath("ui_controls", name + ".png"), p);
    }

    ProbeWin* backdrop = nullptr;
};

} // namespace ctltest
