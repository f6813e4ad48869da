// The thumbnail worker: the size of a thumbnail, the worker's batches of images (it makes
// no bitmap), the window-thread half that turns each batch into bitmaps with the theme's
// placeholder for files that are no picture, and a worker whose screen has gone.
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include <cstring>

#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/mstream.h>

#include "../domain/test_support.h"
#include "backup_builder.h"
#include "common/events.h"
#include "common/image_util.h"
#include "common/task_thread.h"
#include "window/content/thumbnail_worker.h"

using testing_support::EventCollector;
using testing_support::PumpUntil;

namespace {

using harvest::Photo;
using harvest::RecordList;
using harvest::ThumbnailBatch;
using harvest::ThumbnailWorker;
using testing_support::RunHere;

struct SizeCase {
    const char* name;
    int width;
    int height;
    int thumbWidth;
    int thumbHeight;
};

void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.name;
}

class ThumbnailSizeTest : public testing::TestWithParam<SizeCase> {};

TEST_P(ThumbnailSizeTest, FitsOneHundredSquare) {
    const SizeCase& c = GetParam();
    EXPECT_EQ(ThumbnailWorker::ThumbnailSize(c.width, c.height),
              wxSize(c.thumbWidth, c.thumbHeight));
}

INSTANTIATE_TEST_SUITE_P(Sizes, ThumbnailSizeTest,
                         testing::Values(SizeCase{"landscape", 3264, 2448, 100, 75},
                                         SizeCase{"portrait", 1000, 2000, 50, 100},
                                         SizeCase{"square", 640, 640, 100, 100},
                                         SizeCase{"small", 20, 10, 100, 50},
                                         SizeCase{"hairline_tall", 1, 10000, 1, 100},
                                         SizeCase{"hairline_wide", 10000, 1, 100, 1}),
                         [](const testing::TestParamInfo<SizeCase>& row) {
                             return row.param.name;
                         });

// Photos whose files are a portrait picture, a square picture and a file that is no picture,
// in a backup read through the reader; the same backup encrypted beside it, unlocked. Four
// more stored files are made hostile by the test that needs them.
class ThumbnailWorkerTest : public testing::Test {
  protected:
    void SetUp() override {
        const auto save = [](int width, int height) {
            wxMemoryOutputStream out;
            EXPECT_TRUE(wxImage(width, height).SaveFile(out, wxBITMAP_TYPE_PNG));
            std::string bytes(out.GetSize(), '\0');
            out.CopyTo(bytes.data(), bytes.size());
            return bytes;
        };
        const std::string portrait = save(1000, 2000);
        const std::string square = save(300, 300);
        for (const bool encrypted : {false, true}) {
            fixture::BackupBuilder backup(home_.BackupRoot(), encrypted ? "locked" : "plain");
            if (encrypted) {
                backup.EncryptWith("secret");
            }
            const auto add = [&](const char* name, const std::string& bytes) {
                const std::string path =
                    backup.AddFile("CameraRollDomain", std::string("Media/DCIM/") + name, bytes);
                return encrypted ? std::string() : path;
            };
            const std::string portraitPath = add("portrait.png", portrait);
            const std::string squarePath = add("square.png", square);
            const std::string brokenPath = add("broken.jpg", "not a picture");
            std::vector<std::string> hostile;
            for (const char* name : {"fifo", "link", "zero", "IMG_0001.JPG"}) {
                hostile.push_back(add(name, "replaced by the test"));
            }
            backup.Write();
            BackupRecord* record = testing_support::ListedBackup(backup.Folder());
            ASSERT_NE(record, nullptr);
            if (encrypted) {
                encrypted_ = record;
                continue;
            }
            // The paths the tests name are those of the plain backup.
            record_ = record;
            portrait_ = portraitPath;
            square_ = squarePath;
            broken_ = brokenPath;
            hostile_ = hostile;
        }
        ASSERT_EQ(UnlockBackup(encrypted_, "secret"), 0);
    }

    // The part of `path` inside the folder of `record`.
    static std::string Stored(const std::string& path, const BackupRecord* record) {
        return path.substr(std::string(record->folderPath).size());
    }

    // A list of `count` photos of `backup` (the plain one unless given) whose files cycle
    // through `paths` (paths of the plain backup; the same files of another backup are used
    // for it).
    std::shared_ptr<RecordList> Photos(int count, const std::vector<std::string>& paths,
                                       BackupRecord* backup = nullptr) {
        auto photos = std::make_shared<RecordList>();
        photos->backup = backup != nullptr ? backup : record_;
        for (int i = 0; i < count; ++i) {
            std::string path = paths[i % paths.size()];
            if (backup != nullptr && path.rfind(record_->folderPath, 0) == 0) {
                path = backup->folderPath + Stored(path, record_);
            }
            photos->AppendNew<Photo>()->path = wxString::FromUTF8(path);
        }
        return photos;
    }

    fixture::TempDir folder_;
    fixture::ScopedDataHome home_{folder_.Path() + "home"};
    BackupRecord* record_ = nullptr;
    BackupRecord* encrypted_ = nullptr;
    std::string portrait_;
    std::string square_;
    std::string broken_;
    // Stored files of the plain backup: to become a FIFO, a link to a picture outside, a
    // link to /dev/zero, and an 80-byte PCX named like a JPEG.
    std::vector<std::string> hostile_;
};

TEST_F(ThumbnailWorkerTest, FortyFivePhotosGiveThreeBatchesThenTheEnd) {
    std::shared_ptr<RecordList> photos = Photos(45, {portrait_, square_, broken_});
    EventCollector screen;
    TaskTarget target(&screen);
    // The worker's body runs here: the task machinery has its own tests.
    RunHere(target.Weak(), [&](TaskControl& task) { ThumbnailWorker::Run(task, photos); });
    ASSERT_TRUE(PumpUntil([&] { return screen.events.size() == 4; }));

    EXPECT_EQ(screen.Ids(), (std::vector<int>{12, 12, 12, 13}));
    const char* texts[] = {"0:19", "20:39", "40:44"};
    int position = 0;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(screen.events[i]->GetString(), texts[i]);
        std::shared_ptr<ThumbnailBatch> batch = TakePayload<ThumbnailBatch>(*screen.events[i]);
        ASSERT_NE(batch, nullptr);
        EXPECT_EQ(batch->first, position);
        ASSERT_EQ(static_cast<int>(batch->images.size()), batch->last - batch->first + 1);
        for (const wxImage& image : batch->images) {
            const int which = position++ % 3;
            if (which == 2) {
                EXPECT_FALSE(image.IsOk()) << "an unreadable file gets no image";
                continue;
            }
            ASSERT_TRUE(image.IsOk());
            EXPECT_EQ(image.GetSize(), which == 0 ? wxSize(50, 100) : wxSize(100, 100));
        }
    }
    EXPECT_EQ(position, 45);
    EXPECT_TRUE(screen.events[3]->GetString().empty());
}

// Stored copies that are no regular file inside the backup, or no trusted picture, get
// the placeholder, and the worker ends: a FIFO does not block it, a link is not followed
// (not even to a picture), an 80-byte PCX is never decoded.
TEST_F(ThumbnailWorkerTest, HostileCopiesGetThePlaceholderAndTheWorkerEnds) {
    fixture::TempDir outside;
    const std::string picture = outside.Path() + "outside.png";
    ASSERT_TRUE(wxImage(40, 40).SaveFile(picture, wxBITMAP_TYPE_PNG));
    for (const std::string& stored : hostile_) {
        ASSERT_EQ(unlink(stored.c_str()), 0) << stored;
    }
    const std::string& fifo = hostile_[0];
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string& link = hostile_[1];
    ASSERT_EQ(symlink(picture.c_str(), link.c_str()), 0);
    const std::string& zero = hostile_[2];
    ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
    std::string pcx(80, '\0');
    pcx[0] = 0x0A;
    pcx[1] = 0x05;
    pcx[2] = 0x01;
    pcx[3] = 0x08;
    pcx[8] = '\x02';
    pcx[9] = '\xFC';
    pcx[10] = '\x00';
    pcx[11] = '\x13';
    const std::string& pcxFile = hostile_[3];
    fixture::WriteFile(pcxFile, pcx);

    std::shared_ptr<RecordList> photos = Photos(6, {fifo, link, zero, pcxFile, picture, square_});
    EventCollector screen;
    TaskTarget target(&screen);
    RunHere(target.Weak(), [&](TaskControl& task) { ThumbnailWorker::Run(task, photos); });
    ASSERT_TRUE(PumpUntil([&] { return screen.events.size() == 2; }));
    EXPECT_EQ(screen.Ids(), (std::vector<int>{12, 13}));
    std::shared_ptr<ThumbnailBatch> batch = TakePayload<ThumbnailBatch>(*screen.events[0]);
    ASSERT_NE(batch, nullptr);
    ASSERT_EQ(batch->images.size(), 6u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_FALSE(batch->images[i].IsOk()) << i;
    }
    EXPECT_TRUE(batch->images[5].IsOk()) << "the regular picture inside the backup";
}

// The thumbnails of an unlocked encrypted backup are those of its plain twin: its files are
// decrypted into memory on the way.
TEST_F(ThumbnailWorkerTest, AnUnlockedEncryptedBackupGivesTheSameThumbnails) {
    std::vector<std::vector<wxImage>> images;
    for (BackupRecord* backup : {record_, encrypted_}) {
        const std::shared_ptr<RecordList> photos = Photos(3, {portrait_, square_, broken_}, backup);
        EventCollector screen;
        TaskTarget target(&screen);
        RunHere(target.Weak(), [&](TaskControl& task) { ThumbnailWorker::Run(task, photos); });
        ASSERT_TRUE(PumpUntil([&] { return screen.events.size() == 2; }));
        std::shared_ptr<ThumbnailBatch> batch = TakePayload<ThumbnailBatch>(*screen.events[0]);
        ASSERT_NE(batch, nullptr);
        images.push_back(batch->images);
    }
    ASSERT_EQ(images[1].size(), 3u);
    for (size_t i = 0; i < 2; ++i) {
        ASSERT_TRUE(images[1][i].IsOk()) << i;
        EXPECT_EQ(images[1][i].GetSize(), images[0][i].GetSize()) << i;
        EXPECT_EQ(0, memcmp(images[1][i].GetData(), images[0][i].GetData(),
                            static_cast<size_t>(images[0][i].GetWidth()) *
                                static_cast<size_t>(images[0][i].GetHeight()) * 3))
            << i;
    }
    EXPECT_FALSE(images[1][2].IsOk()) << "no picture";
}

TEST_F(ThumbnailWorkerTest, BatchBoundaries) {
    struct Case {
        int photos;
        std::vector<std::string> texts;
    };
    for (const Case& c :
         {Case{0, {}}, Case{1, {"0:0"}}, Case{20, {"0:19"}}, Case{21, {"0:19", "20:20"}}}) {
        EventCollector screen;
        TaskTarget target(&screen);
        const std::shared_ptr<RecordList> photos = Photos(c.photos, {broken_});
        RunHere(target.Weak(), [&](TaskControl& task) { ThumbnailWorker::Run(task, photos); });
        ASSERT_TRUE(PumpUntil([&] { return screen.events.size() == c.texts.size() + 1; }));
        std::vector<std::string> texts;
        for (size_t i = 0; i + 1 < screen.events.size(); ++i) {
            EXPECT_EQ(screen.events[i]->GetId(), kEventThumbnailBatch);
            texts.push_back(screen.events[i]->GetString().ToStdString());
        }
        EXPECT_EQ(texts, c.texts) << c.photos << " photos";
        EXPECT_EQ(screen.events.back()->GetId(), kEventThumbnailsDone);
    }
}

TEST_F(ThumbnailWorkerTest, WorkerImagesBecomeBitmapsOnTheWindowThread) {
    std::shared_ptr<RecordList> photos = Photos(25, {portrait_, broken_});
    const wxBitmap placeholder = ImageUtil::GetSkinBitmap("image/content/unload_picture.png");
    ASSERT_TRUE(placeholder.IsOk()) << "the theme archive of the build tree has the placeholder";

    EventCollector screen;
    TaskTarget target(&screen);
    std::vector<std::unique_ptr<wxBitmap>> bitmaps;
    std::vector<std::pair<int, int>> ranges;
    screen.onEvent = [&](wxThreadEvent& event) {
        if (event.GetId() != kEventThumbnailBatch) {
            return;
        }
        std::shared_ptr<ThumbnailBatch> batch = ThumbnailWorker::TakeBatch(event, &bitmaps);
        ASSERT_NE(batch, nullptr);
        EXPECT_TRUE(batch->images.empty()) << "the images are not kept";
        ranges.emplace_back(batch->first, batch->last);
    };
    RunHere(target.Weak(), [&](TaskControl& task) { ThumbnailWorker::Run(task, photos); });
    ASSERT_TRUE(PumpUntil([&] { return screen.events.size() == 3; }));
    EXPECT_EQ(screen.Ids(), (std::vector<int>{12, 12, 13}));
    EXPECT_EQ(ranges, (std::vector<std::pair<int, int>>{{0, 19}, {20, 24}}));

    ASSERT_EQ(bitmaps.size(), photos->Size());
    for (size_t i = 0; i < bitmaps.size(); ++i) {
        ASSERT_NE(bitmaps[i], nullptr) << i;
        ASSERT_TRUE(bitmaps[i]->IsOk());
        EXPECT_EQ(bitmaps[i]->GetSize(), i % 2 == 0 ? wxSize(50, 100) : placeholder.GetSize()) << i;
    }
}

TEST(ThumbnailBatch, EventWithoutBatchGivesNull) {
    EventCollector screen;
    QueueThreadEvent(&screen, kEventThumbnailBatch);
    ASSERT_TRUE(PumpUntil([&] { return screen.events.size() == 1; }));
    std::vector<std::unique_ptr<wxBitmap>> bitmaps;
    EXPECT_EQ(ThumbnailWorker::TakeBatch(*screen.events[0], &bitmaps), nullptr);
    EXPECT_TRUE(bitmaps.empty());
}

// A worker whose screen has gone stops, and none of its events arrive.
TEST_F(ThumbnailWorkerTest, WorkerOfAScreenThatWentStopsAndSendsNothing) {
    std::shared_ptr<RecordList> photos = Photos(200, {square_});
    EventCollector screen;
    auto target = std::make_unique<TaskTarget>(&screen);
    StartTask(target->Weak(), [photos](TaskControl& task) { ThumbnailWorker::Run(task, photos); });
    target.reset();
    ASSERT_TRUE(testing_support::WaitForTasks()) << "the worker ends";
    PumpUntil([] { return false; }, 0.05);
    EXPECT_TRUE(screen.events.empty());
}

}  // namespace
