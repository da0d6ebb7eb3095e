#pragma once

#include <optional>
#include <string>

// An image address the downloader may fetch: http or https with a host, and no spaces or control
// characters. Nothing for an empty or malformed address.
std::optional<std::string> validImageURL(const std::string& address);

// The stock-photo service's profile page of a photographer: web root + "/@" + the user name
// percent-encoded (everything but letters, digits and "-._~"), so a name from the network can never add a
// path, query or argument. Nothing when the root is not an http(s) address or the name is empty.
std::optional<std::string> stockPhotoProfileURL(const std::string& webRoot, const std::string& username);
