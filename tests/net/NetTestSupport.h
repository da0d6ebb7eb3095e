/*
 * Shared fixture and helpers for the networking tests. NetTest gives each test a fresh directory,
 * points QUORBEL_HOME at it and resets the main run loop before and after the test. runUntil and
 * settle turn that loop so reports posted to the main queue can arrive. pngBytes and pngHeaderOnly
 * build PNG byte bodies for tests to use.
 */
#pragma once

#include <gtest/gtest.h>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/net/URLSession.h"
#include "tests/support/LoopbackServer.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace quorbel::net::testing {

// Each test gets a clean main run loop, a private QUORBEL_HOME and a loopback server.
class NetTest : public ::testing::Test {
protected:
    void SetUp() override {
        foundation::RunLoop::main().resetForTesting();
        // The process id keeps test processes running side by side apart, and the counter keeps
        // tests within one process apart: quorbel-net-4211-0, then quorbel-net-4211-1.
        home_ = std::filesystem::temp_directory_path() /
                ("quorbel-net-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
        std::filesystem::create_directories(home_);
        ::setenv("QUORBEL_HOME", home_.c_str(), 1);
    }
    void TearDown() override {
        foundation::RunLoop::main().resetForTesting();
        std::error_code ignored;
        // The error_code overload keeps a directory that cannot be removed from throwing inside
        // TearDown.
        std::filesystem::remove_all(home_, ignored);
    }
    bool runUntil(const std::function<bool()>& predicate, double seconds = 10) {
        return foundation::RunLoop::main().runUntil(predicate, seconds);
    }
    // Lets queued main-queue work (late reports) run for a short real time.
    void settle(double seconds = 0.2) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // The loop's own timeout is a second past the deadline, so the time predicate is what
        // normally ends it; the result is ignored because the wait is the point.
        foundation::RunLoop::main().runUntil([&] { return std::chrono::steady_clock::now() >= until; },
                                             seconds + 1);
    }
    static int& counter() {
        // A function-local static starts at zero once and carries across every NetTest in the
        // process, so each SetUp gets the next number.
        static int value = 0;
        return value;
    }

    std::filesystem::path home_;
    quorbel::testing::LoopbackServer server_;
};

inline std::vector<std::uint8_t> pngBytes(int width, int height, graphics::Rgba8 colour = {255, 0, 0, 255}) {
    return *graphics::encodePNG(*graphics::Image::filled(width, height, colour));
}

// A PNG whose header declares `width` × `height` but carries no pixel data.
inline std::vector<std::uint8_t> pngHeaderOnly(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> bytes = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A,
                                       0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    // Appends width and then height as four bytes each, highest byte first: a width of 300 gives
    // 0, 0, 1, 44.
    for (std::uint32_t value : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    bytes.insert(bytes.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});
    return bytes;
}

} // namespace quorbel::net::testing
