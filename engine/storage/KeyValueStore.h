#pragma once
// A named key-value store kept as one JSON file "<name>.json" in the documents directory.
// Every set() writes through at once, atomically (temporary file + rename), so a crash
// mid-write never loses the previous store. A write that would leave the file as it is (a value
// set again, as start-up does on every launch) is skipped: each write waits for the disk twice.
// A missing or corrupt file reads as empty (a corrupt one is kept aside as "<name>.json.corrupt").
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "storage/Directories.h"

namespace tessel {

class KeyValueStore {
public:
    // onSaveFailed hears every write that did not reach the disk, with the reason.
    KeyValueStore(const Directories& dirs, std::string name,
                  std::function<void(const std::string& why)> onSaveFailed = {});
    const std::string& name() const { return name_; }

    bool has(const std::string& key) const;
    // The value, or `fallback` when absent.
    nlohmann::json get(const std::string& key, const nlohmann::json& fallback = nullptr) const;
    bool set(const std::string& key, nlohmann::json value);  // false when it could not be written
    bool erase(const std::string& key);
    bool clear();
    const nlohmann::json& all() const { return data_; }
    void reload();

private:
    // Which file is under the store's name: replaced (renamed over) or edited, it differs.
    struct FileId {
        std::uintmax_t inode = 0;
        std::int64_t mtimeNs = 0;
        bool operator==(const FileId&) const = default;
    };
    static std::optional<FileId> fileIdOf(const std::filesystem::path& file);
    bool save();
    const Directories& dirs_;
    std::string name_;
    std::function<void(const std::string&)> onSaveFailed_;
    nlohmann::json data_ = nlohmann::json::object();
    // The file as this store last read or wrote it, so that a file replaced or removed since is
    // written again.
    std::optional<FileId> savedFile_;
    std::string savedText_;
};

// Protected storage for secrets (session tokens, OAuth secrets): the desktop keyring through
// libsecret when a Secret Service answers, else an owner-only (0600) file under the data
// directory's private folder — never inside a key-value store, never logged.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    virtual std::optional<std::string> get(const std::string& name) const = 0;
    virtual bool set(const std::string& name, const std::string& secret) = 0;
    virtual bool remove(const std::string& name) = 0;
};

// service: a name that keeps instances apart (one per app data directory).
std::unique_ptr<CredentialStore> makeFileCredentialStore(std::filesystem::path privateDir);
// Tries the Secret Service; null when none answers (no D-Bus session, no keyring running).
// appName labels the entries in the user's keyring and keeps them apart from other apps'.
std::unique_ptr<CredentialStore> makeKeyringCredentialStore(std::string appName, std::string service);
// The keyring when it answers, else the owner-only file store in privateDir.
std::unique_ptr<CredentialStore> makeCredentialStore(std::string appName, std::string service,
                                                     std::filesystem::path privateDir);

}  // namespace tessel
