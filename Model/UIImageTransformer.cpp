/*
 * The store writes an attribute and reads it back through the same filter, imageOnly. Either way
 * the result is the same image pointer or an empty value.
 */
#include "Model/UIImageTransformer.h"

#include "platform/graphics/Image.h"

namespace {
using ImageRef = std::shared_ptr<const quorbel::graphics::Image>;

std::any imageOnly(const std::any& value) {
    // Casting a pointer to std::any gives null for any other stored type instead of throwing. A
    // null image that is held also maps to an empty any.
    auto image = std::any_cast<ImageRef>(&value);
    return image && *image ? std::any(*image) : std::any();
}
} // namespace

const std::type_info& UIImageTransformer::transformedValueClass() const {
    return typeid(ImageRef);
}
std::any UIImageTransformer::transformedValue(const std::any& value) const {
    return imageOnly(value);
}
std::any UIImageTransformer::reverseTransformedValue(const std::any& value) const {
    return imageOnly(value);
}
