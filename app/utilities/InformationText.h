#pragma once
// The fading text block of empty and error states: an optional heading above an optional
// message, both centred on the content centre. Created fully transparent; show and hide fade it.
#include <optional>
#include <string>

#include "display/Transition.h"
#include "display/Group.h"
#include "display/Text.h"

namespace wickora {

class App;

struct InformationTextPart {
    std::optional<std::string> text;
    std::optional<double> width;  // the content width when absent
    std::optional<std::string> font;
    std::optional<double> fontSize;
    std::string align = "center";  // "left", "center", "right"
    tessel::Color Color = tessel::Color::white();
};

struct InformationTextOptions {
    std::optional<InformationTextPart> heading;  // defaults: "Heading", FONT2, 24
    std::optional<InformationTextPart> message;  // defaults: "You have no friends.", FONT1, 18
};

class InformationText final : public tessel::Group {
public:
    static constexpr double kFadeMs = 250;
    InformationText(App& app, const InformationTextOptions& options);

    void show(double timeMs = kFadeMs);
    void hide(double timeMs = kFadeMs);
    void cancelTrans();

    tessel::Text* heading() { return heading_; }
    tessel::Text* message() { return message_; }

private:
    void fadeTo(double alpha, double timeMs);
    App& app_;
    tessel::Text* heading_ = nullptr;
    tessel::Text* message_ = nullptr;
    tessel::TransitionHandle fade_;
};

}  // namespace wickora
