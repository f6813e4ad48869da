// The window-thread half of the thumbnail worker: the images of each batch become the
// photos' bitmaps, with the theme's placeholder for files that are no picture.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/image.h>

#include "../domain/test_support.h"
#include "backup_builder.h"
#include "common/events.h"
#include "common/image_util.h"
#include "domain/domain_ib.h"

using testing_support::EventCollector;
using testing_support::PumpUntil;

namespace {

TEST(ThumbnailBatch, WorkerImagesBecomeBitmapsOnTheWindowThread) {
    fixture::TempDir folder;
    const std::string portrait = folder.Path() + "portrait.png";
    const std::string broken = folder.Path() + "broken.jpg";
    ASSERT_TRUE(wxImage(600, 1200).SaveFile(portrait, wxBITMAP_TYPE_PNG));
    fixture::WriteFile(broken, "not a picture");
    RecordList photos;
    for (int i = 0; i < 25; ++i) {
        photos.AppendNew<Photo>()->path = wxString::FromUTF8(i % 2 == 0 ? portrait : broken);
    }
    const wxBitmap placeholder = ImageUtil::GetSkinBitmap("image/content/unload_picture.png");
    ASSERT_TRUE(placeholder.IsOk()) << "the theme archive of the build tree has the placeholder";

    EventCollector screen;
    std::vector<std::pair<int, int>> ranges;
    screen.onEvent = [&](wxThreadEvent& event) {
        if (event.GetId() != kEventThumbnailBatch) {
            return;
        }
        std::shared_ptr<ThumbnailBatch> batch = DomainIB::TakeThumbnailBatch(event);
        ASSERT_NE(batch, nullptr);
        EXPECT_TRUE(batch->images.empty()) << "the images are not kept";
        ranges.emplace_back(batch->first, batch->last);
    };
    // The worker's body runs here: the worker itself is tested with the domain tests, and a
    // window test should not end while a detached thread is still leaving.
    DomainIB::LoadThumbnails(new TaskData{nullptr, &screen, nullptr, &photos});
    ASSERT_TRUE(PumpUntil([&] { return screen.events.size() == 3; }));
    EXPECT_EQ(screen.Ids(), (std::vector<int>{12, 12, 13}));
    EXPECT_EQ(ranges, (std::vector<std::pair<int, int>>{{0, 19}, {20, 24}}));

    for (size_t i = 0; i < photos.Size(); ++i) {
        const Photo* photo = photos.Get<Photo>(i);
        ASSERT_NE(photo->thumbnail, nullptr) << i;
        ASSERT_TRUE(photo->thumbnail->IsOk());
        if (i % 2 == 0) {
            EXPECT_EQ(photo->thumbnail->GetSize(), wxSize(50, 100));
        } else {
            EXPECT_EQ(photo->thumbnail->GetSize(), placeholder.GetSize());
        }
    }
}

TEST(ThumbnailBatch, EventWithoutBatchGivesNull) {
    EventCollector screen;
    QueueThreadEvent(&screen, kEventThumbnailBatch);
    ASSERT_TRUE(PumpUntil([&] { return screen.events.size() == 1; }));
    EXPECT_EQ(DomainIB::TakeThumbnailBatch(*screen.events[0]), nullptr);
}

}  // namespace
