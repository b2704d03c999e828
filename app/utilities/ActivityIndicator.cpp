/*
 * Builds spinners from one shared sheet and puts one of them, with a cover and a late-made
 * caption, into the busy indicator. The indicator's play and stop drive its spinner, and the
 * spinner's isPlaying is the state both rely on; the indicator's own flag is a copy refreshed
 * after each call. Reading ahead prepares a hidden sprite and caption before a wait, and play then
 * replaces that sprite with a visible one. The stage owns the display objects, while the indicator
 * removes their group when it is destroyed.
 */
#include "utilities/ActivityIndicator.h"

#include <algorithm>

#include "App.h"

namespace wickora {

namespace {

constexpr int kFrameCount = 88;
constexpr double kCaptionBelowCentre = 70;
constexpr double kCoverAlpha = 0.7;

}  // namespace

// Looks frames up by name, because text order would put "10" before "2". A name without a positive
// index is left out.
std::vector<int> rotatingFrames(const tessel::ImageSheet& sheet) {
    std::vector<int> frames;
    for (int n = 1; n <= kFrameCount; ++n)
        if (int index = sheet.frameIndex(std::to_string(n)); index > 0) frames.push_back(index);
    return frames;
}

Spinner::Spinner(App& app, std::shared_ptr<const tessel::ImageSheet> sheet, double scale)
    : app_(app), sheet_(std::move(sheet)), scale_(scale) {}

void Spinner::play(double x, double y) {
    // Set even without a sheet: BusyIndicator::stop does nothing unless this is true, and the
    // cover would then stay up.
    isPlaying = true;
    if (sprite_) sprite_->removeSelf();
    sprite_ = nullptr;
    if (sheet_) {
        makeSprite().setPosition(x, y);
        sprite_->play();
    }
    toFront();
}

tessel::Sprite& Spinner::makeSprite() {
    tessel::SpriteSequence rotating{.name = "rotating", .frames = rotatingFrames(*sheet_), .timeMs = kTurnMs, .loopCount = 0};
    sprite_ = &add<tessel::Sprite>(app_.engine.runtime().appClock(), sheet_, std::vector{rotating});
    sprite_->setScale(scale_, scale_);
    return *sprite_;
}

void Spinner::readAhead(bool on) {
    if (isPlaying || !sheet_) return;  // a playing sprite is read as it plays
    if (!on) {
        if (sprite_) sprite_->removeSelf();
        sprite_ = nullptr;
        return;
    }
    // A repeated call keeps the sprite that is already prepared.
    if (sprite_) return;
    makeSprite().setVisible(false);
    sprite_->setLayerDrawnAhead(true);
}

void Spinner::stop() {
    // A stop without a play leaves a sprite prepared by readAhead in place.
    if (!isPlaying) return;
    isPlaying = false;
    if (sprite_) sprite_->removeSelf();
    sprite_ = nullptr;
}

BusyIndicator::BusyIndicator(App& app, std::shared_ptr<const tessel::ImageSheet> sheet, const BusyOptions& options)
    : measurer_(app.engine.textMeasurer()),
      captionStyle_{.font = options.font.empty() ? app.FONT1 : options.font, .fontSize = options.fontSize, .align = tessel::TextAlign::Center},
      captionText_(options.text) {
    auto& root = app.engine.stage().root();
    auto& group = root.add<tessel::Group>();
    group.name = "activityIndicator";
    group_ = group.weak<tessel::Group>();
    cx_ = app._w;
    cy_ = app._h;

    rect_ = &group.add<tessel::Rect>(app._W, app._H);
    rect_->setPosition(cx_, cy_);
    rect_->setFill(tessel::Color::black());
    rect_->setAlpha(0);  // neither shows nor catches touches until played
    // Returning true marks the event as handled, so it goes no further.
    rect_->addTouchListener([](const tessel::TouchEvent&) { return true; });
    rect_->addTapListener([](const tessel::TapEvent&) { return true; });

    spinner_ = &group.add<Spinner>(app, std::move(sheet), 1.0);
}

// Creates the caption on first use and returns the same one afterwards. The group must still
// exist, since it is used without a check.
tessel::Text& BusyIndicator::text() {
    if (text_) return *text_;
    auto group = group_.lock();
    text_ = &group->add<tessel::Text>(measurer_, captionText_, captionStyle_);
    text_->setColor(tessel::Color::white());
    text_->setPosition(cx_, cy_ + kCaptionBelowCentre);
    text_->setVisible(false);
    spinner_->toFront();  // the spinner comes to the front whenever it plays
    return *text_;
}

// The stage may have dropped the group already, which is why the weak pointer is tested.
BusyIndicator::~BusyIndicator() {
    if (auto g = group_.lock()) g->removeSelf();
}

void BusyIndicator::play(const BusyPlayOptions& options) {
    // Clears the previous run first; otherwise a play without text would still show the caption of
    // the one before.
    stop();
    spinner_->play(cx_, cy_);
    isPlaying = spinner_->isPlaying;
    rect_->setAlpha(kCoverAlpha);
    // Alpha dims the screen and this switch takes the touches, so play and stop change both
    // together.
    rect_->setHitTestable(true);
    if (auto g = group_.lock()) g->toFront();
    if (options.enableText) {
        text().setText(options.text);
        text().setVisible(true);
    }
}

// Without a caption no text is created, and turning it off only resets a text that exists. While
// the indicator plays, the caption on screen is left as it is.
void BusyIndicator::readAhead(bool on, const std::string& caption) {
    spinner_->readAhead(on);
    const bool captionAhead = on && !caption.empty();
    if (captionAhead && !isPlaying) text().setText(caption);  // hidden until played
    if (text_) text_->setLayerDrawnAhead(captionAhead);
}

void BusyIndicator::stop() {
    if (!spinner_->isPlaying) return;
    spinner_->stop();
    isPlaying = spinner_->isPlaying;
    rect_->setAlpha(0);
    rect_->setHitTestable(false);
    if (text_) text_->setVisible(false);
}

void BusyIndicator::setText(const std::string& value) { text().setText(value); }
// Before the text is made, the caption is the one from the options.
const std::string& BusyIndicator::caption() const { return text_ ? text_->text() : captionText_; }
bool BusyIndicator::captionShown() const { return text_ && text_->isVisible(); }

ActivityIndicatorModule::ActivityIndicatorModule(App& app) : app_(app) {
    try {
        sheet_ = std::make_shared<tessel::ImageSheet>(tessel::loadImageSheet(
            app.engine.directories(), "assets/sprites/indicator.png", "assets/sprites/indicator.json"));
    } catch (const std::exception& e) {
        // The app still runs without the spinner picture: the cover alone keeps waits modal.
        app.engine.log(std::string("activity indicator: ") + e.what());
    }
}

Spinner& ActivityIndicatorModule::create(tessel::Group& parent) { return parent.add<Spinner>(app_, sheet_, 1.0); }
// Half size, from the same shared sheet.
Spinner& ActivityIndicatorModule::newSmall(tessel::Group& parent) { return parent.add<Spinner>(app_, sheet_, 0.5); }

}  // namespace wickora
