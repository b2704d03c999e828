/*
 * Builds up to two texts on the content centre, lifts the heading clear of the message, and fades
 * the whole group by its alpha. Both fades go through fadeTo, which keeps a single running
 * transition in fade_.
 */
#include "utilities/InformationText.h"

#include "App.h"

namespace wickora {

namespace {

tessel::TextAlign alignOf(const std::string& align) {
    if (align == "left") return tessel::TextAlign::Left;
    if (align == "right") return tessel::TextAlign::Right;
    // Any other value, misspelt ones included, is centred.
    return tessel::TextAlign::Center;
}

tessel::Text& addPart(tessel::Group& group, App& app, const InformationTextPart& part, const char* text,
                      const std::string& font, double fontSize) {
    tessel::TextStyle style{.font = part.font.value_or(font),
                            .fontSize = part.fontSize.value_or(fontSize),
                            .wrapWidth = part.width.value_or(app._W),
                            .align = alignOf(part.align)};
    auto& t = group.add<tessel::Text>(app.engine.textMeasurer(), part.text.value_or(text), style);
    t.setColor(part.Color);
    t.setPosition(app._w, app._h);
    return t;
}

}  // namespace

InformationText::InformationText(App& app, const InformationTextOptions& options) : app_(app) {
    setAlpha(0);
    if (options.heading) heading_ = &addPart(*this, app, *options.heading, "Heading", app.FONT2, 24);
    if (options.message) message_ = &addPart(*this, app, *options.message, "You have no friends.", app.FONT1, 18);
    if (heading_ && message_) {
        // y is the text's centre. A message 20 high at y 240 has its top at 230; a heading 30 high
        // then goes to 230 - 24 = 206, so its lower edge at 221 leaves a gap of 9.
        const double messageTop = message_->y() - message_->height() / 2;
        heading_->setY(messageTop - 0.8 * heading_->height());
    }
}

void InformationText::fadeTo(double alpha, double timeMs) {
    // A fade still running would go on changing alpha against the new one.
    cancelTrans();
    tessel::TweenSpec tweenSpec;
    tweenSpec.timeMs = timeMs;
    tweenSpec.alpha = alpha;
    fade_ = app_.engine.transitions().to(shared(), tweenSpec);
}

void InformationText::show(double timeMs) { fadeTo(1, timeMs); }
void InformationText::hide(double timeMs) { fadeTo(0, timeMs); }
void InformationText::cancelTrans() { fade_.cancel(); }

}  // namespace wickora
