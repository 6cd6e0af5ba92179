/*
 * Tests the FileUtils singleton's name resolution, caching and whole-file reads against a scratch
 * directory that holds a Resources tree and a home directory. SetUp points PlatformPaths at that
 * scratch directory before it destroys and recreates the instance, so every test gets a fresh
 * instance that sees these directories. TearDown destroys the instance and resets both paths to
 * empty. The tests cover how search paths and resolution orders are normalized and combined, which
 * names are cached and when the cache is forgotten, and that relative names stay inside the
 * resources. They also cover the file-size cap, relative-file and lookup-dictionary renames, zip
 * member reads and the popup flag.
 */
#include "tovik/platform/FileUtils.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ScratchDirectory.h"
#include "tovik/platform/Image.h"
#include "tovik/platform/linux/PlatformPaths.h"

namespace tovik {
namespace {

using testing::ScratchDirectory;

// Resources and writable places inside one scratch directory, and a fresh instance per test.
class FileUtilsTest : public ::testing::Test {
protected:
    // The paths must be set before getInstance, because the fresh instance is created against
    // them.
    void SetUp() override {
        PlatformPaths::setResourceDirectory(_scratch / "Resources");
        PlatformPaths::setHomeDirectory(_scratch / "home");
        std::filesystem::create_directories(_scratch / "Resources");
        FileUtils::destroyInstance();
        fileUtils = FileUtils::getInstance();
        ASSERT_NE(fileUtils, nullptr);
    }
    void TearDown() override {
        FileUtils::destroyInstance();
        PlatformPaths::setResourceDirectory("");
        PlatformPaths::setHomeDirectory("");
    }

    // Writes under Resources/ and returns the path write reports, which the tests compare with
    // what fullPathForFilename resolves.
    std::string resource(const std::string& relative, const std::string& bytes = "x") {
        return _scratch.write("Resources/" + relative, bytes);
    }

    ScratchDirectory _scratch;
    FileUtils* fileUtils = nullptr;
};

TEST_F(FileUtilsTest, ChangingTheResourceDirectoryForgetsResolvedNames) {
    const std::string first = resource("jump.wav");
    ASSERT_EQ(fileUtils->fullPathForFilename("jump.wav"), first);

    const std::string second = _scratch.write("Other/jump.wav", "y");
    PlatformPaths::setResourceDirectory(_scratch / "Other");
    // Changing the resource directory drops the cached jump.wav, so both resolution and reading
    // now go to Other.
    EXPECT_EQ(fileUtils->fullPathForFilename("jump.wav"), second);
    EXPECT_EQ(fileUtils->getStringFromFile("jump.wav"), "y");

    // Setting the same directory again keeps what was resolved.
    PlatformPaths::setResourceDirectory(_scratch / "Other");
    EXPECT_EQ(fileUtils->getFullPathCache().count("jump.wav"), 1u);
}

TEST_F(FileUtilsTest, StartsWithTheResourceRootOnly) {
    // Search paths and resolution orders both start as the single empty entry, which stands for
    // the resource root itself.
    EXPECT_EQ(fileUtils->getSearchPaths(), std::vector<std::string>{""});
    EXPECT_EQ(fileUtils->getSearchResolutionsOrder(), std::vector<std::string>{""});
    // An empty name resolves to an empty string.
    EXPECT_EQ(fileUtils->fullPathForFilename(""), "");
    // Absolute names come back unchanged, whether or not they exist.
    EXPECT_EQ(fileUtils->fullPathForFilename("/no/such/file.png"), "/no/such/file.png");
    const std::string path = resource("UI.plist");
    EXPECT_EQ(fileUtils->fullPathForFilename("UI.plist"), path);
}

TEST_F(FileUtilsTest, SearchPathsGetSlashesAndTheRootLast) {
    fileUtils->setSearchPaths({"640x960/en", "640x960"});
    // Relative entries get a trailing slash and the empty root entry is appended last. A list that
    // is only "" is not given a second one.
    EXPECT_EQ(fileUtils->getSearchPaths(), (std::vector<std::string>{"640x960/en/", "640x960/", ""}));
    fileUtils->setSearchPaths({""});
    EXPECT_EQ(fileUtils->getSearchPaths(), std::vector<std::string>{""});
    fileUtils->setSearchPaths({"/abs/dir/", "a"});
    // An absolute entry that already ends in a slash is kept as given.
    EXPECT_EQ(fileUtils->getSearchPaths(), (std::vector<std::string>{"/abs/dir/", "a/", ""}));

    fileUtils->setSearchResolutionsOrder({"hd"});
    EXPECT_EQ(fileUtils->getSearchResolutionsOrder(), (std::vector<std::string>{"hd/", ""}));
    fileUtils->addSearchResolutionsOrder("sd", true);
    fileUtils->addSearchResolutionsOrder("ld/");
    // addSearchResolutionsOrder with true puts "sd/" at the front; without it "ld/" goes after the
    // appended "", giving sd/, hd/, "", ld/.
    EXPECT_EQ(fileUtils->getSearchResolutionsOrder(), (std::vector<std::string>{"sd/", "hd/", "", "ld/"}));
}

TEST_F(FileUtilsTest, NamesWithDirectoriesAreSoughtUnderEachSearchPathInOrder) {
    // The lookup order is fr, en, 640x960, then the root appended by setSearchPaths, so the root
    // copy wins only while no earlier path has one.
    fileUtils->setSearchPaths({"640x960/fr", "640x960/en", "640x960"});
    const std::string atRoot = resource("fonts/manteka.ttf");
    EXPECT_EQ(fileUtils->fullPathForFilename("fonts/manteka.ttf"), atRoot);

    const std::string inScreen = resource("640x960/fonts/manteka.ttf");
    const std::string inEnglish = resource("640x960/en/fonts/manteka.ttf");
    fileUtils->purgeCachedEntries();
    // Without a purge the cached root path would still be returned.
    EXPECT_EQ(fileUtils->fullPathForFilename("fonts/manteka.ttf"), inEnglish);
    const std::string inFrench = resource("640x960/fr/fonts/manteka.ttf");
    fileUtils->purgeCachedEntries();
    EXPECT_EQ(fileUtils->fullPathForFilename("fonts/manteka.ttf"), inFrench);

    // Resolution directories are tried inside each search path before the next path.
    fileUtils->setSearchResolutionsOrder({"hd"});
    // The resolution directory goes between the name's directory and its file name, so
    // "fonts/manteka.ttf" with "hd/" becomes "640x960/en/fonts/hd/manteka.ttf".
    const std::string hd = resource("640x960/en/fonts/hd/manteka.ttf");
    // fr is tried before en, and 640x960/fr/fonts/hd/ has no file, so fr's plain copy still wins.
    EXPECT_EQ(fileUtils->fullPathForFilename("fonts/manteka.ttf"), inFrench);
    std::filesystem::remove(inFrench);
    fileUtils->purgeCachedEntries();
    // With fr's copy gone, en's hd copy is tried before en's plain copy.
    EXPECT_EQ(fileUtils->fullPathForFilename("fonts/manteka.ttf"), hd);
    std::filesystem::remove(hd);
    std::filesystem::remove(inEnglish);
    fileUtils->purgeCachedEntries();
    // With both en copies gone, the search falls through to 640x960.
    EXPECT_EQ(fileUtils->fullPathForFilename("fonts/manteka.ttf"), inScreen);
}

TEST_F(FileUtilsTest, OnlyFoundNamesAreCached) {
    // Missing: the name comes back and nothing is remembered.
    EXPECT_EQ(fileUtils->fullPathForFilename("late.png"), "late.png");
    EXPECT_FALSE(fileUtils->isFileExist("late.png"));
    const std::string path = resource("late.png");
    // The earlier miss left nothing cached, so the new file is found straight away.
    EXPECT_EQ(fileUtils->fullPathForFilename("late.png"), path);

    // Found: answered from the cache after the file is gone, until the cache is purged.
    std::filesystem::remove(path);
    EXPECT_EQ(fileUtils->fullPathForFilename("late.png"), path);
    // isFileExist answers from the same cache, so it reports a deleted file as present.
    EXPECT_TRUE(fileUtils->isFileExist("late.png"));
    fileUtils->purgeCachedEntries();
    EXPECT_EQ(fileUtils->fullPathForFilename("late.png"), "late.png");

    // Setting the search paths also forgets.
    resource("again.png");
    EXPECT_TRUE(fileUtils->isFileExist("again.png"));
    std::filesystem::remove(_scratch / "Resources/again.png");
    fileUtils->setSearchPaths({""});
    // Setting search paths forgets the cached name, so the removed file is reported missing.
    EXPECT_FALSE(fileUtils->isFileExist("again.png"));
}

TEST_F(FileUtilsTest, RelativeNamesNeverLeaveTheResources) {
    _scratch.write("secret.txt", "secret");
    // A name climbing out with .. comes back unresolved and cannot be read.
    EXPECT_EQ(fileUtils->fullPathForFilename("../secret.txt"), "../secret.txt");
    EXPECT_FALSE(fileUtils->isFileExist("../secret.txt"));
    EXPECT_EQ(fileUtils->getStringFromFile("../secret.txt"), "");
    fileUtils->setSearchPaths({"sub/.."});
    EXPECT_FALSE(fileUtils->isFileExist("secret.txt"));
    // Absolute paths are the way to reach other files.
    EXPECT_EQ(fileUtils->getStringFromFile(_scratch / "secret.txt"), "secret");
}

// A name whose file is a symbolic link into a loop is there, and can't be read: it is found where
// it is, not taken for a missing one and looked for further along the search paths (English's
// file standing in for a language's).
TEST_F(FileUtilsTest, ANameInALoopOfLinksIsFoundWhereItIs) {
    fileUtils->setSearchPaths({"fr", "en"});
    resource("en/lang.plist", "english");
    std::filesystem::create_directories(_scratch / "Resources/fr");
    const std::string looped = _scratch / "Resources/fr/lang.plist";
    std::filesystem::create_symlink("lang.plist", looped);
    // The looping link in fr is returned, not en's readable file further along.
    EXPECT_EQ(fileUtils->fullPathForFilename("lang.plist"), looped);
    EXPECT_TRUE(fileUtils->isFileExist(looped));
    // Reading the looped link yields nothing.
    EXPECT_EQ(fileUtils->getStringFromFile("lang.plist"), "");
}

TEST_F(FileUtilsTest, AbsoluteSearchPathsReachWritableFiles) {
    const std::string documents = fileUtils->getWritablePath();
    // The writable path ends in a slash, so names can be appended directly, as at 288.
    EXPECT_EQ(documents, _scratch / "home/documents/");
    _scratch.write("home/documents/strings/strings-fr.plist", "<plist/>");
    fileUtils->setSearchPaths({documents});
    EXPECT_EQ(fileUtils->fullPathForFilename("strings/strings-fr.plist"), documents + "strings/strings-fr.plist");
}

TEST_F(FileUtilsTest, ReadsWholeFiles) {
    resource("nul.txt", std::string("before\0after", 12));
    resource("empty.bin", "");
    resource("bytes.bin", std::string("\x00\x01\x02\xFF", 4));
    std::filesystem::create_directories(_scratch / "Resources/folder");

    // The string read stops at the NUL, giving "before", while the Data read keeps all 12 bytes.
    EXPECT_EQ(fileUtils->getStringFromFile("nul.txt"), "before");
    const Data bytes = fileUtils->getDataFromFile("bytes.bin");
    ASSERT_EQ(bytes.getSize(), 4);
    EXPECT_EQ(bytes.getBytes()[3], 0xFF);
    const Data full = fileUtils->getDataFromFile("nul.txt");
    EXPECT_EQ(full.getSize(), 12);

    // An empty file, a missing file, a directory and an empty name all give null Data and an empty
    // string.
    for (const char* unreadable : {"empty.bin", "missing.bin", "folder", ""}) {
        EXPECT_TRUE(fileUtils->getDataFromFile(unreadable).isNull()) << unreadable;
        EXPECT_EQ(fileUtils->getStringFromFile(unreadable), "") << unreadable;
    }

    ssize_t size = -1;
    // getFileData returns a buffer the caller releases with std::free and reports its length
    // through size.
    unsigned char* buffer = fileUtils->getFileData("bytes.bin", "rb", &size);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(size, 4);
    std::free(buffer);
    EXPECT_EQ(fileUtils->getFileData("missing.bin", "rb", &size), nullptr);
    // On failure size is set to 0, overwriting the -1 put there before.
    EXPECT_EQ(size, 0);
}

// A resource longer than the cap (here a PNG's start and sparse zeros, which cost no disk) is
// refused before any of it is read, by every whole-file read and by each image loader, and each
// says why in the log.
TEST_F(FileUtilsTest, FilesLongerThanTheCapAreRefusedUnread) {
    const std::string path = resource("Object.png", std::string("\x89PNG\r\n\x1a\n", 8));
    // The file grows to kMaxFileSize + 1 bytes, one byte over the cap.
    std::filesystem::resize_file(path, FileUtils::kMaxFileSize + 1);
    auto loadImage = [](bool threadSafe, const std::string& name) {
        auto* image = new Image();
        // The thread-safe loader is given the absolute path; the other loaders get the bare name.
        const bool loaded = threadSafe ? image->initWithImageFileThreadSafe(name) : image->initWithImageFile(name);
        image->release();
        return loaded;
    };
    const std::pair<const char*, std::function<bool()>> readers[] = {
        {"getDataFromFile", [&] { return !fileUtils->getDataFromFile("Object.png").isNull(); }},
        {"getStringFromFile", [&] { return !fileUtils->getStringFromFile("Object.png").empty(); }},
        {"getFileData",
         [&] {
             ssize_t size = -1;
             unsigned char* bytes = fileUtils->getFileData("Object.png", "rb", &size);
             std::free(bytes);
             // A read counts as done if it returned a buffer or a nonzero size.
             return bytes != nullptr || size != 0;
         }},
        {"initWithImageFile", [&] { return loadImage(false, "Object.png"); }},
        {"initWithImageFileThreadSafe", [&] { return loadImage(true, path); }},
    };
    for (const auto& [name, read] : readers) {
        SCOPED_TRACE(name);
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(read());
        // Stderr is captured per reader, so each reader must log the refusal itself.
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(path + " is larger than " + std::to_string(FileUtils::kMaxFileSize) + " bytes"),
                  std::string::npos)
            << log;
    }
}

TEST_F(FileUtilsTest, RelativeFilesSitNextToTheirDescriptor) {
    // The relative file takes its descriptor's directory; a descriptor without one leaves the name
    // bare.
    EXPECT_EQ(fileUtils->fullPathFromRelativeFile("UI.png", "/res/sheets/UI.plist"), "/res/sheets/UI.png");
    EXPECT_EQ(fileUtils->fullPathFromRelativeFile("UI.png", "UI.plist"), "UI.png");
    fileUtils->setFilenameLookupDictionary({{"UI.png", Value("UI-hd.png")}});
    // The lookup dictionary renames UI.png to UI-hd.png before the directory is joined.
    EXPECT_EQ(fileUtils->fullPathFromRelativeFile("UI.png", "sheets/UI.plist"), "sheets/UI-hd.png");
}

TEST_F(FileUtilsTest, LookupDictionaryRenamesBeforeSearching) {
    const std::string renamed = resource("art/new.png");
    resource("lookup.plist",
             "<plist version=\"1.0\"><dict>"
             "<key>metadata</key><dict><key>version</key><integer>1</integer></dict>"
             "<key>filenames</key><dict><key>old.png</key><string>art/new.png</string></dict>"
             "</dict></plist>");
    resource("lookup-v2.plist",
             "<plist version=\"1.0\"><dict>"
             "<key>metadata</key><dict><key>version</key><integer>2</integer></dict>"
             "<key>filenames</key><dict><key>old.png</key><string>nothing.png</string></dict>"
             "</dict></plist>");
    resource("lookup-bad.plist", "<plist version=\"1.0\"><dict><key>metadata</key><string>1</string></dict></plist>");

    fileUtils->loadFilenameLookupDictionaryFromFile("lookup-v2.plist");
    fileUtils->loadFilenameLookupDictionaryFromFile("lookup-bad.plist");
    // Neither the version-2 file nor the one whose metadata is not a dictionary maps old.png, so
    // the name comes back unresolved.
    EXPECT_EQ(fileUtils->fullPathForFilename("old.png"), "old.png");
    fileUtils->loadFilenameLookupDictionaryFromFile("lookup.plist");
    // The version-1 file maps old.png to art/new.png, which is then found in the resources.
    EXPECT_EQ(fileUtils->fullPathForFilename("old.png"), renamed);
}

TEST_F(FileUtilsTest, ReadsOneMemberOfAZipArchive) {
    const std::string archive = _scratch / "pack.zip";
    zipFile zip = zipOpen(archive.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    const std::string content(10000, 'z');
    // 10000 bytes are deflated at level 6, so the read must inflate the member.
    ASSERT_EQ(zipOpenNewFileInZip(zip, "dir/Member.txt", nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6), ZIP_OK);
    zipWriteInFileInZip(zip, content.data(), static_cast<unsigned>(content.size()));
    zipCloseFileInZip(zip);
    zipClose(zip, nullptr);

    ssize_t size = -1;
    unsigned char* bytes = fileUtils->getFileDataFromZip(archive, "dir/Member.txt", &size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), static_cast<size_t>(size)), content);
    std::free(bytes);

    for (const auto& [zipPath, member] : std::vector<std::pair<std::string, std::string>>{
             {archive, "dir/member.txt"}, {archive, "missing"}, {"", "dir/Member.txt"}, {_scratch / "no.zip", "x"}}) {
        size = -1;
        EXPECT_EQ(fileUtils->getFileDataFromZip(zipPath, member, &size), nullptr) << member;
        // Each failure returns nullptr and sets size to 0.
        EXPECT_EQ(size, 0);
    }
}

TEST_F(FileUtilsTest, PopupNotifyIsKept) {
    // Notification starts on; the test switches it off and back on.
    EXPECT_TRUE(fileUtils->isPopupNotify());
    fileUtils->setPopupNotify(false);
    EXPECT_FALSE(fileUtils->isPopupNotify());
    fileUtils->setPopupNotify(true);
}

}  // namespace
}  // namespace tovik
