/*
 * Builds the blending picker and turns its gestures into index changes. loadView creates a clear
 * cover, the masked panel (a stack for the eight mode rows plus a container for None) and the
 * recognisers. viewDidLoad then fills the rows and marks the stored index. It must run after
 * loadView, because makeRows reads the weak outlets that makePanel sets. Pan and tap call
 * markRows, which highlights the row under the touch, writes its index to the model and tells the
 * delegate; finish reports once and detaches.
 */
#include "Editor/Menu/BlendingViewController.h"

#include "platform/foundation/Localization.h"
#include "platform/ui/layout/LayoutConstraint.h"

using namespace quorbel::ui;

namespace {
// Space above the top row inside the panel.
constexpr double kTopInset = 6;
} // namespace

const std::vector<std::string>& BlendingViewController::modeNames() {
    static const std::vector<std::string> names{"Soft Light",  "Overlay",    "Screen",   "Lighten",
                                                "Linear Burn", "Color Burn", "Multiply", "Darken"};
    return names;
}

void BlendingViewController::loadView() {
    auto cover = std::make_shared<View>();
    cover->setBackgroundColor(Color::clear());
    setView(cover);
    makePanel();
    makeRecognizers();
}

void BlendingViewController::makePanel() {
    auto panel = BlendingView::make();
    panel->setBackgroundColor(Color::white(0.24, 0.97));
    panel->setTranslatesAutoresizingMaskIntoConstraints(false);
    view()->addSubview(panel);
    // Nine rows (eight modes and None) plus half the width for the curved lower end: 6 + 270 + 60
    // = 336 points high.
    double rowsHeight = BlendingButton::kHeight * 9;
    panel->widthAnchor().constraintEqualToConstant(kPanelWidth)->setActive(true);
    panel->heightAnchor()
        .constraintEqualToConstant(kTopInset + rowsHeight + kPanelWidth / 2)
        ->setActive(true);

    auto stack = std::make_shared<StackView>();
    stack->setAxis(LayoutConstraintAxis::vertical);
    stack->setTranslatesAutoresizingMaskIntoConstraints(false);
    panel->addSubview(stack);
    stack->topAnchor().constraintEqualTo(panel->topAnchor(), kTopInset)->setActive(true);
    stack->leadingAnchor().constraintEqualTo(panel->leadingAnchor())->setActive(true);
    stack->trailingAnchor().constraintEqualTo(panel->trailingAnchor())->setActive(true);
    // The stack is fixed at eight rows (240 points), so the None container below it starts 246
    // points from the panel top.
    stack->heightAnchor().constraintEqualToConstant(BlendingButton::kHeight * 8)->setActive(true);

    auto none = std::make_shared<View>();
    none->setTranslatesAutoresizingMaskIntoConstraints(false);
    panel->addSubview(none);
    none->topAnchor().constraintEqualTo(stack->bottomAnchor())->setActive(true);
    none->leadingAnchor().constraintEqualTo(panel->leadingAnchor())->setActive(true);
    none->trailingAnchor().constraintEqualTo(panel->trailingAnchor())->setActive(true);
    none->heightAnchor().constraintEqualToConstant(BlendingButton::kHeight)->setActive(true);

    sliderView = panel;
    stackView = stack;
    noneContainer = none;
}

void BlendingViewController::makeRecognizers() {
    installRecognizers<BlendingViewController>(sliderView.lock(), &BlendingViewController::onPan,
                                               &BlendingViewController::onTap,
                                               &BlendingViewController::onTapCover);
}

void BlendingViewController::makeRows() {
    auto stack = stackView.lock();
    const auto& names = modeNames();
    // Walking the names backwards puts Darken first (top) and Soft Light last, so buttons runs
    // Darken … Soft Light, then None.
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        // The stack view places its rows by their frames (each keeps its 30-point height).
        auto row = BlendingButton::loadFromNib();
        row->labelView()->setText(*name);
        // Only the first row pushed, Darken at the top, loses its separator line.
        if (buttons.empty())
            row->topLine()->setHidden(true);
        buttons.push_back(row);
        stack->addArrangedSubview(row);
    }
    auto none = BlendingButton::loadFromNib();
    none->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto container = noneContainer.lock();
    container->addSubview(none);
    LayoutConstraint::activate(LayoutConstraint::constraintsWithVisualFormat(
        "V:|[v]|", LayoutFormatOptions::none, {}, {{"v", none.get()}}));
    LayoutConstraint::activate(LayoutConstraint::constraintsWithVisualFormat(
        "H:|[v]|", LayoutFormatOptions::none, {}, {{"v", none.get()}}));
    none->labelView()->setText(quorbel::foundation::localized("None", "No blending mode selected"));
    buttons.push_back(none);
    // Reversing gives None 0, Soft Light 1 … Darken 8, so a row's position here equals its
    // blending index.
    buttonsReversed.assign(buttons.rbegin(), buttons.rend());
}

void BlendingViewController::viewDidLoad() {
    AnchorableViewController::viewDidLoad();
    makeRows();
    viewToAnchor = sliderView.lock();
    auto option = model.lock();
    // Without a model the picker starts at index 0, which is None.
    int index = option ? option->index() : 0;
    // A stored index the picker has no row for (9 and 10 are legal blending values) marks no row.
    if (index >= 0 && index < static_cast<int>(buttonsReversed.size()))
        buttonsReversed[static_cast<std::size_t>(index)]->setHighlighted(true);
    // Stored even when out of range, so finish compares against the exact value seen at opening.
    initalIndex = index;
}

// Converts the window point into row coordinates and tests it at x 1, so only the vertical
// position counts and sideways drift is ignored. When clamped, a y below None (last in buttons)
// becomes its bottom pixel and a y above Darken (first) becomes 0. For example, a drag 50 points
// under None gives y = 30 − 1 = 29, which still marks None.
bool BlendingViewController::isOver(const BlendingButton& row, Point location, bool clamped) const {
    Point local = row.convertFrom(location, nullptr);
    double y = local.y;
    double height = row.bounds().height();
    if (clamped) {
        if (&row == buttons.back().get()) {
            if (y > height)
                y = height - 1;
        } else if (&row == buttons.front().get() && y < 0) {
            y = 0;
        }
    }
    return row.bounds().contains({1, y});
}

void BlendingViewController::markRows(Point location, bool clamped) {
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        auto row = buttons[i];
        // The matching row's index is buttons.size() − 1 − i: i 0 (Darken) gives 8, and i 8 (None)
        // gives 0. The model and the delegate are told on every call that hits a row, even when
        // the index has not changed.
        if (isOver(*row, location, clamped)) {
            View::animate(0.1, [row] { row->setHighlighted(true); });
            if (auto option = model.lock())
                option->setIndex(static_cast<int>(buttons.size() - 1 - i));
            if (auto d = delegate.lock())
                d->blendingValueChanged(*this);
        } else {
            View::animate(0.1, [row] { row->setHighlighted(false); });
        }
    }
}

void BlendingViewController::onPan(PanGestureRecognizer& recognizer) {
    switch (recognizer.state()) {
    case GestureRecognizerState::began:
    case GestureRecognizerState::changed:
        // Clamped, so a drag past either end of the column keeps the end row marked.
        markRows(recognizer.location(nullptr), true);
        break;
    case GestureRecognizerState::ended:
        // Only an ended pan closes the picker; every other state falls to default and leaves it
        // open.
        finish();
        break;
    default:
        break;
    }
}

void BlendingViewController::onTap(TapGestureRecognizer& recognizer) {
    // Unclamped: a tap above or below the column marks no row but still closes the picker.
    markRows(recognizer.location(nullptr), false);
    finish();
}

void BlendingViewController::onTapCover() {
    finish();
}

void BlendingViewController::finish() {
    // After the first close, a later pan end, tap or cover tap does nothing.
    if (finished_)
        return;
    finished_ = true;
    if (auto d = delegate.lock()) {
        auto option = model.lock();
        // changed is false without a model. For example, opening at 3 and leaving at 5 reports
        // true, while coming back to 3 reports false.
        d->blendingDidFinish(*this, option && initalIndex != option->index());
    }
    // Detaching runs even when there is no delegate to report to.
    detachFromParent();
}
