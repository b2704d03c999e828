/*
 * Shows the opponent's place in a match: a magnifier circling an avatar ring during the search,
 * then the found player's card with name and flag. start sets circling_ and turnOnce renews the
 * turn for as long as it stays set; stop ends the motion at once, while update fades the search
 * picture out, replaces any earlier card and fades the new one in. The search text is reused for
 * the player's name. addPlayerBadge stands apart from the class and builds a badge under any
 * parent, including update's card.
 */
#include "utilities/OpponentPhoto.h"

#include <initializer_list>

#include "App.h"
#include "utilities/records.h"

namespace wickora {

namespace {
constexpr double kAvatarScale = 0.6;
constexpr double kTextX = 45;  // the text starts right of the small avatar
constexpr const char* kFlagDir = "assets/images/countryList/flags/";
}  // namespace

tessel::Group& addPlayerBadge(App& app, tessel::Group& parent, const BadgeRequest& request) {
    const auto& dirs = app.engine.directories();
    auto& badge = parent.add<tessel::Group>();
    auto& picture = badge.add<tessel::Group>();
    picture.add<tessel::Image>(dirs, "assets/images/avatarBack.png", tessel::BaseDir::Resource, 118, 118);
    picture.add<tessel::Image>(dirs, "assets/images/LoginScene/defaultAvatar.png", tessel::BaseDir::Resource,
                               request.size, request.size);
    // The mask lies on the inner group, so it clips the backing and the avatar together. The ring
    // is added to the outer group afterwards, which leaves it unclipped and drawn over the
    // picture's edge.
    picture.setMask(tessel::Mask{.file = "assets/masks/avatarMask.png"});
    picture.setScale(request.scale, request.scale);
    auto& ring = badge.add<tessel::Image>(dirs, "assets/images/avatar.png", tessel::BaseDir::Resource, 118, 118);
    ring.setScale(request.scale, request.scale);
    if (request.name) {
        auto& name = badge.add<tessel::Text>(app.engine.textMeasurer(), 
            trimText(*request.name, 15),
            tessel::TextStyle{.font = app.FONT1, .fontSize = 20, .align = tessel::TextAlign::Center});
        name.setColor(tessel::Color::white());
        app.utility.stringFontSize(name, 50);
        // Just the offset follows the scale; the text itself is not scaled with the picture.
        name.setPosition(0, request.nameY * request.scale);
        name.name = "badgeName";
    }
    if (request.flag) {
        auto& flag = badge.add<tessel::Image>(dirs, kFlagDir + *request.flag + ".png", tessel::BaseDir::Resource, 38, 38);
        flag.setAnchor(0.5, 0);
        // The anchor makes y the flag's top edge. At a scale of 0.5 it sits at 52.5 below a name
        // and at 40 without one.
        flag.setPosition(0, (request.name ? 105 : 80) * request.scale);
        // A country without a flag picture gets no flag at all; the reference must not be used
        // after this.
        if (!flag.isLoaded()) flag.removeSelf();
    }
    return badge;
}

OpponentPhoto::OpponentPhoto(App& app) : app_(app) {
    const auto& dirs = app.engine.directories();
    placeholder_ = &add<tessel::Group>();
    avatar_ = &placeholder_->add<tessel::Image>(dirs, "assets/images/avatar.png", tessel::BaseDir::Resource, 120, 120);
    avatar_->setScale(kAvatarScale, kAvatarScale);
    holder_ = &placeholder_->add<tessel::Group>();
    magnifier_ = &holder_->add<tessel::Image>(dirs, "assets/images/search_icon.png", tessel::BaseDir::Resource, 50, 50);
    magnifier_->setScale(kAvatarScale, kAvatarScale);
    // This gives y = -36, the radius of the 120 wide ring drawn at 0.6. Turning the holder then
    // carries the magnifier along the ring.
    magnifier_->setPosition(0, -120 * kAvatarScale / 2);  // on the ring, turned round its centre by the holder
    text_ = &add<tessel::Text>(app.engine.textMeasurer(), kSearchingText,
                               tessel::TextStyle{.font = app.FONT1, .fontSize = 18, .wrapWidth = 140, .align = tessel::TextAlign::Left});
    text_->setAnchor(0, 0.5);
    text_->setPosition(kTextX, 0);
    text_->setColor(tessel::Color::white());
}

void OpponentPhoto::readAhead(bool on) {
    // The element type is spelled out because the pointers are of different classes and no common
    // type would be deduced.
    for (tessel::DisplayObject* o : std::initializer_list<tessel::DisplayObject*>{avatar_, magnifier_, text_}) o->setLayerDrawnAhead(on);
}

void OpponentPhoto::start() {
    placeholder_->setVisible(true);
    // hide leaves both alphas at 0, so a new search has to restore them or the magnifier would
    // stay unseen.
    holder_->setAlpha(1);
    magnifier_->setAlpha(1);
    // A second start during a search must not add another pair of tweens on the same objects.
    if (circling_) return;
    circling_ = true;
    turnOnce();
}

// One full circle. The magnifier turns back as fast as its holder turns forward, so it stays
// upright: at a quarter turn the holder is at 90 and the magnifier at -90. Both angles return to 0
// first, since a tween to 360 that started at 360 would not move.
void OpponentPhoto::turnOnce() {
    auto& transitions = app_.engine.transitions();
    holder_->setRotation(0);
    magnifier_->setRotation(0);
    transitions.to(magnifier_->shared<tessel::DisplayObject>(), tessel::TweenSpec{.timeMs = kTurnMs, .rotation = -360});
    transitions.to(holder_->shared<tessel::DisplayObject>(),
               tessel::TweenSpec{.timeMs = kTurnMs, .rotation = 360, .onComplete = [this] {
                                     // Only the holder's tween carries the callback, so each
                                     // circle starts one successor. Clearing circling_ lets the
                                     // current circle run out without a new one.
                                     if (circling_) turnOnce();
                                 }});
}

void OpponentPhoto::stop() {
    // Cleared before the cancels, so that turnOnce cannot start another circle from here on.
    circling_ = false;
    placeholder_->setVisible(false);
    auto& transitions = app_.engine.transitions();
    transitions.cancel(*holder_);
    transitions.cancel(*magnifier_);
    holder_->setRotation(0);
    magnifier_->setRotation(0);
}

// The placeholder disappears at once; the fades still run for kFadeMs, and onDone follows the
// holder's. An empty onDone is allowed, as update uses it.
void OpponentPhoto::hide(std::function<void()> onDone) {
    placeholder_->setVisible(false);
    auto& transitions = app_.engine.transitions();
    transitions.to(magnifier_->shared<tessel::DisplayObject>(), tessel::TweenSpec{.timeMs = kFadeMs, .alpha = 0});
    transitions.to(holder_->shared<tessel::DisplayObject>(),
               tessel::TweenSpec{.timeMs = kFadeMs, .alpha = 0, .onComplete = [onDone = std::move(onDone)] {
                                     if (onDone) onDone();
                                 }});
}

void OpponentPhoto::update(const Json& match) {
    hide();
    circling_ = false;
    const auto player2 = records::player(match, "player2");
    // The first key returned names the opponent's entry in the match record, which is where the
    // name, picture and country below come from.
    const auto [opponentKey, ownKey] = app_.utility.getOpponentName(player2.value("objectId", ""));
    const Json& opponent = records::player(match, opponentKey);
    // A repeated update replaces the old card instead of stacking a second one on it.
    if (opponent_) opponent_->removeSelf();
    auto& group = add<tessel::Group>();
    opponent_ = &group;
    group.name = "opponentCard";
    group.setAlpha(0);
    // Name and flag are left unset, so addPlayerBadge skips them; the card puts its own to the
    // right of the avatar.
    BadgeRequest badge{.photoTag = records::photoTag(opponent), .size = 120};
    if (opponent.is_object() && opponent.contains("image") && opponent["image"].is_object()) badge.image = opponent["image"];
    addPlayerBadge(app_, group, badge);
    text_->setText(trimText(records::displayName(opponent), 10));
    text_->setPosition(kTextX, -15);
    // The card was added after the text and would be drawn over it, so the text is brought forward
    // again.
    moveToFront(*text_);
    auto& flag = group.add<tessel::Image>(app_.engine.directories(), kFlagDir + records::countryName(opponent) + ".png",
                                          tessel::BaseDir::Resource, 38, 38);
    // Anchored by its top left corner, the flag lines up with the name's left edge at 45 and hangs
    // below it, the name being centred at -15.
    flag.setAnchor(0, 0);
    flag.setPosition(kTextX, 0);
    app_.engine.transitions().to(group.shared<tessel::DisplayObject>(), tessel::TweenSpec{.timeMs = kFadeMs, .alpha = 1});
}

}  // namespace wickora
