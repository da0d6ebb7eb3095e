#pragma once

#include <optional>
#include <string>

namespace quorbel::net {

// An absolute address, checked when made. Like the phone platform's URL(string:): any scheme is taken,
// text that is no valid absolute URL (spaces, no scheme) gives none.
class URL {
public:
    static std::optional<URL> make(const std::string& text);

    const std::string& absoluteString() const { return text_; }
    // Lower-case scheme ("https", "file", ...).
    const std::string& scheme() const { return scheme_; }
    const std::string& host() const { return host_; }
    // True for http and https, the only schemes the network layer fetches.
    bool isHTTP() const { return scheme_ == "http" || scheme_ == "https"; }

    friend bool operator==(const URL& a, const URL& b) { return a.text_ == b.text_; }

private:
    URL() = default;
    std::string text_;
    std::string scheme_;
    std::string host_;
};

} // namespace quorbel::net
