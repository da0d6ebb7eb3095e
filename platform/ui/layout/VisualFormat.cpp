/*
 * Turns a visual format string such as "H:|-8-[a(>=50)]-[b]|" into layout constraints. A
 * recursive-descent Parser walks the text once, recording the orientation, optional superview
 * edges with their connections, the bracketed view terms with their size predicates, and the
 * spacing between each adjacent pair. parseVisualFormat then checks the alignment option against
 * the orientation and emits size constraints per view, spacing and alignment between neighbours,
 * and finally the edge spacings to the superview of the first or last view. On any error the
 * result holds a message with the format text and no constraints, and constraintsWithVisualFormat
 * prints that message.
 */
#include "platform/ui/layout/VisualFormat.h"

#include "platform/ui/layout/LayoutItem.h"

#include <cctype>
#include <cstdlib>
#include <iostream>

namespace quorbel::ui {

namespace {

// Spacing used by a bare '-' next to a view or '|', as in "[a]-[b]".
constexpr double standardSpacing = 8;

// One comparison from a predicate list; the relation stays == unless a prefix says otherwise, and
// the priority stays required unless '@' follows.
struct Predicate {
    LayoutRelation relation = LayoutRelation::equal;
    double constant = 0;
    LayoutItem* view = nullptr; // a size predicate may name another view
    LayoutPriority priority = LayoutPriorityRequired;
};

// Spacing between two neighbours or between a view and an edge; with several predicates, each
// becomes its own constraint on the same pair of anchors.
struct Connection {
    bool present = false; // false: the views touch
    std::vector<Predicate> predicates;
};

// A bracketed view: the item found in views, its name kept for error messages, and its size
// predicates.
struct ViewTerm {
    LayoutItem* view = nullptr;
    std::string name;
    std::vector<Predicate> size;
};

class Parser {
public:
    // Copies the format text but keeps the metrics and views by reference, so both maps must
    // outlive the parser.
    Parser(const std::string& format, const LayoutMetrics& metrics, const LayoutViews& views)
        : text_(format), metrics_(metrics), views_(views) {}

    std::optional<std::string> error() const { return error_; }

    // Accepts an optional H: or V: prefix (horizontal otherwise), an optional '|' with a
    // connection, then one or more [view] terms, each followed by a connection, ending at '|' or
    // at the end of the text. For "V:|-[a]-10-[b]" it records vertical, a leading edge with
    // standard spacing, views a and b, and one connection of 10.
    bool parse() {
        skipSpaces();
        if (peekWord("H:")) {
            pos_ += 2;
        } else if (peekWord("V:")) {
            vertical = true;
            pos_ += 2;
        }
        skipSpaces();
        if (accept('|')) {
            leadingEdge = true;
            if (!parseConnection(leadingConnection))
                return false;
        }
        if (!peek('['))
            return fail("Expected a view");
        while (peek('[')) {
            ViewTerm term;
            if (!parseView(term))
                return false;
            views.push_back(std::move(term));
            Connection connection;
            if (!parseConnection(connection))
                return false;
            // A trailing '|' ends the view list; the connection just parsed belongs to that edge
            // rather than to another view.
            if (accept('|')) {
                trailingEdge = true;
                trailingConnection = connection;
                break;
            }
            // A connection that has a '-' must be followed by a view or '|'; without one, only the
            // end of the text may follow, so "[a]-10-" fails here.
            if (!peek('[')) {
                if (connection.present || !atEnd())
                    return fail("Expected a view or '|'");
                break;
            }
            // connections stays one shorter than views; the connection after the last view is
            // never pushed.
            connections.push_back(std::move(connection));
        }
        skipSpaces();
        if (!atEnd())
            return fail("Unexpected text after the format");
        return true;
    }

    bool vertical = false;
    bool leadingEdge = false;
    bool trailingEdge = false;
    Connection leadingConnection;
    Connection trailingConnection;
    std::vector<ViewTerm> views;
    std::vector<Connection> connections; // between views[i] and views[i + 1]

private:
    // Only the first failure is recorded, so the message keeps the position where parsing first
    // went wrong; returning false lets callers write return fail(...).
    bool fail(const std::string& message) {
        if (!error_)
            error_ = message + " at position " + std::to_string(pos_) + " in \"" + text_ + "\"";
        return false;
    }
    void skipSpaces() {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_])))
            ++pos_;
    }
    // atEnd and peek both skip whitespace first, so spaces are allowed between any tokens they
    // check.
    bool atEnd() {
        skipSpaces();
        return pos_ >= text_.size();
    }
    bool peek(char c) {
        skipSpaces();
        return pos_ < text_.size() && text_[pos_] == c;
    }
    // Does not skip spaces; compare clamps the length at the end of the text, so a tail shorter
    // than the word just fails to match.
    bool peekWord(const char* word) {
        return text_.compare(pos_, std::char_traits<char>::length(word), word) == 0;
    }
    bool accept(char c) {
        if (!peek(c))
            return false;
        ++pos_;
        return true;
    }

    // A name starts with a letter or underscore and continues with letters, digits or underscores;
    // on no match the position stays just after any skipped spaces.
    std::optional<std::string> parseName() {
        skipSpaces();
        size_t start = pos_;
        if (pos_ < text_.size() &&
            (std::isalpha(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_')) {
            while (pos_ < text_.size() &&
                   (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_'))
                ++pos_;
            return text_.substr(start, pos_ - start);
        }
        return std::nullopt;
    }

    // Takes an optional sign, then digits and dots, and lets strtod check the whole span. Input
    // such as "1.2.3" or a lone "-" rewinds and yields nothing, so the caller can try a metric
    // name instead.
    std::optional<double> parseNumber() {
        skipSpaces();
        size_t start = pos_;
        if (pos_ < text_.size() && (text_[pos_] == '-' || text_[pos_] == '+'))
            ++pos_;
        size_t digits = pos_;
        while (pos_ < text_.size() &&
               (std::isdigit(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '.'))
            ++pos_;
        if (pos_ == digits) {
            pos_ = start;
            return std::nullopt;
        }
        std::string number = text_.substr(start, pos_ - start);
        char* end = nullptr;
        double value = std::strtod(number.c_str(), &end);
        if (end != number.c_str() + number.size()) {
            pos_ = start;
            return std::nullopt;
        }
        return value;
    }

    // A number or a metric name.
    std::optional<double> parseConstant(bool allowViews, LayoutItem** view) {
        // When allowViews is set, a view name yields 0 and stores the item in *view, making the
        // predicate relative to that view's size.
        if (auto number = parseNumber())
            return number;
        size_t start = pos_;
        auto name = parseName();
        if (!name) {
            fail("Expected a number or a metric name");
            return std::nullopt;
        }
        // Metrics are looked up before views, so a name found in both maps is taken as the metric.
        if (auto metric = metrics_.find(*name); metric != metrics_.end())
            return metric->second;
        if (allowViews)
            if (auto v = views_.find(*name); v != views_.end() && v->second) {
                *view = v->second;
                return 0.0;
            }
        // Rewinds so the reported position points at the start of the unknown name.
        pos_ = start;
        fail("Unknown metric '" + *name + "'");
        return std::nullopt;
    }

    // The relation prefix is optional; a priority after '@' may be a number or a metric, but not a
    // view, and must lie in (0, 1000]. For ">=50@750" this gives relation >=, constant 50 and
    // priority 750.
    bool parsePredicate(Predicate& predicate, bool allowViews) {
        skipSpaces();
        if (peekWord("==")) {
            pos_ += 2;
        } else if (peekWord("<=")) {
            predicate.relation = LayoutRelation::lessThanOrEqual;
            pos_ += 2;
        } else if (peekWord(">=")) {
            predicate.relation = LayoutRelation::greaterThanOrEqual;
            pos_ += 2;
        }
        auto constant = parseConstant(allowViews, &predicate.view);
        if (!constant)
            return false;
        predicate.constant = *constant;
        if (accept('@')) {
            // A null view pointer is enough here, because allowViews being false keeps
            // parseConstant from writing through it.
            auto priority = parseConstant(false, nullptr);
            if (!priority)
                return false;
            if (*priority <= 0 || *priority > LayoutPriorityRequired)
                return fail("Priority must be between 1 and 1000");
            predicate.priority = static_cast<LayoutPriority>(*priority);
        }
        return true;
    }

    // Parses "(p1, p2, ...)" with at least one predicate; an empty "()" fails inside
    // parsePredicate.
    bool parsePredicateList(std::vector<Predicate>& predicates, bool allowViews) {
        if (!accept('('))
            return fail("Expected '('");
        do {
            Predicate predicate;
            if (!parsePredicate(predicate, allowViews))
                return false;
            predicates.push_back(predicate);
        } while (accept(','));
        if (!accept(')'))
            return fail("Expected ')' or ','");
        return true;
    }

    bool parseView(ViewTerm& term) {
        // parse calls this only after peeking '[', so this step just consumes it.
        accept('[');
        auto name = parseName();
        if (!name)
            return fail("Expected a view name");
        auto found = views_.find(*name);
        // A name that maps to nullptr counts as unknown.
        if (found == views_.end() || !found->second)
            return fail("Unknown view '" + *name + "'");
        term.view = found->second;
        term.name = *name;
        // Size predicates may name another view, as in [a(==b)], which later becomes a.width ==
        // b.width.
        if (peek('(') && !parsePredicateList(term.size, true))
            return false;
        if (!accept(']'))
            return fail("Expected ']'");
        return true;
    }

    // Without a '-' the views touch and present stays false. A bare '-' before '[' or '|' means
    // standard spacing; otherwise a single constant or a parenthesised list sits between two
    // dashes, as in "-20-" or "-(>=8,<=40)-".
    bool parseConnection(Connection& connection) {
        if (!accept('-'))
            return true;
        connection.present = true;
        if (peek('[') || peek('|')) {
            connection.predicates.push_back(
                Predicate{LayoutRelation::equal, standardSpacing, nullptr, LayoutPriorityRequired});
            return true;
        }
        if (peek('(')) {
            if (!parsePredicateList(connection.predicates, false))
                return false;
        } else {
            Predicate predicate;
            // Spacing cannot name a view; parseConstant needs an out-parameter, but with
            // allowViews false it is left untouched.
            LayoutItem* unused = nullptr;
            auto constant = parseConstant(false, &unused);
            if (!constant)
                return false;
            predicate.constant = *constant;
            connection.predicates.push_back(predicate);
        }
        if (!accept('-'))
            return fail("Expected '-' after the spacing");
        return true;
    }

    // pos_ indexes text_ and only moves forward, except where number and name parsing rewind to
    // report or retry at a token's start.
    std::string text_;
    const LayoutMetrics& metrics_;
    const LayoutViews& views_;
    size_t pos_ = 0;
    std::optional<std::string> error_;
};

// Maps the options to the attribute on which each pair of neighbouring views is aligned. No
// options means no alignment. The value must equal exactly one entry, so combined bits fail.
// Horizontal-axis attributes are allowed only in a V: format and vertical ones only in an H:
// format, so the alignment runs across the layout direction.
std::optional<LayoutAttribute> alignmentAttribute(LayoutFormatOptions options, bool vertical,
                                                  std::string& error) {
    auto bits = static_cast<std::uint64_t>(options);
    if (bits == 0)
        return std::nullopt;
    struct Entry {
        LayoutFormatOptions option;
        LayoutAttribute attribute;
        bool forVertical;
    };
    static const Entry entries[] = {
        {LayoutFormatOptions::alignAllLeft, LayoutAttribute::left, true},
        {LayoutFormatOptions::alignAllRight, LayoutAttribute::right, true},
        {LayoutFormatOptions::alignAllLeading, LayoutAttribute::leading, true},
        {LayoutFormatOptions::alignAllTrailing, LayoutAttribute::trailing, true},
        {LayoutFormatOptions::alignAllCenterX, LayoutAttribute::centerX, true},
        {LayoutFormatOptions::alignAllTop, LayoutAttribute::top, false},
        {LayoutFormatOptions::alignAllBottom, LayoutAttribute::bottom, false},
        {LayoutFormatOptions::alignAllCenterY, LayoutAttribute::centerY, false},
    };
    for (const auto& e : entries)
        if (bits == static_cast<std::uint64_t>(e.option)) {
            if (e.forVertical != vertical) {
                error = "The alignment option must be perpendicular to the format's orientation";
                return std::nullopt;
            }
            return e.attribute;
        }
    // Reached for any nonzero value that matches no single entry, such as two options ORed
    // together.
    error = "Exactly one alignment option is supported";
    return std::nullopt;
}

} // namespace

// Parse and option errors return before any constraint is built, and a '|' error clears what was
// built, so a result with an error never carries constraints.
VisualFormatResult parseVisualFormat(const std::string& format, LayoutFormatOptions options,
                                     const LayoutMetrics& metrics, const LayoutViews& views) {
    VisualFormatResult result;
    Parser parser(format, metrics, views);
    if (!parser.parse()) {
        result.error = parser.error();
        return result;
    }
    std::string optionError;
    std::optional<LayoutAttribute> alignment = alignmentAttribute(options, parser.vertical, optionError);
    // A failure shows up in the message, not in the optional, because nullopt also means that no
    // alignment was requested.
    if (!optionError.empty()) {
        result.error = optionError + " in \"" + format + "\"";
        return result;
    }

    const bool v = parser.vertical;
    // In a vertical format the ends are top and bottom and the size is height; horizontal formats
    // use leading and trailing, which right-to-left items swap.
    const LayoutAttribute leading = v ? LayoutAttribute::top : LayoutAttribute::leading;
    const LayoutAttribute trailing = v ? LayoutAttribute::bottom : LayoutAttribute::trailing;
    const LayoutAttribute size = v ? LayoutAttribute::height : LayoutAttribute::width;
    auto& out = result.constraints;

    // item1.a1 REL item2.a2 + constant for each predicate of a connection.
    auto connect = [&](LayoutItem* item1, LayoutAttribute a1, LayoutItem* item2, LayoutAttribute a2,
                       const Connection& connection) {
        // Touching views get one required constraint with a zero constant.
        if (!connection.present) {
            out.push_back(LayoutConstraint::make(item1, a1, LayoutRelation::equal, item2, a2, 1, 0));
            return;
        }
        // Each predicate becomes its own constraint between the same two anchors, with that
        // predicate's relation, constant and priority.
        for (const auto& p : connection.predicates) {
            auto c = LayoutConstraint::make(item1, a1, p.relation, item2, a2, 1, p.constant);
            c->setPriority(p.priority);
            out.push_back(c);
        }
    };

    const auto& terms = parser.views;
    for (size_t i = 0; i < terms.size(); ++i) {
        // In an H: format, [a(>=50,==b@500)] gives a.width >= 50 as required and a.width ==
        // b.width at priority 500; when a view is named, the constant is 0.
        for (const auto& p : terms[i].size) {
            auto c = p.view ? LayoutConstraint::make(terms[i].view, size, p.relation, p.view, size, 1, 0)
                            : LayoutConstraint::make(terms[i].view, size, p.relation, nullptr,
                                                     LayoutAttribute::notAnAttribute, 1, p.constant);
            c->setPriority(p.priority);
            out.push_back(c);
        }
        // Spacing is written as next.leading REL previous.trailing + constant; for [a]-10-[b] that
        // is b.leading == a.trailing + 10.
        if (i + 1 < terms.size())
            connect(terms[i + 1].view, leading, terms[i].view, trailing, parser.connections[i]);
        // Alignment chains neighbours, a to b and b to c, rather than tying every view to the
        // first.
        if (alignment && i + 1 < terms.size())
            out.push_back(LayoutConstraint::make(terms[i].view, *alignment, LayoutRelation::equal,
                                                 terms[i + 1].view, *alignment, 1, 0));
    }
    // The edges are resolved after all view constraints, so the clear on a missing superview drops
    // those constraints too.
    if (parser.leadingEdge) {
        LayoutItem* superview = terms.front().view->layoutSuperitem();
        if (!superview) {
            out.clear();
            result.error = "Unable to interpret '|': view '" + terms.front().name +
                           "' has no superview in \"" + format + "\"";
            return result;
        }
        // Gives first.leading REL superview.leading + constant, so |-20-[a] places a 20 in from
        // the edge.
        connect(terms.front().view, leading, superview, leading, parser.leadingConnection);
    }
    if (parser.trailingEdge) {
        LayoutItem* superview = terms.back().view->layoutSuperitem();
        if (!superview) {
            out.clear();
            result.error = "Unable to interpret '|': view '" + terms.back().name +
                           "' has no superview in \"" + format + "\"";
            return result;
        }
        // The operands are swapped at this edge, superview.trailing REL last.trailing + constant,
        // so a positive spacing keeps the view inside and >= means a gap of at least that size.
        connect(superview, trailing, terms.back().view, trailing, parser.trailingConnection);
    }
    return result;
}

// Writes any error to standard error; the constraints returned are then empty.
std::vector<std::shared_ptr<LayoutConstraint>>
LayoutConstraint::constraintsWithVisualFormat(const std::string& format, LayoutFormatOptions options,
                                              const LayoutMetrics& metrics, const LayoutViews& views) {
    VisualFormatResult result = parseVisualFormat(format, options, metrics, views);
    if (result.error)
        std::cerr << "Visual format error: " << *result.error << std::endl;
    return std::move(result.constraints);
}

} // namespace quorbel::ui
