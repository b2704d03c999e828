// Directories, file operations, key-value stores and the file credential store.
#include <gtest/gtest.h>

#include "temp_app_dirs.h"
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "storage/KeyValueStore.h"

using namespace tessel;

namespace {

// Reads the file byte for byte; binary mode keeps NULs and line ends as stored. A file that cannot
// be opened gives an empty string rather than an error.
std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class StorageTest : public ::testing::Test {
protected:

    // Directory iteration has no defined order, so the names are sorted before a test compares
    // them with a literal list. Subdirectories are listed by name but not entered.
    std::vector<std::string> documents() const {
        std::vector<std::string> names;
        for (auto& e : std::filesystem::directory_iterator(dirs_.documents)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Must stay above root_ and dirs_: members are initialised in declaration order, and both
    // references bind into this object.
    tessel::testing::TempAppDirs temp_{"storage-test"};
    std::filesystem::path& root_ = temp_.root;
    Directories& dirs_ = temp_.dirs;
};

// Makes every file write past `bytes` fail (as on a full disk) while it lives.
class FileSizeLimit {
public:
    // Both the limit and the signal handler belong to the whole process, so an instance should
    // cover just the write that has to fail.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        // By default SIGXFSZ kills the process. Ignored, it lets the oversized write return an
        // error the store can report, so it has to be in place before the limit drops.
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim = old_;
        // Only the soft limit is lowered; the hard limit stays, which lets the destructor raise
        // the soft one again without privileges.
        lim.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lim);
    }
    // Undoes the constructor in reverse: the limit goes first, so the default signal action is
    // never back while writes are still capped.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

}  // namespace

TEST_F(StorageTest, ResolveRefusesNamesOutsideTheDirectory) {
    // The list mixes climbing out, absolute paths, names of a directory instead of a file, and the
    // empty name. "./../docs2/x" lands in a sibling whose path starts with the same characters as
    // the documents directory, so comparing string prefixes would wrongly accept it.
    for (const char* bad : {"../x", "/etc/passwd", "a/../../x", "..", ".", "", "a/", "./../docs2/x"}) {
        EXPECT_FALSE(dirs_.resolve(bad, BaseDir::Documents)) << bad;
    }
    EXPECT_EQ(dirs_.resolve("photo.png", BaseDir::Temporary), dirs_.temporary / "photo.png");
    // A ".." that stays inside is allowed and folded away: cache/a/../b.png becomes cache/b.png,
    // although no cache folder exists on disk.
    EXPECT_EQ(dirs_.resolve("cache/a/../b.png", BaseDir::Documents), dirs_.documents / "cache/b.png");
    EXPECT_EQ(dirs_.of(BaseDir::Resource), dirs_.resource);
}

TEST_F(StorageTest, FileOperations) {
    EXPECT_FALSE(files::exists(dirs_, "a.txt", BaseDir::Documents));
    // The explicit length of 7 keeps the embedded NUL; built from the bare literal, the string
    // would end after "one".
    ASSERT_TRUE(files::write(dirs_, "a.txt", BaseDir::Documents, std::string("one\0two", 7)));
    EXPECT_EQ(files::read(dirs_, "a.txt", BaseDir::Documents), std::string("one\0two", 7));
    // The temporary directory starts empty, so the copy also has to create "sub".
    ASSERT_TRUE(files::copy(dirs_, "a.txt", BaseDir::Documents, "sub/b.txt", BaseDir::Temporary));
    EXPECT_EQ(slurp(dirs_.temporary / "sub/b.txt"), std::string("one\0two", 7));
    ASSERT_TRUE(files::rename(dirs_, "a.txt", "c.txt", BaseDir::Documents));
    EXPECT_FALSE(files::exists(dirs_, "a.txt", BaseDir::Documents));
    EXPECT_TRUE(files::exists(dirs_, "c.txt", BaseDir::Documents));
    EXPECT_TRUE(files::remove(dirs_, "c.txt", BaseDir::Documents));
    EXPECT_FALSE(files::remove(dirs_, "c.txt", BaseDir::Documents));  // nothing left to remove
    EXPECT_FALSE(files::read(dirs_, "c.txt", BaseDir::Documents));

    // Resources are read-only, and nothing reaches outside the app's folders.
    EXPECT_FALSE(files::write(dirs_, "x.txt", BaseDir::Resource, "x"));
    // If the name were followed, the file would land in root_, just above the documents directory,
    // which is where the next check looks.
    EXPECT_FALSE(files::write(dirs_, "../escape.txt", BaseDir::Documents, "x"));
    EXPECT_FALSE(std::filesystem::exists(root_ / "escape.txt"));
    EXPECT_FALSE(files::read(dirs_, "/etc/passwd", BaseDir::Documents));
    EXPECT_FALSE(files::copy(dirs_, "../docs/x", BaseDir::Temporary, "y", BaseDir::Documents));
}

TEST_F(StorageTest, StorePersistsAcrossReopen) {
    {
        // The inner scope destroys this store before the second one opens, so what is read back
        // has to come from the file.
        KeyValueStore store(dirs_, "parse");
        EXPECT_TRUE(store.set("userId", "u1"));
        // The nested braces make an array holding one object, hence the [0]["type"] lookup after
        // reopening.
        EXPECT_TRUE(store.set("userMultiplier", nlohmann::json::array({{{"type", 2}, {"createTimeInSec", 5}}})));
        EXPECT_TRUE(store.set("gone", 1));
        EXPECT_TRUE(store.erase("gone"));
    }
    KeyValueStore again(dirs_, "parse");
    EXPECT_EQ(again.get("userId"), "u1");
    EXPECT_EQ(again.get("userMultiplier")[0]["type"], 2);
    EXPECT_FALSE(again.has("gone"));
    EXPECT_EQ(again.get("absent", "Guest"), "Guest");
    EXPECT_EQ(documents(), std::vector<std::string>{"parse.json"});
    ASSERT_TRUE(again.clear());
    // A further store is opened because again.all() would only show that memory was cleared.
    EXPECT_TRUE(KeyValueStore(dirs_, "parse").all().empty());
}

TEST_F(StorageTest, FailedWriteKeepsThePreviousStoreOnDisk) {
    KeyValueStore store(dirs_, "data");
    ASSERT_TRUE(store.set("rate", "later"));
    const std::string before = slurp(dirs_.documents / "data.json");
    {
        // The new value alone is 100000 bytes, so the save runs into the 64-byte limit whatever
        // else the file holds.
        FileSizeLimit diskFull(64);
        EXPECT_FALSE(store.set("moreApps", std::string(100000, 'x')));
    }
    EXPECT_EQ(slurp(dirs_.documents / "data.json"), before);
    EXPECT_EQ(documents(), std::vector<std::string>{"data.json"});  // no half-written leftovers
    KeyValueStore reopened(dirs_, "data");
    EXPECT_EQ(reopened.get("rate"), "later");
    EXPECT_FALSE(reopened.has("moreApps"));
    // The value stays in memory and is saved by the next write that succeeds.
    EXPECT_TRUE(store.set("other", 1));
    // Saving "other" writes everything in memory, so the earlier value that failed to save reaches
    // the disk with it.
    EXPECT_TRUE(KeyValueStore(dirs_, "data").has("moreApps"));
}

// Setting a value the file already holds writes nothing (each write waits for the disk), unless
// the file on disk is no longer the one the store knows.
TEST_F(StorageTest, AWriteThatChangesNothingOnDiskIsSkipped) {
    const auto file = dirs_.documents / "soundData.json";
    // Tells whether the file was replaced: a save puts a new file in place of the old one, which
    // shows as a new inode number. A missing file gives 0, so recreating a removed file also
    // counts as a write.
    auto inode = [&] {
        struct stat st {};
        return ::stat(file.c_str(), &st) == 0 ? st.st_ino : ino_t{0};
    };
    struct Case {
        const char* what;
        std::function<void(KeyValueStore&)> between;  // after saving "sound" = true
        bool setAgain;                                 // the value then set
        // Whether the second set has to replace the file.
        bool written;
    };
    const std::vector<Case> cases = {
        {"the same value again", [](KeyValueStore&) {}, true, false},
        {"a reopened store, the value it read", [](KeyValueStore& s) { s.reload(); }, true, false},
        {"a new value", [](KeyValueStore&) {}, false, true},
        {"the file replaced by another writer",
         [&](KeyValueStore&) { KeyValueStore(dirs_, "soundData").set("sound", false); }, true, true},
        {"the file removed", [&](KeyValueStore&) { std::filesystem::remove(file); }, true, true},
        // The value is in memory but never reached the disk.
        {"the value's own write failed",
         [](KeyValueStore& s) {
             // Even the compact form {"sound":false} takes 15 bytes, so 8 is too few. Memory then
             // says false while the disk says true; comparing the next set with memory alone would
             // skip a write that is needed.
             FileSizeLimit diskFull(8);
             EXPECT_FALSE(s.set("sound", false));
         },
         false, true},
        {"a write failed, then the value on disk set back",
         [](KeyValueStore& s) {
             // Here memory holds false but the disk still holds true, so setting true again
             // already matches the file and needs no write.
             FileSizeLimit diskFull(8);
             EXPECT_FALSE(s.set("sound", false));
         },
         true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts without a file, so nothing saved by the previous case can affect it.
        std::filesystem::remove(file);
        KeyValueStore store(dirs_, "soundData");
        ASSERT_TRUE(store.set("sound", true));
        c.between(store);
        // Taken after the in-between step, so a replacement or removal done there is not mistaken
        // for a write by the set below.
        const ino_t before = inode();
        ASSERT_TRUE(store.set("sound", c.setAgain));
        EXPECT_EQ(inode() != before, c.written);
        // Read through a new store, so a skipped write must still leave the right value on disk.
        EXPECT_EQ(KeyValueStore(dirs_, "soundData").get("sound"), c.setAgain);
    }
}

TEST_F(StorageTest, TemporaryLeftByACrashIsIgnoredAndSwept) {
    ASSERT_TRUE(KeyValueStore(dirs_, "soundData").set("volume", 0.5));
    std::ofstream(dirs_.documents / "soundData.json.tmp-ab12CD") << R"({"volume": 0.)";  // crash mid-write
    KeyValueStore store(dirs_, "soundData");
    // The complete file wins over the partial one beside it, and by now the leftover has been
    // deleted, as the directory listing confirms.
    EXPECT_EQ(store.get("volume"), 0.5);
    EXPECT_EQ(documents(), std::vector<std::string>{"soundData.json"});
}

TEST_F(StorageTest, CorruptStoreReadsEmptyAndIsKeptAside) {
    // Well-formed JSON, but nested 100000 arrays deep: it must be turned down as corrupt without
    // exhausting the stack.
    const std::string tooDeep = "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
    // In order: a truncated object, valid JSON whose top level is not an object, bytes that are
    // not UTF-8, and the deep nesting.
    for (const std::string& content : {std::string("{\"userId\": \"u1\""), std::string("[1, 2]"),
                                       std::string("\xff\xfe"), tooDeep}) {
        std::ofstream(dirs_.documents / "parse.json", std::ios::trunc) << content;
        KeyValueStore store(dirs_, "parse");
        EXPECT_TRUE(store.all().empty()) << content.substr(0, 40);
        // The damaged bytes are moved, not copied: they appear under .corrupt and the original
        // name is free again. Each round replaces the .corrupt file of the round before.
        EXPECT_EQ(slurp(dirs_.documents / "parse.json.corrupt"), content);
        EXPECT_FALSE(std::filesystem::exists(dirs_.documents / "parse.json"));
        ASSERT_TRUE(store.set("userId", "u2"));
        EXPECT_EQ(KeyValueStore(dirs_, "parse").get("userId"), "u2");
    }
}

TEST_F(StorageTest, CorruptCredentialFileIsKeptAsideAndLaterSecretsSurvive) {
    const auto privateDir = root_ / "private";
    std::filesystem::create_directories(privateDir);
    std::ofstream(privateDir / "credentials.json", std::ios::trunc) << "{\"parse.sessionToken\": \"r:ha";
    auto creds = makeFileCredentialStore(privateDir);
    // An unreadable file counts as holding no secrets; it does not stop the store from being
    // created or used.
    EXPECT_FALSE(creds->get("parse.sessionToken"));
    EXPECT_EQ(slurp(privateDir / "credentials.json.corrupt"), "{\"parse.sessionToken\": \"r:ha");
    ASSERT_TRUE(creds->set("twitter", "s"));
    EXPECT_EQ(makeFileCredentialStore(privateDir)->get("twitter"), "s");
}

TEST_F(StorageTest, StoreNamesCannotLeaveTheDocumentsDirectory) {
    // With ".json" added, this name would point at root_/outside.json. Construction goes through,
    // and the refusal shows when set returns false.
    KeyValueStore store(dirs_, "../outside");
    EXPECT_FALSE(store.set("k", "v"));
    EXPECT_FALSE(std::filesystem::exists(root_ / "outside.json"));
}

TEST_F(StorageTest, CredentialsStayInAnOwnerOnlyFileOutsideTheStores) {
    const std::string secret = "r:9f8e7d6c5b4a39281706f5e4d3c2b1a0";
    auto privateDir = root_ / "private";
    {
        KeyValueStore parse(dirs_, "parse");
        ASSERT_TRUE(parse.set("userId", "u1"));
        auto creds = makeFileCredentialStore(privateDir);
        EXPECT_FALSE(creds->get("sessionToken"));
        ASSERT_TRUE(creds->set("sessionToken", secret));
        // Saved once more after the secret is stored, so the search below also covers a documents
        // file written later than the secret.
        ASSERT_TRUE(parse.set("name", "N"));
    }
    for (auto& entry : std::filesystem::recursive_directory_iterator(dirs_.documents)) {
        EXPECT_EQ(slurp(entry.path()).find(secret), std::string::npos) << entry.path();
    }
    struct stat dirInfo {}, fileInfo{};
    ASSERT_EQ(::stat(privateDir.c_str(), &dirInfo), 0);
    // The mask drops the file type bits that st_mode also carries, leaving the permissions.
    EXPECT_EQ(dirInfo.st_mode & 0777, 0700u);
    int files = 0;
    for (auto& entry : std::filesystem::directory_iterator(privateDir)) {
        ++files;
        ASSERT_EQ(::stat(entry.path().c_str(), &fileInfo), 0);
        EXPECT_EQ(fileInfo.st_mode & 0777, 0600u) << entry.path();
    }
    // Exactly one file: saving leaves no temporary copy of the secrets behind.
    EXPECT_EQ(files, 1);

    auto reopened = makeFileCredentialStore(privateDir);
    EXPECT_EQ(reopened->get("sessionToken"), secret);
    EXPECT_TRUE(reopened->remove("sessionToken"));
    // Removing a secret that is already gone still succeeds, unlike files::remove, which returns
    // false for a missing file.
    EXPECT_TRUE(reopened->remove("sessionToken"));
    EXPECT_FALSE(makeFileCredentialStore(privateDir)->get("sessionToken"));
}

TEST_F(StorageTest, PrivateDirectoryIsNarrowedEvenIfItExistedWide) {
    auto privateDir = root_ / "private";
    std::filesystem::create_directories(privateDir);
    ::chmod(privateDir.c_str(), 0755);
    // chmod set 0755 regardless of the umask, so the 0700 found below must come from the
    // credential store.
    ASSERT_TRUE(makeFileCredentialStore(privateDir)->set("twitter", "s"));
    struct stat info {};
    ASSERT_EQ(::stat(privateDir.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(KeyringCredentialStore, AbsentWithoutASessionBus) {
    const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Copied at once, because the pointer from getenv may stop being valid when the variable is
    // changed below.
    std::string keep = saved ? saved : "";
    // The null entry stands for the variable being unset; the other is a socket path that nothing
    // listens on.
    for (const char* address : {static_cast<const char*>(nullptr), "unix:path=/nonexistent/bus"}) {
        if (address) {
            ::setenv("DBUS_SESSION_BUS_ADDRESS", address, 1);
        } else {
            ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        }
        EXPECT_EQ(makeKeyringCredentialStore("Test", "test"), nullptr) << (address ? address : "(unset)");
        // Falls back to the file store.
        auto dir = std::filesystem::temp_directory_path() / ("keyring-fallback-" + std::to_string(::getpid()));
        auto store = makeCredentialStore("Test", "test", dir);
        ASSERT_NE(store, nullptr);
        EXPECT_TRUE(store->set("k", "v"));
        // The file's presence shows which kind of store was chosen, since set succeeding alone
        // would not.
        EXPECT_TRUE(std::filesystem::exists(dir / "credentials.json"));
        std::filesystem::remove_all(dir);
    }
    // Puts the environment back for later tests in this process; a variable that was unset is
    // unset again, not left empty.
    if (saved) {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", keep.c_str(), 1);
    } else {
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
}
