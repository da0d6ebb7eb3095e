/*
 * Shows a vertical slider capsule over a clear cover and turns drags on it into a normalised
 * option value. loadView builds the capsule, its bottom-anchored filling and value label, then
 * installs the pan and tap recognizers. viewDidLoad anchors the capsule and sets the filling from
 * the model. Drags update the model, the label and the anchor button and notify the delegate. A
 * tap, the end of a drag or a tap on the cover finishes once, reports whether the value changed
 * and detaches the controller.
 */
#include "Editor/Menu/SliderViewController.h"

#include <algorithm>
#include <string>

#include "platform/ui/text/Font.h"

using namespace quorbel::ui;

void SliderViewController::loadView() {
    auto cover = std::make_shared<View>();
    cover->setBackgroundColor(Color::clear());
    setView(cover);
    makeCapsule();
    makeRecognizers();
}

void SliderViewController::makeCapsule() {
    auto capsule = std::make_shared<VisualEffectView>(BlurEffect::make(BlurEffectStyle::dark));
    capsule->setTranslatesAutoresizingMaskIntoConstraints(false);
    view()->addSubview(capsule);
    capsule->widthAnchor().constraintEqualToConstant(kCapsuleWidth)->setActive(true);
    // The constant of sliderHeight is the track length that every fill ratio is measured against.
    sliderHeight = capsule->heightAnchor().constraintEqualToConstant(kTrackHeight);
    sliderHeight->setActive(true);

    filling_ = std::make_shared<View>();
    filling_->setBackgroundColor(Color::white(1, 0.9));
    filling_->setUserInteractionEnabled(false);
    filling_->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto content = capsule->contentView();
    content->addSubview(filling_);
    // The filling is pinned to the bottom and grows upward as fillingHeight rises. It takes no
    // touches, so the pan reaches the capsule.
    filling_->leadingAnchor().constraintEqualTo(content->leadingAnchor())->setActive(true);
    filling_->trailingAnchor().constraintEqualTo(content->trailingAnchor())->setActive(true);
    filling_->bottomAnchor().constraintEqualTo(content->bottomAnchor())->setActive(true);
    fillingHeight = filling_->heightAnchor().constraintEqualToConstant(0);
    fillingHeight->setActive(true);

    auto label = std::make_shared<Label>();
    label->setFont(Font::boldSystemFont(17));
    label->setTextColor(Color::white(0.5));
    label->setTextAlignment(TextAlignment::center);
    label->setUserInteractionEnabled(false);
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    content->addSubview(label);
    label->centerXAnchor().constraintEqualTo(content->centerXAnchor())->setActive(true);
    label->topAnchor().constraintEqualTo(content->topAnchor(), 16)->setActive(true);
    sliderView = capsule;
    labelView = label;
}

void SliderViewController::makeRecognizers() {
    installRecognizers<SliderViewController>(sliderView.lock(), &SliderViewController::onSliderPan,
                                             &SliderViewController::onSliderTap,
                                             &SliderViewController::onCoverTap);
}

void SliderViewController::viewDidLoad() {
    AnchorableViewController::viewDidLoad();
    auto capsule = sliderView.lock();
    viewToAnchor = capsule;
    capsule->setCornerRadius(28);
    auto option = model.lock();
    if (!option)
        return;
    if (auto label = labelView.lock())
        label->setText(std::to_string(option->value()));
    // initialValue is kept so that finish can tell whether dragging changed the value.
    initialValue = option->value();
    // With a track of 200 and a normal value of 0.25, the filling starts 50 high.
    fillingHeight->setConstant(sliderHeight->constant() * option->normalValue());
}

void SliderViewController::onSliderTap(TapGestureRecognizer&) {
    finish();
}

void SliderViewController::onCoverTap() {
    finish();
}

void SliderViewController::onSliderPan(PanGestureRecognizer& recognizer) {
    switch (recognizer.state()) {
    case GestureRecognizerState::changed: {
        auto in = recognizer.view();
        updateFilling(recognizer.translation(in).y);
        // Resetting the translation makes each change event report only the movement since the
        // previous one, so updateFilling works on increments.
        recognizer.setTranslation({0, 0}, in);
        if (auto d = delegate.lock())
            d->sliderValueChanged(*this);
        break;
    }
    case GestureRecognizerState::ended:
        finish();
        break;
    default:
        break;
    }
}

void SliderViewController::updateFilling(double dy) {
    double track = sliderHeight->constant();
    // Dragging up gives a negative dy, which raises the filling, and the result is clamped to
    // 0..track. With a filling of 50, dy -30 gives 80, while dy +70 clamps to 0.
    double filled = std::max(fillingHeight->constant() - dy, 0.0);
    fillingHeight->setConstant(std::min(filled, track));
    auto option = model.lock();
    if (!option)
        return;
    // The model stores the fill fraction, and a zero track gives 0 instead of dividing by zero.
    // The label and the anchor button show option->value(), not the fraction.
    option->setNormalValue(track > 0 ? static_cast<float>(fillingHeight->constant() / track) : 0.0f);
    if (auto label = labelView.lock())
        label->setText(std::to_string(option->value()));
    if (auto button = anchorButton.lock())
        button->setValue(option->value());
}

void SliderViewController::finish() {
    // The flag keeps the delegate from being told twice, since the end of a drag and a tap can
    // both reach finish.
    if (finished_)
        return;
    finished_ = true;
    if (auto d = delegate.lock()) {
        auto option = model.lock();
        // Changed is true only when a model exists and its value differs from initialValue. The
        // delegate hears this before the controller detaches.
        d->sliderDidFinish(*this, option && initialValue != option->value());
    }
    detachFromParent();
}
