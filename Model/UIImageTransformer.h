#pragma once

#include "platform/store/ValueTransformer.h"

// The value transformer the image attributes name. Both directions hand back the value itself when it is
// an image (std::shared_ptr<const quorbel::graphics::Image>) and nothing for anything else; the store's
// image codec turns the image into PNG bytes.
class UIImageTransformer final : public quorbel::store::ValueTransformer {
public:
    static constexpr const char* name = "UIImageTransformer";

    const std::type_info& transformedValueClass() const override;
    bool allowsReverseTransformation() const override { return true; }
    std::any transformedValue(const std::any& value) const override;
    std::any reverseTransformedValue(const std::any& value) const override;
};
