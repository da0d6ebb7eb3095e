/*
 * Drives the layers strip's add button against fake image sources placed in
 * LayerImageSources::shared(), then checks what the editor presents and which menuLayersAdd
 * notifications a NotificationRecorder catches. FakeSources hands out pickers and a downloader and
 * keeps each one it makes. A test can therefore call a picker's delegate as if the user chose
 * something, and later finish a download by calling the stored completion. The fakes are installed
 * before showStrip and removed in TearDown. Each test goes through openAddMenu and chooseRow, then
 * settles the run loop before checking results.
 */
#include <gtest/gtest.h>

#include "Editor/Layers/LayersAddViewController.h"
#include "LayersTestSupport.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/ui/containers/AlertController.h"

namespace editor_testing {
namespace {

using UI = AppNotification::UI;

// A picker screen that remembers its delegate.
template <class Delegate> class FakePicker : public ViewController {
public:
    // Only one of the two fields is set, depending on which factory made the picker.
    std::weak_ptr<Delegate> weakDelegate;
    std::shared_ptr<Delegate> strongDelegate;
    std::shared_ptr<Delegate> delegate() const {
        // Prefers the strong reference. A weakly held delegate yields null once nothing else owns
        // it, so a test that calls through it relies on the strip keeping its delegate alive.
        return strongDelegate ? strongDelegate : weakDelegate.lock();
    }
};

// Records each requested address and keeps only the latest completion; nothing finishes until a
// test calls completion itself.
class FakeDownloader : public LayerImageDownloader {
public:
    // The controller the strip presents while a download runs; tests compare it with what is
    // presented.
    std::shared_ptr<ViewController> screen() override { return screen_; }
    void download(const std::string& url,
                  std::function<void(std::shared_ptr<const Image>)> completion) override {
        urls.push_back(url);
        // A second download call replaces the first completion, so a test can finish only the
        // newest one.
        this->completion = std::move(completion);
    }
    std::shared_ptr<ViewController> screen_ = std::make_shared<ViewController>();
    std::vector<std::string> urls;
    std::function<void(std::shared_ptr<const Image>)> completion;
};

class FakeSources : public LayerImageSources {
public:
    // Each factory call replaces the stored picker, so after a second menu visit the field points
    // at the new one.
    std::shared_ptr<ViewController>
    makeImagePicker(const std::shared_ptr<LayerImagePickerDelegate>& d) override {
        imagePicker = std::make_shared<FakePicker<LayerImagePickerDelegate>>();
        imagePicker->weakDelegate = d;
        return imagePicker;
    }
    std::shared_ptr<ViewController>
    makePixabayPicker(const std::shared_ptr<LayerPixabayPickerDelegate>& d) override {
        pixabay = std::make_shared<FakePicker<LayerPixabayPickerDelegate>>();
        // Unlike the other two pickers, this one owns its delegate, so the delegate lives as long
        // as the fake picker does.
        pixabay->strongDelegate = d;
        return pixabay;
    }
    std::shared_ptr<ViewController>
    makeStockPhotoPicker(const std::shared_ptr<LayerStockPhotoPickerDelegate>& d) override {
        stock = std::make_shared<FakePicker<LayerStockPhotoPickerDelegate>>();
        stock->weakDelegate = d;
        return stock;
    }
    std::shared_ptr<LayerImageDownloader> makeImageDownloader() override {
        // Made anew on each request; the tests null this field first to see whether a download was
        // started at all.
        downloader = std::make_shared<FakeDownloader>();
        return downloader;
    }
    // The base for profile links; the stock-photo test expects the user link to be built on it.
    std::string stockPhotoWebRoot() const override { return "https://photos.example"; }
    void openLink(const std::string& url, std::weak_ptr<ViewController> screen) override {
        // Keeps the screen only weakly, so a test can check which controller asked without keeping
        // it alive.
        links.push_back({url, std::move(screen)});
    }

    std::shared_ptr<FakePicker<LayerImagePickerDelegate>> imagePicker;
    std::shared_ptr<FakePicker<LayerPixabayPickerDelegate>> pixabay;
    std::shared_ptr<FakePicker<LayerStockPhotoPickerDelegate>> stock;
    std::shared_ptr<FakeDownloader> downloader;
    std::vector<std::pair<std::string, std::weak_ptr<ViewController>>> links;
};

class AddLayerTest : public LayersStripTest {
protected:
    void SetUp() override {
        // If the base fixture skipped, no fakes are installed and no strip is shown, but TearDown
        // still clears the shared sources.
        LayersStripTest::SetUp();
        if (IsSkipped())
            return;
        sources_ = std::make_shared<FakeSources>();
        LayerImageSources::shared() = sources_;
        strip_ = showStrip();
    }
    void TearDown() override {
        // Clears the process-wide sources so later tests do not reach these fakes.
        LayerImageSources::shared() = nullptr;
        strip_.reset();
        LayersStripTest::TearDown();
    }
    std::shared_ptr<ViewController> presented() const { return editor_->presentedViewController(); }
    void tapAdd() { tap(centreOf(strip_->addButtonContainer.lock())); }
    std::shared_ptr<LayersAddViewController> openAddMenu() {
        tapAdd();
        // Null when the tap presented something else, such as the memory alert.
        return std::dynamic_pointer_cast<LayersAddViewController>(presented());
    }
    void chooseRow(const std::string& title) {
        auto menu = std::dynamic_pointer_cast<LayersAddViewController>(presented());
        ASSERT_TRUE(menu);
        for (const auto& v : menu->stackView.lock()->arrangedSubviews()) {
            auto row = std::dynamic_pointer_cast<LayersExtendedOption>(v);
            // Rows are matched by their visible title, so a renamed row makes the test fail with
            // "no row".
            if (row->titleView()->text() == title) {
                tap(centreOf(row));
                return;
            }
        }
        FAIL() << "no row " << title;
    }
    void answerAlert(const std::string& title) {
        auto alert = std::dynamic_pointer_cast<AlertController>(presented());
        ASSERT_TRUE(alert);
        for (const auto& action : alert->actions())
            if (action->title() == title)
                alert->performAction(action);
        settle();
    }
    std::shared_ptr<FakeSources> sources_;
    std::shared_ptr<LayersMenuViewController> strip_;
};

TEST_F(AddLayerTest, AddButtonOpensASmallMenuOfThreeSourcesBesideIt) {
    auto menu = openAddMenu();
    ASSERT_TRUE(menu);
    // The menu is a fixed 230 by 70 points, and its right edge sits 3 points left of the add
    // button in window coordinates.
    EXPECT_EQ(menu->view()->frame().size, (Size{230, 70}));
    std::vector<std::string> titles;
    for (const auto& v : menu->stackView.lock()->arrangedSubviews())
        titles.push_back(std::dynamic_pointer_cast<LayersExtendedOption>(v)->titleView()->text());
    EXPECT_EQ(titles, (std::vector<std::string>{"Pixabay", "Unsplash", "Photos"}));
    auto add = strip_->addButtonContainer.lock();
    Rect addFrame = add->convert(add->bounds(), nullptr);
    EXPECT_NEAR(menu->view()->frame().maxX(), addFrame.minX() - 3, 1e-6);
}

TEST_F(AddLayerTest, LowMemoryWarnsOnEveryTapUntilIgnoreIsChosen) {
    // 1650 shifted left by 20 is 1650 MiB of reported use, which is enough to raise the warning on
    // each tap.
    usedBytes_ = std::uint64_t{1650} << 20;
    tapAdd();
    // Cancel closes the alert without opening the menu and leaves the ignore flag false, so the
    // next tap warns again.
    answerAlert("Cancel");
    EXPECT_EQ(presented(), nullptr);
    EXPECT_FALSE(ignoreLayerMemoryWarning);
    tapAdd();
    answerAlert("Ignore");
    EXPECT_TRUE(std::dynamic_pointer_cast<LayersAddViewController>(presented()));
    EXPECT_TRUE(ignoreLayerMemoryWarning);
    // A tap at a point away from the menu closes it; the following open proves that no alert comes
    // back once Ignore was chosen.
    tap({30, 120});
    EXPECT_TRUE(std::dynamic_pointer_cast<LayersAddViewController>(openAddMenu()));
}

TEST_F(AddLayerTest, PhotosPickerAddsAPortraitPhotoUprightAndNothingWithoutAnImage) {
    auto portrait =
        quorbel::graphics::decodeImageFile(QUORBEL_FIXTURES_DIR "/photos/orientation/portrait_6.jpg");
    ASSERT_TRUE(portrait) << "missing fixture";
    // The fixture is stored rotated (orientation right), so the added layer's width must equal the
    // stored height to count as upright.
    ASSERT_EQ(portrait.image->orientation(), quorbel::graphics::ImageOrientation::right);
    NotificationRecorder recorder;
    openAddMenu();
    chooseRow("Photos");
    ASSERT_TRUE(sources_->imagePicker);
    EXPECT_EQ(presented(), sources_->imagePicker);
    // The result's second field carries the image; the first is left null.
    sources_->imagePicker->delegate()->imagePickerDidFinishPicking(*sources_->imagePicker,
                                                                   {nullptr, portrait.image});
    settle();
    EXPECT_EQ(presented(), nullptr);
    ASSERT_EQ(recorder.names(), std::vector<std::string>{UI::menuLayersAdd});
    auto added = std::any_cast<std::shared_ptr<const Image>>(recorder.entries[0].object);
    EXPECT_EQ(added->orientation(), quorbel::graphics::ImageOrientation::up);
    EXPECT_EQ(added->width(), portrait.image->height());
    EXPECT_LT(added->width(), added->height());

    recorder.clear();
    openAddMenu();
    chooseRow("Photos");
    // An empty pick result still posts menuLayersAdd, but with no object attached.
    sources_->imagePicker->delegate()->imagePickerDidFinishPicking(*sources_->imagePicker, {});
    settle();
    ASSERT_EQ(recorder.names(), std::vector<std::string>{UI::menuLayersAdd});
    EXPECT_FALSE(recorder.entries[0].object.has_value());
}

TEST_F(AddLayerTest, StockImageDownloadsWhileThePickerDismissesItselfTwice) {
    NotificationRecorder recorder;
    openAddMenu();
    chooseRow("Pixabay");
    auto picker = sources_->pixabay;
    ASSERT_TRUE(picker);
    EXPECT_EQ(presented(), picker);
    // The picker reports, then dismisses itself after the strip already dismissed it.
    picker->delegate()->didSelectImage(*picker, "https://images.example/large.jpg");
    picker->dismiss(true);
    settle();
    ASSERT_TRUE(sources_->downloader);
    auto screen = sources_->downloader->screen();
    EXPECT_EQ(presented(), screen);
    EXPECT_EQ(screen->modalPresentationStyle, ModalPresentationStyle::overFullScreen);
    EXPECT_EQ(screen->modalTransitionStyle, ModalTransitionStyle::crossDissolve);
    EXPECT_EQ(sources_->downloader->urls, std::vector<std::string>{"https://images.example/large.jpg"});
    auto image = Image::filled(4, 4, {1, 2, 3, 255});
    // The download completes with a 4 by 4 image, which closes the download screen and posts that
    // same image pointer.
    sources_->downloader->completion(image);
    settle();
    EXPECT_EQ(presented(), nullptr);
    ASSERT_EQ(recorder.names(), std::vector<std::string>{UI::menuLayersAdd});
    EXPECT_EQ(std::any_cast<std::shared_ptr<const Image>>(recorder.entries[0].object), image);
}

TEST_F(AddLayerTest, CancelledDownloadAndUnusableAddressesAddNothing) {
    NotificationRecorder recorder;
    openAddMenu();
    chooseRow("Pixabay");
    sources_->pixabay->delegate()->didSelectImage(*sources_->pixabay, "https://images.example/a.jpg");
    settle();
    // A null image means the download was cancelled: the screen closes and nothing is posted.
    sources_->downloader->completion(nullptr);
    settle();
    EXPECT_EQ(presented(), nullptr);

    for (const char* address : {"", "not an address"}) {
        // Nulling the stored downloader lets the test see that neither the empty nor the malformed
        // address made a new one.
        sources_->downloader = nullptr;
        openAddMenu();
        chooseRow("Pixabay");
        sources_->pixabay->delegate()->didSelectImage(*sources_->pixabay, address);
        settle();
        EXPECT_EQ(sources_->downloader, nullptr) << address;
        EXPECT_EQ(presented(), nullptr) << address;
    }
    EXPECT_TRUE(recorder.entries.empty());
}

TEST_F(AddLayerTest, StockPhotosUseTheFirstPhotoAndOpenProfilesOnTheStrip) {
    openAddMenu();
    chooseRow("Unsplash");
    auto picker = sources_->stock;
    ASSERT_TRUE(picker);
    EXPECT_EQ(presented(), picker);
    // The user name contains a space and slashes. The expected link escapes them as %20 and %2F
    // after "/@", so "ann lee/../x" stays one path segment on the web root.
    picker->delegate()->stockPhotoPickerDidTapUser(*picker, {"ann lee/../x"});
    // Opened for the strip, so a link that nothing opens is told on the picker it shows.
    ASSERT_EQ(sources_->links.size(), 1u);
    EXPECT_EQ(sources_->links[0].first, "https://photos.example/@ann%20lee%2F..%2Fx");
    // The link is opened for the strip, not for the picker, and the picker stays presented.
    EXPECT_EQ(sources_->links[0].second.lock(), strip_);
    EXPECT_EQ(presented(), picker);
    // Of the two photos picked, only the first one's address is downloaded.
    picker->delegate()->stockPhotoPickerDidPick(*picker,
                                                {LayerStockPhoto{"https://images.example/first.jpg"},
                                                 LayerStockPhoto{"https://images.example/second.jpg"}});
    settle();
    ASSERT_TRUE(sources_->downloader);
    EXPECT_EQ(sources_->downloader->urls, std::vector<std::string>{"https://images.example/first.jpg"});
}

} // namespace
} // namespace editor_testing
