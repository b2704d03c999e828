// Text objects; the measuring itself (measureText) lives with the renderer.
#include "display/Text.h"

namespace tessel {

Text::Text(std::string text, TextStyle style) : text_(std::move(text)), style_(std::move(style)) { remeasure(); }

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

void Text::setFill(Paint p) {
    fill_ = std::move(p);
    invalidate();
}

void Text::remeasure() { metrics_ = measureText(text_, style_); }

double Text::width() const { return style_.wrapWidth > 0 ? style_.wrapWidth : metrics_.width; }
double Text::height() const { return style_.fixedHeight > 0 ? style_.fixedHeight : metrics_.height; }

}  // namespace tessel
