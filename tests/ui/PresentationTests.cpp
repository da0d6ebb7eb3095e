/*
 * Tests modal presentation between view controllers. Covered: links and completions run after the
 * animation, appearance callbacks per presentation style, a present or dismissal asked during
 * another transition, touches during a transition, a custom style built from a transitioning
 * delegate's controller and animator, and over-current-context presentation. Each controller
 * writes its callbacks into the fixture's shared log, so tests compare the whole sequence. The
 * root is installed before each test and the log cleared afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace quorbel::ui {
namespace {

// Records each appearance callback as "name.event" into a shared log; the animated flag is
// ignored.
class LoggingController : public ViewController {
public:
    LoggingController(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
    void viewWillAppear(bool) override { log_->push_back(name_ + ".willAppear"); }
    void viewDidAppear(bool) override { log_->push_back(name_ + ".didAppear"); }
    void viewWillDisappear(bool) override { log_->push_back(name_ + ".willDisappear"); }
    void viewDidDisappear(bool) override { log_->push_back(name_ + ".didDisappear"); }

private:
    std::string name_;
    // Not owned; points at the fixture's log_.
    std::vector<std::string>* log_;
};

class UiPresentationTest : public testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        root_ = make("root");
        window_->setRootViewController(root_);
        // Cleared after installing the root so that the root's own appearance on setup is left out
        // of every comparison.
        log_.clear();
    }
    // Defaults to overFullScreen, under which the presenter's view stays and it gets no appearance
    // calls, as the first test's log shows.
    std::shared_ptr<LoggingController>
    make(const std::string& name, ModalPresentationStyle style = ModalPresentationStyle::overFullScreen) {
        auto vc = std::make_shared<LoggingController>(name, &log_);
        vc->modalPresentationStyle = style;
        return vc;
    }
    std::vector<std::string> log_;
    std::shared_ptr<LoggingController> root_;
};

TEST_F(UiPresentationTest, PresentAndDismissSetLinksAndRunCompletionsAfterTheAnimation) {
    auto sheet = make("sheet");
    bool presented = false;
    // The links are set at once, but an animated present runs its completion only when the
    // animation ends, so presented stays false until advance.
    root_->present(sheet, true, [&] { presented = true; });
    EXPECT_EQ(root_->presentedViewController(), sheet);
    EXPECT_EQ(sheet->presentingViewController(), root_);
    EXPECT_TRUE(sheet->isBeingPresented());
    EXPECT_FALSE(presented);
    advance(0.5);
    EXPECT_TRUE(presented);
    EXPECT_TRUE(sheet->view()->window());
    // An over-full-screen presentation sizes the presented view to the window's bounds.
    EXPECT_EQ(sheet->view()->frame(), window_->bounds());

    bool dismissed = false;
    sheet->dismiss(true, [&] { dismissed = true; });
    advance(0.5);
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(root_->presentedViewController(), nullptr);
    EXPECT_EQ(sheet->presentingViewController(), nullptr);
    EXPECT_EQ(sheet->view()->window(), nullptr);
    // Over full screen: the presenter stays on screen and hears nothing.
    EXPECT_EQ(log_, (std::vector<std::string>{"sheet.willAppear", "sheet.didAppear", "sheet.willDisappear",
                                              "sheet.didDisappear"}));
}

TEST_F(UiPresentationTest, AWindowDestroyedMidTransitionLeavesTheAnimationHarmless) {
    auto sheet = make("sheet");
    bool presented = false;
    root_->present(sheet, true, [&] { presented = true; });
    advance(0.1);
    window_.reset();
    // The slide still runs on its own clock; when it ends there is no transition left to complete.
    AnimationSystem::shared().resetForTesting();
    // The window is dropped 0.1 s into the slide, and the presentation's completion never runs.
    EXPECT_FALSE(presented);
}

TEST_F(UiPresentationTest, FullScreenTakesThePresenterOffScreenAndBack) {
    auto full = make("full", ModalPresentationStyle::fullScreen);
    root_->present(full, false);
    // Full screen removes the presenter's view from the window, and dismissal puts it back. In the
    // log, root disappears only after full has appeared, and root's didAppear comes last, after
    // full has disappeared.
    EXPECT_EQ(root_->view()->window(), nullptr);
    full->dismiss(false);
    EXPECT_EQ(root_->view()->window(), window_.get());
    EXPECT_EQ(log_, (std::vector<std::string>{"root.willDisappear", "full.willAppear", "full.didAppear",
                                              "root.didDisappear", "root.willAppear", "full.willDisappear",
                                              "full.didDisappear", "root.didAppear"}));
}

TEST_F(UiPresentationTest, PresentDuringDismissalWaitsAndAStaleSecondDismissalIsIgnored) {
    // The browser dismisses the picker and at once presents the downloader; the picker then dismisses
    // itself as well.
    auto picker = make("picker", ModalPresentationStyle::automatic);
    auto downloader = make("downloader");
    downloader->modalTransitionStyle = ModalTransitionStyle::crossDissolve;
    root_->present(picker, false);
    log_.clear();

    bool downloadStarted = false;
    // Three requests in a row: a dismissal starts, a present waits behind it, then the picker's
    // own dismissal arrives while it is already leaving. That third request is dropped rather than
    // applied to the downloader.
    root_->dismiss(true);
    root_->present(downloader, true, [&] { downloadStarted = true; });
    picker->dismiss(true);
    EXPECT_EQ(root_->presentedViewController(), picker); // still leaving
    // The first step ends the picker's dismissal and starts the downloader's cross-dissolve. The
    // second ends that present, so its completion runs only then.
    advance(0.35);
    EXPECT_EQ(root_->presentedViewController(), downloader);
    EXPECT_FALSE(downloadStarted);
    advance(0.35);
    EXPECT_TRUE(downloadStarted);
    EXPECT_EQ(root_->presentedViewController(), downloader); // the picker's own dismissal did not touch it
    EXPECT_EQ(log_, (std::vector<std::string>{"picker.willDisappear", "picker.didDisappear",
                                              "downloader.willAppear", "downloader.didAppear"}));
}

TEST_F(UiPresentationTest, DismissalAskedDuringPresentationWaitsForIt) {
    auto downloader = make("downloader");
    bool presentCompleted = false, dismissCompleted = false;
    root_->present(downloader, true, [&] { presentCompleted = true; });
    advance(0.1);
    // A non-animated dismissal asked 0.1 s into an animated present waits for that present, so
    // presentCompleted is already true inside this completion.
    root_->dismiss(false, [&] {
        EXPECT_TRUE(presentCompleted);
        dismissCompleted = true;
    });
    EXPECT_EQ(root_->presentedViewController(), downloader);
    advance(0.3);
    EXPECT_TRUE(dismissCompleted);
    EXPECT_EQ(root_->presentedViewController(), nullptr);
    // Nothing is presented any more: a further dismissal does nothing.
    bool called = false;
    root_->dismiss(false, [&] { called = true; });
    advance(0.5);
    EXPECT_FALSE(called);
}

TEST_F(UiPresentationTest, TouchesAreIgnoredWhileATransitionRuns) {
    auto sheet = make("sheet");
    int taps = 0;
    // A local view 200 by 300 at the origin that counts touchesBegan, so a touch at (10, 10) lands
    // on it whenever nothing covers it.
    struct Counter : View {
        int* taps;
        explicit Counter(int* t) : View(Rect{0, 0, 200, 300}), taps(t) {}
        void touchesBegan(const TouchSet&, const Event&) override { ++*taps; }
    };
    root_->view()->addSubview(std::make_shared<Counter>(&taps));
    root_->present(sheet, true);
    // Touches sent while the animated present runs reach no view.
    touch(1, TouchPhase::began, {10, 10});
    touch(1, TouchPhase::ended, {10, 10});
    EXPECT_EQ(taps, 0);
    advance(0.5);
    // After an unanimated dismissal no transition runs, so the next touch reaches the counter at
    // once.
    sheet->dismiss(false);
    touch(1, TouchPhase::began, {10, 10});
    EXPECT_EQ(taps, 1);
}

// A custom presentation: the delegate's presentation controller places the view; the animator fades it.
class PopupPresentation : public PresentationController {
public:
    using PresentationController::PresentationController;
    // Not owned and dereferenced by each callback, so it must be set before the presentation
    // starts.
    std::vector<std::string>* log = nullptr;
    // A fixed frame, which the custom-style test expects the presented view to take.
    Rect frameOfPresentedViewInContainerView() const override { return {30, 40, 120, 70}; }
    void presentationTransitionWillBegin() override { log->push_back("pc.willBegin"); }
    void presentationTransitionDidEnd(bool completed) override {
        log->push_back(completed ? "pc.didEnd" : "pc.didEnd(no)");
    }
    void dismissalTransitionDidEnd(bool) override { log->push_back("pc.dismissalDidEnd"); }
};

class FadeAnimator : public ViewControllerAnimatedTransitioning {
public:
    // presenting selects the controller that is moved: the "to" one when presenting, the "from"
    // one when dismissing.
    explicit FadeAnimator(bool presenting) : presenting_(presenting) {}
    double transitionDuration(ViewControllerContextTransitioning*) override { return 0.1; }
    void animateTransition(ViewControllerContextTransitioning& context) override {
        auto key = presenting_ ? TransitionContextKey::to : TransitionContextKey::from;
        auto vc = context.viewController(key);
        auto view = vc->view();
        // Only when presenting is the view added to the container, placed at the final frame and
        // started at alpha 0; a dismissal fades it from its current alpha.
        if (presenting_) {
            context.containerView()->addSubview(view);
            view->setFrame(context.finalFrame(vc));
            view->setAlpha(0);
        }
        // The context's completion handler ends the transition when the 0.1 s fade ends.
        View::animate(
            0.1, 0, AnimationOptions{AnimationOptions::curveEaseOut},
            [view, this] { view->setAlpha(presenting_ ? 1 : 0); }, context.completionHandler());
    }

private:
    bool presenting_;
};

class PopupTransitions : public ViewControllerTransitioningDelegate {
public:
    std::vector<std::string>* log = nullptr;
    std::shared_ptr<ViewControllerAnimatedTransitioning>
    animationControllerForPresented(const std::shared_ptr<ViewController>&,
                                    const std::shared_ptr<ViewController>&,
                                    const std::shared_ptr<ViewController>&) override {
        // A new animator for each transition: presenting for this one, dismissing below.
        return std::make_shared<FadeAnimator>(true);
    }
    std::shared_ptr<ViewControllerAnimatedTransitioning>
    animationControllerForDismissed(const std::shared_ptr<ViewController>&) override {
        return std::make_shared<FadeAnimator>(false);
    }
    std::shared_ptr<PresentationController>
    presentationControllerForPresented(const std::shared_ptr<ViewController>& presented,
                                       const std::shared_ptr<ViewController>& presenting,
                                       const std::shared_ptr<ViewController>&) override {
        auto pc = std::make_shared<PopupPresentation>(presented, presenting);
        // The delegate's log is handed on so the presentation controller's events interleave with
        // the controller's own in one sequence.
        pc->log = log;
        return pc;
    }
};

TEST_F(UiPresentationTest, CustomStyleUsesTheDelegatesControllerAndAnimator) {
    auto menu = make("menu", ModalPresentationStyle::custom);
    auto transitions = std::make_shared<PopupTransitions>();
    transitions->log = &log_;
    menu->transitioningDelegate = transitions;
    root_->present(menu, true);
    // The presentation controller's frame is applied during present, before any time passes.
    EXPECT_EQ(menu->view()->frame(), Rect(30, 40, 120, 70));
    advance(0.05);
    // At 0.05 s into a 0.1 s fade the drawn alpha is strictly between 0 and 1.
    EXPECT_GT(menu->view()->presentationAlpha(), 0);
    EXPECT_LT(menu->view()->presentationAlpha(), 1);
    advance(0.1);
    EXPECT_TRUE(root_->view()->window()); // the presenter's view stays
    menu->dismiss(true);
    advance(0.2);
    EXPECT_EQ(log_,
              (std::vector<std::string>{"menu.willAppear", "pc.willBegin", "pc.didEnd", "menu.didAppear",
                                        "menu.willDisappear", "pc.dismissalDidEnd", "menu.didDisappear"}));
}

TEST_F(UiPresentationTest, OverCurrentContextCoversTheContextDefiningAncestorOnly) {
    // A child fills the lower half of the root and defines the context; its own child presents.
    auto host = make("host");
    host->definesPresentationContext = true;
    root_->addChild(host);
    host->view()->setFrame({0, 150, 200, 150});
    root_->view()->addSubview(host->view());
    // Containment for each level: addChild, then add the view, then didMove.
    host->didMove(root_);
    auto inner = make("inner");
    host->addChild(inner);
    host->view()->addSubview(inner->view());
    inner->didMove(host);

    auto sheet = make("sheet", ModalPresentationStyle::overCurrentContext);
    inner->present(sheet, false);
    // The presenter is host, the nearest ancestor defining the context, not inner. The sheet
    // covers host's area, (0, 150, 200, 150) in window coordinates.
    EXPECT_EQ(sheet->presentingViewController(), host);
    EXPECT_EQ(sheet->view()->convert(sheet->view()->bounds(), nullptr), Rect(0, 150, 200, 150));
    // Without a context-defining ancestor the root presents, over the whole window.
    sheet->dismiss(false);
    host->definesPresentationContext = false;
    inner->present(sheet, false);
    EXPECT_EQ(sheet->presentingViewController(), root_);
    EXPECT_EQ(sheet->view()->convert(sheet->view()->bounds(), nullptr), window_->bounds());
}

} // namespace
} // namespace quorbel::ui
