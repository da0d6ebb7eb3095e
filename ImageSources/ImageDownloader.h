#pragma once

#include "platform/graphics/Image.h"
#include "platform/net/ImageDecoding.h"
#include "platform/net/URL.h"
#include "platform/net/URLSessionConfiguration.h"
#include "platform/net/URLSessionDelegate.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quorbel::ui {
class Control;
class Label;
class View;
} // namespace quorbel::ui
namespace quorbel::net {
class URLSessionDownloadTask;
}

// The modal screen that fetches one remote image, showing the progress as a percentage. One screen per
// download: present it (over full screen, cross-dissolve), then call download(url:completion:). The
// completion gets the image, or nothing on any failure or Cancel, exactly once per started transfer, on
// the main thread; the presenter dismisses the screen in it. Cancel dismisses the screen itself.
//
// Only http and https are fetched (redirects too); an answer whose status is not 2xx, bodies above the byte
// limit, images whose declared pixel count passes the limit and transfers past the time limits give
// nothing. The image is handed over upright (its orientation applied).
class ImageDownloader : public quorbel::ui::ViewController, public quorbel::net::URLSessionDelegate {
public:
    using Completion = std::function<void(std::shared_ptr<const quorbel::graphics::Image>)>;

    static std::shared_ptr<ImageDownloader> make();

    // Outlets of the "ImageDownloader" layout.
    std::weak_ptr<quorbel::ui::Label> percentLabelView;
    std::weak_ptr<quorbel::ui::View> container;
    std::shared_ptr<quorbel::net::URLSessionDownloadTask> task;
    Completion completion;
    quorbel::net::ImageLimits limits;
    // Time and speed limits of the transfer (its byte limit is limits.maximumBytes).
    quorbel::net::URLSessionConfiguration transfers = defaultTransfers();
    static quorbel::net::URLSessionConfiguration defaultTransfers();

    // Without a URL nothing starts and the completion is never called (the screen waits for Cancel).
    virtual void download(const std::optional<quorbel::net::URL>& url, Completion completion);
    virtual void onCancel(quorbel::ui::Control& sender);

    void loadView() override;
    void viewDidLoad() override;

    // The label text for a progress report: whole percent, truncated, within 0...100, "0%" when unknown.
    static std::string percentText(std::int64_t written, std::int64_t expected);

    void didWriteData(quorbel::net::URLSession&, quorbel::net::URLSessionDownloadTask&,
                      std::int64_t bytesWritten, std::int64_t totalBytesWritten,
                      std::int64_t totalBytesExpectedToWrite) override;
    void didFinishDownloadingTo(quorbel::net::URLSession&, quorbel::net::URLSessionDownloadTask&,
                                const std::filesystem::path& location) override;
    void didCompleteWithError(quorbel::net::URLSession&, quorbel::net::URLSessionTask&,
                              const std::optional<quorbel::net::URLError>& error) override;

protected:
    ImageDownloader();

private:
    void report(std::shared_ptr<const quorbel::graphics::Image> image);
    static std::shared_ptr<quorbel::ui::View> loadFromNib(ImageDownloader& owner);
};
