#pragma once

#include <gtest/gtest.h>

#include "ImageSources/ImageSourcesSettings.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/ImageCodec.h"
#include "tests/support/LoopbackServer.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

namespace image_sources_testing {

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
        ImageSourcesSettings settings;
        settings.pixabayAPIURL = server_.url("/api/");
        settings.pixabayAPIKey = apiKey;
        settings.unsplashAPIURL = server_.url("/unsplash");
        settings.unsplashAccessKey = std::string(64, 'a');
        settings.unsplashSecretKey = std::string(64, 'b');
        settings.unsplashWebRoot = server_.url("/web");
        ImageSourcesSettings::setCurrent(settings);
    }
    void TearDown() override {
        quorbel::foundation::RunLoop::main().resetForTesting();
        std::error_code ignored;
        std::filesystem::remove_all(home_, ignored);
    }
    bool runUntil(const std::function<bool()>& predicate, double seconds = 10) {
        return quorbel::foundation::RunLoop::main().runUntil(predicate, seconds);
    }
    void settle(double seconds = 0.2) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        runUntil([&] { return std::chrono::steady_clock::now() >= until; }, seconds + 1);
    }

    std::filesystem::path home_;
    quorbel::testing::LoopbackServer server_;
};

inline std::vector<std::uint8_t> pngBytes(int width, int height,
                                          quorbel::graphics::Rgba8 colour = {255, 0, 0, 255}) {
    return *quorbel::graphics::encodePNG(*quorbel::graphics::Image::filled(width, height, colour));
}

} // namespace image_sources_testing
