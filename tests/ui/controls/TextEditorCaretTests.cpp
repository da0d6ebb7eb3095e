#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../UiTestSupport.h"
#include "../text/TextTestSupport.h"
#include "platform/ui/controls/TextEditor.h"
#include "platform/ui/text/CharacterBoundaries.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/TextLayout.h"

namespace quorbel::ui {
namespace {

class TextEditorCaretTest : public testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        editor_ = TextEditor::make(true);
        editor_->setFrame({10, 10, 120, 200});
        window_->addSubview(editor_);
    }
    double lineHeight() const { return editor_->font()->lineHeight(); }
    // The line the caret is drawn on, counted from the editor's first.
    int caretLine() const {
        return static_cast<int>((editor_->caretRect().midY() - editor_->contentOffset().y) / lineHeight());
    }
    std::shared_ptr<TextEditor> editor_;
};

// Home on a blank line between two paragraphs keeps the caret on that line, before its own line break.
TEST_F(TextEditorCaretTest, HomeOnABlankLineStaysOnIt) {
    editor_->setText("first\n\nthird");
    editor_->setCaret(6);
    ASSERT_EQ(caretLine(), 1);
    editor_->moveCaret(CaretMove::home);
    EXPECT_EQ(editor_->caret(), 6u);
    EXPECT_EQ(caretLine(), 1);
    editor_->moveCaret(CaretMove::end);
    EXPECT_EQ(editor_->caret(), 6u);
}

// A click right of a wrapped line puts the caret at that line's end, before the space or the break where it
// wraps, and draws it there.
TEST_F(TextEditorCaretTest, AClickRightOfAWrappedLineEndsThatLine) {
    struct Row {
        const char* name;
        std::string text;
    };
    for (const Row& row : {Row{"at a space", "hello world again and again"},
                           Row{"inside a word", "abcdefghijklmnopqrstuvwxyzabcdefghijklmnop"}}) {
        editor_->setText(row.text);
        const Point rightOfFirstLine{editor_->bounds().maxX() - 1,
                                     editor_->contentOffset().y + lineHeight() / 2};
        const std::size_t offset = editor_->offsetAt(rightOfFirstLine);
        editor_->setCaret(offset);
        EXPECT_EQ(caretLine(), 0) << row.name;
        EXPECT_GT(editor_->caretRect().minX(), editor_->bounds().maxX() - 40) << row.name;
        // Before the space where the first line wraps, if any, and not past where the second line starts.
        const std::size_t second = editor_->offsetAt({1, editor_->contentOffset().y + 1.5 * lineHeight()});
        EXPECT_GT(second, 4u) << row.name;
        EXPECT_EQ(offset, row.text[second - 1] == ' ' ? second - 1 : second) << row.name;
    }
}

// An edit lays out again only the lines it can change; the lines shown are those of the whole window laid out
// afresh, whether the edit lets a line take up words from the next, joins or splits words, or makes a word
// too long for a line.
TEST_F(TextEditorCaretTest, LinesAfterAnEditAreThoseOfTheTextLaidOutAfresh) {
    // Lines of one word, and of a long word and a short one.
    const std::vector<std::string> words = {"ooooooo", "uuuuuuuuu", "a", "wwwwwwww"};
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += words[static_cast<std::size_t>(i) % words.size()] + " ";
    editor_->setText(text);
    auto expectFreshLines = [&](const std::string& step) {
        const auto [begin, end] = editor_->laidOutRange();
        const TextLayout fresh(editor_->text().substr(begin, end - begin), editor_->font(),
                               {editor_->bounds().size.width, TextAlignment::natural, 0});
        const auto& shown = editor_->laidOutText().lines();
        ASSERT_EQ(shown.size(), fresh.lines().size()) << step;
        for (std::size_t i = 0; i < shown.size(); ++i)
            EXPECT_EQ(shown[i].text, fresh.lines()[i].text) << step << ", line " << i;
    };
    auto width = [&](const std::string& s) { return TextLayout(s, editor_->font(), {}).size().width; };
    // A line whose first word does not fit after the line above it, and whose second word would.
    const auto& lines = editor_->laidOutText().lines();
    std::size_t line = 2;
    for (; line + 1 < lines.size(); ++line) {
        const std::string& t = lines[line].text;
        const std::size_t space = t.find(' ');
        const std::string first = t.substr(0, space),
                          second = t.substr(space + 1, t.find(' ', space + 1) - space - 1);
        const double room = editor_->bounds().size.width - lines[line - 1].rect.size.width - width(" ");
        if (space != std::string::npos && width(first) > room && width(second) < room)
            break;
    }
    ASSERT_LT(line + 1, lines.size()) << "no line for the first step";
    const std::size_t start = lines[line].glyphs.at(0).cluster;
    editor_->replace({start, editor_->text().find(' ', start) + 1 - start}, "");
    expectFreshLines("a line's first word deleted");
    auto at = [&](const std::string& word) { return editor_->text().find(word); };
    editor_->replace({at(" a ") + 40, 0}, "x");
    expectFreshLines("a letter typed");
    editor_->replace({at(" uuuuuuuuu"), 1}, "");
    expectFreshLines("two words joined");
    editor_->replace({at("wwwwwwww") + 3, 0}, "  ");
    expectFreshLines("a word split");
    editor_->replace({at("ooooooo"), 0}, std::string(40, 'm'));
    expectFreshLines("a word too long for a line");
    editor_->replace({at("mmmm"), 30}, "");
    expectFreshLines("a long word shortened");
}

// A window laid out from inside a paragraph keeps the paragraph's direction, which its first strong character
// gives: a Hebrew or Arabic paragraph that goes on in Latin words is still laid out right to left at its far
// end.
TEST_F(TextEditorCaretTest, AWindowInsideAParagraphKeepsItsDirection) {
    // shin lamed vav final-mem; meem reh hah beh alef
    for (const std::string word : {"\u05e9\u05dc\u05d5\u05dd ", "\u0645\u0631\u062d\u0628\u0627 "}) {
        for (const bool wraps : {false, true}) {
            auto editor = TextEditor::make(wraps);
            editor->setFrame({10, 10, 180, wraps ? 110.0 : 34.0});
            window_->addSubview(editor);
            std::string text = word;
            for (int i = 0; i < 5'000; ++i)
                text += "abc ";
            editor->setText(text + "end");
            editor->setCaret(editor->text().size());
            ASSERT_GT(editor->laidOutRange().first, 1'000u) << wraps;
            EXPECT_TRUE(editor->laidOutText().lines().back().rightToLeft) << word << wraps;
            editor->removeFromSuperview();
        }
    }
}

// A paragraph opened by an override is drawn in the override's order wherever the laid-out window starts in
// it: right to left after U+202E (every letter left of the letter before it in the text), left to right
// after U+202D, whatever the letters' own direction, one line or wrapped.
TEST_F(TextEditorCaretTest, AWindowInsideAnOverriddenParagraphKeepsItsOrder) {
    struct Row {
        const char* name;
        std::string override;
        std::string word;
    };
    const std::string rightToLeft = "\u202e", leftToRight = "\u202d";
    const std::string hebrew = "\u05e9\u05dc\u05d5\u05dd", arabic = "\u0645\u0631\u062d\u0628\u0627";
    const Row rows[] = {
        {"right to left, Latin", rightToLeft, "abc"},   {"right to left, Hebrew", rightToLeft, hebrew},
        {"right to left, Arabic", rightToLeft, arabic}, {"left to right, Latin", leftToRight, "abc"},
        {"left to right, Hebrew", leftToRight, hebrew}, {"left to right, Arabic", leftToRight, arabic}};
    for (const Row& row : rows) {
        for (const bool wraps : {false, true}) {
            auto editor = TextEditor::make(wraps);
            editor->setFrame({10, 10, 180, wraps ? 110.0 : 34.0});
            window_->addSubview(editor);
            editor->setText(row.override + testing::repeated(row.word + " ", 3'000) + row.word);
            editor->setCaret(editor->text().size());
            ASSERT_GT(editor->laidOutRange().first, 1'000u) << row.name;
            // Laid-out offsets past the few bytes of context a window starts with.
            std::size_t letters = 0;
            for (const TextLine& line : editor->laidOutText().lines()) {
                std::vector<std::uint32_t> drawn;
                for (const PositionedGlyph& g : line.glyphs)
                    if (g.cluster >= 16)
                        drawn.push_back(g.cluster);
                letters += drawn.size();
                for (std::size_t i = 1; i < drawn.size(); ++i)
                    ASSERT_EQ(drawn[i] < drawn[i - 1], row.override == rightToLeft)
                        << row.name << (wraps ? ", wrapped" : ", one line") << ": " << drawn[i - 1]
                        << " then " << drawn[i];
            }
            EXPECT_GT(letters, 10u) << row.name;
            editor->removeFromSuperview();
        }
    }
}

// A letter with ten thousand marks is laid out whole or not at all, and the caret stands before or after it:
// neither the laid-out window's ends nor the caret ever fall inside it, at the text's start, middle or end,
// after Home, End, Left, Right, or a caret put among its marks.
TEST_F(TextEditorCaretTest, ALetterWithTenThousandMarksIsNeverCut) {
    const std::string letter = "e" + testing::repeated("\u0301", 10'000);
    const std::string words = testing::repeated("word ", 100);
    for (const std::string& text : {letter, "abc " + letter + " xyz", words + letter + words}) {
        const std::vector<std::size_t> boundaries = characterBoundaries(text);
        const std::size_t start = text.find(letter);
        for (const bool wraps : {false, true}) {
            auto editor = TextEditor::make(wraps);
            editor->setFrame({10, 10, 180, wraps ? 110.0 : 34.0});
            window_->addSubview(editor);
            editor->setText(text);
            auto expectWhole = [&](const std::string& step) {
                const auto [first, second] = editor->laidOutRange();
                for (const std::size_t offset : {editor->caret(), first, second})
                    EXPECT_TRUE(std::binary_search(boundaries.begin(), boundaries.end(), offset))
                        << step << (wraps ? ", wrapped" : ", one line") << ": " << offset << " of "
                        << text.size();
            };
            expectWhole("after the text was set");
            for (const CaretMove move :
                 {CaretMove::home, CaretMove::end, CaretMove::left, CaretMove::left, CaretMove::right,
                  CaretMove::right, CaretMove::home, CaretMove::right, CaretMove::right, CaretMove::left,
                  CaretMove::wordRight, CaretMove::wordRight, CaretMove::wordRight, CaretMove::wordLeft,
                  CaretMove::wordLeft, CaretMove::down, CaretMove::pageUp, CaretMove::pageDown, CaretMove::up}) {
                editor->moveCaret(move);
                expectWhole("after a move " + std::to_string(static_cast<int>(move)));
            }
            for (const std::size_t among : {start + 1, start + 9'001, start + 19'999}) {
                editor->setCaret(among);
                expectWhole("put among the marks at " + std::to_string(among));
                EXPECT_EQ(editor->caret(), start);
            }
            editor->removeFromSuperview();
        }
    }
}

// In long pointed Hebrew, vowelled Arabic and Latin text with marks on its spaces, the caret moved and the
// selection extended by keys stop only at letters' edges, never between a letter (or a space) and its marks,
// also where the laid-out window is placed anew (a wrapped one at a word's start).
TEST_F(TextEditorCaretTest, KeysInMarkedTextStopAtLettersEdges) {
    const std::string words[] = {
        "\u05e9\u05c1\u05b8\u05dc\u05d5\u05b9\u05dd \u05db\u05bc\u05b8\u05ea\u05b7\u05d1 ",
        "\u0643\u064e\u062a\u064e\u0628\u064e \u0645\u0650\u0646\u064f ", "abc \u0301\u0308def "};
    for (const std::string& word : words) {
        const std::string text = testing::repeated(word, 1'000);
        const std::vector<std::size_t> boundaries = characterBoundaries(text);
        auto isBoundary = [&](std::size_t offset) {
            return std::binary_search(boundaries.begin(), boundaries.end(), offset);
        };
        for (const bool wraps : {false, true}) {
            auto editor = TextEditor::make(wraps);
            editor->setFrame({10, 10, 180, wraps ? 110.0 : 34.0});
            window_->addSubview(editor);
            editor->setText(text);
            editor->setCaret(text.size());
            for (int i = 0; i < 300; ++i) {
                editor->moveCaret(i < 200 ? CaretMove::right : CaretMove::left, i >= 250);
                ASSERT_TRUE(isBoundary(editor->caret())) << editor->caret() << (wraps ? ", wrapped" : "");
                ASSERT_TRUE(isBoundary(editor->selectionAnchor())) << editor->selectionAnchor();
                const auto [first, second] = editor->laidOutRange();
                ASSERT_TRUE(isBoundary(first) && isBoundary(second)) << first << " to " << second;
            }
            editor->removeFromSuperview();
        }
    }
}

} // namespace
} // namespace quorbel::ui
