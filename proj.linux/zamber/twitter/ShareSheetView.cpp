#include "zamber/twitter/ShareSheetView.h"

#include <algorithm>

#include "tovik/platform/Image.h"
#include "zamber/twitter/PlatformImage.h"

ViewRect ShareSheetView::cardFrame(double width, double height) {
    return {kMargin, std::max(0.0, (height - kCardHeight) / 2), std::max(0.0, width - 2 * kMargin), kCardHeight};
}

PlatformView* ShareSheetView::create(double width, double height, const std::string& title, const std::string& text,
                                     PlatformImage* image, std::function<void()> cancel, std::function<void()> post) {
    PlatformView* sheet = PlatformView::create({0, 0, width, height});
    sheet->setBackgroundColor({0, 0, 0, 0.5f});
    sheet->setBlocksTouches(true);

    const ViewRect card = cardFrame(width, height);
    PlatformView* cardView = PlatformView::create(card);
    cardView->setBackgroundColor({0.97f, 0.97f, 0.98f, 1});
    sheet->addSubview(cardView);

    PlatformView* titleView = PlatformView::create({0, 0, card.width, 44});
    titleView->setText(title, 17, {0.1f, 0.1f, 0.1f, 1});
    cardView->addSubview(titleView);

    PlatformView* cancelButton = PlatformView::create({8, 4, kButtonWidth, kButtonHeight});
    cancelButton->setText("Cancel", 15, {0.0f, 0.48f, 1.0f, 1});
    cancelButton->setTapHandler(std::move(cancel));
    cardView->addSubview(cancelButton);

    PlatformView* postButton = PlatformView::create({card.width - 8 - kButtonWidth, 4, kButtonWidth, kButtonHeight});
    postButton->setBackgroundColor({0.0f, 0.48f, 1.0f, 1});
    postButton->setText("Post", 15, {1, 1, 1, 1});
    postButton->setTapHandler(std::move(post));
    cardView->addSubview(postButton);

    PlatformView* textView = PlatformView::create({12, 52, card.width - 24, 40});
    textView->setText(text, 14, {0.2f, 0.2f, 0.2f, 1});
    cardView->addSubview(textView);

    if (image != nullptr) {
        auto* decoded = new tovik::Image();
        const std::string& bytes = image->getBytes();
        if (decoded->initWithImageData(reinterpret_cast<const unsigned char*>(bytes.data()),
                                       static_cast<ssize_t>(bytes.size())) &&
            decoded->getWidth() > 0 && decoded->getHeight() > 0) {
            // The picture fits the rest of the card, its shape kept.
            const double boxWidth = card.width - 24;
            const double boxHeight = card.height - 108;
            const double scale = std::min(boxWidth / decoded->getWidth(), boxHeight / decoded->getHeight());
            const double pictureWidth = decoded->getWidth() * scale;
            const double pictureHeight = decoded->getHeight() * scale;
            PlatformView* picture = PlatformView::create(
                {(card.width - pictureWidth) / 2, 96 + (boxHeight - pictureHeight) / 2, pictureWidth, pictureHeight});
            picture->setImage(decoded);
            cardView->addSubview(picture);
        }
        decoded->release();
    }
    return sheet;
}
