/*
 * Drives the photo picker end to end in a headless window over JPEGs written to a per-test folder,
 * and then the thumbnail loader on its own. PickerTest builds the window, library and picker,
 * presents it and taps views by sending touches to their centres. DecodeGate hooks the
 * process-wide decode-size observer to hold background decodes until opened, so tests can act
 * while a photo or thumbnail is mid-decode. GatedLoader wraps a ThumbnailLoader with a decode
 * function that blocks on a flag and records what it decoded and delivered, to check queue order
 * and withdrawal.
 */
#include "LargePhotos.h"
#include "PhotoFixtures.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/DecodeSizeObserver.h"
#include "platform/photos/ImagePickerController.h"
#include "platform/photos/ImagePickerGridViewController.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/photos/ThumbnailLoader.h"
#include "platform/ui/AnimationSystem.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"
#include "platform/ui/assets/ImageAssets.h"
#include "platform/ui/containers/AlertController.h"
#include "platform/ui/controls/Button.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

namespace quorbel::photos {
namespace {

class RecordingDelegate : public ImagePickerControllerDelegate {
public:
    std::vector<ImagePickerInfo> picks;
    void imagePickerControllerDidFinishPickingMediaWithInfo(ImagePickerController&,
                                                            const ImagePickerInfo& info) override {
        picks.push_back(info);
    }
};

// Hears of Cancel but leaves the picker shown.
class KeepingDelegate : public RecordingDelegate {
public:
    int cancels = 0;
    void imagePickerControllerDidCancel(ImagePickerController&) override { ++cancels; }
};

// The picker presented in a headless phone-sized window over the photos of its own folder, on the real
// clock: decodes run on other threads while the main loop turns.
class PickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        foundation::RunLoop::main().resetForTesting();
        ui::AnimationSystem::shared().resetForTesting();
        ui::ImageAssets::setResourcesDirectoryForTesting(std::filesystem::path(QUORBEL_SOURCE_DIR) / "App" /
                                                         "resources");
        // Each test gets its own folder named after the test, emptied first so files from an
        // earlier run cannot change the listing.
        root_ = std::filesystem::path(QUORBEL_TEST_OUTPUT) / "photos-picker" /
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(folder());
        openWindow(1);
    }
    // A fresh window of `scale` pixels a point, with nothing presented yet.
    void openWindow(double scale) {
        // The old picker is released before its window is replaced, so nothing presented in the
        // previous window carries over.
        picker_.reset();
        ui::WindowOptions options;
        options.headless = true;
        options.size = ui::Size{375, 667};
        options.scale = scale;
        window_ = ui::Window::make(options);
        host_ = std::make_shared<ui::ViewController>();
        window_->setRootViewController(host_);
        window_->makeKeyAndVisible();
    }
    void TearDown() override {
        // The observer is cleared before anything else is released, so no further decode reaches a
        // hook built for this test.
        graphics::setDecodeSizeObserver(nullptr);
        picker_.reset();
        host_.reset();
        window_.reset();
        ui::AnimationSystem::shared().resetForTesting();
        foundation::RunLoop::main().resetForTesting();
        std::filesystem::remove_all(root_);
    }
    std::filesystem::path folder() const { return root_ / "pictures"; }

    // The picker over folder(), loaded but not yet shown.
    void makePicker() {
        library_ = PhotoLibrary::make({folder(), root_ / "authorization", folder()});
        picker_ = ImagePickerController::make(library_);
        picker_->delegate = delegate_;
        // Calling view() loads the picker's views before it is presented; the delegate is set
        // before that.
        picker_->view();
    }
    void present() {
        bool done = false;
        host_->present(picker_, true, [&] { done = true; });
        ASSERT_TRUE(runUntil([&] { return done; }));
    }
    // The long default allows for real decodes of very large JPEGs on slow machines.
    bool runUntil(const std::function<bool()>& predicate, double seconds = 120) {
        return foundation::RunLoop::main().runUntil(predicate, seconds);
    }
    void tap(const std::shared_ptr<ui::View>& view) {
        ASSERT_TRUE(view);
        const auto b = view->bounds();
        // Converts the centre of the view's bounds to the coordinates that sendTouches takes.
        const auto at =
            view->convert(ui::Point{b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2}, nullptr);
        window_->sendTouches({{1, ui::TouchPhase::began, at}});
        window_->sendTouches({{1, ui::TouchPhase::ended, at}});
        // Began and ended at the same point with touch id 1 make a tap; running until idle lets
        // the tap's action finish before the caller checks.
        foundation::RunLoop::main().runUntilIdle();
    }
    std::shared_ptr<const graphics::Image> pickedImage(std::size_t i) const {
        // at() throws if the pick or the key is missing, and any_cast throws if the value is not a
        // shared image pointer.
        return std::any_cast<std::shared_ptr<const graphics::Image>>(
            delegate_->picks.at(i).at(ImagePickerInfoKey::originalImage));
    }
    bool allVisibleThumbnailsShown() const {
        auto cells = picker_->gridController()->collectionView()->visibleCells();
        // An empty grid counts as not shown, so a grid that hasn't laid out yet doesn't end a
        // wait.
        return !cells.empty() && std::all_of(cells.begin(), cells.end(), [](const auto& cell) {
            auto picture = std::dynamic_pointer_cast<ui::ImageView>(cell->viewWithTag(7));
            return picture && picture->image();
        });
    }

    std::filesystem::path root_;
    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<ui::ViewController> host_;
    std::shared_ptr<PhotoLibrary> library_;
    std::shared_ptr<ImagePickerController> picker_;
    std::shared_ptr<RecordingDelegate> delegate_ = std::make_shared<RecordingDelegate>();
};

// Holds the decodes of `width` pixels across (the picked photo's, not its thumbnail's), or every decode
// when no width is given, on their threads until opened, counting those that started. A decode on the main
// thread is let through at once, so code that decodes there is caught rather than stuck.
class DecodeGate {
public:
    explicit DecodeGate(std::optional<int> width = std::nullopt) {
        // The observer captures its own copy of the shared state, so it reaches the same counters
        // as the gate's accessors.
        graphics::setDecodeSizeObserver([state = state_, width](int w, int) {
            if (width && w != *width)
                return;
            std::unique_lock lock(state->mutex);
            ++state->started;
            // Records the thread of the latest decode that passed the width filter.
            state->onMainThread = foundation::DispatchQueue::isMainThread();
            if (!state->onMainThread)
                state->changed.wait(lock, [&] { return state->open; });
        });
    }
    ~DecodeGate() {
        // Opening first releases any thread still waiting before the observer is removed.
        open();
        graphics::setDecodeSizeObserver(nullptr);
    }
    void open() {
        std::lock_guard lock(state_->mutex);
        state_->open = true;
        state_->changed.notify_all();
    }
    // True once at least one matching decode has begun, whether or not it is still held.
    bool reached() const { return started() > 0; }
    int started() const {
        std::lock_guard lock(state_->mutex);
        return state_->started;
    }
    bool reachedOnMainThread() const {
        std::lock_guard lock(state_->mutex);
        return state_->onMainThread;
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = false, onMainThread = false;
        int started = 0;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

bool isRed(graphics::Rgba8 p) {
    // Loose thresholds tolerate JPEG colour error and blurring from the reduced decode.
    return p.r > 150 && p.b < 100;
}
bool isBlue(graphics::Rgba8 p) {
    return p.b > 150 && p.r < 100;
}

TEST_F(PickerTest, CameraSizedPhotosOpenReducedToFitWithTheirAspectAndOrientation) {
    struct Case {
        const char* name;
        int width, height, exifOrientation;
        // 8192 x 6144 is about 50.3 million pixels, within the limit; 12000 x 9000 is 108 million,
        // so each side is halved to 6000 x 4500, 27 million.
        int pickedWidth, pickedHeight; // stored pixels: 64 megapixels at most
        graphics::ImageOrientation orientation;
    };
    const Case cases[] = {
        // 50.3 megapixels: within the limit, whole.
        {"50mp.jpg", 8192, 6144, 1, 8192, 6144, graphics::ImageOrientation::up},
        // 108 megapixels, turned a quarter by its tag: half of each side is the largest reduction within.
        {"108mp.jpg", 12000, 9000, 6, 6000, 4500, graphics::ImageOrientation::right},
    };
    for (const auto& c : cases)
        ASSERT_TRUE(testing::writeMarkedJpeg(folder() / c.name, c.width, c.height, c.exifOrientation))
            << c.name;
    makePicker();
    present();
    for (const auto& c : cases) {
        delegate_->picks.clear();
        tap(testing::pickerTile(*picker_, c.name));
        ASSERT_TRUE(
            runUntil([&] { return !delegate_->picks.empty() || picker_->presentedViewController(); }));
        ASSERT_EQ(delegate_->picks.size(), 1u) << c.name << " is picked, not refused";
        EXPECT_FALSE(picker_->presentedViewController()) << c.name << ": no alert";
        auto image = pickedImage(0);
        ASSERT_TRUE(image) << c.name;
        EXPECT_EQ(image->width(), c.pickedWidth) << c.name;
        EXPECT_EQ(image->height(), c.pickedHeight) << c.name;
        EXPECT_EQ(image->orientation(), c.orientation) << c.name;
        // Upright, a photo tagged 6 is portrait: 3 : 4.
        const auto shown = image->size();
        // Orientation 6 swaps the shown sides, so the ratio is 9000 / 12000 = 0.75 instead of 4 /
        // 3.
        EXPECT_DOUBLE_EQ(shown.width / shown.height,
                         c.exifOrientation == 6 ? double(c.height) / c.width : double(c.width) / c.height)
            << c.name;
        // The red block stays over the stored top-left quarter.
        EXPECT_TRUE(isRed(image->pixel(image->width() / 8, image->height() / 8))) << c.name;
        // Pixels at one eighth and three eighths of each stored side fall in the top-left quarter
        // and outside it; in stored coordinates, not turned by the orientation.
        EXPECT_TRUE(isBlue(image->pixel(image->width() * 3 / 8, image->height() / 8))) << c.name;
        EXPECT_TRUE(isBlue(image->pixel(image->width() / 8, image->height() * 3 / 8))) << c.name;
        EXPECT_EQ(std::any_cast<std::filesystem::path>(delegate_->picks[0].at(ImagePickerInfoKey::imageURL)),
                  folder() / c.name);
    }
}

TEST_F(PickerTest, ABigPhotoOpensWhileTheWindowGoesOnAndItsTileShowsProgress) {
    ASSERT_TRUE(testing::writeMarkedJpeg(folder() / "108mp.jpg", 12000, 9000));
    ASSERT_TRUE(testing::writeMarkedJpeg(folder() / "other.jpg", 640, 480));
    // Only the 6000-pixel-wide reduced decode of the picked photo is held; thumbnail decodes of
    // other widths pass.
    DecodeGate gate(6000); // reduced to half of each side while decoded
    makePicker();
    present();
    const auto isOpening = [&](const char* name) {
        auto tile = testing::pickerTile(*picker_, name);
        auto dimmed = tile ? tile->viewWithTag(8) : nullptr;
        // The tile's tag-8 view, visible, marks the photo as being opened.
        return dimmed && !dimmed->isHidden();
    };

    tap(testing::pickerTile(*picker_, "108mp.jpg"));
    EXPECT_TRUE(delegate_->picks.empty()) << "the tap returns before the photo is decoded";
    EXPECT_TRUE(isOpening("108mp.jpg"));
    bool fired = false;
    // A short timer that fires proves the main loop keeps turning while the decode is held.
    auto timer = foundation::Timer::scheduledTimer(0.05, false, [&](foundation::Timer&) { fired = true; });
    ASSERT_TRUE(runUntil([&] { return fired && gate.reached(); }));
    EXPECT_FALSE(gate.reachedOnMainThread());
    EXPECT_TRUE(delegate_->picks.empty()) << "the main loop turns while the photo decodes";
    tap(testing::pickerTile(*picker_, "other.jpg"));
    // A second tap while a photo is opening is not taken up.
    EXPECT_FALSE(isOpening("other.jpg")) << "another tap waits for the photo being opened";
    EXPECT_TRUE(isOpening("108mp.jpg"));

    gate.open();
    ASSERT_TRUE(runUntil([&] { return !delegate_->picks.empty(); }));
    ASSERT_EQ(delegate_->picks.size(), 1u);
    EXPECT_EQ(std::any_cast<std::filesystem::path>(delegate_->picks[0].at(ImagePickerInfoKey::imageURL)),
              folder() / "108mp.jpg");
    auto image = pickedImage(0);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 6000);
    EXPECT_EQ(image->height(), 4500);
    EXPECT_FALSE(isOpening("108mp.jpg"));
}

TEST_F(PickerTest, CancelWhileAPhotoIsOpeningDeliversNothing) {
    ASSERT_TRUE(testing::writeMarkedJpeg(folder() / "photo.jpg", 4000, 3000));
    // The cancelled picker still held by someone, or let go at once.
    for (const bool pickerKept : {true, false}) {
        DecodeGate gate(4000);
        // The fixture's delegate is replaced and a copy kept, so the later picker's delegate is a
        // different object from the cancelled one.
        const auto cancelled = delegate_ = std::make_shared<RecordingDelegate>();
        makePicker();
        present();
        tap(testing::pickerTile(*picker_, "photo.jpg"));
        ASSERT_TRUE(runUntil([&] { return gate.reached(); }));
        // The navigation bar's right button is Cancel here; with a RecordingDelegate the picker is
        // dismissed.
        tap(picker_->navigationBar()->rightButton());
        ASSERT_TRUE(runUntil([&] { return !host_->presentedViewController(); }));
        // Either keeps the cancelled picker alive past its dismissal or lets it go, covering both
        // lifetimes for the decode's result.
        const auto kept = pickerKept ? picker_ : nullptr;
        // The gate opens only after dismissal, so the held decode finishes for a picker already
        // cancelled.
        gate.open();

        // Picked photos are decoded one after another: once another picker's photo arrives, the cancelled
        // decode has ended and been handed to the main queue before it.
        delegate_ = std::make_shared<RecordingDelegate>();
        makePicker();
        present();
        tap(testing::pickerTile(*picker_, "photo.jpg"));
        ASSERT_TRUE(runUntil([&] { return !delegate_->picks.empty(); }));
        EXPECT_TRUE(cancelled->picks.empty()) << "a cancelled pick is dropped; picker kept: " << pickerKept;
        bool dismissed = false;
        // Dismissing returns the host to nothing presented, ready for the next iteration.
        picker_->dismiss(true, [&] { dismissed = true; });
        ASSERT_TRUE(runUntil([&] { return dismissed; }));
    }
}

TEST_F(PickerTest, CancelDropsThePhotoBeingOpenedEvenWhenTheDelegateKeepsThePickerShown) {
    ASSERT_TRUE(testing::writeMarkedJpeg(folder() / "photo.jpg", 4000, 3000));
    ASSERT_TRUE(testing::writeMarkedJpeg(folder() / "other.jpg", 640, 480));
    const auto keeping = std::make_shared<KeepingDelegate>();
    delegate_ = keeping;
    DecodeGate gate(4000);
    makePicker();
    present();
    tap(testing::pickerTile(*picker_, "photo.jpg"));
    ASSERT_TRUE(runUntil([&] { return gate.reached(); }));
    tap(picker_->navigationBar()->rightButton());
    // KeepingDelegate only counts the cancel, so the picker stays presented.
    EXPECT_EQ(keeping->cancels, 1);
    ASSERT_EQ(host_->presentedViewController(), picker_) << "the delegate keeps the picker";
    EXPECT_FALSE(picker_->gridController()->opening()) << "the tile no longer shows progress";

    // Picked photos are decoded one after another: the other photo arrives after the cancelled one's
    // decode has been handed to the main queue.
    tap(testing::pickerTile(*picker_, "other.jpg"));
    gate.open();
    ASSERT_TRUE(runUntil([&] { return !delegate_->picks.empty(); }));
    ASSERT_EQ(delegate_->picks.size(), 1u);
    EXPECT_EQ(std::any_cast<std::filesystem::path>(delegate_->picks[0].at(ImagePickerInfoKey::imageURL)),
              folder() / "other.jpg")
        << "the cancelled photo is dropped and the picker takes another tap";
}

TEST_F(PickerTest, AFileThatCannotBeOpenedSaysWhy) {
    struct Case {
        const char* name;
        const char* says;
        const char* doesNotSay;
    };
    const Case cases[] = {
        {"empty.jpg", "not a JPEG or PNG picture", "damaged"},
        {"notes.png", "not a JPEG or PNG picture", "damaged"},
        {"truncated.jpg", "damaged", "large"},
        {"huge.jpg", "16384 pixels", "damaged"},
    };
    testing::writeDamagedAndGoodPhotos(folder());
    // The content is checked, not the name: text saved as .png is refused as not a picture.
    std::ofstream(folder() / "notes.png") << "a shopping list";
    // Declares 20000 x 15000, over the 16384-pixel side the message names, so it is refused before
    // decoding.
    const auto huge = testing::jpegDeclaring(20000, 15000);
    std::ofstream(folder() / "huge.jpg", std::ios::binary)
        .write(reinterpret_cast<const char*>(huge.data()), static_cast<std::streamsize>(huge.size()));
    makePicker();
    present();
    for (const auto& c : cases) {
        tap(testing::pickerTile(*picker_, c.name));
        // Waiting until the alert has appeared keeps the tap on its button from landing during the
        // presentation animation.
        ASSERT_TRUE(runUntil([&] {
            auto shown = picker_->presentedViewController();
            return shown && shown->hasAppeared();
        })) << c.name;
        auto alert = std::dynamic_pointer_cast<ui::AlertController>(picker_->presentedViewController());
        ASSERT_TRUE(alert && alert->message) << c.name;
        EXPECT_NE(alert->message->find(c.says), std::string::npos) << c.name << ": " << *alert->message;
        EXPECT_EQ(alert->message->find(c.doesNotSay), std::string::npos) << c.name << ": " << *alert->message;
        // The first action dismisses the alert; each case waits for that before tapping the next
        // tile.
        tap(alert->buttonForAction(alert->actions().at(0)));
        ASSERT_TRUE(runUntil([&] { return picker_->presentedViewController() == nullptr; })) << c.name;
    }
    EXPECT_TRUE(delegate_->picks.empty());
    tap(testing::pickerTile(*picker_, "good.jpg"));
    EXPECT_TRUE(runUntil([&] { return delegate_->picks.size() == 1; }))
        << "the picker stays for another choice";
}

TEST_F(PickerTest, ThumbnailsAreDecodedForTheirCellsAFewAtOnceAndOnlyForCellsOnScreen) {
    // More photos than the window shows, each far larger than its cell (92 points, one pixel a point).
    constexpr int photos = 48, width = 2400, height = 1800;
    for (int i = 0; i < photos; ++i)
        ASSERT_TRUE(testing::writeMarkedJpeg(folder() / ("photo" + std::to_string(i) + ".jpg"), width, height,
                                             1, 20));
    // Both counters are atomic because thumbnail decodes call the observer from several threads at
    // once.
    std::atomic<std::int64_t> largestDecode = 0;
    std::atomic<int> decoding = 0, mostAtOnce = 0;
    graphics::setDecodeSizeObserver([&](int w, int h) {
        std::int64_t seen = largestDecode;
        // compare_exchange_weak reloads seen on failure, so the loop retries until this area is
        // stored or a larger one already is.
        while (std::int64_t{w} * h > seen &&
               !largestDecode.compare_exchange_weak(seen, std::int64_t{w} * h)) {
        }
        const int now = ++decoding;
        int most = mostAtOnce;
        // Same pattern for the highest number of decodes seen in progress together.
        while (now > most && !mostAtOnce.compare_exchange_weak(most, now)) {
        }
        // Long enough for decodes that run side by side to meet here.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        --decoding;
    });

    makePicker();
    auto grid = picker_->gridController();
    EXPECT_TRUE(grid->images().empty())
        << "the folder is listed off the main thread, not before the grid shows";
    present();
    ASSERT_TRUE(runUntil([&] { return grid->images().size() == photos && allVisibleThumbnailsShown(); }));
    // A 92-pixel cell needs no more than an eighth of each side: 300 x 225.
    EXPECT_LE(largestDecode.load(), std::int64_t{width / 8} * (height / 8))
        << "a thumbnail is decoded reduced, never whole and then shrunk";
    // Two at most, with each decode held 30 ms so decodes that overlap are counted together.
    EXPECT_LE(mostAtOnce.load(), 2) << "thumbnails are decoded a few at a time";

    auto view = grid->collectionView();
    const auto onScreen = view->visibleCells().size();
    ASSERT_LT(onScreen, std::size_t{photos});
    // Scrolls to the bottom so a different set of cells is on screen.
    view->setContentOffset({0, view->contentSize().height - view->bounds().size.height});
    view->layoutIfNeeded();
    ASSERT_TRUE(runUntil([&] { return allVisibleThumbnailsShown(); }));
    // After the scroll only thumbnails for cells now on screen may be kept.
    EXPECT_LE(grid->keptThumbnails(), view->visibleCells().size())
        << "nothing is kept for the cells scrolled away";
}

TEST_F(PickerTest, ThumbnailsCoverTheirCellsInTheWindowsPixels) {
    ASSERT_TRUE(testing::writeMarkedJpeg(folder() / "photo.jpg", 2400, 1800, 1, 20));
    // Each scale gets a fresh window and picker, so the second thumbnail is decoded anew for twice
    // the pixels.
    for (const double scale : {1.0, 2.0}) {
        openWindow(scale);
        makePicker();
        present();
        auto tile = testing::pickerTile(*picker_, "photo.jpg");
        ASSERT_TRUE(tile);
        ASSERT_TRUE(runUntil([&] { return allVisibleThumbnailsShown(); })) << scale;
        auto picture = std::dynamic_pointer_cast<ui::ImageView>(tile->viewWithTag(7));
        ASSERT_TRUE(picture && picture->image());
        const auto cell = tile->bounds().size;
        const auto& thumbnail = *picture->image();
        // Aspect fill of a 4 : 3 photo: its height just covers the cell's pixels, its width more so.
        EXPECT_GE(thumbnail.height(), cell.height * scale) << scale;
        EXPECT_GE(thumbnail.width(), cell.width * scale) << scale;
        // One extra pixel allows for rounding the reduced size up.
        EXPECT_LE(thumbnail.height(), cell.height * scale + 1)
            << scale << ": decoded for the cell, no larger";
    }
}

TEST_F(PickerTest, ClosingThePickerDropsTheThumbnailsStillToBeDecoded) {
    // Far more photos than two decodes at a time get through before the picker closes.
    constexpr int photos = 24;
    for (int i = 0; i < photos; ++i)
        ASSERT_TRUE(
            testing::writeMarkedJpeg(folder() / ("photo" + std::to_string(i) + ".jpg"), 320, 240, 1, 20));
    // The closed picker let go, or kept and shown again; or, last, the picker let go while it is shown, as
    // when its window goes at the app's end.
    enum class End { closedAndLetGo, closedAndShownAgain, letGoWhileShown };
    for (const End end : {End::closedAndLetGo, End::closedAndShownAgain, End::letGoWhileShown}) {
        SCOPED_TRACE(static_cast<int>(end));
        // Constructed without a width, so every thumbnail decode is held.
        auto gate = std::make_unique<DecodeGate>();
        makePicker();
        present();
        const std::weak_ptr<ThumbnailLoader> loader = picker_->gridController()->thumbnailLoader();
        ASSERT_TRUE(runUntil([&] {
            auto shown = picker_->gridController()->collectionView()->visibleCells().size();
            // More than four cells shown, two decodes held and every other shown cell queued: the
            // loader is full when the picker closes.
            return shown > 4 && gate->started() == 2 && loader.lock()->waiting() + 2 >= shown;
        }));

        if (end == End::letGoWhileShown) {
            picker_.reset();
            host_.reset();
            window_.reset();
        } else {
            tap(picker_->navigationBar()->rightButton());
            ASSERT_TRUE(runUntil([&] { return !host_->presentedViewController(); }));
        }
        // Must be zero straight after the close or release, before the held decodes are allowed to
        // finish.
        EXPECT_EQ(loader.lock()->waiting(), 0u)
            << "a picker closed or let go drops the thumbnails still to be decoded";
        const auto startedBeforeClose = gate->started();
        gate->open();
        if (end == End::closedAndShownAgain) {
            present();
            EXPECT_TRUE(runUntil([&] { return allVisibleThumbnailsShown(); })) << "the cells ask again";
            // The shown-again case keeps its picker; the next iteration's makePicker replaces it.
            continue;
        }
        picker_.reset();
        // The loader goes once the decodes that were running have ended.
        ASSERT_TRUE(runUntil([&] { return loader.expired(); }));
        // An unchanged count shows none of the queued thumbnails started after the close.
        EXPECT_EQ(gate->started(), startedBeforeClose)
            << "no thumbnail is decoded once the picker has closed";
    }
}

// A loader that decodes one file at a time and holds each decode until the gate opens; it records what
// was decoded and what was delivered.
struct GatedLoader {
    std::mutex mutex;
    // decoded is written on the loader's decode thread under the mutex; delivered is read by the
    // test through the main run loop.
    std::vector<std::string> decoded, delivered;
    std::atomic<bool> firstStarted = false, gateOpen = false;
    // Declared after the members it captures through this, so it is built after them and destroyed
    // before them; the argument 1 allows one decode at a time.
    std::shared_ptr<ThumbnailLoader> loader = ThumbnailLoader::make(
        [this](const std::filesystem::path& file, auto) { delivered.push_back(file.string()); }, 1,
        [this](const std::filesystem::path& file, int) {
            {
                std::lock_guard lock(mutex);
                decoded.push_back(file.string());
            }
            firstStarted = true;
            // Polls the flag instead of waiting on a condition, holding the single decode slot
            // until the test opens it.
            while (!gateOpen)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return graphics::Image::filled(1, 1, {});
        });
};

TEST(ThumbnailLoaderOrder, TheLatestShownAreDecodedFirstInReadingOrderAndAWithdrawnOneNever) {
    foundation::RunLoop::main().resetForTesting();
    GatedLoader gated;
    // Structured bindings give the test short names for the members of gated.
    auto& [mutex, decoded, delivered, firstStarted, gateOpen, loader] = gated;
    loader->request("a", 10);
    while (!firstStarted)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // While "a" decodes, one layout shows b above c; the grid scrolls: d above e come into view, c leaves.
    for (const char* file : {"b", "c"})
        loader->request(file, 10);
    // Running until idle ends one layout, so b and c form a batch older than d and e.
    foundation::RunLoop::main().runUntilIdle();
    for (const char* file : {"d", "e"})
        loader->request(file, 10);
    // c is withdrawn while still waiting, so it must never be decoded.
    loader->withdraw("c");
    gateOpen = true;
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return delivered.size() == 4; }, 60.0));
    std::lock_guard lock(mutex);
    // a was already running; then the newest batch d, e in request order; then the older b.
    EXPECT_EQ(decoded, (std::vector<std::string>{"a", "d", "e", "b"}))
        << "the latest shown first, each layout top to bottom, nothing for a cell gone";
    foundation::RunLoop::main().resetForTesting();
}

TEST(ThumbnailLoaderOrder, WithdrawingAllDropsTheWaitingAndDeliversNothingOfTheRunning) {
    foundation::RunLoop::main().resetForTesting();
    GatedLoader gated;
    auto& [mutex, decoded, delivered, firstStarted, gateOpen, loader] = gated;
    for (const char* file : {"a", "b", "c"})
        loader->request(file, 10);
    while (!firstStarted)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    loader->withdrawAll();
    // b and c are dropped from the queue at once, while a keeps running.
    EXPECT_EQ(loader->waiting(), 0u);
    gateOpen = true;
    // One decode at a time: "d" is decoded, and delivered, after "a".
    loader->request("d", 10);
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return !delivered.empty(); }, 60.0));
    // Running until idle after the first delivery gives a late delivery of a a chance to show up.
    foundation::RunLoop::main().runUntilIdle();
    EXPECT_EQ(delivered, std::vector<std::string>{"d"})
        << "what was decoding when all were withdrawn is dropped";
    std::lock_guard lock(mutex);
    // a was decoded but its result dropped; only d is delivered.
    EXPECT_EQ(decoded, (std::vector<std::string>{"a", "d"}));
    foundation::RunLoop::main().resetForTesting();
}

} // namespace
} // namespace quorbel::photos
