/*
 * Maps each scene name to a factory that builds the scene when it is called, so registering
 * creates no screen. Every factory holds the App by reference, and the App must therefore outlive
 * any use of them. The names are plain text that callers repeat when they change scenes, so a
 * renamed entry has to be changed at those callers too; the compiler will not notice a mismatch.
 */
#include "scenes.h"

#include "AddNewFriendScene.h"
#include "App.h"
#include "CongratulationScene.h"
#include "Crop.h"
#include "FriendListScene.h"
#include "LoginScene.h"
#include "MatchScreen.h"
#include "MenuScene.h"
#include "NewsScene.h"
#include "NotificationScene.h"
#include "ProfileScene.h"
#include "QuestionScreen.h"
#include "SignIn.h"
#include "Signup.h"
#include "RankingScene.h"
#include "Settings.h"
#include "Splash.h"
#include "StockScene.h"
#include "StoreScene.h"
#include "UserStatusScene.h"
#include "dummyScene.h"
#include "moreAppScreen.h"
#include "utilities/ForgotPassword.h"
#include "utilities/avatarList.h"
#include "utilities/countryList.h"

namespace wickora {

void registerScenes(App& app) {
    // The same manager that startUp uses to enter the first scene, so registration has to come
    // before that call.
    auto& scenes = app.engine.scenes();
    // startUp enters the app under this exact name.
    scenes.registerScene("Splash", [&app] { return std::make_unique<Splash>(app); });
    scenes.registerScene("LoginScene", [&app] { return std::make_unique<LoginScene>(app); });
    scenes.registerScene("SignIn", [&app] { return std::make_unique<SignIn>(app); });
    scenes.registerScene("Signup", [&app] { return std::make_unique<Signup>(app); });
    scenes.registerScene("CongratulationScene", [&app] { return std::make_unique<CongratulationScene>(app); });
    scenes.registerScene("ProfileScene", [&app] { return std::make_unique<ProfileScene>(app); });
    // Overlays opened without callbacks; their openers register them again with their own.
    scenes.registerScene(kCountryListScene, [&app] { return std::make_unique<CountryList>(app, CountryListOptions{}); });
    // The options are made inside the factory, so each overlay built this way starts with fresh
    // defaults.
    scenes.registerScene(kCropScene, [&app] { return std::make_unique<Crop>(app, CropOptions{}); });
    scenes.registerScene(kAvatarListScene, [&app] { return std::make_unique<AvatarList>(app, AvatarListOptions{}); });
    // An opener that registers its own version has to use the same constant, or this default would
    // stay in force.
    scenes.registerScene(kForgotPasswordScene,
                         [&app] { return std::make_unique<ForgotPassword>(app, ForgotPasswordOptions{}); });
    // The relay scene falls back to this name when its parameters give no target.
    scenes.registerScene("MenuScene", [&app] { return std::make_unique<MenuScene>(app); });
    // Takes the real target from its "sceneName" parameter.
    scenes.registerScene("dummyScene", [&app] { return std::make_unique<dummyScene>(app); });
    scenes.registerScene("QuestionScreen", [&app] { return std::make_unique<QuestionScreen>(app); });
    scenes.registerScene("MatchScreen", [&app] { return std::make_unique<MatchScreen>(app); });
    scenes.registerScene("StockScene", [&app] { return std::make_unique<StockScene>(app); });
    scenes.registerScene("StoreScene", [&app] { return std::make_unique<StoreScene>(app); });
    scenes.registerScene("RankingScene", [&app] { return std::make_unique<RankingScene>(app); });
    scenes.registerScene("UserStatusScene", [&app] { return std::make_unique<UserStatusScene>(app); });
    // The class is called SettingsScreen because Settings is already the configuration struct in
    // this namespace; the scene name is free of that clash.
    scenes.registerScene("Settings", [&app] { return std::make_unique<SettingsScreen>(app); });
    scenes.registerScene("NewsScene", [&app] { return std::make_unique<NewsScene>(app); });
    scenes.registerScene("moreAppScreen", [&app] { return std::make_unique<moreAppScreen>(app); });
    scenes.registerScene("FriendListScene", [&app] { return std::make_unique<FriendListScene>(app); });
    scenes.registerScene("AddNewFriendScene", [&app] { return std::make_unique<AddNewFriendScene>(app); });
    scenes.registerScene("NotificationScene", [&app] { return std::make_unique<NotificationScene>(app); });
}

}  // namespace wickora
