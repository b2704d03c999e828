/*
 * Carries out an app's share request either by starting the desktop's mail program or by asking in
 * a dialog and saving the post as JSON. show() is the entry: it refuses what canShow() rejects,
 * tries sendMail() for mail, and otherwise opens the dialog, whose "Post" button leads to
 * writePost(). The outcome reaches the request's onComplete through the runtime's defer, so the
 * return value of show() tells only whether the request was taken up.
 */
#include "platform/gtk/ShareStandIn.h"

#include <fstream>

#include <nlohmann/json.hpp>

namespace tessel::gtk {

namespace {

const char* titleOf(const std::string& service) {
    if (service == "facebook") return "Share on Facebook";
    if (service == "twitter") return "Share on Twitter";
    if (service == "mail") return "New mail";
    return "Share";
}

// Both parts are needed: an application registered for mailto links, and the xdg-email program on
// the path that sendMail() starts. g_free accepts null, so a failed search needs no branch.
bool desktopHasMailHandler() {
    GAppInfo* handler = g_app_info_get_default_for_uri_scheme("mailto");
    if (!handler) return false;
    g_object_unref(handler);
    gchar* program = g_find_program_in_path("xdg-email");
    const bool found = program != nullptr;
    g_free(program);
    return found;
}

}  // namespace

ShareStandIn::ShareStandIn(Runtime& runtime, DialogHost& dialogs, const Directories& dirs,
                           std::filesystem::path outbox, bool available, bool launchMail)
    : runtime_(runtime), dialogs_(dialogs), dirs_(dirs), outbox_(std::move(outbox)), available_(available),
      launchMail_(launchMail) {}

bool ShareStandIn::canShow(const std::string& service) const {
    return available_ && (service == "share" || service == "facebook" || service == "twitter" || service == "mail");
}

bool ShareStandIn::show(ShareRequest request) {
    // A request without a callback is skipped here. The dialog's handler holds its own copy of
    // this lambda, since it runs after show() has returned.
    auto finish = [this](const std::function<void(bool)>& done, bool completed) {
        if (done) runtime_.defer([done, completed] { done(completed); }, &life_);
    };
    if (!canShow(request.service)) {
        finish(request.onComplete, false);
        return false;
    }
    // The tests run left to right, so the desktop is not queried when launchMail_ is off. If
    // sendMail() cannot start the program, control falls through to the dialog.
    if (request.service == "mail" && launchMail_ && desktopHasMailHandler() && sendMail(request)) {
        finish(request.onComplete, true);
        return true;
    }
    std::string text = request.message;
    for (const auto& url : request.urls) text += "\n" + url;
    std::string picture;
    // The dialog previews the first image alone; writePost() goes through the whole list.
    if (!request.images.empty())
        if (auto path = dirs_.resolve(request.images.front().first, request.images.front().second))
            picture = path->string();
    // Title, text and picture are worked out before request is moved into the handler below.
    const std::string title = titleOf(request.service);
    dialogs_.open(
        title, text, {"Post", "Cancel"},
        [this, request = std::move(request), finish](int index) {
            // Index 1 is "Post". Any other index writes nothing and completes with false, as does
            // a post that could not be written.
            const bool posted = index == 1 && !writePost(request).empty();
            finish(request.onComplete, posted);
        },
        &life_, picture);
    return true;
}

bool ShareStandIn::sendMail(const ShareRequest& request) {
    // An argument list, never a shell line: the app's texts cannot become commands.
    std::vector<std::string> args = {"xdg-email", "--utf8"};
    if (!request.subject.empty()) args.insert(args.end(), {"--subject", request.subject});
    args.insert(args.end(), {"--body", request.message});
    for (const auto& [name, base] : request.images)
        if (auto path = dirs_.resolve(name, base)) args.insert(args.end(), {"--attach", path->string()});
    for (const auto& to : request.to) args.push_back(to);
    // These pointers reach into the strings of args, so args must not grow or change from here
    // until the spawn. The list ends with a null, as the spawn call requires.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    GError* err = nullptr;
    // The call returns without waiting for the program: true means that it started, not that a
    // mail was sent.
    const bool ok = g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, &err);
    if (err) {
        if (log) log(std::string("share: the mail program could not be started: ") + err->message);
        g_error_free(err);
    }
    return ok;
}

std::filesystem::path ShareStandIn::writePost(const ShareRequest& request) {
    std::error_code ec;
    std::filesystem::create_directories(outbox_, ec);
    // Takes the lowest free number: with post-1.json and post-3.json present, the new post is
    // number 2.
    int n = 1;
    while (std::filesystem::exists(outbox_ / ("post-" + std::to_string(n) + ".json"), ec)) ++n;
    const std::string base = "post-" + std::to_string(n);
    nlohmann::json post = {{"service", request.service}, {"message", request.message}, {"urls", request.urls},
                           {"images", nlohmann::json::array()}};
    if (!request.subject.empty()) post["subject"] = request.subject;
    if (!request.to.empty()) post["to"] = request.to;
    int i = 0;
    for (const auto& [name, dir] : request.images) {
        auto from = dirs_.resolve(name, dir);
        if (!from) continue;
        // The second picture of post 4, named "a/cat.png", becomes "post-4-2.png". The count skips
        // images that do not resolve, and the JSON lists just the copies that succeeded.
        const std::string copy = base + "-" + std::to_string(++i) + std::filesystem::path(name).extension().string();
        if (std::filesystem::copy_file(*from, outbox_ / copy, std::filesystem::copy_options::overwrite_existing, ec))
            post["images"].push_back(copy);
    }
    const auto file = outbox_ / (base + ".json");
    std::ofstream out(file);
    out << post.dump(2) << "\n";
    // A file that could not be opened ends here too, because writing to it leaves the stream
    // failed.
    if (!out) {
        if (log) log("share: the post could not be written to the outbox");
        return {};
    }
    if (log) log("share: posted to " + file.string());
    return file;
}

}  // namespace tessel::gtk
