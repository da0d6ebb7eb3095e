#include "UiTestSupport.h"

#include "Editor/Export/ExportRateViewController.h"
#include "Editor/Export/ExportViewController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/HelpDeskEntry.h"
#include "platform/services/StoreReviewController.h"
#include "platform/ui/Label.h"
#include "platform/ui/controls/Button.h"

#include "../../foundation/TemporaryHome.h"

namespace quorbel::ui::testing {
namespace {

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
        window_->setRootViewController(nullptr);
        UiTest::TearDown();
    }
    void finishExports(std::int64_t count) {
        (void)foundation::UserDefaults::standard()->set(ExportViewController::kSaveCompleteCountKey, count);
        sheet_->showRatePromptIfNeeded();
    }
    bool closedFlag() const {
        return foundation::UserDefaults::standard()
            ->boolean(ExportRateViewController::kHasClosedKey)
            .value_or(false);
    }

    foundation::testing::TemporaryHome home_;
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

} // namespace
} // namespace quorbel::ui::testing
