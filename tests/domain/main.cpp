// Entry of the domain tests: wxWidgets is initialised as a console application (no display
// is opened), with every image handler, and a failed wx assertion fails the running test
// instead of opening a dialog.
#include <unistd.h>

#include <cstdio>

#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/init.h>

namespace {

void FailOnAssert(const wxString& file, int line, const wxString& function,
                  const wxString& condition, const wxString& message) {
    ADD_FAILURE_AT(file.utf8_str().data(), line)
        << "wx assertion \"" << condition.utf8_str().data() << "\" in "
        << function.utf8_str().data() << ": " << message.utf8_str().data();
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    wxInitializer initializer(argc, argv);
    if (!initializer.IsOk()) {
        fprintf(stderr, "wxWidgets could not be initialised\n");
        return 1;
    }
    wxSetAssertHandler(FailOnAssert);
    wxInitAllImageHandlers();
    const int result = RUN_ALL_TESTS();
    // A detached worker that has just sent its last event may still be leaving wx's thread
    // code; running the library's exit handlers under it can crash the process. The tests
    // are over, so end without them.
    std::fflush(nullptr);
    _exit(result);
}
