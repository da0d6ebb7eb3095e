#pragma once

#include <gtest/gtest.h>

#include "ImageSources/ImageSourcesSettings.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/net/RemoteImageLoader.h"
#include "platform/ui/AnimationSystem.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/assets/ImageAssets.h"
#include "tests/support/LoopbackServer.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

namespace image_sources_testing {

// Both stock services served by `server`: the search API under "/api/", the photo API under "/unsplash"
// and its web pages under "/web".
inline ImageSourcesSettings loopbackSettings(const quorbel::testing::LoopbackServer& server,
                                             const std::string& apiKey) {
    ImageSourcesSettings settings;
    settings.pixabayAPIURL = server.url("/api/");
    settings.pixabayAPIKey = apiKey;
    settings.unsplashAPIURL = server.url("/unsplash");
    settings.unsplashAccessKey = std::string(64, 'a');
    settings.unsplashSecretKey = std::string(64, 'b');
    settings.unsplashWebRoot = server.url("/web");
    return settings;
}

// A private QUORBEL_HOME, a clean main run loop and a loopback server standing in for the web services.
class NetworkedTest : public ::testing::Test {
protected:
    static constexpr const char* apiKey = "12345678-0123456789abcdef0123456789";

    void SetUp() override {
        quorbel::foundation::RunLoop::main().resetForTesting();
        static int counter = 0;
        home_ = std::filesystem::temp_directory_path() /
                ("quorbel-sources-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(home_);
        ::setenv("QUORBEL_HOME", home_.c_str(), 1);
        ImageSourcesSettings::setCurrent(loopbackSettings(server_, apiKey));
    }
    void TearDown() override {
        quorbel::foundation::RunLoop::main().resetForTesting();
        std::error_code ignored;
        std::filesystem::remove_all(home_, ignored);
        // The shared image loader keeps the caches folder of the home it first saw; leave nothing behind.
        const auto sharedHome =
            quorbel::net::RemoteImageLoader::shared()->diskCache().folder().parent_path().parent_path();
        if (sharedHome.filename().string().rfind("quorbel-sources-", 0) == 0)
            std::filesystem::remove_all(sharedHome, ignored);
    }
    bool runUntil(const std::function<bool()>& predicate, double seconds = 90) {
        return quorbel::foundation::RunLoop::main().runUntil(predicate, seconds);
    }
    void settle(double seconds = 0.2) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        runUntil([&] { return std::chrono::steady_clock::now() >= until; }, seconds + 1);
    }

    std::filesystem::path home_;
    quorbel::testing::LoopbackServer server_;
};

// The same, with a headless phone-sized window whose root controller presents the screens under test.
// The clock is the real one: transfers and animations both run in real time.
class ScreenTest : public NetworkedTest {
protected:
    void SetUp() override {
        NetworkedTest::SetUp();
        quorbel::ui::AnimationSystem::shared().resetForTesting();
        quorbel::ui::ImageAssets::setResourcesDirectoryForTesting(std::filesystem::path(QUORBEL_SOURCE_DIR) /
                                                                  "App" / "resources");
        quorbel::ui::WindowOptions options;
        options.headless = true;
        options.size = quorbel::ui::Size{375, 667};
        options.scale = 1;
        window_ = quorbel::ui::Window::make(options);
        root_ = std::make_shared<quorbel::ui::ViewController>();
        window_->setRootViewController(root_);
        window_->makeKeyAndVisible();
    }
    void TearDown() override {
        root_.reset();
        window_.reset();
        quorbel::ui::AnimationSystem::shared().resetForTesting();
        NetworkedTest::TearDown();
    }
    // Presents and waits for the presentation to end.
    void presentAndWait(const std::shared_ptr<quorbel::ui::ViewController>& controller) {
        bool done = false;
        root_->present(controller, true, [&] { done = true; });
        ASSERT_TRUE(runUntil([&] { return done; }));
    }

    // A finger's tap on the middle of `view`, through the window.
    void tap(const std::shared_ptr<quorbel::ui::View>& view) {
        ASSERT_TRUE(view);
        window_->layoutIfNeeded();
        const auto b = view->bounds();
        const auto at = view->convert(
            quorbel::ui::Point{b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2}, nullptr);
        window_->sendTouches({{1, quorbel::ui::TouchPhase::began, at}});
        window_->sendTouches({{1, quorbel::ui::TouchPhase::ended, at}});
        settle(0.05);
    }

    std::shared_ptr<quorbel::ui::Window> window_;
    std::shared_ptr<quorbel::ui::ViewController> root_;
};

inline std::vector<std::uint8_t> pngBytes(int width, int height,
                                          quorbel::graphics::Rgba8 colour = {255, 0, 0, 255}) {
    return *quorbel::graphics::encodePNG(*quorbel::graphics::Image::filled(width, height, colour));
}

} // namespace image_sources_testing
