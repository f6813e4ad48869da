// The start that the window's benchmarks share: a display, a wx application that only
// starts, the archive and image handlers, and the skin of the build tree.
#ifndef BENCH_WINDOW_BENCH_H
#define BENCH_WINDOW_BENCH_H

#include <cstdio>
#include <cstdlib>

#include <wx/app.h>
#include <wx/filesys.h>
#include <wx/fs_arc.h>
#include <wx/image.h>
#include <wx/init.h>

#include "common/paths.h"
#include "common/skin.h"

namespace bench {

class WindowBenchApp : public wxApp {
  public:
    bool OnInit() override { return true; }
};

// Starts wxWidgets on the display and reads the skin; false, with the reason on stderr,
// without a display or without the build tree's skin description.
inline bool StartWindowBench(int argc, char** argv) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || display[0] == '\0') {
        std::fprintf(stderr, "needs a display: xvfb-run -a %s\n", argv[0]);
        return false;
    }
    wxApp::SetInstance(new WindowBenchApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        return false;
    }
    wxFileSystem::AddHandler(new wxArchiveFSHandler);
    wxInitAllImageHandlers();
    LoadSkin(GetSkinFilePath());
    if (GetSkinEntry("/face/kindwindow") == nullptr || GetSkinEntry("/face/listwindow") == nullptr) {
        std::fprintf(stderr, "no skin description under %s\n",
                     static_cast<const char*>(GetSkinFilePath().utf8_str()));
        return false;
    }
    return true;
}

}  // namespace bench

#endif
