/*
 * Provides the GL context lookup and the golden-image comparison that the sprite tests use.
 * spriteGL forwards to drawContext and prints the reason to stderr when no context comes back, so
 * the fixture's null check fails with an explanation. matchesGolden copies the current frame into
 * a top-row-first RGBA buffer. It then either writes that buffer as the reference, only when the
 * reference is missing and TOVIK_UPDATE_GOLDEN is set, or compares its RGB channels with the
 * reference pixel by pixel. On any mismatch it writes the frame and a difference image under the
 * build directory.
 */
#include "SpriteTestSupport.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "DrawTestContext.h"

namespace tovik {
namespace testing {

namespace {

// A successful stat only means something exists at the path; any failure, not just absence, reads
// as missing.
bool fileExists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// Always encodes kSceneSize x kSceneSize pixels, so rgba must hold kSceneSize * kSceneSize * 4
// bytes. The Image is released on both outcomes, and false means either the init or the save
// failed.
bool savePixels(const std::vector<unsigned char>& rgba, const std::string& path) {
    auto* image = new Image();
    const bool ok = image->initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), kSceneSize, kSceneSize, 8) &&
                    image->saveToFile(path, true);
    image->release();
    return ok;
}

}  // namespace

GLTestContext* spriteGL() {
    std::string error;
    GLTestContext* context = drawContext(&error);
    if (context == nullptr) {
        std::fprintf(stderr, "no OpenGL ES 2.0 context: %s\n", error.c_str());
    }
    return context;
}

::testing::AssertionResult matchesGolden(const GLTestContext& gl, const std::string& name, int tolerance,
                                         const Rect& blended, int blendedTolerance) {
    // The frame in image order (top row first), as the PNG holds it.
    std::vector<unsigned char> actual(static_cast<size_t>(kSceneSize * kSceneSize * 4));
    for (int y = 0; y < kSceneSize; ++y) {
        for (int x = 0; x < kSceneSize; ++x) {
            // gl.pixel counts rows from the bottom, so image row y takes GL row kSceneSize - 1 -
            // y; image row 0 is GL row 63.
            const Color4B c = gl.pixel(x, kSceneSize - 1 - y);
            unsigned char* p = &actual[static_cast<size_t>((y * kSceneSize + x) * 4)];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    }

    const std::string goldenPath = std::string(TOVIK_TEST_DATA_DIR) + "/golden/" + name + ".png";
    // An existing reference is never overwritten. Without the variable, a missing reference falls
    // through and fails below as unusable.
    if (!fileExists(goldenPath) && std::getenv("TOVIK_UPDATE_GOLDEN") != nullptr) {
        if (!savePixels(actual, goldenPath)) {
            return ::testing::AssertionFailure() << "can't write " << goldenPath;
        }
        return ::testing::AssertionSuccess() << "wrote " << goldenPath;
    }

    auto* golden = new Image();
    const bool loaded = golden->initWithImageFile(goldenPath);
    // References are RGB: the frame's alpha is never shown, and a PNG with alpha would come back
    // premultiplied.
    const size_t rgbSize = static_cast<size_t>(kSceneSize * kSceneSize * 3);
    // A reference of another size, or one that kept an alpha channel (64 * 64 * 4 bytes instead of
    // 64 * 64 * 3 = 12288), is rejected rather than misread.
    const bool sized = loaded && golden->getWidth() == kSceneSize && golden->getHeight() == kSceneSize &&
                       golden->getDataLen() == static_cast<ssize_t>(rgbSize);
    std::vector<unsigned char> expected;
    if (sized) {
        // The bytes are copied out before release, so nothing reads the Image's buffer after it
        // goes.
        expected.assign(golden->getData(), golden->getData() + rgbSize);
    }
    golden->release();
    if (!sized) {
        return ::testing::AssertionFailure() << "no usable reference image " << goldenPath;
    }

    std::vector<unsigned char> diff(actual.size(), 0);
    int mismatches = 0;
    int worst = 0;
    for (int y = 0; y < kSceneSize; ++y) {
        for (int x = 0; x < kSceneSize; ++x) {
            // Blended areas are given in world coordinates (y up).
            const bool inBlend = blended.containsPoint(Vec2(x + 0.5f, kSceneSize - 1 - y + 0.5f));
            const int allowed = inBlend ? blendedTolerance : tolerance;
            const size_t at = static_cast<size_t>((y * kSceneSize + x) * 4);
            const size_t rgbAt = static_cast<size_t>((y * kSceneSize + x) * 3);
            bool differs = false;
            for (int channel = 0; channel < 3; ++channel) {
                // actual holds four bytes per pixel and expected three, hence the two offsets;
                // alpha is never compared.
                const int delta = std::abs(int(actual[at + channel]) - int(expected[rgbAt + channel]));
                // worst covers every pixel, including those within tolerance, and is reported only
                // on failure.
                worst = std::max(worst, delta);
                differs = differs || delta > allowed;
            }
            // Every diff pixel is opaque: differing ones white, the rest black.
            diff[at + 3] = 255;
            if (differs) {
                ++mismatches;
                diff[at] = diff[at + 1] = diff[at + 2] = 255;
            }
        }
    }
    if (mismatches == 0) {
        return ::testing::AssertionSuccess();
    }
    const std::string outDir = std::string(TOVIK_BUILD_DIR) + "/golden";
    // mkdir's result is not checked, and neither save result is. The failure message is returned
    // even if the files could not be written.
    mkdir(outDir.c_str(), 0755);
    savePixels(actual, outDir + "/" + name + ".actual.png");
    savePixels(diff, outDir + "/" + name + ".diff.png");
    return ::testing::AssertionFailure() << name << ": " << mismatches << " pixels differ (largest channel difference "
                                         << worst << "); see " << outDir << "/" << name << ".{actual,diff}.png";
}

}  // namespace testing
}  // namespace tovik
