// The key-value store and the credential file: whatever is on disk, opening gives an empty store
// (the corrupt file kept aside) or the file's record, and a later write survives a reopen.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/JsonRead.h"
#include "support/HeadlessHarness.h"
#include "storage/KeyValueStore.h"

namespace {

struct Folders {
    Folders() : root(tessel::headless::makeTemporaryDirectory("wickora-fuzz-store")) {
        dirs = {root / "res", root / "doc", root / "tmp"};
        std::filesystem::create_directories(dirs.documents);
    }
    std::filesystem::path root;
    tessel::Directories dirs;
};

void writeBytes(const std::filesystem::path& p, const std::string& bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

std::string readBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Folders* f = new Folders();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto storeFile = f->root / "doc" / "fuzz.json";
    const auto aside = f->root / "doc" / "fuzz.json.corrupt";
    std::error_code ec;
    std::filesystem::remove(aside, ec);
    writeBytes(storeFile, bytes);

    const auto record = tessel::readJson(bytes);
    const bool valid = record && record->is_object();
    {
        tessel::KeyValueStore store(f->dirs, "fuzz");
        if (valid && store.all() != *record) std::abort();
        if (!valid && (!store.all().empty() || readBytes(aside) != bytes)) std::abort();
        if (!store.set("fuzzKey", bytes.substr(0, 64))) std::abort();
    }
    tessel::KeyValueStore reopened(f->dirs, "fuzz");
    // Bytes that are no UTF-8 are written with replacement characters, so only presence is sure.
    if (!reopened.has("fuzzKey")) std::abort();

    const auto privateDir = f->root / "private";
    std::filesystem::remove(privateDir / "credentials.json.corrupt", ec);
    writeBytes(privateDir / "credentials.json", bytes);
    {
        auto credentials = tessel::makeFileCredentialStore(privateDir);
        (void)credentials->get("parse.sessionToken");
        if (!valid && readBytes(privateDir / "credentials.json.corrupt") != bytes) std::abort();
        if (!credentials->set("fuzz", "secret")) std::abort();
    }
    if (tessel::makeFileCredentialStore(privateDir)->get("fuzz") != "secret") std::abort();
    return 0;
}
