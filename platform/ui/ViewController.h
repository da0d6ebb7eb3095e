#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/Presentation.h"
#include "platform/ui/Touch.h"

namespace quorbel::ui {

class View;
class Window;

// Owns a view tree: loads it lazily, hears when it appears and lays out, embeds child controllers and
// presents others modally. Held by shared_ptr; parents hold children strongly, children their parent weakly.
class ViewController : public Responder, public std::enable_shared_from_this<ViewController> {
public:
    ViewController();
    ~ViewController() override;
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    // The root view, loaded (loadView, then viewDidLoad) on first access.
    std::shared_ptr<View> view();
    std::shared_ptr<View> viewIfLoaded() const { return view_; }
    bool isViewLoaded() const { return view_ != nullptr; }
    void loadViewIfNeeded() { (void)view(); }
    void setView(const std::shared_ptr<View>& view);
    // Makes the root view; the default is a plain view the size of the screen.
    virtual void loadView();
    virtual void viewDidLoad() {}

    virtual void viewWillAppear(bool /*animated*/) {}
    virtual void viewDidAppear(bool /*animated*/) {}
    virtual void viewWillDisappear(bool /*animated*/) {}
    virtual void viewDidDisappear(bool /*animated*/) {}
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    virtual void didReceiveMemoryWarning() {}
    // The window is about to take `size` (points). The base passes it on to the children and the presented
    // controller; overrides call it too.
    virtual void viewWillTransitionToSize(Size size);
    virtual bool prefersStatusBarHidden() const { return false; }
    bool isAppearing() const {
        return appearance_ == Appearance::appearing || appearance_ == Appearance::appeared;
    }
    bool hasAppeared() const { return appearance_ == Appearance::appeared; }

    std::string title;
    Size preferredContentSize;
    bool definesPresentationContext = false;
    bool isModalInPresentation = false;

    // Containment.
    std::shared_ptr<ViewController> parent() const { return parent_.lock(); }
    const std::vector<std::shared_ptr<ViewController>>& children() const { return children_; }
    void addChild(const std::shared_ptr<ViewController>& child);
    void removeFromParent();
    virtual void willMove(const std::shared_ptr<ViewController>& /*toParent*/) {}
    virtual void didMove(const std::shared_ptr<ViewController>& /*toParent*/) {}

    // Modal presentation. Presentations and dismissals of one window run one after another: asked for
    // while another runs, they wait their turn. Dismissing a controller that is already going is ignored.
    void present(const std::shared_ptr<ViewController>& vc, bool animated,
                 std::function<void()> completion = nullptr);
    void dismiss(bool animated, std::function<void()> completion = nullptr);
    std::shared_ptr<ViewController> presentedViewController() const { return presented_.lock(); }
    std::shared_ptr<ViewController> presentingViewController() const { return presenting_.lock(); }
    std::shared_ptr<PresentationController> presentationController() const { return presentationController_; }
    bool isBeingPresented() const { return beingPresented_; }
    bool isBeingDismissed() const { return beingDismissed_; }
    ModalPresentationStyle modalPresentationStyle = ModalPresentationStyle::automatic;
    ModalTransitionStyle modalTransitionStyle = ModalTransitionStyle::coverVertical;
    // Weak, as the toolkit holds it; keep a strong reference in the controller.
    std::weak_ptr<ViewControllerTransitioningDelegate> transitioningDelegate;

    Responder* nextResponder() const override;

    // Called by views as they enter or leave a window.
    void viewWillEnterWindow();
    void viewDidEnterWindow();
    void viewWillLeaveWindow();
    void viewDidLeaveWindow();

private:
    friend class ModalTransition;
    friend class ModalQueue;
    enum class Appearance { disappeared, appearing, appeared, disappearing };
    void beginAppearance(bool appearing, bool animated);
    void endAppearance();
    bool appearanceDrivenElsewhere() const;
    Window* hostWindow() const;

    std::shared_ptr<View> view_;
    std::weak_ptr<ViewController> parent_;
    std::vector<std::shared_ptr<ViewController>> children_;
    Appearance appearance_ = Appearance::disappeared;
    bool appearanceAnimated_ = false;
    // A presentation transition calls this controller's appearance callbacks itself.
    bool transitionDrivesAppearance_ = false;

    std::weak_ptr<ViewController> presented_;
    std::weak_ptr<ViewController> presenting_;
    // Presentation state once every queued presentation and dismissal has run; requests resolve against it.
    std::weak_ptr<ViewController> projectedPresented_;
    std::weak_ptr<ViewController> projectedPresenting_;
    std::shared_ptr<PresentationController> presentationController_;
    std::shared_ptr<ViewController> presentedStrong_;
    // Where the presenter's view lived before a presentation that takes it off screen.
    std::weak_ptr<View> presenterViewHome_;
    bool beingPresented_ = false;
    bool beingDismissed_ = false;
};

} // namespace quorbel::ui
