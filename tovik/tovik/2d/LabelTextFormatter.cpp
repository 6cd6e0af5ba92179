#include "tovik/2d/LabelTextFormatter.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tovik/2d/Label.h"
#include "tovik/2d/SceneContext.h"
#include "tovik/base/Log.h"
#include "tovik/base/StringUtils.h"
#include "tovik/base/Utils.h"

namespace tovik {

namespace {

// The pen's vertical position is an int: the largest float one holds is as high as it starts.
constexpr float kHighestPen = 2147483520.0f;

float contentScale() {
    const float scale = SceneContext::get()->getContentScaleFactor();
    return scale > 0 ? scale : 1.0f;
}

// Drops the white space that ends the last line; a line feed is a line of its own, never trimmed.
void trimTrailingSpaces(std::u16string& text) {
    size_t keep = text.size();
    while (keep > 0 && text[keep - 1] != u'\n' && StringUtils::isUnicodeSpace(text[keep - 1])) {
        --keep;
    }
    text.resize(keep);
}

}  // namespace

bool LabelTextFormatter::createStringSprites(Label* label) {
    label->_limitShowCount = 0;
    const std::u16string& text = label->_currentUTF16String;
    const int length = static_cast<int>(text.size());
    if (length == 0) {
        return false;
    }
    FontAtlas* atlas = label->_fontAtlas;
    const float scale = contentScale();
    const float lineHeight = label->_commonLineHeight;
    const int* kernings = label->_horizontalKernings;

    auto totalHeight = static_cast<unsigned>(lineHeight * label->_currNumLines);
    int nextPenY = static_cast<int>(totalHeight);
    if (label->_labelHeight > 0) {
        float heightInPixels = label->_labelHeight * scale;
        if (!fitsIn<int>(heightInPixels)) {
            log("Label: a height of %u points is beyond what a layout reaches: its top is taken as %g pixels",
                label->_labelHeight, static_cast<double>(kHighestPen));
            heightInPixels = kHighestPen;
        }
        if (static_cast<float>(totalHeight) > heightInPixels && lineHeight > 0) {
            const int lines = static_cast<int>(heightInPixels / lineHeight);
            totalHeight = static_cast<unsigned>(lineHeight * lines);
        }
        switch (label->_vAlignment) {
            case TextVAlignment::TOP: nextPenY = static_cast<int>(heightInPixels); break;
            case TextVAlignment::CENTER: nextPenY = static_cast<int>((heightInPixels + totalHeight) / 2); break;
            case TextVAlignment::BOTTOM: nextPenY = static_cast<int>(totalHeight); break;
        }
    }

    // Advances and kernings come from font files: a single kerning near the int limit would carry
    // an int pen past it, so the pen adds in 64 bits, where no line's letters reach.
    int64_t nextPenX = 0;
    int64_t longestLine = 0;
    // The last letter that moved the pen: its image may reach past its advance.
    int lastAdvance = 0;
    float lastWidthInPixels = 0;
    FontLetterDefinition definition;
    for (int i = 0; i < length; ++i) {
        const char16_t c = text[static_cast<size_t>(i)];
        int xOffset = -1;
        int yOffset = -1;
        int advance = -1;
        if (atlas != nullptr && atlas->getLetterDefinitionForChar(c, definition)) {
            xOffset = static_cast<int>(definition.offsetX);
            yOffset = static_cast<int>(definition.offsetY);
            advance = definition.xAdvance;
        } else {
            definition = FontLetterDefinition();
            definition.letterChar = c;
            definition.validDefinition = false;
        }

        if (c == u'\n') {
            label->recordPlaceholderInfo(i, c);
            nextPenY -= static_cast<int>(lineHeight);
            if (static_cast<float>(nextPenY) < lineHeight) {
                break;  // the label's height holds no further line
            }
            nextPenX = 0;
            continue;
        }

        const int64_t kerning = kernings != nullptr ? kernings[i] : 0;
        const Vec2 position(static_cast<float>(nextPenX + xOffset + kerning) / scale, (nextPenY - yOffset) / scale);
        label->recordLetterInfo(position, definition, i);
        if (!definition.validDefinition) {
            log("WARNING: can't find letter definition in font file for letter: %c", static_cast<char>(c));
            continue;
        }
        nextPenX += advance + kerning + static_cast<int>(label->_additionalKerning);
        lastAdvance = advance;
        lastWidthInPixels = definition.width * scale;
        if (longestLine < nextPenX) {
            longestLine = nextPenX;
        }
    }

    float width = static_cast<float>(longestLine);
    if (lastAdvance < lastWidthInPixels) {
        width = static_cast<float>(longestLine - lastAdvance) + lastWidthInPixels;
    }
    float height = static_cast<float>(totalHeight);
    if (label->_labelHeight > 0) {
        height = label->_labelHeight * scale;
    }
    label->setContentSize(Size(width / scale, height / scale));
    return true;
}

bool LabelTextFormatter::multilineText(Label* label) {
    const std::u16string& text = label->_currentUTF16String;
    const int limit = label->_limitShowCount;
    const float scaleX = label->getScaleX();
    const float lineWidth = static_cast<float>(label->_maxLineWidth);

    std::u16string wrapped;
    std::u16string word;
    bool inWord = false;
    bool inLine = false;
    float wordStartX = 0;
    float lineStartX = 0;
    for (int i = 0; i < limit; ++i) {
        const Label::LetterInfo& info = label->_lettersInfo[static_cast<size_t>(i)];
        const char16_t c = text[static_cast<size_t>(i)];
        if (!info.def.validDefinition) {
            if (c == u'\n') {
                trimTrailingSpaces(word);
                word.push_back(u'\n');
                wrapped += word;
                word.clear();
                inWord = false;
                inLine = false;
            }
            continue;
        }
        if (!inWord) {
            wordStartX = info.position.x * scaleX;
            inWord = true;
        }
        if (!inLine) {
            lineStartX = wordStartX;
            inLine = true;
        }

        if (StringUtils::isUnicodeSpace(c)) {
            word.push_back(c);
            wrapped += word;
            word.clear();
            inWord = false;
            continue;
        }
        const bool cjk = StringUtils::isCJKUnicode(c);
        if (!cjk && !word.empty() && StringUtils::isCJKUnicode(word.back())) {
            wrapped += word;
            word.clear();
            wordStartX = info.position.x * scaleX;
        }

        // The first letter of a line always stays on it: a word longer than the line isn't broken.
        const bool firstOnLine = word.empty() && wordStartX == lineStartX &&
                                 (wrapped.empty() || wrapped.back() == u'\n');
        if ((info.position.x + info.contentSize.width) * scaleX - lineStartX <= lineWidth || firstOnLine) {
            word.push_back(c);
            continue;
        }
        if (!cjk) {
            word.push_back(c);
            trimTrailingSpaces(wrapped);
            // A word that already opens its line (the text's first, or after a line feed) stays.
            if (!wrapped.empty() && wrapped.back() != u'\n') {
                wrapped.push_back(u'\n');
            }
            lineStartX = wordStartX;
        } else {
            // A CJK letter breaks alone: it opens the next line.
            trimTrailingSpaces(word);
            word.push_back(u'\n');
            wrapped += word;
            word.clear();
            inWord = false;
            inLine = false;
            --i;
        }
    }
    wrapped += word;

    label->_currentUTF16String.swap(wrapped);
    label->computeStringNumLines();
    label->computeHorizontalKernings(label->_currentUTF16String);
    return true;
}

bool LabelTextFormatter::alignText(Label* label) {
    const std::u16string& text = label->_currentUTF16String;
    std::vector<Label::LetterInfo>& letters = label->_lettersInfo;
    // Letters and code units match one to one; only the shown ones were placed.
    const int shown = std::min({label->_limitShowCount, static_cast<int>(text.size()),
                                static_cast<int>(letters.size())});
    if (label->_labelWidth > label->_contentSize.width) {
        label->setContentSize(Size(static_cast<float>(label->_labelWidth), label->_contentSize.height));
    }
    const float contentWidth = label->_contentSize.width;

    int lineStart = 0;
    for (int end = 0; end <= shown; ++end) {
        if (end < shown && text[static_cast<size_t>(end)] != u'\n') {
            continue;
        }
        // The line ends where its last drawn letter does: letters the font lacks take no space,
        // so a missing letter at the end of the line leaves the edge to the one before it.
        int last = end - 1;
        while (last >= lineStart && !letters[static_cast<size_t>(last)].def.validDefinition) {
            --last;
        }
        if (last >= lineStart) {
            const Label::LetterInfo& lastInfo = letters[static_cast<size_t>(last)];
            const float lineRight = lastInfo.position.x + lastInfo.contentSize.width;
            float shift = 0;
            switch (label->_hAlignment) {
                case TextHAlignment::CENTER: shift = contentWidth / 2 - lineRight / 2; break;
                case TextHAlignment::RIGHT: shift = contentWidth - lineRight; break;
                case TextHAlignment::LEFT: break;
            }
            for (int index = lineStart; index < end; ++index) {
                letters[static_cast<size_t>(index)].position.x += shift;
            }
        }
        lineStart = end + 1;
    }
    return true;
}

}  // namespace tovik
