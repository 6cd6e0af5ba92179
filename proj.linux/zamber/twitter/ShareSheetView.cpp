/*
 * Lays out and builds the share sheet's views. layOut is the single place where sizes are decided:
 * the card's width comes from the screen width, the text gets its wrapped height first, and the
 * picture box takes what remains up to its own limit. create, cardFrame and textFrame each run
 * layOut on the same inputs, so the frames read through the accessors match the views that create
 * builds.
 */
#include "zamber/twitter/ShareSheetView.h"

#include <algorithm>

#include "tovik/platform/Image.h"
#include "views/WrappedText.h"
#include "zamber/twitter/PlatformImage.h"

ShareSheetView::Layout ShareSheetView::layOut(double width, double height, const std::string& text) {
    // The card is never narrower than the two text insets, so the text width never goes negative
    // on a tiny screen.
    const double cardWidth = std::max(2 * kTextInset, width - 2 * kMargin);
    const double textWidth = cardWidth - 2 * kTextInset;
    const double fixed = kTextTop + kPictureGap + kBottomInset;
    // The card may take the screen's height but its margins; the text comes first, the picture
    // has what is left of its box.
    const double tallest = std::max(fixed, height - 2 * kMargin);
    const double wanted = std::max(kMinTextHeight, WrappedText::height(text, static_cast<float>(kTextPoints), textWidth));
    Layout layout;
    // On 320 x 480 with a text wrapping to 40 points, fixed is 68 and tallest is 440, so the text
    // takes 40, the box 192, and the card is 300 high at y 90. On a 200-point screen tallest is
    // 160: the text still takes 40 and the box shrinks to 52.
    layout.textHeight = std::min(wanted, tallest - fixed);
    layout.pictureBoxHeight = std::min(kPictureBoxHeight, tallest - fixed - layout.textHeight);
    const double cardHeight = fixed + layout.textHeight + layout.pictureBoxHeight;
    layout.card = {kMargin, std::max(0.0, (height - cardHeight) / 2), cardWidth, cardHeight};
    return layout;
}

ViewRect ShareSheetView::cardFrame(double width, double height, const std::string& text) {
    return layOut(width, height, text).card;
}

ViewRect ShareSheetView::textFrame(double width, double height, const std::string& text) {
    const Layout layout = layOut(width, height, text);
    return {kTextInset, kTextTop, layout.card.width - 2 * kTextInset, layout.textHeight};
}

PlatformView* ShareSheetView::create(double width, double height, const std::string& title, const std::string& text,
                                     PlatformImage* image, std::function<void()> cancel, std::function<void()> post) {
    PlatformView* sheet = PlatformView::create({0, 0, width, height});
    sheet->setBackgroundColor({0, 0, 0, 0.5f});
    sheet->setBlocksTouches(true);

    const Layout layout = layOut(width, height, text);
    const ViewRect& card = layout.card;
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

    PlatformView* textView = PlatformView::create({kTextInset, kTextTop, card.width - 2 * kTextInset, layout.textHeight});
    textView->setWrappedText(text, static_cast<float>(kTextPoints), {0.2f, 0.2f, 0.2f, 1});
    cardView->addSubview(textView);

    const double boxTop = kTextTop + layout.textHeight + kPictureGap;
    const double boxWidth = card.width - 2 * kTextInset;
    const double boxHeight = layout.pictureBoxHeight;
    // A screen so short that the box gets no height shows no picture, even when an image is given.
    if (image != nullptr && boxWidth > 0 && boxHeight > 0) {
        auto* decoded = new tovik::Image();
        const std::string& bytes = image->getBytes();
        if (decoded->initWithImageData(reinterpret_cast<const unsigned char*>(bytes.data()),
                                       static_cast<ssize_t>(bytes.size())) &&
            decoded->getWidth() > 0 && decoded->getHeight() > 0) {
            // The picture fits its box, its shape kept.
            const double scale = std::min(boxWidth / decoded->getWidth(), boxHeight / decoded->getHeight());
            // For an 800 x 400 image in a 256 x 192 box the scale is 0.32, giving 256 x 128,
            // centred 32 points below the box top.
            const double pictureWidth = decoded->getWidth() * scale;
            const double pictureHeight = decoded->getHeight() * scale;
            PlatformView* picture = PlatformView::create({(card.width - pictureWidth) / 2,
                                                          boxTop + (boxHeight - pictureHeight) / 2, pictureWidth,
                                                          pictureHeight});
            picture->setImage(decoded);
            cardView->addSubview(picture);
        }
        // The reference taken by new is released on both paths, after setImage when the picture
        // view was made.
        decoded->release();
    }
    return sheet;
}
