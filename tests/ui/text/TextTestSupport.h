#pragma once

#include <cstddef>
#include <string>

namespace quorbel::ui::testing {

// `piece` written `times` times over: long text from outside, made in the test.
inline std::string repeated(const std::string& piece, std::size_t times) {
    std::string all;
    all.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        all += piece;
    return all;
}

} // namespace quorbel::ui::testing
