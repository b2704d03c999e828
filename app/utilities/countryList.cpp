/*
 * Shows a searchable list of country names and reports one outcome to its opener. create builds
 * the bar, the search strip and the table, then showMatches fills the rows; each edit of the field
 * passes through matchCountries into shown_, from which the rows are made anew. A touched row ends
 * in choose, the back button in leave, and a scene change from outside in hide. Whichever comes
 * first sets closed_, which silences the others.
 */
#include "utilities/countryList.h"

#include <cctype>

#include "App.h"
#include "display/Image.h"
#include "utilities/TransparentButton.h"
#include "widget/TableView.h"

namespace wickora {

// Built once, on the first call, and alive until the program ends, so the returned reference can
// be kept. Each string is also the value handed to onSelect, so a changed spelling reaches the
// opener and needs its flag picture renamed too.
const std::vector<std::string>& countryNames() {
    // "Southern Sudan" stands before "South Korea" as the backend's rankings have always had it.
    static const std::vector<std::string> names{
        "Afghanistan", "Algeria", "Angola", "Antigua & Barbuda", "Argentina", "Armenia", "Australia", "Austria",
        "Azerbaijan", "Bahamas", "Bahrain", "Bangladesh", "Barbados", "Belarus", "Belgium", "Belize", "Benin",
        "Bhutan", "Bolivia", "Bosnia & Herzegovina", "Botswana", "Brazil", "Brunei", "Bulgaria", "Burkina Faso",
        "Burundi", "Cambodja", "Cameroon", "Canada", "Cape Verde", "Central African Republic", "Chad", "Chile",
        "China", "Colombia", "Comoros", "Congo Brazzaville", "Congo Kinshasa(Zaire)", "Costa Rica", "Cote D'Ivoire",
        "Croatia", "Cuba", "Cyprus", "Czech Republic", "Denmark", "Djibouti", "Dominica", "Dominican Republic",
        "Ecuador", "Egypt", "El Salvador", "Eritrea", "Estonia", "Ethiopia", "Fiji", "Finland", "France", "Gabon",
        "Gambia", "Georgia", "Germany", "Ghana", "Greece", "Grenada", "Guatemala", "Guinea", "Guinea Bissau",
        "Guyana", "Haiti", "Honduras", "Hong Kong", "Hungary", "Iceland", "India", "Indonesia", "Iran", "Iraq",
        "Ireland", "Italy", "Jamaica", "Japan", "Jordan", "Kazakhstan", "Kenya", "Kiribati", "Kuwait", "Kyrgyzstan",
        "Laos", "Latvia", "Lebanon", "Lesotho", "Liberia", "Libya", "Liechtenstein", "Lithuania", "Luxembourg",
        "Macedonia", "Madagascar", "Malawi", "Malaysia", "Maldives", "Mali", "Malta", "Marshall Islands",
        "Mauritania", "Mauritius", "Mexico", "Micronesia", "Moldova", "Monaco", "Mongolia", "Montenegro", "Morocco",
        "Mozambique", "Myanmar(Burma)", "Namibia", "Nauru", "Nepal", "Netherlands", "Netherlands Antilles",
        "New Zealand", "Nicaragua", "Niger", "Nigeria", "North Korea", "Norway", "Oman", "Pakistan", "Palau",
        "Palestine", "Panama", "Papua New Guinea", "Paraguay", "Peru", "Philippines", "Poland", "Portugal", "Qatar",
        "Romania", "Russian Federation", "Rwanda", "Saint Lucia", "Samoa", "San Marino", "Sao Tome & Principe",
        "Saudi Arabia", "Scotland", "Senegal", "Serbia", "Seychelles", "Sierra Leone", "Singapore", "Slovakia",
        "Slovenia", "Solomon Islands", "Somalia", "South Africa", "Southern Sudan", "South Korea", "Spain",
        "Sri Lanka", "St Kitts & Nevis", "St Vincent & The Grenadines", "Sudan", "Suriname", "Swaziland", "Sweden",
        "Switzerland", "Syria", "Taiwan", "Tajikistan", "Tanzania", "Thailand", "Timor Leste", "Togo", "Tonga",
        "Trinidad & Tobago", "Tunisia", "Turkey", "Turkmenistan", "Tuvalu", "Uganda", "Ukraine",
        "United Arab Emirates", "United Kingdom(Great Britain)", "United States Of America(USA)", "Uruguay",
        "Uzbekistan", "Vanutau", "Venezuela", "Viet Nam", "West Indies", "Yemen", "Zambia", "Zimbabwe"
    };
    return names;
}

// The name enters the path unchanged, spaces and signs included: "Cape Verde" gives
// "assets/images/countryList/flags/Cape Verde.png".
std::string flagPicture(const std::string& countryName) {
    return "assets/images/countryList/flags/" + countryName + ".png";
}

// The search is case-sensitive after the recasing and may hit anywhere in a name: "iND" becomes
// "Ind" and finds India, Indonesia and West Indies.
std::vector<std::string> matchCountries(const std::string& typed) {
    std::string text = typed;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // toupper and tolower are undefined for negative values, which a plain char can hold for
        // bytes above 127, hence the cast.
        const auto c = static_cast<unsigned char>(text[i]);
        text[i] = static_cast<char>(i == 0 ? std::toupper(c) : std::tolower(c));
    }
    std::vector<std::string> out;
    for (const auto& name : countryNames())
        if (name.find(text) != std::string::npos) out.push_back(name);
    return out;
}

void CountryList::create(const tessel::SceneEvent&) {
    closed_ = false;
    app_.utility.addBackground(view(), 360, 570);

    // Has to be read before the bar is made, because the bar puts its own handler there; hide
    // gives this one back.
    backKeyBefore_ = app_._globalBackButton;
    NavBarOptions bar;
    bar.title = "Select Country";
    bar.button = NavBarButton{.id = "back", .onRelease = [this](const ButtonEvent&) {
                                  leave();
                                  return true;
                              }};
    auto& navBar = app_.navBarModule.create(view(), bar);
    buildSearchStrip(navBar.bottom());
    buildList();
    // Comes after buildList, since without a table fillRows would add nothing. The empty text
    // fills the list with all the names.
    showMatches("");
}

void CountryList::buildSearchStrip(double top) {
    constexpr double kStripHeight = 33;
    auto& strip = view().add<TransparentButton>(
        app_, TransparentButtonOptions{.height = kStripHeight,
                                       .gradient = tessel::Gradient{tessel::Color::white(0.2), tessel::Color::white(0.2),
                                                                    tessel::GradientDirection::Up}});
    strip.setPosition(app_._w, top + kStripHeight / 2);
    strip.setAlpha(0.6);
    auto& bar = view().add<tessel::Image>(app_.engine.directories(), "assets/images/countryList/search_bar.png",
                                          tessel::BaseDir::Resource, 315, 25);
    bar.setPosition(app_._w, top + kStripHeight / 2);

    const bool android = app_.device.isAndroid;
    const double height = textFieldHeightMargine(22, std::nullopt, android);
    // The field comes from the native UI and is not added to view(), so it is taken away by hand,
    // in both close and hide.
    search_ = app_.engine.platform().nativeUI().createTextField(app_._w + 10, top + kStripHeight / 2, 280, height);
    search_->id = "search";
    search_->setPlaceholder("Search");
    search_->setBackgroundVisible(false);
    search_->setTextColor(tessel::Color::white());
    search_->setFont(app_.FONT1, 14);
    search_->setListener([this](const tessel::TextInputEvent& e) {
        using Phase = tessel::TextInputEvent::Phase;
        // Finishing the input only drops the keyboard: the list has already been narrowed by the
        // Editing events.
        if (e.phase == Phase::Ended || e.phase == Phase::Submitted) {
            app_.engine.platform().nativeUI().setKeyboardFocus(nullptr);
        } else if (e.phase == Phase::Editing) {
            showMatches(e.text);
        }
    });
}

void CountryList::buildList() {
    tessel::TableViewOptions options;
    options.left = 0;
    options.top = kListTop;
    options.width = app_._W;
    options.height = app_._H - kListTop;
    options.hideBackground = true;
    options.noLines = true;
    // The row's name comes from the params that fillRows stored with it, not from an index into
    // shown_, so drawing a row does not depend on that vector.
    options.onRowRender = [this](const tessel::TableRowRenderEvent& e) {
        const std::string name = e.params.value("name", "");
        auto& strip = e.row.add<TransparentButton>(
            app_, TransparentButtonOptions{.width = 358,
                                           .height = 55,
                                           .gradient = tessel::Gradient{tessel::Color::black(0.1), tessel::Color::black(0.1),
                                                                        tessel::GradientDirection::Up}});
        // In a 61-high row the 55-high strip leaves 3 free above and below, so neighbouring strips
        // stand 6 apart.
        strip.setPosition(e.width / 2, e.height / 2);
        auto& flag = e.row.add<tessel::Image>(app_.engine.directories(), flagPicture(name), tessel::BaseDir::Resource, 38, 38);
        flag.setAnchor(0, 0.5);
        flag.setPosition(10, e.height / 2);
        auto& label = e.row.add<tessel::Text>(app_.engine.textMeasurer(), name, tessel::TextStyle{.font = app_.FONT1, .fontSize = 18});
        label.setAnchor(0, 0.5);
        // A margin of 10, the flag's 38 and a gap of 10 put the text's left edge at 58.
        label.setPosition(10 + 38 + 10, e.height / 2);
        label.setColor(tessel::Color::white());
    };
    options.onRowTouch = [this](const tessel::TableRowTouchEvent& e) {
        using Phase = tessel::TableRowTouchEvent::Phase;
        // Release and Tap both count as a choice; should both arrive for one touch, closed_ makes
        // choose ignore the second.
        if (e.phase == Phase::Release || e.phase == Phase::Tap) choose(e.params.value("name", ""));
    };
    list_ = &view().add<tessel::TableView>(app_.engine.runtime(), options);
}

void CountryList::showMatches(const std::string& typed) {
    // shown_ has to be replaced first, as fillRows reads the names from it.
    shown_ = matchCountries(typed);
    fillRows();
}

void CountryList::fillRows() {
    if (!list_) return;
    // Rows are not compared with the old ones: all go and the matches are inserted afresh, so no
    // match leaves an empty table.
    list_->deleteAllRows();
    for (const auto& name : shown_) {
        list_->insertRow(tessel::TableRowOptions{.height = kRowHeight,
                                                 .rowColorDefault = tessel::Color::clear(),
                                                 .rowColorOver = tessel::Color::clear(),
                                                 .lineColor = tessel::Color::clear(),
                                                 .params = {{"name", name}}});
    }
    // Asked for once, after the last row, so the new rows are laid out within this call and not
    // left for later.
    list_->layoutNow();
}

// The overlay is told to hide before onSelect runs, so the opener gets the name after the closing
// has begun. The early return keeps a second touch from reporting another country.
void CountryList::choose(const std::string& name) {
    if (closed_) return;
    closed_ = true;
    app_.SOUND.play("btnTap");
    app_.engine.platform().nativeUI().setKeyboardFocus(nullptr);
    close();
    if (options_.onSelect) options_.onSelect(name);
}

// Here the order is the reverse of choose: onExit runs first, while the search field still exists,
// and the overlay is closed afterwards.
void CountryList::leave() {
    if (closed_) return;
    closed_ = true;
    if (options_.onExit) options_.onExit();
    app_.engine.platform().nativeUI().setKeyboardFocus(nullptr);
    close();
}

void CountryList::close() {
    if (search_) search_->remove();
    // Emptied so that the hide which follows does not remove the same field a second time.
    search_.reset();
    app_.engine.scenes().hideOverlay();
}

void CountryList::hide(const tessel::SceneEvent& event) {
    // Only the Will phase does the work; any other phase would repeat the handing back of the back
    // key.
    if (event.phase != tessel::SceneEvent::Phase::Will) return;
    // The bar of the overlay armed the back key with this screen's back-out; it goes with it.
    app_._globalBackButton = backKeyBefore_;
    // Still set only when the scene is hidden without passing through close.
    if (search_) search_->remove();
    search_.reset();
    // Closed by a scene change rather than by the player: the opener still hears of it.
    if (!closed_) {
        closed_ = true;
        if (options_.onExit) options_.onExit();
    }
}

void showCountryList(App& app, CountryListOptions options) {
    auto& scenes = app.engine.scenes();
    // The lambda keeps the callbacks by value, and each CountryList receives a copy, so they
    // outlast this call and the factory can run again.
    scenes.registerScene(kCountryListScene, [&app, options = std::move(options)] {
        return std::make_unique<CountryList>(app, options);
    });
    scenes.showOverlay(kCountryListScene, tessel::SceneOptions{.isModal = true});
}

}  // namespace wickora
