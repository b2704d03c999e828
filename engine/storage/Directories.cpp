/*
 * Maps a base directory and a relative file name to a real path, and offers file operations on top
 * of that. Names inside the app's directories go through resolve, which refuses those that would
 * leave their base; importFile's source is the exception, being a plain path. Operations that
 * change files refuse the Resource directory, and failures come back as false or an empty
 * optional. Whole-content writes go through writeFileAtomically, so a failed one keeps the old
 * file.
 */
#include "storage/Directories.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <iterator>
#include <system_error>

#include "storage/AtomicFile.h"

namespace tessel {

std::filesystem::path makeTemporaryDirectory(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp replaces the X's inside pattern itself, so the string returned below is the name of
    // the folder actually created.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder from " + pattern);
    return pattern;
}

const std::filesystem::path& Directories::of(BaseDir d) const {
    switch (d) {
        case BaseDir::Resource: return resource;
        case BaseDir::Documents: return documents;
        case BaseDir::Temporary: return temporary;
    }
    // Reached only by a value outside the enumerators.
    return temporary;
}

// Works on the text of the name and does not check that the file exists. "a/../b.txt" becomes
// "b.txt" and is accepted, while "a/../../b.txt" becomes "../b.txt" and is refused.
std::optional<std::filesystem::path> Directories::resolve(const std::string& file, BaseDir d) const {
    // System calls stop at a null character, so a name containing one would reach a different file
    // than the one checked here.
    if (file.empty() || file.find('\0') != std::string::npos) return std::nullopt;
    std::filesystem::path name = std::filesystem::path(file).lexically_normal();
    if (name.empty() || name.has_root_path() || name.is_absolute()) return std::nullopt;
    // After normalising, a name that leaves the directory starts with "..", and one that names the
    // directory itself is ".".
    auto first = *name.begin();
    if (first == ".." || first == ".") return std::nullopt;
    if (name.filename().empty()) return std::nullopt;  // "folder/" names no file
    return of(d) / name;
}

namespace files {

bool exists(const Directories& dirs, const std::string& file, BaseDir d) {
    auto p = dirs.resolve(file, d);
    // Passing an error code selects the overload that reports failure as false instead of
    // throwing.
    std::error_code ec;
    return p && std::filesystem::is_regular_file(*p, ec);
}

std::optional<std::string> read(const Directories& dirs, const std::string& file, BaseDir d) {
    auto p = dirs.resolve(file, d);
    if (!p) return std::nullopt;
    std::error_code ec;
    // Opening a directory as a stream can succeed on some platforms, so the file type is checked
    // first.
    if (!std::filesystem::is_regular_file(*p, ec)) return std::nullopt;
    std::ifstream in(*p, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

bool write(const Directories& dirs, const std::string& file, BaseDir d, const std::string& bytes) {
    if (d == BaseDir::Resource) return false;  // resources are read-only
    auto p = dirs.resolve(file, d);
    if (!p) return false;
    std::string error;
    return writeFileAtomically(*p, bytes, 0644, error);
}

bool copy(const Directories& dirs, const std::string& from, BaseDir fromDir, const std::string& to,
          BaseDir toDir) {
    auto bytes = read(dirs, from, fromDir);
    // Tests the optional, not the string, so an empty source file is still copied. The write call
    // refuses Resource as a destination; reading from it is allowed.
    return bytes && write(dirs, to, toDir, *bytes);
}

bool rename(const Directories& dirs, const std::string& from, const std::string& to, BaseDir d) {
    if (d == BaseDir::Resource) return false;
    auto src = dirs.resolve(from, d);
    auto dst = dirs.resolve(to, d);
    std::error_code ec;
    if (!src || !dst || !std::filesystem::is_regular_file(*src, ec)) return false;
    // An error here is overwritten by the rename's own result, which fails anyway if the folder is
    // missing.
    if (dst->has_parent_path()) std::filesystem::create_directories(dst->parent_path(), ec);
    // Replaces an existing file at the destination.
    std::filesystem::rename(*src, *dst, ec);
    return !ec;
}

bool remove(const Directories& dirs, const std::string& file, BaseDir d) {
    if (d == BaseDir::Resource) return false;
    auto p = dirs.resolve(file, d);
    std::error_code ec;
    if (!p || !std::filesystem::is_regular_file(*p, ec)) return false;
    // Also false when the file vanished after the check above, since remove then reports that
    // nothing was deleted.
    return std::filesystem::remove(*p, ec) && !ec;
}

bool importFile(const Directories& dirs, const std::filesystem::path& source, const std::string& to, BaseDir d,
                std::string& error) {
    // Resource is turned into an empty result here, so a read-only destination and an unusable
    // name share one error.
    auto dst = d == BaseDir::Resource ? std::nullopt : dirs.resolve(to, d);
    if (!dst) {
        error = "not a file name of the app's directories: " + to;
        return false;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(source, ec)) {
        error = "not a file: " + source.string();
        return false;
    }
    if (dst->has_parent_path()) std::filesystem::create_directories(dst->parent_path(), ec);
    std::filesystem::copy_file(source, *dst, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) error = "cannot copy " + source.string() + ": " + ec.message();
    return !ec;
}

}  // namespace files
}  // namespace tessel
