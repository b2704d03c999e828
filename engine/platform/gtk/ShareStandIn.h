#pragma once
// The simulator's share and mail dialogs. A post is shown in a dialog with its picture, message
// and links; "Post" writes it into the outbox folder (post-N.json and its pictures beside it).
// Mail goes to the desktop's mail program (xdg-email with the attachments) when the desktop has
// a mail handler and the simulator is run by hand; otherwise it takes the same dialog.
#include <filesystem>
#include <functional>
#include <string>

#include "native/NativeUI.h"
#include "platform/gtk/Dialogs.h"
#include "storage/Directories.h"

namespace tessel::gtk {

class ShareStandIn {
public:
    ShareStandIn(Runtime& runtime, DialogHost& dialogs, const Directories& dirs, std::filesystem::path outbox,
                 bool available, bool launchMail);

    bool canShow(const std::string& service) const;
    bool show(ShareRequest request);
    const std::filesystem::path& outbox() const { return outbox_; }
    std::function<void(const std::string&)> log;

private:
    bool sendMail(const ShareRequest& request);
    // Writes the post and its pictures; answers the post's file, empty when it could not.
    std::filesystem::path writePost(const ShareRequest& request);

    Runtime& runtime_;
    DialogHost& dialogs_;
    const Directories& dirs_;
    std::filesystem::path outbox_;
    bool available_, launchMail_;
    Lifetime life_;
};

}  // namespace tessel::gtk
