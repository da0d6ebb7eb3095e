/*
 * Maps layout attributes to their names and relations to their operator symbols. Each result is a
 * string view over a string literal, so it stays valid for the whole program.
 */
#include "platform/ui/layout/LayoutTypes.h"

namespace quorbel::ui {

std::string_view layoutAttributeName(LayoutAttribute attribute) {
    switch (attribute) {
    case LayoutAttribute::notAnAttribute:
        return "notAnAttribute";
    case LayoutAttribute::left:
        return "left";
    case LayoutAttribute::right:
        return "right";
    case LayoutAttribute::top:
        return "top";
    case LayoutAttribute::bottom:
        return "bottom";
    case LayoutAttribute::leading:
        return "leading";
    case LayoutAttribute::trailing:
        return "trailing";
    case LayoutAttribute::width:
        return "width";
    case LayoutAttribute::height:
        return "height";
    case LayoutAttribute::centerX:
        return "centerX";
    case LayoutAttribute::centerY:
        return "centerY";
    }
    // Reached only for a value outside the enumerators, such as one cast from an unlisted integer;
    // returning "?" keeps the function defined for every input.
    return "?";
}

std::string_view layoutRelationSymbol(LayoutRelation relation) {
    switch (relation) {
    case LayoutRelation::lessThanOrEqual:
        return "<=";
    case LayoutRelation::equal:
        return "==";
    case LayoutRelation::greaterThanOrEqual:
        return ">=";
    }
    // Same fallback as for attributes, for a relation value outside the three enumerators.
    return "?";
}

} // namespace quorbel::ui
