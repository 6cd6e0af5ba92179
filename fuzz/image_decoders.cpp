// Feeds arbitrary bytes to image loading: format detection, the unwrapping of TKZ and gzip, every
// decoder it routes to (the compressed containers included, with no GPU: PVRTC refused, the
// rest decoded in software), and the TGA reader directly (it is also the fallback for unknown data).
// Whatever the input, decoding must fail cleanly or give a consistent image, within the size
// limits; a decoded image must then survive conversion to another pixel format.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tovik/platform/Image.h"
#include "tovik/platform/ImageTGA.h"
#include "tovik/renderer/Texture2D.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using tovik::Image;
    using PF = tovik::Texture2D::PixelFormat;

    (void)Image::detectFormat(data, ssize_t(size));

    if (tovik::sImageTGA* tga = tovik::tgaLoadBuffer(data, ssize_t(size))) tovik::tgaDestroy(tga);

    auto* image = new Image();
    if (image->initWithImageData(data, ssize_t(size))) {
        if (!Image::isSizeAllowed(image->getWidth(), image->getHeight())) std::abort();
        const int bpp = tovik::Texture2D::getBitsPerPixelForFormat(image->getRenderFormat());
        if (!image->isCompressed() && bpp > 0 &&
            image->getDataLen() < ssize_t(image->getWidth()) * image->getHeight() * bpp / 8) {
            std::abort();
        }
        // Every recorded level lies inside the image's own data.
        if (image->getNumberOfMipmaps() < 0 || image->getNumberOfMipmaps() > Image::MAX_MIPMAPS) std::abort();
        for (int i = 0; i < image->getNumberOfMipmaps(); ++i) {
            const tovik::_MipmapInfo& level = image->getMipmaps()[i];
            if (level.len < 0 || level.address < image->getData() ||
                level.address + level.len > image->getData() + image->getDataLen()) {
                std::abort();
            }
        }
        // Conversion is checked on images of up to a million pixels, to keep each input cheap.
        if (int64_t(image->getWidth()) * image->getHeight() > (1 << 20)) {
            image->release();
            return 0;
        }
        unsigned char* converted = nullptr;
        ssize_t convertedLength = 0;
        tovik::Texture2D::convertDataToFormat(image->getData(), image->getDataLen(), image->getRenderFormat(),
                                             PF::RGB565, &converted, &convertedLength);
        if (converted != image->getData()) std::free(converted);
    }
    image->release();
    return 0;
}
