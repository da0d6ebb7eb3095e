#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/text/Character.h"

namespace quorbel::ui {

class TextLayout;

// Where a caret stands in laid-out text, and which place in the text a point falls on, read from the
// layout's lines and glyphs (each glyph's cluster is the byte offset of the characters it draws). Places
// are byte offsets at character boundaries (see characterBoundaries).
//
// A caret stands where the next character typed appears: at the trailing edge of the character before it
// in that character's direction (the right edge of a left-to-right character, the left edge of a right-to-
// left one), and at a line's start at the leading edge of the character after it. Between the characters of
// one glyph (a ligature) it stands at their share of its advance. Spaces at a paragraph's end, which the
// layout does not place, widen its line by a space each in its paragraph's direction; spaces where a line
// wraps hang at its end.
class TextCaret {
public:
    // `text` is the text `layout` was made from; `spaceWidth` is the advance of a space in its font.
    TextCaret(const TextLayout& layout, const std::string& text, double spaceWidth);

    struct Place {
        std::size_t line = 0;
        double x = 0;
    };

    const std::vector<std::size_t>& boundaries() const { return boundaries_; }
    std::size_t lineCount() const { return lines_.size(); }
    // The line box (y and height as laid out) and its left and right ends with its trailing spaces.
    Rect lineRect(std::size_t line) const;
    bool lineIsRightToLeft(std::size_t line) const;
    // The first place on a line, and its last (before the spaces where it wraps).
    std::size_t lineStart(std::size_t line) const;
    std::size_t lineEnd(std::size_t line) const;
    // Left and right of every line's box, trailing spaces included.
    double minX() const;
    double maxX() const;

    Place place(std::size_t offset) const;
    // Where a line wraps inside a word its end is the next line's start: `atLineEnd` places such an offset
    // at the end of the line before.
    Place place(std::size_t offset, bool atLineEnd) const;
    std::size_t lineOf(std::size_t offset) const;
    // The place nearest to x on a line, and to a point (its line from y).
    std::size_t offsetAt(std::size_t line, double x) const;
    std::size_t offsetAt(Point point) const;
    // The same, saying whether it is the end of the line hit where that line wraps inside a word.
    struct Hit {
        std::size_t offset = 0;
        bool atLineEnd = false;
    };
    Hit hitOnLine(std::size_t line, double x) const;
    Hit hitAt(Point point) const;
    // What bytes [from, to) cover as drawn: per line, one rect (line box height) for each run of adjacent
    // characters, so a range across a change of direction gives a rect per side. A range going past a
    // paragraph's end covers a space's width after it, so a selected line break shows.
    std::vector<Rect> rangeRects(std::size_t from, std::size_t to) const;

private:
    // Glyphs of one cluster, consecutive in visual order: bytes [begin, end), drawn over [left, right).
    struct Cell {
        std::size_t begin = 0, end = 0;
        double left = 0, right = 0;
        bool rightToLeft = false;
    };
    // Where a glyph starts drawing, in visual order, and the byte offset of the characters it draws.
    struct Stop {
        std::size_t cluster = 0;
        double x = 0;
    };
    // The characters and bidi levels of a paragraph that holds right-to-left characters.
    struct ParagraphLevels {
        std::size_t start = 0;
        std::vector<Character> characters; // offsets from `start`
        std::vector<std::uint8_t> levels;
        bool rightToLeft(std::size_t offset) const;
    };
    static constexpr std::size_t kAllLeftToRight = static_cast<std::size_t>(-1);
    struct Line {
        Rect rect;
        bool rightToLeft = false;
        std::size_t start = 0;      // first byte
        std::size_t contentEnd = 0; // where the spaces the layout left out begin
        std::size_t limit = 0;      // where the next line starts, or the paragraph's end
        bool endsParagraph = false;
        std::size_t firstStop = 0, stopCount = 0;       // its glyphs in stops_
        std::size_t levels = kAllLeftToRight;           // its paragraph's in levels_
        mutable std::optional<std::vector<Cell>> cells; // in visual order; made when first asked for
        mutable std::vector<std::uint32_t> byBegin;     // cells in the text's order, unless they already are
    };

    // A line's cells. Only the lines asked about are worked out: an edit makes a new TextCaret, and a caret
    // moved or drawn asks about a line or two.
    const std::vector<Cell>& cellsOf(const Line& line) const;
    double x(const Line& line, const Cell& cell, std::size_t offset) const;
    // The cell of a line whose characters come last before `offset` in the text, and the one starting at
    // it: a search in the text's order, not a walk over the line.
    const Cell* cellBefore(const Line& line, std::size_t offset) const;
    const Cell* cellAt(const Line& line, std::size_t offset) const;
    // Whether line `index` wraps inside a word at `offset`, its end and the next line's start.
    bool wrapsAt(std::size_t index, std::size_t offset) const;
    double endEdge(const Line& line) const;
    std::size_t trailingSpaces(const Line& line) const;

    std::string text_;
    double spaceWidth_ = 0;
    std::vector<std::size_t> boundaries_;
    std::vector<Stop> stops_;
    std::vector<ParagraphLevels> levels_;
    std::vector<Line> lines_;
};

} // namespace quorbel::ui
