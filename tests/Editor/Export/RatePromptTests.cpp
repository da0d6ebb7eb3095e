#include "GpuUiTestSupport.h"
#include "PhoneWindow.h"
#include "SheetOverAPicture.h"
#include "UiTestSupport.h"

#include "Editor/Export/ExportRateViewController.h"
#include "Editor/Export/ExportViewController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/HelpDeskEntry.h"
#include "platform/services/StoreReviewController.h"
#include "platform/ui/Label.h"
#include "platform/ui/WindowResizing.h"
#include "platform/ui/containers/AlertController.h"
#include "platform/ui/containers/URLOpener.h"
#include "platform/ui/controls/Button.h"

#include "../../foundation/TemporaryHome.h"

#include <cstdlib>
#include <optional>
#include <sstream>

namespace quorbel::ui::testing {
namespace {

void finishExports(ExportViewController& sheet, std::int64_t count) {
    (void)foundation::UserDefaults::standard()->set(ExportViewController::kSaveCompleteCountKey, count);
    sheet.showRatePromptIfNeeded();
}

bool closedFlag() {
    return foundation::UserDefaults::standard()
        ->boolean(ExportRateViewController::kHasClosedKey)
        .value_or(false);
}

// The first button titled `title` in `view`'s subtree.
std::shared_ptr<Button> buttonTitled(const std::shared_ptr<View>& view, const std::string& title) {
    if (auto button = std::dynamic_pointer_cast<Button>(view);
        button && button->title(ControlState::normal) == title)
        return button;
    for (const auto& sub : view->subviews())
        if (auto found = buttonTitled(sub, title))
            return found;
    return nullptr;
}

// The card the prompt shows, if any: the last view added to it.
std::shared_ptr<RateCardView> openCard(ExportRateViewController& prompt) {
    return std::dynamic_pointer_cast<RateCardView>(prompt.view()->subviews().back());
}

// Where `view` is drawn, in window coordinates.
Rect drawnFrame(const View& view) {
    return view.convert(view.bounds(), nullptr);
}

bool liesInside(const Rect& inner, const Rect& outer) {
    return inner.minX() >= outer.minX() && inner.minY() >= outer.minY() && inner.maxX() <= outer.maxX() &&
           inner.maxY() <= outer.maxY();
}

std::string describe(const Rect& r) {
    std::ostringstream out;
    out << "(" << r.minX() << ", " << r.minY() << ") – (" << r.maxX() << ", " << r.maxY() << ")";
    return out.str();
}

// A finger down and up at the middle of where `view` is drawn, through the window like a person's: a view
// drawn outside the window cannot be reached.
void touchDrawn(Window& window, const std::shared_ptr<View>& view) {
    ASSERT_TRUE(view);
    window.layoutIfNeeded();
    const Point at = drawnFrame(*view).center();
    EXPECT_TRUE(window.bounds().contains(at))
        << "drawn at " << at.x << ", " << at.y << ", outside the window";
    window.sendTouches({{1, TouchPhase::began, at}});
    window.sendTouches({{1, TouchPhase::ended, at}});
    foundation::RunLoop::main().runUntilIdle();
}

class RatePromptTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        services::StoreReviewController::resetForTesting();
        sheet_ = ExportViewController::make();
        window_->setRootViewController(sheet_);
    }
    void TearDown() override {
        services::HelpDeskEntry::setHandler(nullptr);
        URLOpener::setHandlerForTesting(nullptr);
        unsetenv("QUORBEL_WEB_STORE_HOST");
        unsetenv("QUORBEL_STORE_APP_ID");
        window_->setRootViewController(nullptr);
        UiTest::TearDown();
    }
    void finishExports(std::int64_t count) { testing::finishExports(*sheet_, count); }

    // A fresh sheet presented, as the editor presents it, in a window of `size` points.
    void presentSheet(Size size, double scale) {
        window_->setRootViewController(nullptr);
        window_ = makePhoneWindow(scale, size);
        presenter_ = std::make_shared<ViewController>();
        window_->setRootViewController(presenter_);
        sheet_ = ExportViewController::make();
        presenter_->present(sheet_, true);
        advance(0.5);
    }
    // The prompt of the tenth export, on a sheet whose user has never closed a card.
    std::shared_ptr<ExportRateViewController> promptOfTheTenthExport() {
        (void)foundation::UserDefaults::standard()->set(ExportRateViewController::kHasClosedKey, false);
        finishExports(10);
        return sheet_->rateController.lock();
    }
    // Answers through the drawn button and lets the card grow and show its content.
    std::shared_ptr<RateCardView> answer(ExportRateViewController& prompt, const std::string& title) {
        touchDrawn(*window_, buttonTitled(prompt.view(), title));
        advance(0.45);
        return openCard(prompt);
    }

    foundation::testing::TemporaryHome home_;
    std::shared_ptr<ViewController> presenter_;
    std::shared_ptr<ExportViewController> sheet_;
};

TEST_F(RatePromptTest, EarlyExportsAskTheSystemAndMilestonesShowThePrompt) {
    finishExports(3);
    EXPECT_EQ(services::StoreReviewController::requestCount(), 1u);
    EXPECT_FALSE(sheet_->rateController.lock());
    finishExports(10);
    auto prompt = sheet_->rateController.lock();
    ASSERT_TRUE(prompt);
    EXPECT_FALSE(sheet_->rateContainer.lock()->isHidden());
    EXPECT_EQ(prompt->view()->superview(), sheet_->rateContainer.lock());
}

// A card grows out of its answer while the question dims; only closing the card records the answer.
TEST_F(RatePromptTest, CardsDimTheQuestionAndOnlyClosingRecordsTheAnswer) {
    finishExports(25);
    auto prompt = sheet_->rateController.lock();
    ASSERT_TRUE(prompt);
    std::string subject;
    services::HelpDeskEntry::setHandler([&subject](const auto&, const std::string& s) { subject = s; });
    prompt->mehButton.lock()->sendActions(ControlEvent::touchUpInside);
    advance(0.45);
    EXPECT_DOUBLE_EQ(prompt->titleView.lock()->alpha(), 0.2);
    auto card = std::dynamic_pointer_cast<RateSadView>(prompt->view()->subviews().back());
    ASSERT_TRUE(card);
    EXPECT_DOUBLE_EQ(card->frame().size.width, 264);
    EXPECT_DOUBLE_EQ(card->frame().size.height, 349);
    EXPECT_DOUBLE_EQ(card->content.lock()->presentationAlpha(), 1.0);
    card->onWrite();
    EXPECT_EQ(subject, "Meh");
    EXPECT_FALSE(closedFlag());
    card->onClose();
    EXPECT_TRUE(closedFlag());
    EXPECT_DOUBLE_EQ(prompt->titleView.lock()->alpha(), 1.0);
    EXPECT_EQ(card->superview(), nullptr);
    finishExports(50);
    EXPECT_EQ(sheet_->rateController.lock(), prompt); // closed once: milestones no longer show a new prompt
}

// At the tenth export, at the smallest window, the app's default, a tall one at one pixel per point and
// across resizes, each answer sits above the sheet and its card grows out of it to 264 × 349 points
// (the sad card from the answer's bottom-left corner, the happy one from its bottom-right) wholly inside the
// window, with its ✕ at the top-right; a touch on that ✕ where it is drawn closes the card and stores it.
TEST_F(RatePromptTest, AtTheTenthExportEachCardLiesInsideTheWindowAndItsDrawnCloseStoresTheAnswer) {
    struct Case {
        const char* name;
        Size window;
        double scale;
        std::optional<Size> resizeBeforeAnswer;
        std::optional<Size> resizeWithCardOpen;
    } cases[] = {
        {"320x667@2", {320, 667}, 2, {}, {}},
        {"375x667@2, the default", {375, 667}, 2, {}, {}},
        {"430x932@1", {430, 932}, 1, {}, {}},
        {"430x932 made 320x667 before the answer", {430, 932}, 1, Size{320, 667}, {}},
        {"430x932 made 320x667 with the card open", {430, 932}, 1, {}, Size{320, 667}},
        {"320x667 made 430x932 with the card open", {320, 667}, 2, {}, Size{430, 932}},
    };
    for (const auto& c : cases) {
        for (const std::string title : {"Meh", "Love it!"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + title);
            presentSheet(c.window, c.scale);
            auto prompt = promptOfTheTenthExport();
            ASSERT_TRUE(prompt);
            if (c.resizeBeforeAnswer)
                transitionWindowToSize(*window_, *c.resizeBeforeAnswer);
            auto card = answer(*prompt, title);
            ASSERT_TRUE(card) << "no card opened";
            EXPECT_EQ(std::dynamic_pointer_cast<RateHappyView>(card) != nullptr, title == "Love it!");
            if (c.resizeWithCardOpen)
                transitionWindowToSize(*window_, *c.resizeWithCardOpen);
            window_->layoutIfNeeded();

            const Rect bounds = window_->bounds();
            const Rect button = drawnFrame(*buttonTitled(prompt->view(), title));
            const Rect drawn = drawnFrame(*card);
            EXPECT_LE(button.maxY(), drawnFrame(*sheet_->dragThumb.lock()).minY())
                << "the answer covers the sheet";
            EXPECT_TRUE(liesInside(drawn, bounds)) << describe(drawn) << " in " << describe(bounds);
            EXPECT_DOUBLE_EQ(drawn.width(), 264);
            EXPECT_DOUBLE_EQ(drawn.height(), 349);
            EXPECT_DOUBLE_EQ(drawn.maxY(), button.maxY());
            if (title == "Love it!")
                EXPECT_DOUBLE_EQ(drawn.maxX(), button.maxX());
            else
                EXPECT_DOUBLE_EQ(drawn.minX(), button.minX());
            auto close = buttonTitled(card, "✕");
            ASSERT_TRUE(close);
            const Rect x = drawnFrame(*close);
            EXPECT_TRUE(liesInside(x, drawn) && drawn.maxX() - x.maxX() < 16 && x.minY() - drawn.minY() < 16)
                << "✕ at " << describe(x) << " on the card " << describe(drawn);

            touchDrawn(*window_, close);
            EXPECT_TRUE(closedFlag());
            EXPECT_EQ(card->superview(), nullptr);
            EXPECT_DOUBLE_EQ(prompt->titleView.lock()->alpha(), 1.0);
        }
    }
}

// "Write a review" hands the store's review form, made of QUORBEL_WEB_STORE_HOST and QUORBEL_STORE_APP_ID or
// their defaults, to the desktop's opener; when nothing opens it the person is told over the sheet, and the
// card stays open and the answer unrecorded.
TEST_F(RatePromptTest, WriteAReviewHandsTheReviewFormToTheOpenerAndSaysWhenNothingOpensIt) {
    std::vector<std::string> tried;
    bool opens = true;
    URLOpener::setHandlerForTesting([&](const std::string& url) {
        tried.push_back(url);
        return opens;
    });
    presentSheet({375, 667}, 2);
    auto prompt = promptOfTheTenthExport();
    ASSERT_TRUE(prompt);
    auto card = answer(*prompt, "Love it!");
    ASSERT_TRUE(std::dynamic_pointer_cast<RateHappyView>(card));

    struct Case {
        const char* host;
        const char* appID;
        bool opens;
        std::string expected;
    } cases[] = {
        {nullptr, nullptr, true, "https://apps.example/app/id1000000000?action=write-review"},
        {"https://store.test", "42 7", false, "https://store.test/app/id42%207?action=write-review"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        c.host ? setenv("QUORBEL_WEB_STORE_HOST", c.host, 1) : unsetenv("QUORBEL_WEB_STORE_HOST");
        c.appID ? setenv("QUORBEL_STORE_APP_ID", c.appID, 1) : unsetenv("QUORBEL_STORE_APP_ID");
        opens = c.opens;
        tried.clear();
        touchDrawn(*window_, buttonTitled(card, "Write a review"));
        advance(0.5);
        EXPECT_EQ(tried, std::vector<std::string>{c.expected});
        // The prompt is part of the sheet: the sheet presents what the prompt shows.
        auto notice = std::dynamic_pointer_cast<AlertController>(sheet_->presentedViewController());
        if (c.opens) {
            EXPECT_FALSE(notice);
            continue;
        }
        ASSERT_TRUE(notice) << "nothing told the person";
        EXPECT_EQ(notice->title, "The link could not be opened");
        EXPECT_NE(notice->message.value_or("").find(c.expected), std::string::npos);
        touchDrawn(*window_, notice->buttonForAction(notice->actions().front()));
        advance(0.5);
        EXPECT_FALSE(sheet_->presentedViewController());
    }
    EXPECT_EQ(card->superview(), prompt->view());
    EXPECT_FALSE(closedFlag());
}

// While the sheet is dragged the prompt stays where it is and fades as the sheet goes down (alpha 1 − drag /
// sheet height); it is back in full when the sheet springs back, a card opened then lies inside the window,
// and a tap on the background beside the card still closes the sheet.
TEST_F(RatePromptTest, ThePromptStaysPutAndFadesWhileTheSheetIsDraggedAndLetsTheBackgroundClose) {
    presentSheet({375, 667}, 2);
    auto prompt = promptOfTheTenthExport();
    ASSERT_TRUE(prompt);
    auto happy = buttonTitled(prompt->view(), "Love it!");
    window_->layoutIfNeeded();
    const Rect resting = drawnFrame(*happy);
    auto panel = sheet_->container.lock();
    auto box = sheet_->rateContainer.lock();
    const Point grip{panel->frame().midX(), panel->frame().minY() + 20};

    touch(1, TouchPhase::began, grip);
    for (int i = 1; i <= 10; ++i) {
        advance(0.1);
        touch(1, TouchPhase::moved, {grip.x, grip.y + 12.0 * i});
        const double dragged = panel->transform().ty;
        EXPECT_NEAR(box->alpha(), 1 - dragged / panel->bounds().size.height, 1e-9);
        EXPECT_EQ(drawnFrame(*happy), resting);
    }
    EXPECT_GT(panel->transform().ty, 60.0);
    touch(1, TouchPhase::ended, {grip.x, grip.y + 120});
    advance(0.5);
    EXPECT_DOUBLE_EQ(box->alpha(), 1.0);
    EXPECT_EQ(drawnFrame(*happy), resting);

    auto card = answer(*prompt, "Love it!");
    ASSERT_TRUE(card);
    EXPECT_TRUE(liesInside(drawnFrame(*card), window_->bounds())) << describe(drawnFrame(*card));

    const Point background{8, 8};
    ASSERT_FALSE(drawnFrame(*card).contains(background));
    touch(1, TouchPhase::began, background);
    touch(1, TouchPhase::ended, background);
    advance(0.5);
    drain();
    EXPECT_FALSE(presenter_->presentedViewController()) << "the sheet stayed";
}

// The sheet with the prompt of the tenth export and with each card open, at the narrowest window and at the
// default one, saved for a person to look at; each card is drawn over everything where it lies.
class RatePromptSnapshot : public GpuUiTest {};

TEST_F(RatePromptSnapshot, SheetWithThePromptAndEachCard) {
    foundation::testing::TemporaryHome home;
    for (double width : {320.0, 375.0}) {
        const std::string size = std::to_string(int(width)) + "x667";
        window_ = makePhoneWindow(2, {width, 667});
        auto sheet = presentSheetOverAPicture(*window_);
        advance(0.5);
        (void)foundation::UserDefaults::standard()->set(ExportRateViewController::kHasClosedKey, false);
        finishExports(*sheet, 10);
        auto prompt = sheet->rateController.lock();
        ASSERT_TRUE(prompt);
        advance(0.1);
        auto image = window_->snapshot();
        ASSERT_TRUE(image);
        savePNG(*image, "rate-prompt-" + size + ".png");

        for (const std::string title : {"Meh", "Love it!"}) {
            SCOPED_TRACE(size + ", " + title);
            touchDrawn(*window_, buttonTitled(prompt->view(), title));
            advance(0.5);
            auto card = openCard(*prompt);
            ASSERT_TRUE(card);
            window_->setNeedsRedraw();
            image = window_->snapshot();
            ASSERT_TRUE(image);
            savePNG(*image, "rate-card-" + std::string(title == "Meh" ? "sad-" : "happy-") + size + ".png");
            const Rect drawn = drawnFrame(*card);
            const auto pixel = image->pixel(int((drawn.minX() + 10) * 2), int((drawn.minY() + 30) * 2));
            EXPECT_GT(std::min({int(pixel.r), int(pixel.g), int(pixel.b)}), 240)
                << "the card's white is not on top";
            touchDrawn(*window_, buttonTitled(card, "✕"));
            advance(0.3);
        }
        window_->setRootViewController(nullptr);
    }
}

TEST_F(RatePromptTest, TheQuestionSits12PointsAboveTheAnswersAndThePrompt8PointsAboveTheHandle) {
    // At the window sizes of three phones, and after a desktop window was resized to another.
    struct Case {
        Size window;
        std::optional<Size> resizedTo;
    };
    const Case cases[] = {{{320, 667}, std::nullopt},
                          {{375, 667}, std::nullopt},
                          {{430, 932}, std::nullopt},
                          {{375, 667}, Size{900, 760}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(describe({{0, 0}, c.window}));
        presentSheet(c.window, 2);
        auto prompt = promptOfTheTenthExport();
        ASSERT_TRUE(prompt);
        if (c.resizedTo)
            transitionWindowToSize(*window_, *c.resizedTo);
        window_->layoutIfNeeded();
        auto question = prompt->titleView.lock();
        ASSERT_TRUE(question);
        const Rect asked = drawnFrame(*question);
        const Rect handle = drawnFrame(*sheet_->dragThumb.lock());
        EXPECT_DOUBLE_EQ(drawnFrame(*sheet_->rateContainer.lock()).maxY(), handle.minY() - 8);
        EXPECT_DOUBLE_EQ(drawnFrame(*prompt->view()).maxY(), handle.minY() - 8);
        for (const std::string title : {"Meh", "Love it!"}) {
            SCOPED_TRACE(title);
            const Rect answer = drawnFrame(*buttonTitled(prompt->view(), title));
            EXPECT_DOUBLE_EQ(answer.minY(), asked.maxY() + 12)
                << describe(asked) << " over " << describe(answer);
            EXPECT_DOUBLE_EQ(answer.maxY(), handle.minY() - 8) << describe(answer);
        }
    }
}

} // namespace
} // namespace quorbel::ui::testing
