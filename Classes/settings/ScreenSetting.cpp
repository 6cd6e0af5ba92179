#include "settings/ScreenSetting.h"

#include <algorithm>
#include <vector>

#include "localizer/Localizer.h"
#include "tovik/director/Director.h"
#include "tovik/platform/Application.h"
#include "tovik/platform/FileUtils.h"
#include "tovik/platform/GLView.h"

tovik::Size ScreenSetting::_designSize(0, 0);
ResourceDescriptor ScreenSetting::_resourceDescriptor{tovik::Size(0, 0), "null", 0};
float ScreenSetting::_contentScaleFactor = 1.0f;
float ScreenSetting::_resolutionScale = 1.0f;
bool ScreenSetting::_initialized = false;

namespace {

// The rows of resources. "640x1136" and "768x1024" are drawn for screens that the next
// smaller rows serve just as well, so no screen selects them.
const ResourceDescriptor kResourceRows[] = {
    {tovik::Size(320, 480), "320x480", 0.5f},     {tovik::Size(640, 960), "640x960", 1.0f},
    {tovik::Size(640, 1136), "640x1136", 1.0f},   {tovik::Size(768, 1024), "768x1024", 1.0f},
    {tovik::Size(1536, 2048), "1536x2048", 2.0f}, {tovik::Size(750, 1334), "750x1334", 1.5f},
};
const ResourceDescriptor& kResources320x480 = kResourceRows[0];
const ResourceDescriptor& kResources640x960 = kResourceRows[1];
const ResourceDescriptor& kResources1536x2048 = kResourceRows[4];
const ResourceDescriptor& kResources750x1334 = kResourceRows[5];

// The phone shapes the layout is made for: the height-to-width ratios of 640 x 960 (1.5) and
// 640 x 1136 (1.775) bound the design height on screens that are neither.
const tovik::Size kShortPhoneDesign(640, 960);
const tovik::Size kTallPhoneDesign(640, 1136);
const tovik::Size kTabletDesign(768, 1024);

// Target platform 3, a number outside the engine's own list: no launch here reports it, but the
// screen rules keep a rule for it (the layout fitted to the frame's shape, resources chosen by
// the frame's size) beside the phones' and the tablets'.
constexpr auto kAndroidPlatform = static_cast<tovik::TargetPlatform>(3);

bool bothAtLeast(const tovik::Size& frame, float side) { return frame.width >= side && frame.height >= side; }

}  // namespace

void ScreenSetting::init(tovik::GLView* view) {
    if (view == nullptr) return;
    const tovik::Size frame = view->getFrameSize();
    // Without an area there is no shape to fit, and every ratio below would be infinite.
    if (!(frame.width > 0 && frame.height > 0)) return;

    Localizer* localizer = Localizer::getInstance();
    const std::string language = localizer->getCurrentLanguageCode();
    const std::string defaultLanguage = localizer->getDefaultLanguageCode();

    tovik::Size design = kTallPhoneDesign;
    const float ratio = frame.height / frame.width;
    const float shortRatio = kShortPhoneDesign.height / kShortPhoneDesign.width;
    const float tallRatio = kTallPhoneDesign.height / kTallPhoneDesign.width;
    design.height = std::clamp(ratio, shortRatio, tallRatio) * design.width;

    const ResourceDescriptor* row = nullptr;
    tovik::Application* application = tovik::Application::getInstance();
    const auto platform = application != nullptr ? application->getTargetPlatform() : tovik::TargetPlatform();
    if (platform == tovik::TargetPlatform::PHONE) {
        // Phones keep their own shape: the layout stretches to the full screen height.
        design.height = ratio * design.width;
        if (bothAtLeast(frame, 1242)) {
            row = &kResources1536x2048;
        } else if (bothAtLeast(frame, 750)) {
            row = &kResources750x1334;
        } else if (bothAtLeast(frame, 640)) {
            row = &kResources640x960;
        } else {
            row = &kResources320x480;
        }
    } else if (platform == tovik::TargetPlatform::TABLET) {
        design = kTabletDesign;
        row = (frame.width < 1536 && frame.height < 1536) ? &kResources640x960 : &kResources1536x2048;
    } else if (platform == kAndroidPlatform) {
        if (ratio < shortRatio) {
            design.width = design.height / ratio;
        } else if (ratio > shortRatio) {
            design.height = ratio * design.width;
        }
        if (bothAtLeast(frame, 1080)) {
            row = &kResources1536x2048;
        } else if (frame.width <= 800 && frame.height <= 800) {
            row = &kResources320x480;
        } else {
            row = &kResources640x960;
        }
    }

    std::vector<std::string> searchPaths;
    if (row != nullptr) {
        searchPaths.push_back(row->directory + "/" + language);
        if (language != defaultLanguage) searchPaths.push_back(row->directory + "/" + defaultLanguage);
        searchPaths.push_back(row->directory);
        _resourceDescriptor = *row;
        _contentScaleFactor = row->scale;
    }

    view->setDesignResolutionSize(design.width, design.height, ResolutionPolicy::Fit);
    tovik::Director::getInstance()->setContentScaleFactor(_contentScaleFactor);
    if (tovik::FileUtils* files = tovik::FileUtils::getInstance()) files->setSearchPaths(searchPaths);

    _designSize = design;
    _resolutionScale = 1.0f;
    _initialized = true;
}

tovik::Size ScreenSetting::visibleSize() { return tovik::Director::getInstance()->getVisibleSize(); }
