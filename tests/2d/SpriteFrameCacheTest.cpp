// Sprite sheets read from disk into the frame cache: the four formats, aliases, first-loaded
// wins, texture naming, load-once, and sheets that are broken in ways files are.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "SpriteTestSupport.h"
#include "renderer/TextureFiles.h"
#include "tovik/2d/Sprite.h"
#include "tovik/2d/SpriteFrameCache.h"
#include "tovik/platform/FileUtils.h"

namespace tovik {
namespace {

using testing::TextureFiles;

// Wraps the key/value pairs in `body` in an XML property list whose root is one dictionary.
// Callers therefore pass bare `<key>…</key><value>` pairs, such as a `frames` dictionary followed
// by `metadata(...)`, and never a dictionary of their own.
std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + body +
           "</dict>\n</plist>\n";
}

// Builds the `metadata` key and its dictionary. The `textureFileName` key is written only when a
// name is given, so `metadata(1)` leaves the cache to derive the texture from the sheet's own
// path. For example, `metadata(0, "art.png")` yields format 0 plus `textureFileName` art.png.
std::string metadata(int format, const std::string& textureFileName = "") {
    std::string body = "<key>metadata</key><dict><key>format</key><integer>" + std::to_string(format) + "</integer>";
    if (!textureFileName.empty()) {
        body += "<key>textureFileName</key><string>" + textureFileName + "</string>";
    }
    return body + "</dict>";
}

// Every test starts with a new frame cache. The cache, the search paths and the content scale
// factor are all reached through `getInstance`, so TearDown puts the last two back as well;
// otherwise a change made in one test would carry into the next.
class SpriteFrameCacheTest : public testing::SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        // Destroying before `getInstance` drops the frames and the loaded-sheet record of any
        // earlier test. Without it, load-once and first-loaded-wins would hide this test's sheets
        // behind older ones.
        SpriteFrameCache::destroyInstance();
        cache = SpriteFrameCache::getInstance();
    }
    void TearDown() override {
        SpriteFrameCache::destroyInstance();
        FileUtils::getInstance()->setSearchPaths({});
        Director::getInstance()->setContentScaleFactor(1);
        SpriteTest::TearDown();
    }

    // Writes the sheet and, unless `withTexture` is false, the 16 x 16 PNG `textureName` beside it.
    std::string writeSheet(const std::string& name, const std::string& body, const std::string& textureName,
                           bool withTexture = true) {
        // Names may hold folders, such as "fx/sheet.plist" or "fr/words.plist", so the parent
        // folder is made before the stream opens.
        const std::string path = files.dir() + "/" + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // The temporary stream is flushed and closed at the end of this statement, so the whole
        // sheet is on disk before the cache reads it.
        std::ofstream(path) << plist(body);
        if (withTexture) {
            // The texture may sit in a different folder from the sheet, so its folder is made
            // separately. The search-path test relies on this by pairing a sheet with a texture
            // elsewhere.
            std::filesystem::create_directories(std::filesystem::path(files.dir() + "/" + textureName).parent_path());
            files.writePng(textureName, 16, 16);
        }
        return path;
    }

    // Returns null for a name no loaded sheet defined; the tests use that to show that a frame was
    // not added.
    SpriteFrame* frame(const std::string& name) const { return cache->getSpriteFrameByName(name); }

    TextureFiles files;
    SpriteFrameCache* cache = nullptr;
};

// Each of the four components is checked on its own, so a failure reports exactly which one
// differs.
void expectRect(const Rect& actual, float x, float y, float w, float h) {
    EXPECT_FLOAT_EQ(actual.origin.x, x);
    EXPECT_FLOAT_EQ(actual.origin.y, y);
    EXPECT_FLOAT_EQ(actual.size.width, w);
    EXPECT_FLOAT_EQ(actual.size.height, h);
}

// One sheet is written per format, each with that format's own key names. The format 0 sheet has
// no metadata at all. Its negative `originalWidth` of -64 is read as 64, and format 3 takes its
// rectangle's size from `spriteSize`, not from the oversized `textureRect`.
TEST_F(SpriteFrameCacheTest, EachFormatReadsRectRotationOffsetAndUntrimmedSize) {
    const std::string sheet0 = writeSheet("f0.plist", R"(<key>frames</key><dict><key>a</key><dict>
        <key>x</key><real>1</real><key>y</key><real>2</real><key>width</key><real>3</real><key>height</key><real>4</real>
        <key>offsetX</key><real>0.5</real><key>offsetY</key><real>-1</real>
        <key>originalWidth</key><integer>-64</integer><key>originalHeight</key><integer>32</integer></dict></dict>)",
                                          "f0.png");
    const std::string sheet1 = writeSheet("f1.plist", R"(<key>frames</key><dict><key>b</key><dict>
        <key>frame</key><string>{{5,6},{7,8}}</string><key>offset</key><string>{1,2}</string>
        <key>sourceSize</key><string>{9,10}</string><key>rotated</key><true/></dict></dict>)" + metadata(1),
                                          "f1.png");
    const std::string sheet2 = writeSheet("f2.plist", R"(<key>frames</key><dict><key>c</key><dict>
        <key>frame</key><string>{{1,1},{4,2}}</string><key>offset</key><string>{0,0}</string>
        <key>sourceSize</key><string>{6,4}</string><key>rotated</key><true/></dict></dict>)" + metadata(2),
                                          "f2.png");
    const std::string sheet3 = writeSheet("f3.plist", R"(<key>frames</key><dict><key>d</key><dict>
        <key>textureRect</key><string>{{2,4},{999,999}}</string><key>spriteSize</key><string>{10,20}</string>
        <key>spriteOffset</key><string>{3,-3}</string><key>spriteSourceSize</key><string>{12,24}</string>
        <key>textureRotated</key><true/>
        <key>aliases</key><array><string>d-alias</string><string>d-other</string></array></dict></dict>)" +
                                                              metadata(3),
                                          "f3.png");
    // All four sheets go into the same cache. Their frame names differ, so none of them hides
    // another.
    for (const std::string& sheet : {sheet0, sheet1, sheet2, sheet3}) {
        cache->addSpriteFramesWithFile(sheet);
    }

    ASSERT_NE(frame("a"), nullptr);
    expectRect(frame("a")->getRect(), 1, 2, 3, 4);
    EXPECT_FALSE(frame("a")->isRotated());
    EXPECT_TRUE(frame("a")->getOffset().equals(Vec2(0.5f, -1)));
    EXPECT_FLOAT_EQ(frame("a")->getOriginalSize().width, 64);  // the magnitude of -64
    EXPECT_FLOAT_EQ(frame("a")->getOriginalSize().height, 32);

    ASSERT_NE(frame("b"), nullptr);
    expectRect(frame("b")->getRect(), 5, 6, 7, 8);
    EXPECT_FALSE(frame("b")->isRotated()) << "format 1 frames are never rotated";
    EXPECT_TRUE(frame("b")->getOffset().equals(Vec2(1, 2)));
    EXPECT_FLOAT_EQ(frame("b")->getOriginalSize().width, 9);

    ASSERT_NE(frame("c"), nullptr);
    EXPECT_TRUE(frame("c")->isRotated());

    ASSERT_NE(frame("d"), nullptr);
    // The size is 10 x 20, from `spriteSize`; the 999 x 999 in `textureRect` is not used.
    expectRect(frame("d")->getRect(), 2, 4, 10, 20);
    EXPECT_TRUE(frame("d")->isRotated());
    EXPECT_FLOAT_EQ(frame("d")->getOriginalSize().height, 24);
    // An alias returns the very same frame object as its main name, not a copy.
    EXPECT_EQ(frame("d-alias"), frame("d"));
    EXPECT_EQ(frame("d-other"), frame("d"));
    EXPECT_EQ(frame("nothing"), nullptr);
    EXPECT_NE(frame("d")->getTexture(), nullptr);
}

// With a content scale factor of 2, every pixel value in the sheet is halved into points. The
// frame {{100,50},{40,20}} becomes the rect (50,25,20,10), the offset {4,2} becomes (2,1), and
// sourceSize 60 becomes 30. The pixel rect keeps the file's numbers.
TEST_F(SpriteFrameCacheTest, PointsArePixelsOverTheContentScaleFactor) {
    Director::getInstance()->setContentScaleFactor(2);
    ValueMap sheet;
    ValueMap frames;
    ValueMap entry;
    entry["frame"] = Value("{{100,50},{40,20}}");
    entry["offset"] = Value("{4,2}");
    entry["sourceSize"] = Value("{60,30}");
    frames["f"] = Value(entry);
    sheet["frames"] = Value(frames);
    ValueMap meta;
    meta["format"] = Value(1);
    sheet["metadata"] = Value(meta);
    // The dictionary is passed directly with no texture, and this call still adds the frame. The
    // rule that a sheet needs its texture is checked only on the file path.
    cache->addSpriteFramesWithDictionary(sheet, nullptr);

    ASSERT_NE(frame("f"), nullptr);
    expectRect(frame("f")->getRect(), 50, 25, 20, 10);
    expectRect(frame("f")->getRectInPixels(), 100, 50, 40, 20);
    EXPECT_TRUE(frame("f")->getOffset().equals(Vec2(2, 1)));
    EXPECT_FLOAT_EQ(frame("f")->getOriginalSize().width, 30);
}

// Both sheets define "shared". The second sheet's {{3,3},{4,4}} is ignored, because a name already
// present is kept.
TEST_F(SpriteFrameCacheTest, TheFirstSheetToNameAFrameKeepsIt) {
    const std::string frameA = R"(<key>frames</key><dict><key>shared</key><dict>
        <key>frame</key><string>{{1,1},{2,2}}</string></dict></dict>)";
    const std::string frameB = R"(<key>frames</key><dict><key>shared</key><dict>
        <key>frame</key><string>{{3,3},{4,4}}</string></dict></dict>)";
    cache->addSpriteFramesWithFile(writeSheet("one.plist", frameA + metadata(1), "one.png"));
    cache->addSpriteFramesWithFile(writeSheet("two.plist", frameB + metadata(1), "two.png"));
    ASSERT_NE(frame("shared"), nullptr);
    expectRect(frame("shared")->getRect(), 1, 1, 2, 2);
}

TEST_F(SpriteFrameCacheTest, ASheetIsReadOnceAndItsTextureIsNamedAfterIt) {
    // No metadata: format 0, texture = the sheet's name with ".png".
    const std::string body = R"(<key>frames</key><dict><key>x</key><dict><key>width</key><real>2</real></dict></dict>)";
    // The texture is expected at "fx/sheet.png", named after the sheet, so it is written into the
    // same subfolder.
    const std::string sheet = writeSheet("fx/sheet.plist", body, "fx/sheet.png");
    cache->addSpriteFramesWithFile(sheet);
    ASSERT_NE(frame("x"), nullptr);
    EXPECT_TRUE(cache->isSpriteFramesWithFileLoaded(sheet));
    Texture2D* texture = frame("x")->getTexture();
    // The frame's texture is the texture cache entry keyed by the full path of the PNG beside the
    // sheet.
    EXPECT_EQ(texture, Director::getInstance()->getTextureCache()->getTextureForKey(files.dir() + "/fx/sheet.png"));

    // A second load doesn't read the file again: a change to it shows nothing new.
    std::ofstream(sheet) << plist(R"(<key>frames</key><dict><key>y</key><dict/></dict>)");
    // The sheet is already marked as loaded, so this call returns without reading the rewritten
    // file, and "y" never appears.
    cache->addSpriteFramesWithFile(sheet);
    EXPECT_EQ(frame("y"), nullptr);

    // A textureFileName in the metadata is found beside the sheet.
    const std::string named =
        writeSheet("fx/named.plist", R"(<key>frames</key><dict><key>n</key><dict/></dict>)" + metadata(0, "art.png"),
                   "fx/art.png");
    // "art.png" is resolved against the sheet's own folder, fx, not against the search paths.
    cache->addSpriteFramesWithFile(named);
    ASSERT_NE(frame("n"), nullptr);
    EXPECT_EQ(frame("n")->getTexture(),
              Director::getInstance()->getTextureCache()->getTextureForKey(files.dir() + "/fx/art.png"));
}

// A sheet asked for by its bare name is found through the search paths, as a language's sheet is
// (its language's folder, then English): its texture is the one beside it, never one of the same
// name that the search paths find first in another folder.
TEST_F(SpriteFrameCacheTest, ASheetFoundThroughTheSearchPathsTakesTheTextureBesideIt) {
    const std::string frames = R"(<key>frames</key><dict><key>word</key><dict>
        <key>frame</key><string>{{0,0},{4,4}}</string></dict></dict>)" + metadata(1, "words.png");
    // Bare names are looked up in the French folder first, then in the English one.
    FileUtils::getInstance()->setSearchPaths({files.dir() + "/fr", files.dir() + "/en"});

    // The French folder has the sheet and lost its texture: the English one must not stand in.
    writeSheet("fr/words.plist", frames, "fr/words.png", false);
    // Only the English folder gets a texture. The French sheet is found first but has nothing
    // beside it.
    writeSheet("en/words.plist", frames, "en/words.png");
    cache->addSpriteFramesWithFile("words.plist");
    // The French sheet is rejected instead of borrowing en/words.png, and it is not marked as
    // loaded.
    EXPECT_FALSE(cache->isSpriteFramesWithFileLoaded("words.plist"));
    EXPECT_EQ(frame("word"), nullptr);

    // The French folder has a texture and lost its sheet: the English sheet keeps its own texture.
    std::filesystem::remove(files.dir() + "/fr/words.plist");
    files.writePng("fr/words.png", 16, 16);
    FileUtils::getInstance()->setSearchPaths({files.dir() + "/fr", files.dir() + "/en"});  // forgets what it found
    // The French sheet is gone, so the English sheet is found. Its texture must come from en, even
    // though fr/words.png now exists and is searched first.
    cache->addSpriteFramesWithFile("words.plist");
    ASSERT_NE(frame("word"), nullptr);
    TextureCache* textures = Director::getInstance()->getTextureCache();
    EXPECT_EQ(frame("word")->getTexture(), textures->getTextureForKey(files.dir() + "/en/words.png"));
    // The French PNG was never loaded into the texture cache at all.
    EXPECT_EQ(textures->getTextureForKey(files.dir() + "/fr/words.png"), nullptr);
}

// A sheet's texture is a file of the sheet's own folder: a name that leads out of it, or names a
// folder rather than a file, adds nothing, however well the file it leads to would load; one below
// the folder is read there.
TEST_F(SpriteFrameCacheTest, ATextureNamedOutsideTheSheetsFolderAddsNothing) {
    // There is a PNG at the top, one in fx and one in fx/sub. Each rejected name below would
    // otherwise reach a real, loadable file.
    std::filesystem::create_directories(files.dir() + "/fx/sub");
    files.writePng("art.png", 16, 16);
    files.writePng("fx/art.png", 16, 16);
    files.writePng("fx/sub/art.png", 16, 16);
    const std::string frames = R"(<key>frames</key><dict><key>piece</key><dict>
        <key>frame</key><string>{{0,0},{4,4}}</string></dict></dict>)";
    // An absolute path is refused even when it names fx/art.png, the sheet's own folder. Names
    // that resolve to a folder are refused too. "./art.png" and "sub/art.png" are accepted, and
    // the path is returned as the sheet folder joined with the name unchanged, for example
    // dir/fx/./art.png.
    const struct {
        std::string name;
        bool read;
    } cases[] = {
        {"../art.png", false}, {"sub/../../art.png", false}, {files.dir() + "/fx/art.png", false},
        {"..", false},         {".", false},                 {"sub/", false},
        {"sub/.", false},      {"sub/art.png", true},        {"./art.png", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh cache is needed for each case because the same sheet path is reused. Once a case
        // loads it, later cases would otherwise be skipped as already loaded.
        SpriteFrameCache::destroyInstance();
        cache = SpriteFrameCache::getInstance();
        // No texture is written here: the PNGs made above are the only files any name could reach.
        const std::string sheet = writeSheet("fx/named.plist", frames + metadata(1, c.name), "fx/art.png", false);
        // `texturePathFor` is called on its own and gives an empty string for every refused name.
        // This checks the path rule apart from the loading.
        const std::string path =
            SpriteFrameCache::texturePathFor(FileUtils::getInstance()->getValueMapFromFile(sheet), sheet);
        cache->addSpriteFramesWithFile(sheet);
        EXPECT_EQ(cache->isSpriteFramesWithFileLoaded(sheet), c.read);
        EXPECT_EQ(frame("piece") != nullptr, c.read);
        EXPECT_EQ(path, c.read ? files.dir() + "/fx/" + c.name : "");
    }
}

// A sheet whose texture is missing is neither used nor marked as loaded. That is why the second
// call, made after the PNG appears, reads it again and adds "late".
TEST_F(SpriteFrameCacheTest, ASheetWithoutItsTextureAddsNothingAndIsTriedAgain) {
    const std::string sheet =
        writeSheet("late.plist", R"(<key>frames</key><dict><key>late</key><dict/></dict>)", "late.png", false);
    cache->addSpriteFramesWithFile(sheet);
    EXPECT_EQ(frame("late"), nullptr);
    EXPECT_FALSE(cache->isSpriteFramesWithFileLoaded(sheet));

    files.writePng("late.png", 16, 16);
    cache->addSpriteFramesWithFile(sheet);
    EXPECT_NE(frame("late"), nullptr);
}

// Whether a frame is a place on its texture (a 64 x 32 one here), in pixels: the rectangle
// inside it (turned when rotated), the untrimmed size holding the rectangle where the offset puts
// it (to half a pixel, as tools round) and no larger than any image, every value finite.
TEST_F(SpriteFrameCacheTest, AFrameFitsItsTextureOrSaysWhatDoesnt) {
    // A 64 x 32 RGBA image needs 64 * 32 * 4 bytes; here every byte is 255.
    Texture2D* texture = testing::textureFromPixels("fit-64x32", std::vector<unsigned char>(64 * 32 * 4, 255), 64, 32);
    ASSERT_NE(texture, nullptr);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The rect sits in the untrimmed box at (untrimmed - size) / 2 + offset. For "trimmed", x is
    // (40-20)/2+10 = 20, ending at 40, and y is (20-10)/2-5 = 0, both just inside. For "offset
    // rounded", x is (41-20)/2-11 = -0.5, within half a pixel. For "offset out", x is 10+11 = 21,
    // and 21+20 = 41 > 40. A rotated 32 x 64 rect takes up 64 x 32 on the texture. An edge case
    // such as 57+8 = 65 > 64 fails.
    const struct {
        const char* what;
        Rect rect;
        bool rotated;
        Vec2 offset;
        Size untrimmed;
        const char* fault;  // a word of the reason; null when it fits
    } cases[] = {
        {"the whole texture", Rect(0, 0, 64, 32), false, Vec2(0, 0), Size(64, 32), nullptr},
        {"trimmed", Rect(10, 4, 20, 10), false, Vec2(10, -5), Size(40, 20), nullptr},
        {"offset rounded", Rect(10, 4, 20, 10), false, Vec2(-11, 0), Size(41, 20), nullptr},
        {"turned into place", Rect(0, 0, 32, 64), true, Vec2(0, 0), Size(32, 64), nullptr},
        {"empty", Rect(64, 32, 0, 0), false, Vec2(0, 0), Size(0, 0), nullptr},
        {"upright, too tall", Rect(0, 0, 32, 64), false, Vec2(0, 0), Size(32, 64), "rectangle"},
        {"past the right edge", Rect(60, 0, 8, 8), false, Vec2(0, 0), Size(8, 8), "rectangle"},
        {"one pixel past the right edge", Rect(57, 0, 8, 8), false, Vec2(0, 0), Size(8, 8), "rectangle"},
        {"one pixel past the bottom edge", Rect(0, 25, 8, 8), false, Vec2(0, 0), Size(8, 8), "rectangle"},
        {"before the left edge", Rect(-1, 0, 8, 8), false, Vec2(0, 0), Size(8, 8), "rectangle"},
        {"negative width", Rect(8, 0, -8, 8), false, Vec2(0, 0), Size(8, 8), "rectangle"},
        {"untrimmed narrower", Rect(0, 0, 20, 10), false, Vec2(0, 0), Size(19, 10), "untrimmed size"},
        {"untrimmed huge", Rect(0, 0, 20, 10), false, Vec2(0, 0), Size(2e9f, 2e9f), "untrimmed size"},
        {"untrimmed past any image", Rect(0, 0, 20, 10), false, Vec2(0, 0), Size(20, 16385), "untrimmed size"},
        {"offset out", Rect(0, 0, 20, 10), false, Vec2(11, 0), Size(40, 20), "offset"},
        {"offset huge", Rect(0, 0, 20, 10), false, Vec2(0, -1e9f), Size(40, 20), "offset"},
        {"rectangle not a number", Rect(nan, 0, 8, 8), false, Vec2(0, 0), Size(8, 8), "finite"},
        {"offset infinite", Rect(0, 0, 8, 8), false, Vec2(inf, 0), Size(8, 8), "finite"},
        {"untrimmed infinite", Rect(0, 0, 8, 8), false, Vec2(0, 0), Size(8, inf), "finite"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SpriteFrame* frame = SpriteFrame::createWithTexture(texture, c.rect, c.rotated, c.offset, c.untrimmed);
        std::string why;
        // The reason is printed whenever the result differs. When a fault is expected, its word
        // must appear somewhere in the reason text.
        EXPECT_EQ(frame->fitsTexture(&why), c.fault == nullptr) << why;
        if (c.fault != nullptr) {
            EXPECT_NE(why.find(c.fault), std::string::npos) << why;
        }
    }
    std::string why;
    // A frame with no texture never fits, and it names that as its reason.
    SpriteFrame* textureless = SpriteFrame::createWithTexture(nullptr, Rect(0, 0, 1, 1), false, Vec2(), Size(1, 1));
    EXPECT_FALSE(textureless->fitsTexture(&why));
    EXPECT_NE(why.find("no texture"), std::string::npos) << why;
}

// Sheets broken as files get broken: each loads what it can and nothing crashes.
TEST_F(SpriteFrameCacheTest, BrokenSheetsLoadWhatTheyCanWithoutCrashing) {
    struct Case {
        const char* what;
        std::string body;
        const char* frameName;
        bool expectFrame;
    };
    // Loading skips only what it cannot read. A missing `frames` key, a `frames` that is not a
    // dictionary, or an unknown or negative format adds nothing. Wrong value types, bad aliases or
    // bad metadata still add the frame, and so does a rect far outside the texture, since loading
    // does not test the fit.
    const Case cases[] = {
        {"no frames key", metadata(1), "none", false},
        {"frames is a string", "<key>frames</key><string>oops</string>", "none", false},
        {"a frame that is not a dictionary", R"(<key>frames</key><dict><key>bad</key><integer>3</integer>
            <key>good</key><dict><key>frame</key><string>{{0,0},{1,1}}</string></dict></dict>)" + metadata(1),
         "good", true},
        {"unknown format", R"(<key>frames</key><dict><key>f7</key><dict/></dict>)" + metadata(7), "f7", false},
        {"negative format", R"(<key>frames</key><dict><key>fneg</key><dict/></dict>)" + metadata(-1), "fneg", false},
        {"wrong value types", R"(<key>frames</key><dict><key>typed</key><dict>
            <key>frame</key><integer>5</integer><key>offset</key><array/><key>rotated</key><string>yes</string>
            </dict></dict>)" + metadata(2), "typed", true},
        {"aliases not an array", R"(<key>frames</key><dict><key>al</key><dict>
            <key>aliases</key><string>x</string></dict></dict>)" + metadata(3), "al", true},
        {"metadata not a dictionary", R"(<key>frames</key><dict><key>m</key><dict/></dict>
            <key>metadata</key><string>x</string>)", "m", true},
        {"frame far outside the texture", R"(<key>frames</key><dict><key>far</key><dict>
            <key>frame</key><string>{{5000,-300},{64,64}}</string></dict></dict>)" + metadata(1), "far", true},
    };
    int index = 0;
    for (const Case& c : cases) {
        // Each case gets its own sheet name and texture. This keeps load-once and
        // first-loaded-wins from letting one case affect another.
        const std::string name = "broken" + std::to_string(index++);
        cache->addSpriteFramesWithFile(writeSheet(name + ".plist", c.body, name + ".png"));
        EXPECT_EQ(frame(c.frameName) != nullptr, c.expectFrame) << c.what;
    }
    // Not a property list at all.
    const std::string garbage = files.dir() + "/garbage.plist";
    std::ofstream(garbage) << "\x01\x02 not a plist";
    files.writePng("garbage.png", 16, 16);
    // Nothing is expected of this load except that it returns.
    cache->addSpriteFramesWithFile(garbage);

    // A frame far outside its texture still makes a sprite that draws without faults.
    ASSERT_NE(frame("far"), nullptr);
    // The "far" frame, with its rect at (5000,-300), is drawn for real, so that sampling outside
    // the texture is shown not to fault.
    Sprite* sprite = Sprite::createWithSpriteFrame(frame("far"));
    ASSERT_NE(sprite, nullptr);
    sprite->setPosition(32, 32);
    root->addChild(sprite);
    renderScene();
}

}  // namespace
}  // namespace tovik
