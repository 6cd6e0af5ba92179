#include "AppDelegate.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <map>

#include "tovik/audio/SimpleAudioEngine.h"
#include "tovik/audio/linux/AOAudioFile.h"
#include "facebook/Facebook.h"
#include "gamecenter/GameCenter.h"
#include "localizer/Localizer.h"
#include "scene/GameOver.h"
#include "scene/MainScene.h"
#include "scene/Objects/Background.h"
#include "scene/Objects/Terrain.h"
#include "settings/ScreenSetting.h"
#include "settings/Settings.h"
#include "sfx/GameSound.h"
#include "tovik/2d/BMFontConfiguration.h"
#include "tovik/2d/FontAtlas.h"
#include "tovik/2d/Label.h"
#include "tovik/2d/SpriteFrame.h"
#include "tovik/2d/SpriteFrameCache.h"
#include "tovik/2d/TransitionFade.h"
#include "tovik/director/Director.h"
#include "tovik/base/EventDispatcher.h"
#include "tovik/base/GeometryStrings.h"
#include "tovik/platform/FileUtils.h"
#include "tovik/platform/GLView.h"
#include "tovik/platform/Image.h"
#include "tovik/platform/linux/PlatformPaths.h"
#include "tovik/platform/linux/PropertyList.h"
#include "tovik/platform/linux/PropertyListObject.h"
#include "tovik/platform/linux/RegularFile.h"
#include "tovik/renderer/Texture2D.h"
#include "tovik/renderer/TextureCache.h"
#include "zamber/utils/Utils.h"

const std::string ApplicationDidFinishLaunchingNotification = "ApplicationDidFinishLaunchingNotification";
const std::string ApplicationDidEnterBackgroundNotification = "ApplicationDidEnterBackgroundNotification";
const std::string ApplicationWillEnterForegroundNotification = "ApplicationWillEnterForegroundNotification";

namespace {

constexpr const char* kSheets[] = {"UI.plist", "lang.plist", "Object.plist"};

// The frames the scenes make sprites and animations of, by sheet. The Object sheet's themed
// frames are named with each theme's prefix in front.
constexpr const char* kUIFrames[] = {
    "logo_title.png", "btn_play.png", "btn_bg.png", "in_rate.png", "icon_moreapps.png", "btn_sound_on.png",
    "btn_sound_off.png", "score_ingame_bg.png", "ready_bg.png", "btn_home.png", "btn_resume.png",
    "btn_leaderboard.png", "btn_retry.png", "score_panel.png", "share_icon_twitter.png", "weibo.png",
    "medal_empty.png", "medal_bronze.png", "medal_silver.png", "medal_gold.png", "medal_platinum.png",
};
constexpr const char* kLangFrames[] = {
    "gameover_title.png", "ready_text.png", "text_score.png", "text_bestscore.png", "text_medal.png", "score_new.png",
};
constexpr const char* kThemedObjectFrames[] = {
    "sky.png", "land.png", "mountain.png", "column.png", "cloud1.png",
    "cloud2.png", "water1.png", "water2.png", "water3.png", "tree.png",
};
constexpr const char* kObjectFrames[] = {
    "mill_body.png", "mill_cap.png", "logo_quenlaris.png", "than3.png", "kiem.png", "tay5.png",
    "mat1.png", "mat2.png", "mat3.png", "mat4.png", "mohoi1.png", "mohoi2.png", "mohoi3.png", "mohoi4.png",
    "spring_bottom.png", "spring_body.png", "spring_top.png", "b0.png", "b1.png", "b2.png", "b3.png",
    "b4.png", "b5.png", "b6.png", "b7.png", "b8.png",
};

// Preloading each in turn leaves only the last one loaded as music; the effects are decoded
// when first played.
constexpr const char* kSounds[] = {
    "sfx/button.mp3",      "ios/sfx/water.mp3",  "sfx/compressing.mp3", "sfx/bonus.mp3",
    "sfx/fall.mp3",        "sfx/jump.mp3",       "sfx/land.mp3",        "ios/sfx/bird1.mp3",
    "ios/sfx/bird2.mp3",   "ios/sfx/bird3.mp3",  "ios/sfx/bird4.mp3",   "ios/sfx/bird5.mp3",
    "ios/sfx/bird6.mp3",   "ios/sfx/bird7.mp3",  "ios/sfx/bird8.mp3",   "ios/sfx/bird9.mp3",
};

// The bitmap fonts, each with every letter the game writes with it: the score during a round.
struct BitmapFontUse {
    const char* file;
    const char* letters;
};
constexpr BitmapFontUse kBitmapFonts[] = {{MainScene::kScoreFont, MainScene::kScoreLetters}};

// The TrueType fonts the scenes write with, at each size, with every letter they write: a font
// may make labels at one size and refuse another (one of fixed bitmap sizes does).
struct TrueTypeUse {
    const char* file;
    float size;
    const char* letters;
};
constexpr TrueTypeUse kTrueTypeFonts[] = {{Terrain::kBonusFont, Terrain::kBonusSize, Terrain::kBonusLetters},
                                          {GameOver::kNumberFont, GameOver::kBestScoreSize, GameOver::kNumberLetters},
                                          {GameOver::kNumberFont, GameOver::kScoreSize, GameOver::kNumberLetters}};

// A full path as the messages name it: below the resources, as the game asks for its files.
std::string underResources(const std::string& path) {
    const std::string root = tovik::PlatformPaths::resourceDirectory() + "/";
    return path.compare(0, root.size(), root) == 0 ? path.substr(root.size()) : path;
}

// How a message names the file `asked` for, found at `path`: "it" when that is just where it
// was asked for (or it was found nowhere), else where it was found, for a language's folder.
std::string subjectFor(const std::string& asked, const std::string& path) {
    const std::string found = underResources(path);
    return found == asked ? "it" : found;
}

// Why the file found at `path` (a full path; the name asked for when it was found nowhere) can't
// be read whole, in words that follow its name; empty when it can.
std::string whyUnreadable(const std::string& path) {
    if (path.empty() || path[0] != '/') return "is missing";
    return tovik::RegularFile::whyNotReadable(path, tovik::FileUtils::kMaxFileSize);
}

// The texture of the image file at `path` (as for whyUnreadable), or null with why not in *why,
// in words that follow the file's name.
tovik::Texture2D* textureOf(const std::string& path, std::string* why) {
    *why = whyUnreadable(path);
    if (!why->empty()) return nullptr;
    tovik::TextureCache* textures = tovik::Director::getInstance()->getTextureCache();
    tovik::Texture2D* texture = textures != nullptr ? textures->addImage(path) : nullptr;
    if (texture != nullptr) return texture;
    // The cache keeps no reason: the decoder tells it again.
    auto* image = new tovik::Image();
    if (!image->initWithImageFile(path)) {
        *why = "isn't an image the engine decodes: " + image->getError();
    } else {
        *why = "doesn't make a texture of " + std::to_string(image->getWidth()) + " x " +
               std::to_string(image->getHeight()) + " pixels";
    }
    image->release();
    return nullptr;
}

// Why the sheet, whose frames are listed in `description`, wasn't loaded: why its texture, the
// one beside it (in a language's folder for a language's sheet), wasn't.
std::string whySheetTextureFailed(const char* sheet, const tovik::ValueMap& description) {
    const std::string sheetPath = tovik::FileUtils::getInstance()->fullPathForFilename(sheet);
    const std::string path = tovik::SpriteFrameCache::texturePathFor(description, sheetPath);
    std::string why;
    if (textureOf(path, &why) != nullptr || why.empty()) why = "can't be loaded";
    return "its texture " + underResources(path) + " " + why;
}

// Where the sheet is missing when the first folder of the search paths to hold either the sheet
// or its texture holds only the texture: a language's folder that lost its sheet, whose pictures
// the sheet of a folder after it (English's) would stand in for. Empty when none is.
std::string sheetMissingBesideItsTexture(const char* sheet, const tovik::ValueMap& description) {
    tovik::FileUtils* files = tovik::FileUtils::getInstance();
    const std::string texture = tovik::SpriteFrameCache::texturePathFor(description, sheet);
    for (const std::string& folder : files->getSearchPaths()) {
        if (files->isFileExist(folder + sheet)) return std::string();
        if (files->isFileExist(folder + texture)) return folder + sheet;
    }
    return std::string();
}

// What a sheet's or a font's value may be: the engine reads one of another type as something
// else ("yes" as true, "2" as 2) or as nothing, with no word of it.
enum class Kind { Integer, Number, Boolean, Text, List };

struct KeyKind {
    const char* key;
    Kind kind;
};

bool isOfKind(const tovik::Value& value, Kind kind) {
    using Type = tovik::Value::Type;
    switch (kind) {
        case Kind::Integer:
            return value.getType() == Type::INTEGER;
        case Kind::Number:
            return value.getType() == Type::INTEGER || value.getType() == Type::FLOAT ||
                   value.getType() == Type::DOUBLE;
        case Kind::Boolean:
            return value.getType() == Type::BOOLEAN;
        case Kind::Text:
            return value.getType() == Type::STRING;
        case Kind::List:
            return value.getType() == Type::VECTOR;
    }
    return false;
}

const char* nameOf(Kind kind) {
    switch (kind) {
        case Kind::Integer:
            return "an integer";
        case Kind::Number:
            return "a number";
        case Kind::Boolean:
            return "a boolean";
        case Kind::Text:
            return "a string";
        case Kind::List:
            return "an array";
    }
    return "";
}

const char* nameOf(tovik::Value::Type type) {
    using Type = tovik::Value::Type;
    switch (type) {
        case Type::INTEGER:
        case Type::BYTE:
            return "an integer";
        case Type::FLOAT:
        case Type::DOUBLE:
            return "a real number";
        case Type::BOOLEAN:
            return "a boolean";
        case Type::STRING:
            return "a string";
        case Type::VECTOR:
            return "an array";
        case Type::MAP:
        case Type::INT_KEY_MAP:
            return "a dictionary";
        case Type::NONE:
            break;
    }
    return "nothing";
}

// The first of the keys that `values` holds with a value of another kind, as
// "\"rotated\" is a string, not a boolean"; empty when none is. A key it lacks is none: the
// engine gives it its default.
std::string keyOfTheWrongKind(const tovik::ValueMap& values, std::initializer_list<KeyKind> keys) {
    for (const KeyKind& expected : keys) {
        const auto entry = values.find(expected.key);
        if (entry == values.end() || isOfKind(entry->second, expected.kind)) continue;
        return std::string("\"") + expected.key + "\" is " + nameOf(entry->second.getType()) + ", not " +
               nameOf(expected.kind);
    }
    return std::string();
}

// The value under the key of the sheet's metadata, or null when it has none (or its metadata
// isn't a dictionary).
const tovik::Value* metadataValue(const tovik::ValueMap& description, const char* key) {
    const auto metadata = description.find("metadata");
    if (metadata == description.end() || metadata->second.getType() != tovik::Value::Type::MAP) return nullptr;
    const auto value = metadata->second.asValueMap().find(key);
    return value != metadata->second.asValueMap().end() ? &value->second : nullptr;
}

// Why the sheet's metadata can't be read as the engine reads it: it isn't a dictionary, or one of
// its keys is of another kind; empty when it can.
std::string whyMetadataIsUnread(const tovik::ValueMap& description) {
    const auto metadata = description.find("metadata");
    if (metadata == description.end()) return std::string();
    if (metadata->second.getType() != tovik::Value::Type::MAP) {
        return std::string("its \"metadata\" is ") + nameOf(metadata->second.getType()) + ", not a dictionary";
    }
    const std::string wrong = keyOfTheWrongKind(
        metadata->second.asValueMap(),
        {{"format", Kind::Integer}, {"textureFileName", Kind::Text}, {"size", Kind::Text}});
    return wrong.empty() ? std::string() : "its metadata's " + wrong;
}

// Why a frame of the sheet can't be read as the engine reads it: a key of its format that it
// holds with a value of another kind ("sourceColorRect" is the launch's own, below); empty when
// none is.
std::string whyFrameIsUnread(const tovik::ValueMap& description, const tovik::ValueMap& frame) {
    const tovik::Value* format = metadataValue(description, "format");
    switch (format != nullptr ? format->asInt() : 0) {
        case 0:
            return keyOfTheWrongKind(frame, {{"x", Kind::Number},
                                             {"y", Kind::Number},
                                             {"width", Kind::Number},
                                             {"height", Kind::Number},
                                             {"offsetX", Kind::Number},
                                             {"offsetY", Kind::Number},
                                             {"originalWidth", Kind::Integer},
                                             {"originalHeight", Kind::Integer}});
        case 1:
        case 2:
            return keyOfTheWrongKind(frame, {{"frame", Kind::Text},
                                             {"offset", Kind::Text},
                                             {"sourceSize", Kind::Text},
                                             {"sourceColorRect", Kind::Text},
                                             {"rotated", Kind::Boolean}});
        case 3:
            return keyOfTheWrongKind(frame, {{"textureRect", Kind::Text},
                                             {"spriteSize", Kind::Text},
                                             {"spriteOffset", Kind::Text},
                                             {"spriteSourceSize", Kind::Text},
                                             {"textureRotated", Kind::Boolean},
                                             {"aliases", Kind::List}});
        default:
            return std::string();
    }
}

// Why the sheet's texture, loaded, isn't the one its frames were cut from: its size differs from
// the one the sheet's metadata gives; empty when the sizes agree or the sheet gives none.
std::string whyTextureIsntTheSheets(const tovik::ValueMap& description, const std::string& texturePath) {
    const tovik::Value* size = metadataValue(description, "size");
    if (size == nullptr) return std::string();
    const tovik::TextureCache* textures = tovik::Director::getInstance()->getTextureCache();
    const tovik::Texture2D* texture = textures != nullptr ? textures->getTextureForKey(texturePath) : nullptr;
    if (texture == nullptr) return std::string();
    const tovik::Size declared = tovik::SizeFromString(size->asString());
    if (declared.width == static_cast<float>(texture->getPixelsWide()) &&
        declared.height == static_cast<float>(texture->getPixelsHigh())) {
        return std::string();
    }
    return "its texture " + underResources(texturePath) + " is " + std::to_string(texture->getPixelsWide()) + " x " +
           std::to_string(texture->getPixelsHigh()) + " pixels, where its metadata says " + size->asString();
}

// Why the sheet `sheet` gives no frames: the file found for it (a full path; the name asked for
// when it was found nowhere) is missing or can't be read, isn't a property list, or lists none;
// named where it was found, for a language's sheet.
std::string whySheetGivesNoFrames(const char* sheet) {
    const std::string path = tovik::FileUtils::getInstance()->fullPathForFilename(sheet);
    const std::string subject = subjectFor(sheet, path);
    if (path.empty() || path[0] != '/') return subject + " is missing";
    tovik::PropertyListObject root;
    std::string why;
    if (!tovik::PropertyList::readDictionary(path, root, &why)) return subject + " " + why;
    return subject + " lists no frames";
}

// Why the bitmap font can't write every one of `letters`: it can't be read, gives no line height,
// lacks one, or its page image can't be loaded or doesn't hold one; empty when it can. A label
// would show nothing where a letter fails, and the score would be blank.
std::string whyFontCantWrite(const char* file, const char* letters) {
    const std::string path = tovik::FileUtils::getInstance()->fullPathForFilename(file);
    const std::string subject = subjectFor(file, path);
    std::string why = whyUnreadable(path);
    if (!why.empty()) return subject + " " + why;
    const tovik::BMFontConfiguration* font = tovik::FNTConfigLoadFile(file);
    if (font == nullptr) return subject + " isn't a bitmap font the engine reads";
    // The engine lays lines out by it, and makes no label of a font without one.
    if (font->getCommonHeight() <= 0) {
        return subject + " gives no line height (a lineHeight above 0 on its common line)";
    }
    std::string lacking;
    for (const char* letter = letters; *letter != '\0'; ++letter) {
        if (font->getFontDef(static_cast<unsigned char>(*letter)) == nullptr) lacking += *letter;
    }
    if (!lacking.empty()) {
        return subject + (lacking.size() == 1 ? " has no letter \"" : " has no letters \"") + lacking +
               "\", which the game writes with it";
    }
    const std::string& page = font->getAtlasName();
    // The engine reads a page only from the font's own folder, as it reads a sheet's texture.
    if (page.empty() && !font->getPageName().empty()) {
        return subject + " names its page image " + font->getPageName() + ", which isn't a file in its own folder";
    }
    if (page.empty()) return subject + " names no page image";
    const tovik::Texture2D* texture = textureOf(page, &why);
    if (texture == nullptr) return "its page image " + underResources(page) + " " + why;
    const float wide = static_cast<float>(texture->getPixelsWide());
    const float high = static_cast<float>(texture->getPixelsHigh());
    char reason[256];
    for (const char* letter = letters; *letter != '\0'; ++letter) {
        const tovik::Rect& r = font->getFontDef(static_cast<unsigned char>(*letter))->rect;
        if (r.origin.x >= 0 && r.origin.y >= 0 && r.size.width >= 0 && r.size.height >= 0 &&
            r.origin.x + r.size.width <= wide && r.origin.y + r.size.height <= high) {
            continue;
        }
        std::snprintf(reason, sizeof reason, " of %g x %g pixels doesn't hold its letter \"%c\" at {{%g,%g},{%g,%g}}",
                      wide, high, *letter, r.origin.x, r.origin.y, r.size.width, r.size.height);
        return "its page image " + underResources(page) + reason;
    }
    // The font's numbers are measured on the page it was made with: on a page of another size
    // every letter is cut from the wrong place.
    if (font->getPageWidth() > 0 && font->getPageHeight() > 0 &&
        (font->getPageWidth() != texture->getPixelsWide() || font->getPageHeight() != texture->getPixelsHigh())) {
        std::snprintf(reason, sizeof reason, " is %d x %d pixels, where %s says %d x %d", texture->getPixelsWide(),
                      texture->getPixelsHigh(), subject.c_str(), font->getPageWidth(), font->getPageHeight());
        return "its page image " + underResources(page) + reason;
    }
    // No letter, nor line, is further from where it is written than the page it is cut from is
    // wide or high: one that is would be drawn off its label, and the score would be blank.
    if (font->getCommonHeight() > high) {
        std::snprintf(reason, sizeof reason, " gives a line height of %d, taller than its page's %g pixels",
                      font->getCommonHeight(), high);
        return subject + reason;
    }
    for (const char* letter = letters; *letter != '\0'; ++letter) {
        const tovik::_BMFontDef* definition = font->getFontDef(static_cast<unsigned char>(*letter));
        const tovik::Rect& r = definition->rect;
        if (!(r.size.width > 0 && r.size.height > 0)) {
            std::snprintf(reason, sizeof reason,
                          " has an empty letter \"%c\": its rectangle {{%g,%g},{%g,%g}} holds no pixels", *letter,
                          r.origin.x, r.origin.y, r.size.width, r.size.height);
            return subject + reason;
        }
        const float left = definition->xOffset;
        const float top = definition->yOffset;
        const float advance = definition->xAdvance;
        if (!(left >= -wide && left + r.size.width <= wide && top >= -high && top + r.size.height <= high &&
              advance >= -wide && advance <= wide)) {
            std::snprintf(reason, sizeof reason,
                          " places its letter \"%c\" beyond its page's %g x %g pixels from where it is written: x "
                          "offset %g, y offset %g, width %g, height %g, advance %g",
                          *letter, wide, high, left, top, r.size.width, r.size.height, advance);
            return subject + reason;
        }
    }
    // Made as the main scene makes the score's label, so that whatever else the engine may
    // refuse of a font stops the launch here, by name, not the scene.
    if (tovik::Label::createWithBMFont(file, letters, tovik::TextHAlignment::LEFT, 0, tovik::Vec2::ZERO) == nullptr) {
        return subject + " makes no label";
    }
    return std::string();
}

// Why the sound can't be loaded as the game plays it, decoded whole as an effect is: the file
// found for it is missing or can't be read, is empty, or holds nothing the engine decodes; named
// as "it" when found where it was asked for. Empty when it can.
std::string whySoundCantLoad(const char* sound) {
    const std::string path = tovik::FileUtils::getInstance()->fullPathForFilename(sound);
    const std::string subject = subjectFor(sound, path);
    const std::string why = whyUnreadable(path);
    if (!why.empty()) return subject + " " + why;
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && info.st_size == 0) return subject + " is empty";
    ALsizei size = 0;
    ALenum format = 0;
    ALsizei rate = 0;
    void* data = tovik::AOGetOpenALAudioData(path.c_str(), &size, &format, &rate);
    if (data == nullptr) return subject + " isn't a sound the engine decodes";
    std::free(data);
    return std::string();
}

// The game's sheets say where in its untrimmed image each frame was cut from ("sourceColorRect",
// measured from the image's top-left corner); the frame's untrimmed size and offset must put its
// rectangle there, to half a pixel. Only this tells a wrong untrimmed size from a trimmed image:
// a rectangle in the middle of any larger size looks like one.
bool cutWhereTheSheetSays(const tovik::ValueMap& listed, const std::string& name, tovik::SpriteFrame* frame,
                          std::string* why) {
    const auto entry = listed.find(name);
    if (entry == listed.end() || entry->second.getType() != tovik::Value::Type::MAP) return true;
    const tovik::ValueMap& values = entry->second.asValueMap();
    const auto colourRect = values.find("sourceColorRect");
    if (colourRect == values.end() || colourRect->second.getType() != tovik::Value::Type::STRING) return true;
    const tovik::Rect cut = tovik::RectFromString(colourRect->second.asString());
    const tovik::Size& size = frame->getRectInPixels().size;
    const tovik::Size& untrimmed = frame->getOriginalSizeInPixels();
    const tovik::Vec2& offset = frame->getOffsetInPixels();
    const float offsetX = cut.origin.x + cut.size.width / 2 - untrimmed.width / 2;
    const float offsetY = untrimmed.height / 2 - (cut.origin.y + cut.size.height / 2);
    auto near = [](float a, float b) { return std::fabs(a - b) <= 0.5f; };
    if (near(cut.size.width, size.width) && near(cut.size.height, size.height) && near(offsetX, offset.x) &&
        near(offsetY, offset.y)) {
        return true;
    }
    char reason[256];
    std::snprintf(reason, sizeof reason,
                  "its untrimmed size {%g,%g} and offset {%g,%g} don't put its rectangle {%g,%g} where it was cut "
                  "from, {{%g,%g},{%g,%g}}",
                  untrimmed.width, untrimmed.height, offset.x, offset.y, size.width, size.height, cut.origin.x,
                  cut.origin.y, cut.size.width, cut.size.height);
    *why = reason;
    return false;
}

// Why the TrueType font can't write every one of the use's letters at its size, as the scenes
// make their labels: it makes no label, or a face that opens lacks a letter or draws it empty
// (its glyphs lost), which would leave the numbers blank; empty when it can.
std::string whyTrueTypeFails(const TrueTypeUse& use) {
    const std::string path = tovik::FileUtils::getInstance()->fullPathForFilename(use.file);
    const std::string why = whyUnreadable(path);
    if (!why.empty()) return underResources(path) + " " + why;
    char reason[64];
    tovik::Label* label = tovik::Label::createWithTTF(use.letters, use.file, use.size, tovik::Size::ZERO,
                                                      tovik::TextHAlignment::LEFT, tovik::TextVAlignment::TOP);
    if (label == nullptr) {
        std::snprintf(reason, sizeof reason, " makes no label of size %g", static_cast<double>(use.size));
        return underResources(path) + reason;
    }
    label->getContentSize();  // lays the letters out, drawing each into the font's atlas
    const tovik::FontAtlas* atlas = label->getFontAtlas();
    std::string lacking;
    for (const char* letter = use.letters; *letter != '\0'; ++letter) {
        tovik::FontLetterDefinition definition;
        if (atlas == nullptr || !atlas->getLetterDefinitionForChar(static_cast<unsigned char>(*letter), definition) ||
            !definition.validDefinition || !(definition.width > 0 && definition.height > 0)) {
            lacking += *letter;
        }
    }
    if (lacking.empty()) return std::string();
    std::snprintf(reason, sizeof reason, "\" at size %g, which the game writes with it", static_cast<double>(use.size));
    return underResources(path) + (lacking.size() == 1 ? " has no letter \"" : " has no letters \"") + lacking +
           reason;
}

}  // namespace

bool AppDelegate::applicationDidFinishLaunching() {
    Facebook::start();
    GameCenter::start();
    zamber::utils::Utils::loadPromotion();
    tovik::Director* director = tovik::Director::getInstance();
    if (director->getOpenGLView() == nullptr) director->setOpenGLView(tovik::GLView::create("Zamber"));
    // What follows reads files, and may take seconds on a slow machine or disk: a run asked to
    // end meanwhile stops between the steps, and ends as it would have after the launch.
    if (endRequested()) return false;

    // Both tables are found from the resource root, before the screen's search paths exist.
    loadStringTables();
    // The search paths take the language codes, so the screen comes after the tables.
    ScreenSetting::init(director->getOpenGLView());

    director->setAnimationInterval(1.0 / 60);
    Settings::getInstance()->setBackground();
    if (!loadResource()) return false;
    director->runWithScene(tovik::TransitionFade::create(0.4f, MainScene::create(), tovik::Color3B(0, 0, 0)));
    director->getEventDispatcher()->dispatchCustomEvent(ApplicationDidFinishLaunchingNotification, nullptr);
    return true;
}

void AppDelegate::loadStringTables() {
    // English first, so that every key the language's table lacks still has a text. In English
    // that is the language's table: read twice, one that can't be read would be named twice.
    Localizer* localizer = Localizer::getInstance();
    const std::string english = "strings/strings-en.plist";
    const std::string language = "strings/strings-" + localizer->getCurrentLanguageCode() + ".plist";
    localizer->loadStrings(english);
    if (language != english) localizer->loadStrings(language);
}

std::vector<std::string> AppDelegate::spriteSheets() { return {std::begin(kSheets), std::end(kSheets)}; }

std::vector<std::string> AppDelegate::framesOf(const std::string& sheet) {
    if (sheet == "UI.plist") return {std::begin(kUIFrames), std::end(kUIFrames)};
    if (sheet == "lang.plist") return {std::begin(kLangFrames), std::end(kLangFrames)};
    if (sheet != "Object.plist") return {};
    std::vector<std::string> frames;
    for (int theme = 0; theme < Settings::kThemeCount; ++theme) {
        for (const char* frame : kThemedObjectFrames) frames.push_back(Background::themePrefix(theme) + frame);
    }
    frames.insert(frames.end(), std::begin(kObjectFrames), std::end(kObjectFrames));
    return frames;
}

bool AppDelegate::loadResource() {
    tovik::SpriteFrameCache* frames = tovik::SpriteFrameCache::getInstance();
    tovik::FileUtils* files = tovik::FileUtils::getInstance();
    // The sheet that added each frame: the cache keeps the first sheet's frame of a name, so a
    // sheet that lists a frame another sheet is asked for puts its own picture in that one's place.
    std::map<std::string, const char*> addedBy;
    for (const char* sheet : kSheets) {
        if (endRequested()) return false;
        // A sheet that is missing or names no frames loads "successfully" as nothing, and a
        // whole sheet of other frames (another sheet's, under this one's name) loads as well:
        // either way the scenes would ask for frames that aren't there. Every frame the game
        // asks the sheet for must be found once it is loaded.
        tovik::ValueMap description = files->getValueMapFromFile(files->fullPathForFilename(sheet));
        const auto listed = description.find("frames");
        const bool hasFrames = listed != description.end() &&
                               listed->second.getType() == tovik::Value::Type::MAP && !listed->second.asValueMap().empty();
        if (!hasFrames) {
            std::fprintf(stderr, "vantrel: can't load the sprite sheet %s: %s\n", sheet,
                         whySheetGivesNoFrames(sheet).c_str());
            return false;
        }
        const std::string sheetPath = files->fullPathForFilename(sheet);
        const std::string texturePath = tovik::SpriteFrameCache::texturePathFor(description, sheetPath);
        if (texturePath.empty()) {
            const tovik::Value* name = metadataValue(description, "textureFileName");
            std::fprintf(stderr,
                         "vantrel: can't load the sprite sheet %s: %s names its texture %s, which isn't a file in "
                         "its own folder\n",
                         sheet, underResources(sheetPath).c_str(), name != nullptr ? name->asString().c_str() : "");
            return false;
        }
        const std::string unread = whyMetadataIsUnread(description);
        if (!unread.empty()) {
            std::fprintf(stderr, "vantrel: can't load the sprite sheet %s: %s\n", sheet, unread.c_str());
            return false;
        }
        const std::string missing = sheetMissingBesideItsTexture(sheet, description);
        if (!missing.empty()) {
            std::fprintf(stderr, "vantrel: can't load the sprite sheet %s: %s is missing\n", sheet,
                         underResources(missing).c_str());
            return false;
        }
        std::vector<std::string> notYetAdded;
        for (const auto& entry : listed->second.asValueMap()) {
            if (frames->getSpriteFrameByName(entry.first) == nullptr) notYetAdded.push_back(entry.first);
        }
        frames->addSpriteFramesWithFile(sheet);
        for (const std::string& name : notYetAdded) {
            if (frames->getSpriteFrameByName(name) != nullptr) addedBy.emplace(name, sheet);
        }
        if (!frames->isSpriteFramesWithFileLoaded(sheet)) {
            // Only its texture keeps a sheet with frames from loading.
            std::fprintf(stderr, "vantrel: can't load the sprite sheet %s: %s\n", sheet,
                         whySheetTextureFailed(sheet, description).c_str());
            return false;
        }
        const std::string otherTexture = whyTextureIsntTheSheets(description, texturePath);
        if (!otherTexture.empty()) {
            std::fprintf(stderr, "vantrel: can't load the sprite sheet %s: %s\n", sheet, otherTexture.c_str());
            return false;
        }
        // The sheet that is damaged: this one, or an earlier one that added a frame of this one's.
        const char* damaged = nullptr;
        // The scenes place sprites, columns and birds by their frames' sizes: a frame that
        // isn't a place on its texture (a size of two billion, an offset far outside) would
        // make a world that can't be laid out, and one of no size a world of nothing.
        for (const std::string& name : framesOf(sheet)) {
            tovik::SpriteFrame* frame = frames->getSpriteFrameByName(name);
            std::string why;
            const auto entry = listed->second.asValueMap().find(name);
            const auto adder = addedBy.find(name);
            if (frame == nullptr) {
                std::fprintf(stderr, "vantrel: the sprite sheet %s has no frame %s\n", sheet, name.c_str());
            } else if (adder != addedBy.end() && std::strcmp(adder->second, sheet) != 0) {
                std::fprintf(stderr,
                             "vantrel: the sprite sheet %s has a frame %s, which the game asks the sprite sheet %s "
                             "for: the game would draw %s's in its place\n",
                             adder->second, name.c_str(), sheet, adder->second);
                damaged = adder->second;
                break;
            } else if (entry != listed->second.asValueMap().end() &&
                       entry->second.getType() == tovik::Value::Type::MAP &&
                       !(why = whyFrameIsUnread(description, entry->second.asValueMap())).empty()) {
                std::fprintf(stderr, "vantrel: the sprite sheet %s has a frame %s whose %s\n", sheet, name.c_str(),
                             why.c_str());
            } else if (!frame->fitsTexture(&why) ||
                       !cutWhereTheSheetSays(listed->second.asValueMap(), name, frame, &why)) {
                std::fprintf(stderr, "vantrel: the sprite sheet %s has a frame %s that doesn't fit its texture: %s\n",
                             sheet, name.c_str(), why.c_str());
            } else if (!(frame->getRectInPixels().size.width > 0 && frame->getRectInPixels().size.height > 0)) {
                const tovik::Rect& r = frame->getRectInPixels();
                std::fprintf(stderr,
                             "vantrel: the sprite sheet %s has an empty frame %s: its rectangle "
                             "{{%g,%g},{%g,%g}} holds no pixels\n",
                             sheet, name.c_str(), r.origin.x, r.origin.y, r.size.width, r.size.height);
            } else {
                continue;
            }
            damaged = sheet;
            break;
        }
        if (damaged != nullptr) {
            std::fprintf(stderr, "vantrel: can't load the sprite sheet %s\n", damaged);
            return false;
        }
    }
    for (const char* sound : kSounds) {
        if (endRequested()) return false;
        // A sound draws nothing: the game plays on without one it can't load, which is named
        // here once and never asked of the engine again.
        const std::string why = whySoundCantLoad(sound);
        if (!why.empty()) {
            std::fprintf(stderr, "vantrel: can't load the sound %s: %s; the game plays on without it\n", sound,
                         why.c_str());
            GameSound::getInstance()->leaveOut(sound);
            continue;
        }
        Aurelo::SimpleAudioEngine::getInstance()->preloadBackgroundMusic(sound);
    }
    for (const BitmapFontUse& font : kBitmapFonts) {
        if (endRequested()) return false;
        const std::string why = whyFontCantWrite(font.file, font.letters);
        if (!why.empty()) {
            std::fprintf(stderr, "vantrel: can't load the font %s: %s\n", font.file, why.c_str());
            return false;
        }
    }
    for (const TrueTypeUse& font : kTrueTypeFonts) {
        if (endRequested()) return false;
        const std::string why = whyTrueTypeFails(font);
        if (!why.empty()) {
            std::fprintf(stderr, "vantrel: can't load the font %s: %s\n", font.file, why.c_str());
            return false;
        }
    }
    return true;
}

void AppDelegate::applicationDidEnterBackground() {
    tovik::Director* director = tovik::Director::getInstance();
    director->stopAnimation();
    Settings::getInstance()->save();
    director->getEventDispatcher()->dispatchCustomEvent(ApplicationDidEnterBackgroundNotification, nullptr);
}

void AppDelegate::applicationWillEnterForeground() {
    tovik::Director* director = tovik::Director::getInstance();
    director->startAnimation();
    director->getEventDispatcher()->dispatchCustomEvent(ApplicationWillEnterForegroundNotification, nullptr);
}
