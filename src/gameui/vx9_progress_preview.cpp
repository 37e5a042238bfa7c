#include "gameui/vx9_progress_preview.h"

#include "framework/core/jn_sys_serv_ptr.h"
#include "gameui/vx9_progress_screen.h"
#include "gfx2d/system/kw_canvas_interface.h"
#include "gfx2d/system/kw_graphic_system_interface.h"
#include "ground/auto_ref_count.h"
#include "util/system/threads/jn_thread.h"
#include "util/text/jn_string.h"

namespace nVX9GameUI {

bool RunProgressScreenPreview(bool obliteration, uint32 millisecondsPerStage) {
    nJNSysServ::tGraphicSystem gs;
    cIKWCanvas* canvas = gs ? gs->GetCanvas() : nullptr;
    if (canvas == nullptr)
        return false;
    const cJNRect area = canvas->GetArea();
    cJNAutoRefCount<cVX9ProgressScreen> screen(new cVX9ProgressScreen(cJNRect(0, 0, area.Width(), area.Height()),
                                                                      obliteration));
    bool shown = screen->Init() && screen->Buffer() != nullptr;
    if (shown && !obliteration)
        shown = screen->LoadDefaultThumbnails(0, 1);
    if (shown) {
        constexpr uint32 kRefreshMs = 250;
        const char* const kStages[] = {"Loading the terrain", "Placing the buildings", "Starting the simulation"};
        for (const char* stage : kStages) {
            screen->SetCaption(0, cJNString(stage));
            for (uint32 t = 0; t < millisecondsPerStage; t += kRefreshMs) {
                cJNThread::SleepCurrentThread(kRefreshMs * 1000);
                screen->SetCaption(1, cJNString());
            }
        }
    }
    screen->Shutdown();
    // The screens under it are painted again at the next frame.
    nJNSysServ::tGraphicSystem2 gs2;
    if (gs2)
        gs2->RequestFrame();
    return shown;
}

} // namespace nVX9GameUI
