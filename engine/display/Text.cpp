// Text objects; the measuring itself is the measurer's.
#include "display/Text.h"

namespace tessel {

Text::Text(const TextMeasurer& measurer, std::string text, TextStyle style)
    : measurer_(&measurer), text_(std::move(text)), style_(std::move(style)) {
    remeasure();
}

// Unchanged text returns early, which spares a layout and a redraw.
void Text::setText(std::string t) {
    if (t == text_) return;
    text_ = std::move(t);
    remeasure();
    invalidate();
}

void Text::setStyle(TextStyle s) {
    style_ = std::move(s);
    remeasure();
    invalidate();
}

void Text::setFontSize(double size) {
    style_.fontSize = size;
    remeasure();
    invalidate();
}

// Paint does not affect the size, so nothing is measured again.
void Text::setFill(Paint p) {
    fill_ = std::move(p);
    invalidate();
}

// Must follow every change to text_ or style_, because width() and height() read the cached
// metrics.
void Text::remeasure() { metrics_ = measurer_->measure(text_, style_); }

// A wrapped block reports its wrap width even when the text is narrower: 200, not 120.
double Text::width() const { return style_.wrapWidth > 0 ? style_.wrapWidth : metrics_.width; }
double Text::height() const { return style_.fixedHeight > 0 ? style_.fixedHeight : metrics_.height; }

}  // namespace tessel
