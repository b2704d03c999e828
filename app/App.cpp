/*
 * Brings the app up inside one constructor: services are built from the start-up options, and the
 * lambdas between them run the steps that leave no object behind. Later entries read earlier ones,
 * as _w does _W and parse does settings, so moving a member in the class moves its step too. The
 * destructor empties the scene manager before the members go.
 */
#include "App.h"

#include "scenes.h"

namespace wickora {

namespace {

double contentHeightOf(tessel::Engine& engine) { return engine.stage().contentHeight(); }

// Needs a finished utility. It runs once for FONT1 and once for FONT2, each keeping one half of
// the pair.
std::pair<std::string, std::string> fontsFor(const Utilities& utility) { return utility.setCustomFonts(); }

}  // namespace

// options.settings and options.launchArgs are moved from at the start, so later steps must read
// the members, as parse does with settings.
App::App(tessel::Engine& e, StartUpOptions options)
    : engine(e),
      settings(std::move(options.settings)),
      ISDEBUG(options.ISDEBUG),
      launchArgs(std::move(options.launchArgs)),
      hideStatusBar_([this] { engine.platform().nativeUI().setStatusBarHidden(true); }),
      alertHandler(engine),
      saveFailureNotice(engine, alertHandler),
      device(detectDevice(engine.device())),
      diagnostics_([this] { engine.setDiagnosticsEnabled(device.isSimulator); }),
      _W(engine.stage().contentWidth()),
      _H(contentHeightOf(engine)),
      _w(_W / 2),
      _h(_H / 2),
      utility(*this),
      FONT1(fontsFor(utility).first),
      FONT2(fontsFor(utility).second),
      FONT3("DS-Digital"),
      SOUND(engine),
      checkSound_([this] { SOUND.checkSound(); }),
      stackModule(*this),
      scenes_([this] {
          engine.platform().connectivity().test([](bool) {});  // asked once; the answer is not needed
          engine.scenes().setRecycleOnSceneChange(true);
          registerScenes(*this);
      }),
      parse(engine, alertHandler, settings.backendEndpoint),
      initParse_([this] { parse.init({settings.applicationId, settings.restApiKey}); }),
      activityInModule(*this),
      activityIndicator(activityInModule.newBig()),
      pendingScores(*this),
      notification(*this),
      newButton(*this),
      navBarModule(*this),
      GamesScrollViewModule(*this),
      sharingHandler(*this),
      reminder(*this),
      analytics_([this] {
          reminder.start(720);
          engine.platform().analytics().init(settings.analyticsKey);
      }),
      debugSwitch_([this] {
          // The three switches follow ISDEBUG both ways: without it they are set to false, not
          // left as they were.
          parse.showStatus = ISDEBUG;
          parse.showJSON = ISDEBUG;
          utility.enableRuntimeError(ISDEBUG);
      }),
      backKey_([this] {
          // On other platforms backKeyHandler stays empty, so code using it has to check first.
          if (!device.isAndroid) return;
          _globalBackButton = nullptr;
          backKeyHandler.emplace(engine.events(), _globalBackButton);
      }) {}

App::~App() {
    // Scenes and their factories refer to this App: they go first, while every member still lives.
    engine.scenes().reset();
}

}  // namespace wickora
