/*
 * Drives one remote image fetch behind a dimmed modal box that shows progress. make builds the
 * screen under a shared owner, which both loadFromNib and download need for shared_from_this.
 * download opens a one-task session with this screen as its delegate on the main queue. The
 * session's callbacks update the percentage and send every outcome through report to the stored
 * completion, and Cancel stops the task and dismisses the screen.
 */
#include "ImageSources/ImageDownloader.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Localization.h"
#include "platform/graphics/ImageTransform.h"
#include "platform/net/URLSession.h"
#include "platform/ui/Label.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/text/Font.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

using namespace quorbel;

std::shared_ptr<ImageDownloader> ImageDownloader::make() {
    return std::shared_ptr<ImageDownloader>(new ImageDownloader());
}

ImageDownloader::ImageDownloader() {
    modalPresentationStyle = ui::ModalPresentationStyle::overFullScreen;
    modalTransitionStyle = ui::ModalTransitionStyle::crossDissolve;
}

// The "ImageDownloader" layout: a dimmed cover with a rounded box holding the percentage and Cancel.
std::shared_ptr<ui::View> ImageDownloader::loadFromNib(ImageDownloader& owner) {
    // The 375 by 667 frame only seeds the layout; the flexible width and height let the cover fill
    // whatever size the presenter gives it.
    auto root = std::make_shared<ui::View>(ui::Rect(0, 0, 375, 667));
    root->setBackgroundColor(ui::Color{0, 0, 0, 0.4});
    root->setAutoresizingMask(ui::AutoresizingMask::flexibleWidth | ui::AutoresizingMask::flexibleHeight);

    // The 180 by 120 box starts centred, at 97.5, 273.5 in the seed frame, and its four flexible
    // margins keep it centred as the cover resizes.
    auto box = std::make_shared<ui::View>(
        ui::Rect(root->bounds().size.width / 2 - 90, root->bounds().size.height / 2 - 60, 180, 120));
    box->setBackgroundColor(ui::Color{0.13, 0.13, 0.14, 1});
    box->setAutoresizingMask(
        ui::AutoresizingMask::flexibleLeftMargin | ui::AutoresizingMask::flexibleRightMargin |
        ui::AutoresizingMask::flexibleTopMargin | ui::AutoresizingMask::flexibleBottomMargin);
    root->addSubview(box);

    auto label = std::make_shared<ui::Label>(ui::Rect(0, 20, 180, 40));
    label->setText("0%");
    label->setTextColor(ui::Color::white());
    label->setFont(ui::Font::boldSystemFont(28));
    label->setTextAlignment(ui::TextAlignment::center);
    box->addSubview(label);

    auto cancel = ui::Button::make(ui::ButtonType::system);
    cancel->setFrame(ui::Rect(40, 70, 100, 36));
    cancel->setTitle(foundation::localized("Cancel", "Cancel"));
    cancel->setTitleColor(ui::Color::white());
    // The button's target is the shared owner, so owner must already live in a shared_ptr, as make
    // guarantees.
    auto self = std::static_pointer_cast<ImageDownloader>(owner.shared_from_this());
    cancel->addTarget<ImageDownloader, ui::Control>(self, &ImageDownloader::onCancel,
                                                    ui::ControlEvent::touchUpInside);
    box->addSubview(cancel);

    owner.percentLabelView = label;
    owner.container = box;
    return root;
}

void ImageDownloader::loadView() {
    setView(loadFromNib(*this));
}

void ImageDownloader::viewDidLoad() {
    ViewController::viewDidLoad();
    if (auto box = container.lock())
        box->setCornerRadius(8);
}

void ImageDownloader::download(const std::optional<net::URL>& url, Completion newCompletion) {
    if (!url)
        return;
    // Copying transfers leaves the member untouched, and taking the byte cap from limits gives the
    // transfer and the decoder one ceiling.
    net::URLSessionConfiguration configuration = transfers;
    configuration.maximumResponseBytes = limits.maximumBytes;
    auto self = std::static_pointer_cast<ImageDownloader>(shared_from_this());
    auto session = net::URLSession::make(configuration, self, foundation::DispatchQueue::main());
    task = session->downloadTask(*url);
    // The session lets the screen go once this one transfer has reported.
    session->finishTasksAndInvalidate();
    if (task)
        task->resume();
    // Each call replaces the stored completion, so only the latest caller is answered.
    completion = std::move(newCompletion);
}

net::URLSessionConfiguration ImageDownloader::defaultTransfers() {
    net::URLSessionConfiguration configuration;
    configuration.timeoutIntervalForRequest = 60;
    configuration.timeoutIntervalForResource = 300;
    return configuration;
}

void ImageDownloader::onCancel(ui::Control&) {
    if (task)
        task->cancel();
    dismiss(true);
}

std::string ImageDownloader::percentText(std::int64_t written, std::int64_t expected) {
    // Example: 512 of 2048 bytes gives 0.25 and "25%", and 999 of 1000 truncates to "99%". An
    // expected total of zero or below makes the ratio infinite, negative or NaN. Infinity is
    // capped to 1, and the negative and NaN cases fail the greater-than test and become 0.
    float ratio = static_cast<float>(written) / static_cast<float>(expected);
    ratio = std::min(ratio, 1.0f);
    if (!(ratio > 0))
        ratio = 0;
    return std::to_string(static_cast<int>(ratio * 100)) + "%";
}

void ImageDownloader::didWriteData(net::URLSession&, net::URLSessionDownloadTask&, std::int64_t,
                                   std::int64_t totalBytesWritten, std::int64_t totalBytesExpectedToWrite) {
    if (auto label = percentLabelView.lock())
        label->setText(percentText(totalBytesWritten, totalBytesExpectedToWrite));
}

void ImageDownloader::didFinishDownloadingTo(net::URLSession&, net::URLSessionDownloadTask& finished,
                                             const std::filesystem::path& location) {
    // An error page is no picture, whatever it holds.
    if (auto response = finished.response(); !response || !response->isSuccess()) {
        report(nullptr);
        return;
    }
    // The body is read whole into memory from the file the session wrote.
    std::ifstream file(location, std::ios::binary);
    if (!file) {
        report(nullptr);
        return;
    }
    const net::Data bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The decoded image goes through fixedOrientation, so the receiver never applies orientation
    // itself.
    report(graphics::fixedOrientation(net::decodeImage(bytes, limits)));
}

void ImageDownloader::didCompleteWithError(net::URLSession&, net::URLSessionTask&,
                                           const std::optional<net::URLError>& error) {
    // A successful transfer was already reported by didFinishDownloadingTo, so only an error
    // reports here.
    if (error)
        report(nullptr);
}

void ImageDownloader::report(std::shared_ptr<const graphics::Image> image) {
    // Without a stored completion the result is dropped.
    if (completion)
        completion(std::move(image));
}
