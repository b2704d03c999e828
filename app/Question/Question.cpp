/*
 * Builds one question card, accepts a single answer and hands the result to the card's owner.
 * Construction shuffles the answers, then lays the card out from top to bottom, passing the lower
 * edge of one part on to the next. The state goes from Waiting to Answered by a tap or a timeout,
 * and to Done when the result is reported; answer, timeout and finish check it first, so a late
 * tap or tick changes nothing. A match reports after a fixed delay, a practice when "next" is
 * tapped. answers_ and buttons_ share one index, which links a tap to its answer and its colour.
 */
#include "Question/Question.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "App.h"
#include "Question/Navigator.h"
#include "Question/QuestionPicture.h"
#include "Question/Timer.h"
#include "utilities/TransparentButton.h"
#include "utilities/WhiteBoxArea.h"

namespace wickora {

namespace {

constexpr double kBoxTopGap = 8;
constexpr double kTextWidth = 280;
constexpr double kTextSlack = 24;  // the question may run this much past its text area
constexpr double kPictureWidth = 309, kPictureHeight = 109;
// The pitch runs from centre to centre, so 40 with a height of 30 leaves a gap of 10 between two
// answers.
constexpr double kAnswerWidth = 301, kAnswerHeight = 30, kAnswerPitch = 40;
constexpr double kAnswersGap = 12;

std::string lower(std::string s) {
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // a plain char outside ASCII can have.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// A value of another type, such as a number or null, reads as empty text instead of making get
// throw.
std::string textOf(const nlohmann::json& value) { return value.is_string() ? value.get<std::string>() : std::string(); }

}  // namespace

// Compares the whole text, so a trailing full stop or space already makes it an ordinary answer.
bool isAboveAnswer(const std::string& text) {
    const std::string l = lower(text);
    return l == "all of the above" || l == "none of the above";
}

std::vector<AnswerEntry> orderAnswers(const std::vector<std::string>& wrong, const std::string& correct,
                                      std::mt19937& random) {
    std::vector<AnswerEntry> answers;
    for (const auto& w : wrong) answers.push_back({w, false});
    answers.push_back({correct, true});
    const std::size_t n = answers.size();
    // The correct answer was just added, so n is at least 1 and n - 1 cannot wrap below zero.
    std::uniform_int_distribution<std::size_t> pick(0, n - 1);
    for (std::size_t i = 0; i < 2 * n; ++i) std::swap(answers[pick(random)], answers[pick(random)]);
    // With both kinds present, the one met later ends up last: [All, B, None, D] becomes [D, B,
    // None, All] at i = 0 and [D, B, All, None] at i = 2.
    for (std::size_t i = 0; i + 1 < n; ++i)
        if (isAboveAnswer(answers[i].text)) std::swap(answers[i], answers[n - 1]);
    return answers;
}

// Does not touch mode, total, current or onComplete, which belong to the quiz and not to the
// record; the controller's showNext sees to them.
QuestionOptions questionOptionsFrom(const nlohmann::json& record) {
    QuestionOptions o;
    if (!record.is_object()) return o;
    if (record.contains("question")) o.question = textOf(record["question"]);
    if (record.contains("answer")) o.answer = textOf(record["answer"]);
    // A pOptions that is present but not a list still clears the placeholder answers, which belong
    // to another question; the card then offers the correct answer alone.
    if (record.contains("pOptions")) {
        o.pOptions.clear();
        if (record["pOptions"].is_array())
            for (const auto& p : record["pOptions"]) o.pOptions.push_back(textOf(p));
    }
    if (record.contains("answerDetails")) o.answerDetails = textOf(record["answerDetails"]);
    // Having an image changes the whole card: build shortens the question box and holds the timer
    // back until the picture is shown.
    if (record.contains("image") && record["image"].is_object()) o.image = record["image"];
    if (record.contains("time") && record["time"].is_number()) {
        // A time below one second cannot be counted down, nor one beyond an int; such a
        // record keeps the default.
        const double t = record["time"].get<double>();
        // The cast drops the fraction, so 12.7 gives 12 seconds.
        if (t >= 1 && t < static_cast<double>(std::numeric_limits<int>::max())) o.time = static_cast<int>(t);
    }
    return o;
}

// options_ is declared before random_, so the seed is read from options already moved in. The
// answers must be in order before build, which makes one button per entry.
Question::Question(App& app, QuestionOptions options)
    : app_(app), options_(std::move(options)), random_(options_.seed ? *options_.seed : std::random_device{}()) {
    answers_ = orderAnswers(options_.pOptions, options_.answer, random_);
    build();
}

Question::~Question() { completion_.cancel(); }

// Returns the y of the box's lower edge. With a picture the text area is 40, so the box is 40 + 24
// + 6 = 70 high and, starting at 45, ends at 115.
double Question::buildQuestionBox(double top, double textArea) {
    boxHeight_ = textArea + kTextSlack + 6;
    auto& box = add<WhiteBoxArea>(app_, WhiteBoxAreaOptions{.id = "questionRect", .height = boxHeight_});
    box.setPosition(0, top);

    auto& text = add<tessel::Text>(app_.engine.textMeasurer(), options_.question, tessel::TextStyle{.font = app_.FONT1,
                                                                        .fontSize = 16,
                                                                        .wrapWidth = kTextWidth,
                                                                        .align = tessel::TextAlign::Center});
    text.setColor(tessel::Color::white());
    text.setPosition(app_._w, top + boxHeight_ / 2);
    app_.utility.stringFontSize(text, textArea + kTextSlack);
    questionText_ = &text;
    return top + boxHeight_;
}

// top is the upper edge of the first answer while y is a centre, hence the added half height. From
// 207, four answers get the centres 222, 262, 302 and 342, and answersBottom_ ends at 357.
void Question::buildAnswers(double top) {
    for (std::size_t i = 0; i < answers_.size(); ++i) {
        const double y = top + kAnswerHeight / 2 + static_cast<double>(i) * kAnswerPitch;
        auto& button = add<tessel::Group>();
        button.id = "answer" + std::to_string(i + 1);
        auto& body = button.add<TransparentButton>(
            app_, TransparentButtonOptions{.width = kAnswerWidth, .height = kAnswerHeight, .isButton = true});
        body.setPosition(app_._w, y);
        auto& face = body.rect();
        auto& over = button.add<tessel::Rect>(kAnswerWidth, kAnswerHeight);
        over.setPosition(app_._w, y);
        over.setFill(tessel::Color::grey(0.3 * 255, 0.5));
        over.setVisible(false);
        // The substitute text is for display; the entry itself stays empty. The conditional yields
        // a temporary string, which the const reference keeps alive to the end of the loop body.
        const std::string& label = answers_[i].text.empty() ? std::string(kAnswerNotAvailable) : answers_[i].text;
        auto& text = button.add<tessel::Text>(app_.engine.textMeasurer(), label, tessel::TextStyle{.font = app_.FONT1,
                                                                       .fontSize = 16,
                                                                       .wrapWidth = kTextWidth,
                                                                       .align = tessel::TextAlign::Center});
        text.setColor(tessel::Color::white());
        text.setPosition(app_._w, y);
        app_.utility.stringFontSize(text, kAnswerHeight);

        auto parts = std::make_shared<HomeMadeButton>();
        // The listener on the face owns parts, so parts refers back to the face weakly; an owning
        // pointer here would form a cycle that keeps both alive.
        parts->object = face.weak();
        parts->overLook = over.weak();
        parts->onRelease = [this, i](const ButtonEvent&) {
            answer(i);
            return true;
        };
        face.addTouchListener(
            [&app = app_, parts](const tessel::TouchEvent& e) { return app.utility.buttonTouchHandle(*parts, e); });
        buttons_.push_back({&face, parts});
        answersBottom_ = y + kAnswerHeight / 2;
    }
}

void Question::build() {
    const bool hasPicture = options_.image.has_value();
    // Without a picture the text area takes half of the height beyond 480: 480 gives 120 and 568
    // gives 120 + 44 = 164. Shorter screens stay at 120.
    const double textArea = hasPicture ? 40 : 120 + std::max(0.0, (app_._H - 480) / 2);
    double bottom = buildQuestionBox(kBarHeight + kBoxTopGap, textArea);

    pictureLayer_ = &add<tessel::Group>();  // behind the answers
    // Worked out before bottom moves past the picture: from 115 the centre is 115 + 3 + 54.5 =
    // 172.5, and the answers then start at 227 + 12 = 239.
    const double pictureY = bottom + 3 + kPictureHeight / 2;
    if (hasPicture) bottom += 3 + kPictureHeight;
    buildAnswers(bottom + kAnswersGap);

    const double labelY = (answersBottom_ + app_._H) / 2;
    auto& label = add<tessel::Text>(app_.engine.textMeasurer(), std::to_string(options_.current) + "/" + std::to_string(options_.total),
                                    tessel::TextStyle{.font = app_.FONT1, .fontSize = 18, .align = tessel::TextAlign::Center});
    label.setColor(tessel::Color::white());
    label.setPosition(app_._w, labelY);
    label_ = &label;

    // One of navigator_ and timer_ is set and the other stays null, so code shared by both modes
    // must test timer_ before using it.
    if (isPractice()) {
        NavigatorOptions nav;
        nav.info.text = options_.answerDetails;
        nav.next.onRelease = [this](const ButtonEvent&) {
            app_.SOUND.play("btnTap");
            // correct_ is read at the tap, after answer has set it, not when this handler is made.
            finish(correct_, 0);
            return true;
        };
        navigator_ = &add<Navigator>(app_, std::move(nav));
        navigator_->setPosition(0, labelY);
    } else {
        timer_ = &add<Timer>(app_, TimerOptions{.time = options_.time,
                                                .manualStart = hasPicture,
                                                .onComplete = [this] { timeout(); }});
        timer_->setPosition(app_._w, kBarHeight / 2);
    }

    // Below the navigation bar only, so the bar's button stays usable after an answer.
    auto& blockerLayer = add<tessel::Group>();
    blockerLayer.setPosition(0, kBarHeight);
    blocker_ = std::make_unique<TouchBlocker>(blockerLayer, app_._W, app_._H - kBarHeight, nullptr);

    // This comes last because a cached picture calls back at once, and the callback needs timer_
    // to be set already or the count would not start.
    if (hasPicture) {
        // The loader calls back only while the picture layer, and so this card, is alive.
        loadQuestionPicture(app_, *pictureLayer_, *options_.image, app_._w, pictureY, kPictureWidth, kPictureHeight,
                            [this](tessel::Image&) {
                                // The player can answer before the picture arrives, and the count
                                // must not begin after that.
                                if (state_ == State::Waiting && timer_) timer_->start();
                            });
    }
}

void Question::showCorrect() {
    for (std::size_t i = 0; i < answers_.size(); ++i)
        if (answers_[i].correct) buttons_[i].face->setFill(kGreen);
}

// With a 20 second timer and a largest bonus of 5, one bonus point stands for 4 seconds: a correct
// answer with 13 seconds left earns 13 / 4 rounded up, so 4.
void Question::answer(std::size_t index) {
    if (state_ != State::Waiting || index >= answers_.size()) return;
    state_ = State::Answered;
    correct_ = answers_[index].correct;
    buttons_[index].face->setFill(correct_ ? kGreen : kRed);
    app_.SOUND.stop("quizSound");
    app_.SOUND.play(correct_ ? "correct" : "wrong");
    // Needed for a wrong answer too, because the call also stops the count; its bonus is then
    // dropped.
    int bonus = cancelTimer();
    if (!correct_) {
        showCorrect();
        bonus = 0;
    }
    blocker_->enable();
    if (isPractice()) {
        navigator_->show();
        navigator_->toFront();  // above the blocker: "next" is the one control left
        return;
    }
    // The bonus is captured because the card does not store it. correct_ can be read later, since
    // it no longer changes once the state has left Waiting.
    completion_ = app_.engine.runtime().after(
        kNextDelayMs, [this, bonus](const tessel::TimerEvent&) { finish(correct_, bonus); }, &lifetime());
}

// Called from the timer's last tick, so there is no count left to cancel, and no answer to colour
// red.
void Question::timeout() {
    if (state_ != State::Waiting) return;
    state_ = State::Answered;
    correct_ = false;
    showCorrect();
    blocker_->enable();
    completion_ = app_.engine.runtime().after(
        kNextDelayMs, [this](const tessel::TimerEvent&) { finish(false, 0); }, &lifetime());
}

// The state is set before the callback runs, so a second tap on "next" or a nested call cannot
// report twice.
void Question::finish(bool correct, int bonus) {
    if (state_ == State::Done) return;
    state_ = State::Done;
    auto keepAlive = shared<Question>();  // the owner may destroy the card from its completion
    if (options_.onComplete) options_.onComplete(correct, bonus);
}

int Question::cancelTimer() { return timer_ ? timer_->cancelTimer() : 0; }

void Question::pause() {
    if (timer_) timer_->pause();
}

void Question::resume() {
    if (timer_) timer_->resume();
}

// removeSelf comes last because it may release the card, after which no member could be touched.
void Question::destroy() {
    completion_.cancel();
    if (blocker_) blocker_->destroy();
    removeSelf();
}

}  // namespace wickora
