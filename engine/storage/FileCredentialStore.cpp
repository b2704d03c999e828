// The fallback protected storage: one JSON file readable only by its owner, in a private folder
// only its owner may enter. It lives apart from the key-value stores so a secret never lands in
// a store file, and nothing here logs a value.
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <map>
#include <system_error>

#include <nlohmann/json.hpp>

#include "core/JsonRead.h"
#include "storage/AtomicFile.h"
#include "storage/KeyValueStore.h"

namespace tessel {
namespace {

class FileCredentialStore final : public CredentialStore {
public:
    explicit FileCredentialStore(std::filesystem::path dir) : dir_(std::move(dir)), file_(dir_ / "credentials.json") {
        load();
    }

    std::optional<std::string> get(const std::string& name) const override {
        auto it = secrets_.find(name);
        if (it == secrets_.end()) return std::nullopt;
        return it->second;
    }

    bool set(const std::string& name, const std::string& secret) override {
        secrets_[name] = secret;
        return save();
    }

    bool remove(const std::string& name) override {
        if (secrets_.erase(name) == 0) return true;
        return save();
    }

private:
    // Creates the folder if needed and narrows its mode, whoever made it.
    bool preparePrivateDir() const {
        std::error_code ec;
        std::filesystem::create_directories(dir_, ec);
        if (!std::filesystem::is_directory(dir_, ec)) return false;
        return ::chmod(dir_.c_str(), 0700) == 0;
    }

    void load() {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file_, ec)) return;
        ::chmod(file_.c_str(), 0600);
        std::ifstream in(file_, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto parsed = readJson(text);
        if (!parsed || !parsed->is_object()) {
            // Kept aside like a corrupt store, so the next save does not destroy what it held.
            auto aside = file_;
            aside += ".corrupt";
            std::filesystem::rename(file_, aside, ec);
            return;
        }
        for (auto& [key, value] : parsed->items()) {
            if (value.is_string()) secrets_[key] = value.get<std::string>();
        }
    }

    bool save() const {
        if (!preparePrivateDir()) return false;
        nlohmann::json all = nlohmann::json::object();
        for (auto& [key, value] : secrets_) all[key] = value;
        std::string error;
        return writeFileAtomically(file_, all.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), 0600,
                                   error);
    }

    std::filesystem::path dir_;
    std::filesystem::path file_;
    std::map<std::string, std::string> secrets_;
};

}  // namespace

std::unique_ptr<CredentialStore> makeFileCredentialStore(std::filesystem::path privateDir) {
    return std::make_unique<FileCredentialStore>(std::move(privateDir));
}

std::unique_ptr<CredentialStore> makeCredentialStore(std::string appName, std::string service,
                                                     std::filesystem::path privateDir) {
    if (auto keyring = makeKeyringCredentialStore(std::move(appName), std::move(service))) return keyring;
    return makeFileCredentialStore(std::move(privateDir));
}

}  // namespace tessel
