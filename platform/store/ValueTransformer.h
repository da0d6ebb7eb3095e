#pragma once

#include <any>
#include <memory>
#include <string>
#include <typeinfo>

namespace quorbel::store {

// A named value transformer, as transformable attributes name them. The registry is process-wide and
// thread-safe; looking a name up gives back the very instance that was registered under it.
class ValueTransformer {
public:
    virtual ~ValueTransformer() = default;

    // The type that transformedValue produces.
    virtual const std::type_info& transformedValueClass() const = 0;
    virtual bool allowsReverseTransformation() const { return false; }
    virtual std::any transformedValue(const std::any& value) const = 0;
    virtual std::any reverseTransformedValue(const std::any& value) const { return value; }

    // Registers (or replaces, or with nullptr removes) the transformer under `name`.
    static void setValueTransformer(std::shared_ptr<ValueTransformer> transformer, const std::string& name);
    static std::shared_ptr<ValueTransformer> valueTransformer(const std::string& name);
};

} // namespace quorbel::store
