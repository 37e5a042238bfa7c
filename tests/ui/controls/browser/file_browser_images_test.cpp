// The file browser's own pictures: the seven row icons, the two button strips and the drop-down
// arrow drawn when the control manager has none, checked at the pixels that say what they are and
// drawn together (and the browser with its children) for a picture reviewed once by eye; and a strip
// of icons from the control manager taking their place.
#include <gtest/gtest.h>

#include "ui/controls/browser/file_browser.h"
#include "ui/controls/control_pictures.h"
#include "ui/controls/controls_world.h"
#include "ui/interfaces/kw_font_interface.h"
#include "util/io/io_test_folder.h"

namespace {

using namespace ctltest;
using FB = cKWWinFileBrowser;

class FileBrowserImages : public ControlsWorld {
protected:
    FileBrowserImages() : ControlsWorld(400, 320) {}
    uint32 Native(uint8 r, uint8 g, uint8 b) { return screen.pixels->ConvertRGBValueToNative(r, g, b); }
    // Pixels compare without the alpha byte: the buffers keep what the drawing wrote.
    static uint32 RGB(cIKWBuffer* b, int32 x, int32 y) { return b->GetPixel(x, y) & 0xffffffu; }
    // The ground of the pictures: the starter skin, Sans at 11 points as the system font, and a grey
    // backdrop over the whole screen for the windows drawn.
    ProbeWin* PictureGround() {
        InstallSkin(controls);
        font = SansFont(11);
        controls->SetSystemFont(0x68963c4c, font);
        ProbeWin* backdrop = AddProbe("backdrop", cJNRect(0, 0, 400, 320));
        backdrop->onPaint = [](ProbeWin& w) {
            w.GetDrawContext()->SetColor(0xffc0c0c0u);
            w.GetDrawContext()->Fill(*w.GetAreaToDrawTo());
        };
        return backdrop;
    }
    cJNAutoRefCount<cIKWFont> font;
};

TEST_F(FileBrowserImages, DrawnIconsAndButtonsAtTheirTellingPixels) {
    cJNAutoRefCount<FB> browser(new FB);
    TestFolder root;
    browser->SetRootFolders({root.Path()});
    Add(browser.get(), cJNRect(0, 0, 396, 236));
    for (uint32 type = 0; type < 7; ++type) {
        cIKWBuffer* icon = browser->Icon(type);
        ASSERT_NE(icon, nullptr) << type;
        EXPECT_EQ(icon->Width(), 18u);
        EXPECT_EQ(icon->Height(), 17u);
        EXPECT_TRUE(icon->IsPixelTransparent(0, 0)) << type;
    }
    EXPECT_EQ(RGB(browser->Icon(FB::kIconFile), 5, 5), 0xffffffu) << "the page is white";
    EXPECT_EQ(RGB(browser->Icon(FB::kIconFolder), 5, 8), 0xfff890u) << "folder yellow";
    EXPECT_EQ(RGB(browser->Icon(FB::kIconParent), 6, 9), 0u) << "the arrow's shaft";
    EXPECT_EQ(RGB(browser->Icon(FB::kIconDrive), 11, 7), 0x00c800u) << "the drive's green light";
    EXPECT_TRUE(browser->Icon(FB::kIconDisc)->IsPixelTransparent(10, 7)) << "the disc's hole";
    cIKWBuffer* parent = browser->ButtonImage(FB::kButtonParent);
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->Width(), 84u);
    EXPECT_EQ(parent->Height(), 22u);
    EXPECT_EQ(RGB(parent, 8, 10), 0x7d7d7du) << "grey 125 in frame 0";
    EXPECT_EQ(RGB(parent, 29, 10), 0u) << "black in frame 1";
    EXPECT_EQ(RGB(parent, 63, 5), 0xffffffu) << "frame 3 raised";
    cIKWBuffer* arrow = nullptr;
    ASSERT_TRUE(FB::CreateComboDownArrowBuffer(arrow));
    EXPECT_EQ(arrow->Width(), 64u);
    EXPECT_EQ(RGB(arrow, 16 * 3 + 7, 8), 0u);
    EXPECT_TRUE(arrow->IsPixelTransparent(16 * 3 + 6, 8));
    arrow->Release();
}

TEST_F(FileBrowserImages, AStripFromTheControlManagerServesEveryIcon) {
    cIKWBuffer* made = nullptr;
    ASSERT_TRUE(nKWWinHost::Graphics().CreateBuffer(&made));
    cJNAutoRefCount<cIKWBuffer> strip(made);
    made->Release();
    ASSERT_TRUE(strip->Init(7 * 18, 17, MakeColorType(cKWBufferColorType::kColorTypeARGB8888)));
    strip->Fill(strip->ConvertRGBValueToNative(255, 0, 255), nullptr);
    for (int32 k = 0; k < 7; ++k)
        strip->Fill(strip->ConvertRGBValueToNative(uint8(10 * k), 100, 50), cJNRect(k * 18 + 2, 2, k * 18 + 16, 15),
                    nullptr);
    controls->SetSystemBMP(0xa8963eea, strip.get());
    cJNAutoRefCount<FB> browser(new FB);
    TestFolder root;
    browser->SetRootFolders({root.Path()});
    Add(browser.get(), cJNRect(0, 0, 396, 236));
    for (uint32 type = 0; type < 7; ++type) {
        EXPECT_EQ(RGB(browser->Icon(type), 5, 5), (uint32(10 * type) << 16) | 0x006432u) << type;
        EXPECT_TRUE(browser->Icon(type)->IsPixelTransparent(0, 0)) << type;
    }
}

TEST_F(FileBrowserImages, ThePicturesAndTheBrowser) {
    ProbeWin* backdrop = PictureGround();
    // A root with a name of its own (the look-in field shows it), a folder and a few files.
    TestFolder root;
    root.MakeFolder("Saved cities/Old towns");
    for (const char* file : {"Harbour.cty", "Millbrook.cty", "notes.txt", "A rather long city name for a small list.cty"})
        root.WriteFile(std::string("Saved cities/") + file, "x");
    auto* browser = new FB;
    browser->SetRootFolders({root / "Saved cities"});
    browser->SetBackgroundColor(browser->MakeFillColor(124, 144, 255));
    Add(browser, cJNRect(2, 2, 398, 238), backdrop);
    // The pictures in a row under the browser, each on the grey ground.
    std::vector<cJNAutoRefCount<cIKWBuffer>> images;
    for (uint32 type = 0; type < 7; ++type)
        images.emplace_back(browser->Icon(type));
    for (uint32 type : {uint32(FB::kButtonParent), uint32(FB::kButtonNewFolder)})
        images.emplace_back(browser->ButtonImage(type));
    cIKWBuffer* arrow = nullptr;
    ASSERT_TRUE(FB::CreateComboDownArrowBuffer(arrow));
    images.emplace_back(arrow);
    arrow->Release();
    int32 x = 4, y = 246;
    for (auto& image : images) {
        const int32 w = int32(image->Width()), h = int32(image->Height());
        if (x + w > 396) {
            x = 4;
            y += 26;
        }
        ProbeWin* holder = AddProbe("image", cJNRect(x, y, x + w, y + h), backdrop);
        cIKWBuffer* shown = image.get();
        holder->onPaint = [shown](ProbeWin& win) {
            cJNRect whole;
            shown->GetBufferArea(whole);
            win.GetDrawContext()->Blt(shown, whole, *win.GetAreaToDrawTo());
        };
        x += w + 6;
    }
    manager->Plot();
    EXPECT_EQ(CompareWithExpected(PictureOf(screen.pixels), "file_browser"), "");
}

// The folder list pulled down under the look-in field, from a folder two below the root: the root
// by its folder's name with the drive icon, then each folder deeper in by one step, the folder shown
// chosen.
TEST_F(FileBrowserImages, TheFolderListPulledDown) {
    ProbeWin* backdrop = PictureGround();
    TestFolder root;
    root.MakeFolder("Saved cities/Old towns/Harbour side");
    root.WriteFile("Saved cities/Old towns/Harbour side/Quay.cty", "x");
    auto* browser = new FB;
    browser->SetRootFolders({root / "Saved cities"});
    browser->SetCurrentDirectoryLocation(cJNString(root / "Saved cities/Old towns/Harbour side"));
    browser->SetBackgroundColor(browser->MakeFillColor(124, 144, 255));
    Add(browser, cJNRect(2, 2, 398, 238), backdrop);
    manager->Plot();
    ASSERT_TRUE(browser->PullDriveListDown());
    manager->Plot();
    EXPECT_EQ(CompareWithExpected(PictureOf(screen.pixels), "file_browser_drop_down"), "");
    browser->PullDriveListUp();
}

} // namespace

namespace {

// A strip from the control manager shorter than seven icons, or of another depth, and button
// pictures of no size: every row icon is still 18 x 17 and nothing is read outside what was given.
TEST_F(FileBrowserImages, AShortOrOddStripFromTheControlManager) {
    struct Case {
        uint32 width, height;
        cKWBufferColorType::eColorType type;
    };
    for (const Case& c : {Case{2 * 18, 17, cKWBufferColorType::kColorTypeARGB8888},
                          Case{7 * 18, 5, cKWBufferColorType::kColorTypeARGB8888},
                          Case{7 * 18, 17, cKWBufferColorType::kColorTypeDefault16}, Case{1, 1, cKWBufferColorType::kColorTypeDefault16}}) {
        cIKWBuffer* made = nullptr;
        ASSERT_TRUE(nKWWinHost::Graphics().CreateBuffer(&made));
        cJNAutoRefCount<cIKWBuffer> strip(made);
        made->Release();
        ASSERT_TRUE(strip->Init(c.width, c.height, MakeColorType(c.type)));
        strip->Fill(strip->ConvertRGBValueToNative(10, 100, 50), nullptr);
        controls->SetSystemBMP(0xa8963eea, strip.get());
        cIKWBuffer* tiny = nullptr;
        ASSERT_TRUE(nKWWinHost::Graphics().CreateBuffer(&tiny));
        ASSERT_TRUE(tiny->Init(1, 1, MakeColorType(c.type)));
        controls->SetSystemBMP(0x683db4e5, tiny);
        controls->SetSystemBMP(0x683db4e6, tiny);
        controls->SetSystemBMP(0x68963ed8, tiny);
        tiny->Release();
        cJNAutoRefCount<FB> browser(new FB);
        TestFolder root;
        root.MakeFolder("Saved cities");
        browser->SetRootFolders({root.Path()});
        Add(browser.get(), cJNRect(0, 0, 396, 236));
        for (uint32 type = 0; type < 7; ++type) {
            cIKWBuffer* icon = browser->Icon(type);
            ASSERT_NE(icon, nullptr) << type;
            EXPECT_EQ(icon->Width(), 18u) << type;
            EXPECT_EQ(icon->Height(), 17u) << type;
        }
        manager->Plot();
        Main()->ChildDelete(browser.get());
        manager->ProcessPostedMessages();
    }
}

} // namespace
