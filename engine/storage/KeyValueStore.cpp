#include "storage/KeyValueStore.h"

#include <sys/stat.h>

#include <system_error>

#include "core/JsonRead.h"
#include "storage/AtomicFile.h"

namespace tessel {
namespace {

std::string fileNameOf(const std::string& storeName) { return storeName + ".json"; }

// A crash between writing the temporary file and renaming it leaves the temporary behind; the
// store on disk is still the previous one, so the leftover only needs sweeping.
void sweepLeftovers(const std::filesystem::path& file) {
    std::error_code ec;
    auto dir = file.parent_path();
    if (!std::filesystem::is_directory(dir, ec)) return;
    for (auto it = std::filesystem::directory_iterator(dir, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        if (isTemporaryOf(it->path(), file)) std::filesystem::remove(it->path(), ec);
    }
}

}  // namespace

KeyValueStore::KeyValueStore(const Directories& dirs, std::string name,
                             std::function<void(const std::string&)> onSaveFailed)
    : dirs_(dirs), name_(std::move(name)), onSaveFailed_(std::move(onSaveFailed)) {
    reload();
}

std::optional<KeyValueStore::FileId> KeyValueStore::fileIdOf(const std::filesystem::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return FileId{st.st_ino, static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

void KeyValueStore::reload() {
    data_ = nlohmann::json::object();
    savedFile_.reset();
    auto path = dirs_.resolve(fileNameOf(name_), BaseDir::Documents);
    if (!path) return;
    sweepLeftovers(*path);
    auto text = files::read(dirs_, fileNameOf(name_), BaseDir::Documents);
    if (!text) return;
    auto parsed = readJson(*text);
    if (parsed && parsed->is_object()) {
        data_ = std::move(*parsed);
        savedFile_ = fileIdOf(*path);
        savedText_ = std::move(*text);
        return;
    }
    // Unreadable: keep it aside for inspection rather than overwrite it with the next save.
    std::error_code ec;
    auto aside = *path;
    aside += ".corrupt";
    std::filesystem::rename(*path, aside, ec);
}

bool KeyValueStore::has(const std::string& key) const { return data_.contains(key); }

nlohmann::json KeyValueStore::get(const std::string& key, const nlohmann::json& fallback) const {
    auto it = data_.find(key);
    return it == data_.end() ? fallback : *it;
}

bool KeyValueStore::set(const std::string& key, nlohmann::json value) {
    data_[key] = std::move(value);
    return save();
}

bool KeyValueStore::erase(const std::string& key) {
    data_.erase(key);
    return save();
}

bool KeyValueStore::clear() {
    data_ = nlohmann::json::object();
    return save();
}

// The in-memory values stay as set even when the write fails, so the running app sees what it
// stored and the next successful save persists it.
bool KeyValueStore::save() {
    auto path = dirs_.resolve(fileNameOf(name_), BaseDir::Documents);
    std::string error = "the store has no file name";
    std::string text = data_.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    if (path && savedFile_ && savedText_ == text && fileIdOf(*path) == savedFile_) return true;
    // A failed write leaves the file as it was, so what is known of it stays true.
    if (path && writeFileAtomically(*path, text, 0644, error)) {
        savedFile_ = fileIdOf(*path);
        savedText_ = std::move(text);
        return true;
    }
    if (onSaveFailed_) onSaveFailed_("store " + name_ + ": " + error);
    return false;
}

}  // namespace tessel
