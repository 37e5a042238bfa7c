// The typed makers of the window control manager: each makes one control through the object model
// and dresses it with the default look from the manager's tables (fonts, images, colours), so that
// every control made this way looks alike. Missing defaults leave the control without them.
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "ground/auto_ref_count.h"
#include "ui/base/controls/control_faces.h"
#include "ui/base/controls/kw_win_ctrl_mgr.h"
#include "ui/base/win/kw_win_interface.h"
#include "ui/interfaces/kw_font_interface.h"
#include "util/text/jn_string.h"

namespace {

namespace ids = nKWControlIDs;

constexpr uint32 kMakerButtonFont = 0x68963c54;
constexpr uint32 kMakerSystemFont = 0x68963c4c;
constexpr uint32 kMakerButtonImage = 0xe8963ef1;
constexpr uint32 kMakerSliderImageHorizontal = 0x88963ec1;
constexpr uint32 kMakerSliderImage = 0xa8963ec4;
constexpr uint32 kMakerScrollbarImage = 0xe8963ec7;
constexpr uint32 kMakerSpinnerImage = 0x68963ed6;
constexpr uint32 kMakerControlFace = 0x28963f93;
constexpr uint32 kMakerDarkOutline = 0xa8963fad;
constexpr uint32 kMakerLightOutline = 0x08963faf;

} // namespace

cIKWWinBtn* cKWWinCtrlMgr::CreateButton(uint32 style, uint32 id, const cIKWString& caption, cIKWBuffer* image,
                                        const cJNRect* imageRect, uint32 keyEquivalent) {
    cIKWWinBtn* button = Make<cIKWWinBtn>(ids::kButtonClass, ids::kIButton);
    if (button == nullptr)
        return nullptr;
    cIKWFont* font = SystemFont(kMakerButtonFont);
    if (image == nullptr)
        image = SystemBMP(kMakerButtonImage);
    cIKWWin* window = button->AsIKWWin();
    window->SetID(id);
    window->SetCaption(caption);
    window->SetFillColor(DefaultColor(kMakerControlFace));
    button->SetFont(font);
    button->SetStyle(style, image, imageRect);
    window->SetKeyEquivalent(keyEquivalent);
    return button;
}

cIKWWinBtn* cKWWinCtrlMgr::CreateButton(uint32 id, const cIKWString& caption, cIKWBuffer* image,
                                        const cJNRect* imageRect, uint32 keyEquivalent) {
    return CreateButton(2, id, caption, image, imageRect, keyEquivalent);
}

cIKWWinBtn* cKWWinCtrlMgr::CreateFixedButton(uint32 id, const cIKWString& caption, cIKWBuffer* image,
                                             const cJNRect* imageRect, uint32 keyEquivalent) {
    return CreateButton(2, id, caption, image, imageRect, keyEquivalent);
}

cIKWWinBtn* cKWWinCtrlMgr::CreateToggleButton(uint32 id, const cIKWString& caption, cIKWBuffer* image,
                                              const cJNRect* imageRect, uint32 keyEquivalent) {
    return CreateButton(3, id, caption, image, imageRect, keyEquivalent);
}

cIKWWinBtn* cKWWinCtrlMgr::CreateFixedToggleButton(uint32 id, const cIKWString& caption, cIKWBuffer* image,
                                                   const cJNRect* imageRect, uint32 keyEquivalent) {
    return CreateButton(3, id, caption, image, imageRect, keyEquivalent);
}

cIKWWinBtn* cKWWinCtrlMgr::CreateRadioCheck(uint32 id, const cIKWString& caption, cIKWBuffer* image,
                                            const cJNRect* imageRect, uint32 keyEquivalent) {
    return CreateButton(4, id, caption, image, imageRect, keyEquivalent);
}

cIKWWinBtn* cKWWinCtrlMgr::CreateCheckBox(uint32 id, const cIKWString& caption, cIKWBuffer* image,
                                          const cJNRect* imageRect, uint32 keyEquivalent) {
    return CreateButton(4, id, caption, image, imageRect, keyEquivalent);
}

cIKWWinBtn* cKWWinCtrlMgr::CreateRadioButton(uint32 id, const cIKWString& caption, cIKWBuffer* image,
                                             const cJNRect* imageRect, uint32 keyEquivalent) {
    return CreateButton(4, id, caption, image, imageRect, keyEquivalent);
}

cIKWWinText* cKWWinCtrlMgr::CreateLabel(uint32 id, const cIKWString& caption) {
    cIKWWinText* text = Make<cIKWWinText>(ids::kTextClass, ids::kIText);
    if (text == nullptr)
        return nullptr;
    cIKWFont* font = SystemFont(kMakerSystemFont);
    const uint32 color = font != nullptr ? font->GetFontColor() : 0;
    cIKWWin* window = text->AsIKWWin();
    window->SetID(id);
    window->SetCaption(caption);
    text->SetFont(font);
    text->SetTextColor(color);
    text->SetAlignment(1);
    text->SetBackgroundOpaque(false);
    text->SetWinTextFlag(2, false);
    text->FitWindowToText(false, false);
    return text;
}

cIKWWinOptGrp* cKWWinCtrlMgr::CreateOptGrp(uint32 id, const cIKWString& caption, const cJNRect* rect) {
    cIKWWinOptGrp* group = Make<cIKWWinOptGrp>(ids::kOptGrpClass, ids::kIOptGrp);
    if (group == nullptr)
        return nullptr;
    cIKWWin* window = group->AsIKWWin();
    window->SetID(id);
    window->SetCaption(caption);
    if (rect != nullptr)
        window->SetArea(*rect);
    group->SetOptGrpFlag(1, true);
    group->SetOptGrpFlag(4, false);
    group->SetOptGrpFlag(8, true);
    const uint32 dark = DefaultColor(kMakerDarkOutline);
    const uint32 light = DefaultColor(kMakerLightOutline);
    group->SetOutlineColors(dark, dark, light, dark);
    group->SetAutoFillType(0, rect != nullptr ? rect->Height() : 128);
    return group;
}

cIKWWinBMP* cKWWinCtrlMgr::CreateWinBMP(uint32 id, cIKWBuffer* bitmap, bool sizeToImage) {
    cIKWWinBMP* picture = Make<cIKWWinBMP>(ids::kBMPClass, ids::kIBMP);
    if (picture == nullptr)
        return nullptr;
    cIKWWin* window = picture->AsIKWWin();
    window->SetID(id);
    picture->SetBMP(bitmap);
    if (sizeToImage && bitmap != nullptr)
        window->SetSize(int32(bitmap->Width()), int32(bitmap->Height()));
    return picture;
}

cIKWWinSlider* cKWWinCtrlMgr::CreateSlider(uint32 id, uint32 direction, int32 minimum, int32 maximum,
                                           int32 value) {
    cIKWWinSlider* slider = Make<cIKWWinSlider>(ids::kSliderClass, ids::kISlider);
    if (slider == nullptr)
        return nullptr;
    slider->AsIKWWin()->SetID(id);
    slider->SetDirection(direction);
    slider->SetImage(SystemBMP(direction == 1 ? kMakerSliderImageHorizontal : kMakerSliderImage), nullptr);
    slider->SetMinimumValue(minimum);
    slider->SetMaximumValue(maximum);
    slider->SetValue(value);
    return slider;
}

cIKWWinScrollbar* cKWWinCtrlMgr::CreateScrollbar(uint32 id, uint32 direction, int32 minimum, int32 maximum,
                                                 int32 value) {
    cIKWWinScrollbar* bar = Make<cIKWWinScrollbar>(ids::kScrollbarClass, ids::kIScrollbar);
    if (bar == nullptr)
        return nullptr;
    bar->AsIKWWin()->SetID(id);
    cJNAutoRefCount<cIKWWinSlider> slider;
    if (bar->QueryInterface(ids::kISlider, slider.AsPPVoidParam())) {
        slider->SetDirection(direction);
        slider->SetImage(SystemBMP(kMakerScrollbarImage), nullptr);
        slider->SetMinimumValue(minimum);
        slider->SetMaximumValue(maximum);
    }
    bar->SetValue(value);
    return bar;
}

cIKWWinSpinner* cKWWinCtrlMgr::CreateSpinner(uint32 id, uint32 type, int32 minimum, int32 maximum, int32 step,
                                             int32 value) {
    cIKWWinSpinner* spinner = Make<cIKWWinSpinner>(ids::kSpinnerClass, ids::kISpinner);
    if (spinner == nullptr)
        return nullptr;
    spinner->SetImage(SystemBMP(kMakerSpinnerImage), nullptr);
    spinner->SetMinMax(minimum, maximum);
    spinner->SetValue(value);
    spinner->SetStepSize(step);
    spinner->SetSpinnerType(type);
    const uint32 dark = DefaultColor(kMakerDarkOutline);
    const uint32 light = DefaultColor(kMakerLightOutline);
    spinner->SetOutlineColors(dark, dark, light, light);
    spinner->SetFontColor(2, DefaultColor(kMakerControlFace));
    spinner->AsIKWWin()->SetID(id);
    return spinner;
}

cIKWWinLineInput* cKWWinCtrlMgr::CreateLineInput(uint32 id, bool editable) {
    cIKWWinLineInput* input = Make<cIKWWinLineInput>(ids::kLineInputClass, ids::kILineInput);
    if (input == nullptr)
        return nullptr;
    input->SetEditable(editable);
    input->SetOutlineType(2);
    input->SetOutlineColor(0, DefaultColor(kMakerDarkOutline));
    input->SetOutlineColor(1, DefaultColor(kMakerLightOutline));
    input->AsIKWWin()->SetID(id);
    return input;
}
