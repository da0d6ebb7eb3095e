#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/net/JSONSerialization.h"

namespace quorbel::net {
namespace {

// U+FFFD as UTF-8.
const std::string R = "\xEF\xBF\xBD";

// The one string of a one-element array.
std::optional<std::string> onlyString(const std::string& json) {
    auto value = JSONSerialization::jsonObject(std::string_view(json));
    if (!value || !value->is_array() || value->size() != 1 || !(*value)[0].is_string())
        return std::nullopt;
    return (*value)[0].get<std::string>();
}

TEST(JSONSerializationTests, IllFormedTextInsideAStringReadsAsReplacementCharacters) {
    struct Case {
        const char* name;
        std::string json, text;
    } cases[] = {
        {"a stray byte",
         "[\"A\xFF"
         "B\"]",
         "A" + R + "B"},
        // The example of the Unicode standard: each maximal ill-formed subpart is one U+FFFD.
        {"maximal subparts", "[\"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64\"]",
         "a" + R + R + R + "b" + R + "c" + R + R + "d"},
        {"an overlong slash", "[\"\xC0\xAF\"]", R + R},
        {"a surrogate in UTF-8", "[\"\xED\xA0\x80\"]", R + R + R},
        {"a cut character before the quote", "[\"ab\xE2\x82\"]", "ab" + R},
        {"a lone high surrogate escape", R"(["\ud800x"])", R + "x"},
        {"a lone high surrogate at the end", R"(["\uD800"])", R},
        {"a lone low surrogate escape", R"(["x\udc00"])", "x" + R},
        {"two highs then a low", R"(["\ud800\ud800\udc00"])", R + "\xF0\x90\x80\x80"},
        {"a reversed pair", R"(["\udc00\ud800"])", R + R},
        // Kept as they are.
        {"a pair", R"(["\uD83D\uDE00"])", "\xF0\x9F\x98\x80"},
        {"an escaped backslash before u", R"(["\\ud800"])", "\\ud800"},
        {"well-formed text", "[\"caf\xC3\xA9 \xE6\x97\xA5 \xF4\x8F\xBF\xBF\"]",
         "caf\xC3\xA9 \xE6\x97\xA5 \xF4\x8F\xBF\xBF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(onlyString(c.json), c.text) << c.name;

    // Names of members too, and the rest of the record stays.
    auto object =
        JSONSerialization::jsonObject(std::string_view("{\"\xFF\":1,\"name\":\"\\udfff\",\"n\":2}"));
    ASSERT_TRUE(object);
    EXPECT_EQ(JSONSerialization::integer(*object, R), 1);
    EXPECT_EQ(JSONSerialization::string(*object, "name"), R);
    EXPECT_EQ(JSONSerialization::integer(*object, "n"), 2);

    // Bytes from the network read the same way.
    const std::string bytes = "{\"name\":\"x\xC3\"}";
    auto fromData = JSONSerialization::jsonObject(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    ASSERT_TRUE(fromData);
    EXPECT_EQ(JSONSerialization::string(*fromData, "name"), "x" + R);
}

TEST(JSONSerializationTests, TextThatIsNotJSONStillIsNoValue) {
    for (const std::string& text : {
             std::string("[\"a\"]\xFF"),         // a bad byte outside any string
             std::string("\xEF\xBB\xBF\xFF[]"),  // and before the value
             std::string("[\"unterminated\xFF"), // a string that never ends
             std::string(R"(["\ud800)"),         // nor with a lone surrogate
             std::string("[\"a\x01\"]"),         // a raw control character
             std::string(R"(["\x41"])"),         // an escape JSON does not have
             std::string(R"(["\u12"])"),         // a short escape
         })
        EXPECT_FALSE(JSONSerialization::jsonObject(std::string_view(text))) << text;
}

} // namespace
} // namespace quorbel::net
