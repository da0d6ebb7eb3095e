#pragma once

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace quorbel::store {

// How a transformable attribute's value becomes bytes in the database and back. A value of a type the
// codec does not handle encodes to nothing (stored as NULL), and bytes it cannot read decode to an
// empty std::any, so a wrong-typed or damaged value always reads as absent.
class ValueCodec {
public:
    virtual ~ValueCodec() = default;
    virtual std::optional<std::vector<std::uint8_t>> encode(const std::any& value) const = 0;
    virtual std::any decode(std::span<const std::uint8_t> bytes) const = 0;
    // Whether writing `b` over `a` leaves the attribute unchanged.
    virtual bool isEqual(const std::any& a, const std::any& b) const = 0;
    // Whether `value` is of the type the codec stores. Such a value that then fails to encode fails the
    // save, rather than being stored as absent (what a codec that does not say gets).
    virtual bool handles(const std::any&) const { return false; }
};

// std::shared_ptr<const graphics::Image> as lossless PNG. Opaque images (masks, displacement maps,
// photos) come back with exactly the same pixels; the orientation is applied before encoding, so the
// decoded image is upright with scale 1.
class ImageValueCodec final : public ValueCodec {
public:
    static std::shared_ptr<const ImageValueCodec> shared();
    std::optional<std::vector<std::uint8_t>> encode(const std::any& value) const override;
    std::any decode(std::span<const std::uint8_t> bytes) const override;
    bool isEqual(const std::any& a, const std::any& b) const override;
    bool handles(const std::any& value) const override;
};

// graphics::AffineTransform as its six doubles a, b, c, d, tx, ty (little-endian IEEE 754, 48 bytes).
class AffineTransformValueCodec final : public ValueCodec {
public:
    static std::shared_ptr<const AffineTransformValueCodec> shared();
    std::optional<std::vector<std::uint8_t>> encode(const std::any& value) const override;
    std::any decode(std::span<const std::uint8_t> bytes) const override;
    bool isEqual(const std::any& a, const std::any& b) const override;
    bool handles(const std::any& value) const override;
};

} // namespace quorbel::store
