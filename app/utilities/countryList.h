#pragma once
// The country list overlay "utilities.countryList": the 195 countries with their flags, narrowed
// by the typed text, reporting the chosen name to whoever opened it. Exactly one of onSelect and
// onExit is called each time it closes.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "native/NativeUI.h"
#include "scene/SceneManager.h"

namespace tessel {
class TableView;
}

namespace wickora {

class App;

inline constexpr const char* kCountryListScene = "utilities.countryList";

// The fixed names, in their list order; each is also its flag's file name.
const std::vector<std::string>& countryNames();
// The flag picture of a country name (or of "None").
std::string flagPicture(const std::string& countryName);
// The names that contain the typed text, its first character made upper case and the others
// lower case, as plain text, in list order; an empty text matches every name.
std::vector<std::string> matchCountries(const std::string& typed);

struct CountryListOptions {
    std::function<void(const std::string& countryName)> onSelect;
    std::function<void()> onExit;
};

class CountryList final : public tessel::Scene {
public:
    static constexpr double kRowHeight = 61;
    static constexpr double kListTop = 66;
    CountryList(App& app, CountryListOptions options) : app_(app), options_(std::move(options)) {}
    void create(const tessel::SceneEvent& event) override;
    void hide(const tessel::SceneEvent& event) override;

    // Narrows the shown list to the names matching the text (what each edit of the field does).
    void showMatches(const std::string& typed);
    const std::vector<std::string>& shownNames() const { return shown_; }

private:
    void buildSearchStrip(double top);
    void buildList();
    void fillRows();
    void choose(const std::string& name);
    void leave();
    void close();

    App& app_;
    CountryListOptions options_;
    std::shared_ptr<tessel::TextField> search_;
    tessel::TableView* list_ = nullptr;
    std::vector<std::string> shown_;
    bool closed_ = false;
    std::function<void()> backKeyBefore_;  // the screen below's back key, given back at close
};

// Shows the overlay, modal, with these callbacks.
void showCountryList(App& app, CountryListOptions options);

}  // namespace wickora
