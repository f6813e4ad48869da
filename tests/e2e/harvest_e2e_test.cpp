// The whole program driven as a person drives it: build/bin/harvest started on a fixture
// backup root under the test display, real pointer and keyboard input through xdotool, and
// the results read back from the screen and from the recovered files. Where the program's
// controls are is learnt by laying out the same screens in this process (same skin, same
// fonts), so that no coordinate is guessed.
#include "e2e/e2e_support.h"

namespace {

using namespace e2e;

TEST(Harvest, RecoversCheckedNotesAndPhotosFromASampleBackup) {
    ASSERT_FALSE(Shell("command -v xdotool").empty()) << "xdotool is needed (scripts/setup)";
    LoadSkin(GetSkinFilePath());
    const Layout layout = MeasureLayout();

    const SampleRun run([](const std::string& root) { fixture::WriteSampleBackups(root); });
    const std::string &dataHome = run.dataHome, &home = run.home, &root = run.root;
    const std::string& before = run.before;
    const std::vector<std::shared_ptr<RecordList>>& sample = run.sample;
    ASSERT_TRUE(sample[kKindNotes] && sample[kKindNotes]->Size() >= 2);
    ASSERT_TRUE(sample[kKindPhotos] && sample[kKindPhotos]->Size() >= 3);

    const std::string title = GetApplicationTitle().utf8_string();
    Program program(dataHome, home);
    // Declared after the program, so that it looks before the program is stopped.
    SnapshotOnFailure snapshot;
    ASSERT_TRUE(WaitFor([&] { return WindowsNamed(title).size() == 1; })) << "the main frame";
    const std::string frameId = WindowsNamed(title)[0];
    const wxPoint origin = WindowRect(frameId).GetPosition();
    const auto at = [&](const wxPoint& p) { return origin + p; };
    const auto area = [&](const wxRect& r) {
        return wxRect(origin + r.GetPosition(), r.GetSize());
    };

    // The backup list: three rows with their texts, nothing below them.
    // A frame that is mapped but not painted yet is all ink, so wait for the whole picture.
    ASSERT_TRUE(WaitFor([&] {
        return Ink(area(layout.listRow[2])) > 50 && Ink(area(layout.listRow[3])) == 0;
    })) << "rows are shown";
    EXPECT_GT(Ink(area(layout.listRow[0])), 50);
    EXPECT_GT(Ink(area(layout.listRow[1])), 50);
    EXPECT_EQ(Ink(area(layout.listRow[3])), 0);

    // The encrypted backup asks for its password; Escape goes back to the list.
    Click(at(layout.listCell[1][1]));
    Click(at(layout.scanButton));
    ASSERT_TRUE(WaitFor([&] { return WindowsNamed("Encrypted Backup").size() == 1; }))
        << "the password dialog";
    Key("Escape");
    ASSERT_TRUE(WaitFor([&] { return WindowsNamed("Encrypted Backup").empty(); }));
    EXPECT_EQ(WindowsNamed(title).size(), 1u);
    EXPECT_GT(Ink(area(layout.listRow[0])), 50) << "still on the backup list";

    // Open the sample device and wait for the gauge to fill.
    Click(at(layout.listCell[0][1]));
    Click(at(layout.scanButton));
    const wxRect gaugeEnd(origin + layout.gauge.GetTopRight() - wxPoint(4, 0),
                          wxSize(4, layout.gauge.height));
    ASSERT_TRUE(WaitFor([&] { return Colour(gaugeEnd) > 0; })) << "the gauge reaches 100";
    Sleep(300);
    // The labels of every kind but the selected first one, to compare after reopening.
    const wxPoint firstItem = layout.kindItem[1];
    const wxRect labels(
        origin + wxPoint(layout.tree.x, firstItem.y - 10),
        wxSize(layout.tree.width, layout.kindItem[kKindPhotos].y - firstItem.y + 20));
    const Pixels counts = Grab(labels);
    EXPECT_GT(Ink(area(layout.listRowArea[0])), 20) << "the call history is shown";

    // Tick two notes and two photos, and recover both kinds at once into a folder typed
    // into the dialog.
    Click(at(layout.kindItem[kKindNotes]));
    Click(at(layout.listCheck[0]));
    Click(at(layout.listCheck[1]));
    Click(at(layout.kindItem[kKindPhotos]));
    ASSERT_TRUE(WaitFor([&] { return Colour(area(layout.photoArea[0][2])) > 100; }))
        << "the thumbnails arrive";
    Click(at(layout.photoCell[0][0]));
    Click(at(layout.photoCell[0][2]));
    Click(at(layout.recover));
    ChooseOutputFolder("~/notes-out");
    ExpectNotesPage(home + "/notes-out/Notes/Notes.html", *sample[kKindNotes]);
    ExpectCopies(home + "/notes-out/Photos/", *sample[kKindPhotos], {0, 2});
    EXPECT_EQ(Shell("ls " + Quoted(home + "/notes-out/Photos") + " | wc -l"), "2\n");
    CloseMessageBox(title, frameId);

    // Back, then the same backup again: the counts come from memory. The backup is moved
    // away meanwhile, so a second reading would find nothing.
    Click(at(layout.back));
    // (Row 0 is still selected, in the selection's colours.)
    ASSERT_TRUE(WaitFor([&] {
        return Ink(area(layout.listRow[1])) > 50 && Ink(area(layout.listRow[3])) == 0;
    })) << "the list again";
    const std::string backup = root + "0-sample-iphone";
    ASSERT_EQ(rename(backup.c_str(), (backup + ".away").c_str()), 0);
    Click(at(layout.listCell[0][1]));
    Click(at(layout.scanButton));
    Sleep(1000);
    EXPECT_TRUE(Grab(labels) == counts) << "the tree shows the same counts";
    ASSERT_EQ(rename((backup + ".away").c_str(), backup.c_str()), 0);

    EXPECT_TRUE(program.Running());
    program.Stop();
    EXPECT_EQ(fixture::TreeDigest(root), before) << "the backups are unchanged";
}

// A phone of today: the Manifest.db layout and the newer databases, listed, scanned and
// recovered like the older backups.
TEST(Harvest, RecoversFromABackupInTodaysLayout) {
    ASSERT_FALSE(Shell("command -v xdotool").empty()) << "xdotool is needed (scripts/setup)";
    LoadSkin(GetSkinFilePath());
    const Layout layout = MeasureLayout();

    const SampleRun run([](const std::string& root) { fixture::WriteTodaysPhone(root); });
    const std::string &dataHome = run.dataHome, &home = run.home, &root = run.root;
    const std::string& before = run.before;
    const std::vector<std::shared_ptr<RecordList>>& sample = run.sample;
    ASSERT_TRUE(sample[kKindNotes] && sample[kKindNotes]->Size() >= 2);
    ASSERT_TRUE(sample[kKindCameraRoll] && sample[kKindCameraRoll]->Size() >= 3);

    const std::string title = GetApplicationTitle().utf8_string();
    Program program(dataHome, home);
    SnapshotOnFailure snapshot;
    ASSERT_TRUE(WaitFor([&] { return WindowsNamed(title).size() == 1; })) << "the main frame";
    const std::string frameId = WindowsNamed(title)[0];
    const wxPoint origin = WindowRect(frameId).GetPosition();
    const auto at = [&](const wxPoint& p) { return origin + p; };
    const auto area = [&](const wxRect& r) {
        return wxRect(origin + r.GetPosition(), r.GetSize());
    };
    ASSERT_TRUE(WaitFor([&] {
        return Ink(area(layout.listRow[0])) > 50 && Ink(area(layout.listRow[1])) == 0;
    })) << "the one backup is listed";

    Click(at(layout.listCell[0][1]));
    Click(at(layout.scanButton));
    const wxRect gaugeEnd(origin + layout.gauge.GetTopRight() - wxPoint(4, 0),
                          wxSize(4, layout.gauge.height));
    ASSERT_TRUE(WaitFor([&] { return Colour(gaugeEnd) > 0; })) << "the gauge reaches 100";
    Sleep(300);

    Click(at(layout.kindItem[kKindNotes]));
    Click(at(layout.listCheck[0]));
    Click(at(layout.listCheck[1]));
    Click(at(layout.kindItem[kKindCameraRoll]));
    ASSERT_TRUE(WaitFor([&] { return Colour(area(layout.photoArea[0][2])) > 100; }))
        << "the thumbnails arrive";
    Click(at(layout.photoCell[0][0]));
    Click(at(layout.photoCell[0][2]));
    Click(at(layout.recover));
    ChooseOutputFolder("~/photos-out");
    ExpectNotesPage(home + "/photos-out/Notes/Notes.html", *sample[kKindNotes]);
    ExpectCopies(home + "/photos-out/Camera Roll/", *sample[kKindCameraRoll], {0, 2});
    EXPECT_EQ(Shell("ls " + Quoted(home + "/photos-out/Camera Roll") + " | wc -l"), "2\n");
    CloseMessageBox(title, frameId);

    EXPECT_TRUE(program.Running());
    program.Stop();
    EXPECT_EQ(fixture::TreeDigest(root), before) << "the backup is unchanged";
}

}  // namespace
