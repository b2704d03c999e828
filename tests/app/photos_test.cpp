// Players' pictures: where each kind of picture comes from, what the placeholder shows while and
// after it loads, and that nothing from the network (names, failed replies) can spoil the cache.
#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "AppHarness.h"
#include "display/Image.h"
#include "utilities/CircledAvatar.h"
#include "utilities/downloadUserPhotos.h"

namespace wickora::test {
namespace {

// The host matters more than the path: serve() matches it with the pattern "files\.test", and the
// tests that answer by hand find the waiting request by "files.test". A new host has to be changed
// in those places too.
const std::string kUrl = "https://files.test/pic.png";

// Binary mode keeps the bytes exactly as stored, which the comparisons with the cache rely on. A
// file that cannot be opened gives an empty string, not an error.
std::string fileBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Picture A plays the cached file and picture B the one the server sends, so comparing bytes tells
// which source won. Both are real pictures from the source tree, because a body that is no picture
// is refused.
struct PhotoFixture : ::testing::Test {
    PhotoFixture() {
        pictureA = fileBytes(std::filesystem::path(WICKORA_SOURCE_DIR) / "assets/images/avatar.png");
        pictureB = fileBytes(std::filesystem::path(WICKORA_SOURCE_DIR) / "assets/images/avatarBack.png");
        // The log is emptied once the harness has been built, so downloads() starts from zero in
        // each test.
        h.transport().clearLog();
    }
    const tessel::Directories& dirs() { return h.harness.engine().directories(); }
    // A failing ASSERT leaves just this helper, not the test that called it; the helper returns
    // void because ASSERT needs that.
    void cache(const std::string& name, const std::string& bytes) {
        ASSERT_TRUE(tessel::files::write(dirs(), name, tessel::BaseDir::Documents, bytes));
    }
    std::optional<std::string> cached(const std::string& name) {
        return tessel::files::read(dirs(), name, tessel::BaseDir::Documents);
    }
    // Registers an automatic reply for GET requests to the test host. Status and body are captured
    // by value because the handler outlives this call. Without a handler the request stays open
    // until the test calls respondTo.
    void serve(int status, std::string body) {
        h.transport().on("GET", "files\\.test", [status, body](const tessel::HttpRequest&) {
            return tessel::FakeReply{status, body};
        });
    }
    // Counts every logged request, whatever its method or address, so a result of 0 also shows
    // that nothing else went out.
    std::size_t downloads() { return h.transport().requests().size(); }

    AppHarness h;
    std::string pictureA, pictureB;
};

// The file of the picture a placeholder shows, or "grey box".
std::string shown(const PhotoPlaceholder& p) {
    // The first child that is an Image or a Rect decides, in the order of the children; children
    // of other kinds are passed over.
    for (const auto& child : p.children()) {
        if (auto* image = dynamic_cast<tessel::Image*>(child.get())) return image->file();
        if (dynamic_cast<tessel::Rect*>(child.get())) return "grey box";
    }
    return "nothing";
}

// One row of the table: tag, cachedFile and address are the input, status and downloads the
// expected outcome. The last two are separate because the same status can come with or without a
// download.
struct StatusCase {
    const char* what;
    std::optional<int> tag;
    bool cachedFile;
    bool address;
    PhotoStatus status;
    bool downloads;
};

// Deriving from the fixture as well as the parameter interface gives each row its own fixture
// object, so a file or handler belongs to one row's setup.
class PhotoStatusTest : public PhotoFixture, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(PhotoStatusTest, ChoosesTheSourceByTagCacheAndAddress) {
    const auto& c = GetParam();
    serve(200, pictureB);
    if (c.cachedFile) cache("u1.png", pictureA);
    PhotoRequest r;
    r.photoTag = c.tag;
    r.photoName = "u1.png";
    if (c.address) r.fileURL = kUrl;
    // The status is the answer given at the time of the call. A download that was started needs
    // the advance() below before it can be counted.
    const PhotoLookup lookup = downloadFile(*h.app, r);
    // Comparing texts makes a failure readable, and the std::string on one side makes it a
    // comparison of contents, not of pointers.
    EXPECT_EQ(photoStatusText(lookup.status), std::string(photoStatusText(c.status)));
    h.advance();
    EXPECT_EQ(downloads(), c.downloads ? 1u : 0u);
    // The location is looked into just for the two statuses that come with one: Found points to
    // the cached file, LocalImage to the built-in avatar among the resources.
    if (c.status == PhotoStatus::Found) {
        EXPECT_EQ(lookup.location->path, "u1.png");
        EXPECT_EQ(lookup.location->dir, tessel::BaseDir::Documents);
    }
    if (c.status == PhotoStatus::LocalImage) {
        EXPECT_EQ(lookup.location->path, kDefaultAvatar);
        EXPECT_EQ(lookup.location->dir, tessel::BaseDir::Resource);
    }
}

// An absent tag with a cached file behaves like tag 1. Tag 0 passes over the cache, so "0 cached"
// still downloads, and without an address it ends as UrlMissing. Tag 3 wins over both cache and
// address. Tag -1 gives NotFound without a download here, whereas getUserPhoto does fetch for it.
INSTANTIATE_TEST_SUITE_P(
    Tags, PhotoStatusTest,
    ::testing::Values(StatusCase{"absent tag, cached", std::nullopt, true, true, PhotoStatus::Found, false},
                      StatusCase{"1 cached", 1, true, true, PhotoStatus::Found, false},
                      StatusCase{"1 not cached", 1, false, true, PhotoStatus::NotFound, true},
                      StatusCase{"1 nothing", 1, false, false, PhotoStatus::UrlMissing, false},
                      StatusCase{"0 cached", 0, true, true, PhotoStatus::NotFound, true},
                      StatusCase{"0 cached no address", 0, true, false, PhotoStatus::UrlMissing, false},
                      StatusCase{"-1 as given is no download tag", -1, false, true, PhotoStatus::NotFound, false},
                      StatusCase{"3 with address", 3, false, true, PhotoStatus::LocalImage, false},
                      StatusCase{"3 cached", 3, true, false, PhotoStatus::LocalImage, false}));

TEST_F(PhotoFixture, CachedPictureIsShownBeforeGetUserPhotoReturns) {
    serve(200, pictureB);
    cache("u1.png", pictureA);
    std::optional<PhotoLocation> heard;
    auto p = getUserPhoto(*h.app, {.fileURL = kUrl, .photoTag = 1, .photoName = "u1.png", .size = 118,
                                   .onComplete = [&](const PhotoLocation& l) { heard = l; }});
    // No advance() has run yet, so the callback must have been called inside getUserPhoto. ASSERT
    // is used because heard is dereferenced next.
    ASSERT_TRUE(heard);
    EXPECT_EQ(heard->path, "u1.png");
    EXPECT_EQ(shown(*p), "u1.png");
    EXPECT_FALSE(p->isLoading());
    EXPECT_EQ(p->photoWidth(), 118);
    // Time passes before the count, so that a download started late would still be seen.
    h.advance();
    EXPECT_EQ(downloads(), 0u);
}

TEST_F(PhotoFixture, GuestWithoutCacheSeesTheDefaultAvatarWithoutSpinner) {
    auto p = getUserPhoto(*h.app, {.photoName = "userPicture.png", .size = 118});
    EXPECT_EQ(shown(*p), kDefaultAvatar);
    EXPECT_FALSE(p->isLoading());
    // The fallback depends on how the size was given: a single size gets the default avatar, a
    // width and height get the grey box.
    auto box = getUserPhoto(*h.app, {.photoName = "userPicture.png", .width = 309, .height = 109});
    EXPECT_EQ(shown(*box), "grey box");
    h.advance();
    EXPECT_EQ(downloads(), 0u);
}

TEST_F(PhotoFixture, BuiltInAvatarTagNeverTouchesTheNetwork) {
    // An address is given on purpose: with it, zero downloads can be put down to the tag and not
    // to a missing URL.
    auto p = getUserPhoto(*h.app, {.fileURL = kUrl, .photoTag = 3, .photoName = "u1.png", .size = 60});
    EXPECT_EQ(shown(*p), kDefaultAvatar);
    EXPECT_FALSE(p->isLoading());
    h.advance();
    EXPECT_EQ(downloads(), 0u);
}

// Tag 0 and -1 (shown as 0) are fetched again even when cached; the spinner stays until then.
TEST_F(PhotoFixture, SocialPictureIsFetchedAgainAndReplacesTheCache) {
    // Each pass has to start afresh. The previous one left picture B in the cache and a request in
    // the log, so picture A is written again and the log emptied; otherwise the count of 1 would
    // fail in the second pass.
    for (int tag : {0, -1}) {
        cache("12345", pictureA);
        h.transport().clearHandlers();
        h.transport().clearLog();
        int calls = 0;
        auto p = getUserPhoto(*h.app, {.fileURL = kUrl, .photoTag = tag, .photoName = "12345", .size = 53.1,
                                       .onComplete = [&](const PhotoLocation&) { ++calls; }});
        // Picture A is in the cache at this point, yet the default avatar is shown: for these tags
        // an old social picture does not appear while the new one is on its way.
        EXPECT_EQ(shown(*p), kDefaultAvatar) << tag;
        EXPECT_TRUE(p->isLoading());
        h.advance();
        ASSERT_EQ(downloads(), 1u);
        EXPECT_EQ(calls, 0);
        ASSERT_TRUE(h.transport().respondTo("files.test", tessel::FakeReply{200, pictureB}));
        h.advance();
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(shown(*p), "12345");
        EXPECT_FALSE(p->isLoading());
        EXPECT_EQ(cached("12345"), pictureB);
    }
}

// A reply that must be refused, with a label that names the row when a check fails.
struct BadReply {
    const char* what;
    tessel::FakeReply reply;
};

// An error page or a body that is no picture never becomes the cached picture or reaches the screen.
TEST_F(PhotoFixture, FailedDownloadKeepsCacheAndPlaceholder) {
    // The rows separate the two conditions for accepting a download. The 404 carries a real
    // picture, so the status alone must refuse it; the 200 carries a page, so the body alone must.
    const BadReply bad[] = {{"404 with a picture body", tessel::FakeReply{404, pictureB}},
                            {"500 page", tessel::FakeReply{500, "<html>oops</html>"}},
                            {"200 that is no picture", tessel::FakeReply{200, "<html>login first</html>"}},
                            {"unreachable", tessel::FakeReply::offline()}};
    for (const auto& b : bad) {
        cache("12345", pictureA);
        h.transport().clearHandlers();
        h.transport().on("GET", "files\\.test", [r = b.reply](const tessel::HttpRequest&) { return r; });
        int calls = 0;
        auto p = getUserPhoto(*h.app, {.fileURL = kUrl, .photoTag = 0, .photoName = "12345", .size = 60,
                                       .onComplete = [&](const PhotoLocation&) { ++calls; }});
        h.advance();
        EXPECT_EQ(calls, 0) << b.what;
        EXPECT_EQ(shown(*p), kDefaultAvatar) << b.what;
        // A failure gives the caller no signal: onComplete stays silent and the placeholder goes
        // on reporting that it is loading.
        EXPECT_TRUE(p->isLoading()) << b.what;
        EXPECT_EQ(cached("12345"), pictureA) << b.what;
    }
    // Nothing half-downloaded is left beside the cache.
    for (const auto& entry : std::filesystem::directory_iterator(dirs().documents))
        EXPECT_NE(entry.path().filename().string().rfind(".download-", 0), 0u) << entry.path();
}

TEST_F(PhotoFixture, DownloadEndingAfterThePlaceholderWasDiscardedDrawsNothing) {
    int calls = 0;
    // The inner block ends the local pointer p, which leaves the group as the holder of the
    // placeholder. Resetting the group then discards it while the request is still open.
    auto group = std::make_shared<tessel::Group>();
    {
        auto p = getUserPhoto(*h.app, {.fileURL = kUrl, .photoTag = 1, .photoName = "late.png", .size = 60,
                                       .onComplete = [&](const PhotoLocation&) { ++calls; }});
        group->insert(p);
    }
    h.advance();
    group.reset();  // the screen is gone
    // The request outlives the placeholder: it is still there to be answered, and its picture is
    // still written to the cache.
    ASSERT_TRUE(h.transport().respondTo("files.test", tessel::FakeReply{200, pictureB}));
    h.advance();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(cached("late.png"), pictureB);  // the file may stay in the cache
}

TEST(PhotoNames, PlainNamesStayAndOthersBecomeHashNames) {
    for (const char* plain : {"tfss-7f1c-userPicture.png", "10203040", "userPicture.png", "guest"})
        EXPECT_EQ(safePhotoName(plain), plain);
    // The list covers both kinds of slash, a leading dot, the empty name, .json endings in lower
    // and upper case, a line break, percent signs and 200 characters.
    const std::string hostile[] = {"../../escape.png", "/etc/passwd", ".hidden", "..", ".", "", "dir/pic.png",
                                   "a\\b.png", "parse.json", "data.JSON", "pic\n.png", "p%2e%2e", std::string(200, 'a')};
    // Different names must give different hash names, or two players would share one cached
    // picture.
    std::set<std::string> seen;
    for (const auto& name : hostile) {
        const std::string safe = safePhotoName(name);
        // rfind with position 0 looks at the start alone, so this means "begins with photo-". That
        // prefix has 6 characters, which leaves 16 for the hash in the total of 22.
        EXPECT_EQ(safe.rfind("photo-", 0), 0u) << name;
        EXPECT_EQ(safe.size(), 22u) << name;
        EXPECT_TRUE(seen.insert(safe).second) << name;
    }
}

TEST_F(PhotoFixture, HostileNameIsCachedInsideTheDocumentsDirectory) {
    serve(200, pictureB);
    auto p = getUserPhoto(*h.app, {.fileURL = kUrl, .photoTag = 1, .photoName = "../escape.png", .size = 60});
    h.advance();
    const std::string safe = safePhotoName("../escape.png");
    EXPECT_EQ(shown(*p), safe);
    EXPECT_EQ(cached(safe), pictureB);
    // This is where the raw name would have led: one level above the documents directory.
    EXPECT_FALSE(std::filesystem::exists(dirs().documents.parent_path() / "escape.png"));
    // Shown from the cache next time, under the same safe name.
    auto again = getUserPhoto(*h.app, {.fileURL = kUrl, .photoTag = 1, .photoName = "../escape.png", .size = 60});
    // Checked without advance(), so the picture can come from the cache alone; the count below
    // still holds just the first download.
    EXPECT_EQ(shown(*again), safe);
    EXPECT_EQ(downloads(), 1u);
}

TEST_F(PhotoFixture, BadgeLaysOutNameAndFlagByScale) {
    CircledAvatar named(*h.app, {.name = "Sachin Tendulkar", .flag = "India"}, {.photo = {.photoName = "x", .size = 118}});
    ASSERT_TRUE(named.name() && named.flag());
    EXPECT_EQ(named.name()->text(), "Sachin Tendu...");  // 16 characters: 12 and "..."
    // No scale is given here, and the positions come out multiplied by 0.6: the name at 80 * 0.6 =
    // 48, the flag's upper edge at 105 * 0.6 = 63. Subtracting the badge's own y0 turns the flag's
    // content bounds into a position inside the badge.
    EXPECT_DOUBLE_EQ(named.name()->y(), 80 * 0.6);
    EXPECT_DOUBLE_EQ(named.flag()->contentBounds().yMin - named.contentTransform().y0, 105 * 0.6);
    EXPECT_LE(named.name()->height(), 50);

    CircledAvatar plain(*h.app, {.flag = "India"}, {.photo = {.photoName = "x", .size = 118}, .scale = 1});
    EXPECT_EQ(plain.name(), nullptr);
    // Without a name the flag moves up to 80, the place the name has before scaling.
    EXPECT_DOUBLE_EQ(plain.flag()->y(), 80);
    plain.setText("ignored");  // no name: nothing happens

    // This name has exactly 15 characters and stays whole, while the 16 of the first badge are
    // cut; the limit lies between the two.
    CircledAvatar fifteen(*h.app, {.name = "Rahul Dravid 15", .flag = "Atlantis"}, {.photo = {.photoName = "x"}});
    EXPECT_EQ(fifteen.name()->text(), "Rahul Dravid 15");
    EXPECT_EQ(fifteen.flag(), nullptr);  // no such flag picture
    fifteen.setText("Anil");
    EXPECT_EQ(fifteen.name()->text(), "Anil");
}

}  // namespace
}  // namespace wickora::test
