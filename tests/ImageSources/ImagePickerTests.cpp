/*
 * Tests the photo picker over a PhotoLibrary pointed at a temporary folder that holds copies of
 * three fixture photos. The picker is exercised by selecting a grid cell, by dropping files on the
 * window and by cancelling. A recording delegate keeps each info dictionary the picker reports.
 * SetUp presents the picker, and while it is shown the window has a drop handler, which cancel
 * must clear.
 */
#include "ImageSourcesTestSupport.h"

#include "GpuUiTestSupport.h"
#include "platform/photos/ImagePickerController.h"
#include "platform/photos/ImagePickerGridViewController.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/containers/AlertController.h"

#include <fstream>

using namespace quorbel;

namespace {

using image_sources_testing::ScreenTest;

class RecordingImagePickerDelegate : public photos::ImagePickerControllerDelegate {
public:
    std::vector<photos::ImagePickerInfo> picks;
    int cancels = 0;
    // Appends every info the picker reports, so a test can count picks and read their keys.
    void imagePickerControllerDidFinishPickingMediaWithInfo(photos::ImagePickerController&,
                                                            const photos::ImagePickerInfo& info) override {
        picks.push_back(info);
    }
};

class ImagePickerTests : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // Both folder settings point at the same copied folder, so the grid lists exactly the
        // three copies; the portrait file is copied flat into it by its filename.
        folder_ = home_ / "library";
        std::filesystem::create_directories(folder_);
        const auto photos = std::filesystem::path(QUORBEL_FIXTURES_DIR) / "photos";
        // Checking one nested fixture first fails setup with a plain assertion instead of letting
        // copy_file throw.
        ASSERT_TRUE(std::filesystem::exists(photos / "orientation" / "portrait_6.jpg"));
        for (const char* name : {"DSCN0010.jpg", "orientation/portrait_6.jpg", "Canon_40D.jpg"})
            std::filesystem::copy_file(photos / name, folder_ / std::filesystem::path(name).filename());
        auto configuration = photos::PhotoLibrary::defaultConfiguration();
        configuration.folder = folder_;
        configuration.photosFolder = folder_;
        library_ = photos::PhotoLibrary::make(configuration);
        picker_ = photos::ImagePickerController::make(library_);
        picker_->delegate = delegate_;
        presentAndWait(picker_);
    }
    std::shared_ptr<const graphics::Image> pickedImage(std::size_t i) {
        // at throws on a bad index or a missing key, and any_cast throws if the stored value is
        // not an image pointer.
        return std::any_cast<std::shared_ptr<const graphics::Image>>(
            delegate_->picks.at(i).at(photos::ImagePickerInfoKey::originalImage));
    }

    std::filesystem::path folder_;
    std::shared_ptr<photos::PhotoLibrary> library_;
    std::shared_ptr<photos::ImagePickerController> picker_;
    std::shared_ptr<RecordingImagePickerDelegate> delegate_ =
        std::make_shared<RecordingImagePickerDelegate>();
};

TEST_F(ImagePickerTests, TappingAThumbnailPicksThePictureWithItsOrientationKept) {
    auto grid = picker_->gridController();
    ASSERT_EQ(grid->images().size(), 3u);
    std::size_t portrait = 0;
    for (std::size_t i = 0; i < grid->images().size(); ++i)
        if (grid->images()[i].path.filename() == "portrait_6.jpg")
            portrait = i;
    // Calls the grid's selection handler directly, as a tap on the portrait cell would.
    grid->didSelectItem(*grid->collectionView(), ui::IndexPath(static_cast<int>(portrait), 0));
    ASSERT_TRUE(runUntil([&] { return !delegate_->picks.empty(); }));
    ASSERT_EQ(delegate_->picks.size(), 1u);
    auto image = pickedImage(0);
    ASSERT_TRUE(image);
    // Unlike the downloader, the picker keeps the EXIF rotation as a tag and reports the file's
    // path as well.
    EXPECT_EQ(image->orientation(), graphics::ImageOrientation::right) << "EXIF 6 stays a tag for the caller";
    EXPECT_EQ(
        std::any_cast<std::filesystem::path>(delegate_->picks[0].at(photos::ImagePickerInfoKey::imageURL)),
        grid->images()[portrait].path);
    // Thumbnails load; the screen is looked at.
    ASSERT_TRUE(runUntil([&] {
        // Counts the visible cells whose tag-7 subview holds an image; all three must have loaded
        // before the snapshot is taken.
        int loaded = 0;
        for (const auto& cell : grid->collectionView()->visibleCells())
            if (auto picture = std::dynamic_pointer_cast<ui::ImageView>(cell->viewWithTag(7)))
                loaded += picture->image() != nullptr;
        return loaded == 3;
    }));
    auto shot = window_->snapshot();
    ASSERT_TRUE(shot);
    ui::testing::savePNG(*shot, "image-picker.png");
}

TEST_F(ImagePickerTests, DroppedFilesArePickedWhenTheyArePictures) {
    ASSERT_TRUE(window_->onDropFile);
    const auto text = home_ / "notes.txt";
    std::ofstream(text) << "not a picture";
    // A dropped text file produces no pick, and within 60 s an alert is presented over the picker.
    window_->onDropFile(text.string());
    EXPECT_TRUE(delegate_->picks.empty());
    ASSERT_TRUE(runUntil([&] { return picker_->presentedViewController() != nullptr; }, 60));
    EXPECT_TRUE(std::dynamic_pointer_cast<ui::AlertController>(picker_->presentedViewController()))
        << "a dropped file that cannot be opened is not ignored";
    // A PNG header declaring 60000 x 60000 pixels is refused before decoding.
    const std::vector<std::uint8_t> huge = {0x89, 'P', 'N',  'G',  0x0D, 0x0A, 0x1A, 0x0A, 0,    0,
                                            0,    13,  'I',  'H',  'D',  'R',  0,    0,    0xEA, 0x60,
                                            0,    0,   0xEA, 0x60, 8,    6,    0,    0,    0};
    std::ofstream(home_ / "huge.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(huge.data()), huge.size());
    // pick returns false at once for the oversized header and reports nothing.
    EXPECT_FALSE(picker_->pick(home_ / "huge.png"));
    // A real photo dropped on the window yields exactly one pick carrying an image.
    window_->onDropFile((folder_ / "Canon_40D.jpg").string());
    ASSERT_TRUE(runUntil([&] { return !delegate_->picks.empty(); }));
    ASSERT_EQ(delegate_->picks.size(), 1u);
    EXPECT_TRUE(pickedImage(0));
}

TEST_F(ImagePickerTests, CancelWithoutAnAnswerDismissesAndReleasesTheDropHandler) {
    // The recording delegate implements no cancel callback, yet cancel still dismisses the picker,
    // clears the window's drop handler and reports no pick.
    picker_->cancel();
    ASSERT_TRUE(runUntil([&] { return !root_->presentedViewController(); }));
    EXPECT_FALSE(window_->onDropFile);
    EXPECT_TRUE(delegate_->picks.empty());
}

} // namespace
