/*
 * Checks the pure URL and JSON helpers without any network: percent encoding of query values,
 * URLComponents building a string and a URL, which strings URL::make accepts, and how
 * JSONSerialization rejects malformed text and reads whole numbers and strings.
 */
#include <gtest/gtest.h>

#include "platform/net/JSONSerialization.h"
#include "platform/net/URL.h"
#include "platform/net/URLComponents.h"

namespace quorbel::net {
namespace {

TEST(URLTests, QueryValuesKeepOnlyUnreservedCharacters) {
    struct Case {
        const char* text;
        const char* encoded;
    } cases[] = {
        {"", ""},
        {"red & blue", "red%20%26%20blue"},
        {"c++", "c%2B%2B"},
        {"A-z_0.9~", "A-z_0.9~"},
        {"a=b/c?d#e%", "a%3Db%2Fc%3Fd%23e%25"},
        {"caf\xC3\xA9 \xE6\x97\xA5", "caf%C3%A9%20%E6%97%A5"},
    };
    // Letters, digits and - _ . ~ pass through; every other byte, including each byte of
    // multi-byte UTF-8 text, becomes % and two uppercase hex digits.
    for (const auto& c : cases)
        EXPECT_EQ(percentEncodeQueryValue(c.text), c.encoded) << c.text;
}

TEST(URLTests, ComponentsEncodeNamesAndValues) {
    URLComponents components;
    components.scheme = "http";
    components.host = "127.0.0.1";
    components.port = 8080;
    components.path = "/api/";
    components.queryItems = {{"q", "a b"}, {"k&", "1"}};
    // Query names are encoded as well as values: "k&" becomes "k%26".
    EXPECT_EQ(components.string(), "http://127.0.0.1:8080/api/?q=a%20b&k%26=1");
    ASSERT_TRUE(components.url());
}

TEST(URLTests, OnlyAbsoluteAddressesWithoutSpacesAreURLs) {
    EXPECT_FALSE(URL::make(""));
    EXPECT_FALSE(URL::make("no scheme here"));
    EXPECT_FALSE(URL::make("http://exa mple.com/"));
    auto file = URL::make("file:///etc/passwd");
    ASSERT_TRUE(file);
    EXPECT_FALSE(file->isHTTP());
    // The scheme is matched without regard to case, and https counts as HTTP.
    auto web = URL::make("HTTPS://example.com/a?b=c");
    ASSERT_TRUE(web);
    EXPECT_TRUE(web->isHTTP());
    EXPECT_EQ(web->host(), "example.com");
}

TEST(JSONSerializationTests, MalformedTextIsNoValueAndNothingThrows) {
    for (const char* text : {"", "{", "<html>error</html>", "{\"a\":}", "nul"})
        EXPECT_FALSE(JSONSerialization::jsonObject(std::string_view(text))) << text;
    // A top-level array is accepted as a value, not only an object.
    EXPECT_TRUE(JSONSerialization::jsonObject(std::string_view("[]")));
}

TEST(JSONSerializationTests, WholeNumbersAcceptIntegralFloatsOnly) {
    // "u" holds the largest unsigned 64-bit value, above any signed 64-bit integer.
    auto object = *JSONSerialization::jsonObject(std::string_view(
        R"({"i":640,"f":427.0,"frac":1.5,"b":true,"s":"12","neg":-3,"huge":1e300,"u":18446744073709551615})"));
    EXPECT_EQ(JSONSerialization::integer(object, "i"), 640);
    EXPECT_EQ(JSONSerialization::integer(object, "f"), 427);
    EXPECT_EQ(JSONSerialization::integer(object, "neg"), -3);
    // A fraction, a bool, a numeric string, a missing key, an out-of-range float and the
    // over-large integer all give no value.
    for (const char* key : {"frac", "b", "s", "missing", "huge", "u"})
        EXPECT_FALSE(JSONSerialization::integer(object, key)) << key;
    EXPECT_FALSE(JSONSerialization::string(object, "i"));
    EXPECT_EQ(JSONSerialization::string(object, "s"), "12");
    // Asking for a key on an array gives no value rather than throwing.
    EXPECT_FALSE(JSONSerialization::integer(nlohmann::json::array(), "i"));
}

} // namespace
} // namespace quorbel::net
