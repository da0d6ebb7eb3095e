#pragma once

#include <optional>
#include <string>

#include "platform/web/ScriptMessage.h"

// The backdrop's alpha with the sheet moved down by `t` of its height `h`: 1 − (2t/h − 1), at most 1
// (fully opaque until halfway, clear at the bottom). A sheet without height keeps the backdrop opaque.
double tutorialsBackdropAlpha(double t, double h);

// The image address an "addLayer" message asks for, when it may be fetched: the message comes from the main
// frame of `helpOrigin`, its body is an object whose "imageurl" is a string, and that string is an http or
// https address. Nothing for anything else.
std::optional<std::string> addLayerImageURL(const quorbel::web::ScriptMessage& message,
                                            const quorbel::web::SecurityOrigin& helpOrigin);
