#pragma once
// The app's directories: read-only resources (the assets), documents (kept), temporary
// (may be cleared). Each app instance has its own documents and temporary directories.
#include <filesystem>
#include <optional>
#include <string>

namespace tessel {

enum class BaseDir { Resource, Documents, Temporary };

struct Directories {
    std::filesystem::path resource;
    std::filesystem::path documents;
    std::filesystem::path temporary;

    const std::filesystem::path& of(BaseDir d) const;
    // Joins a relative file name to its directory. Names that are absolute or climb out of the
    // directory with ".." are refused (nullopt).
    std::optional<std::filesystem::path> resolve(const std::string& file, BaseDir d) const;
};

// A fresh, empty folder under the system's temporary directory (throws when it cannot be made).
std::filesystem::path makeTemporaryDirectory(const std::string& prefix);

// File operations on the app's directories. Every operation reports failure by its result.
namespace files {
bool exists(const Directories& dirs, const std::string& file, BaseDir d);
std::optional<std::string> read(const Directories& dirs, const std::string& file, BaseDir d);
// Writes via a temporary file and an atomic rename, so a crash never leaves half a file.
bool write(const Directories& dirs, const std::string& file, BaseDir d, const std::string& bytes);
bool copy(const Directories& dirs, const std::string& from, BaseDir fromDir, const std::string& to, BaseDir toDir);
bool rename(const Directories& dirs, const std::string& from, const std::string& to, BaseDir d);
bool remove(const Directories& dirs, const std::string& file, BaseDir d);
// Copies a file from outside the app's directories (what a picker chose) into one of them,
// replacing any file there; on failure says why in `error`.
bool importFile(const Directories& dirs, const std::filesystem::path& source, const std::string& to, BaseDir d,
                std::string& error);
}  // namespace files

}  // namespace tessel
