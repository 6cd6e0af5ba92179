// Text and batches on a real GL (Mesa's llvmpipe, surfaceless).
//
// BM_BitmapLabelNewTextEachFrame: a 40-letter label on the game's score font whose text changes
// every frame: layout and visit (recording), per letter.
// BM_SpritesPlain / BM_SpritesInBatchNode: the same 10,000 moving sprites of one texture drawn
// alone (one quad command each, merged by the renderer) and under one batch node (one atlas,
// one draw call), whole frames up to glFinish. Compare the two in the same run: the batch node
// should be no slower.
// BM_SteadyTextFrames: whole director frames over labels of every font kind and the statistics
// display, with no text changing; "allocations" counts the heap allocations per frame (zero).
// BM_SystemFontText: the system font's text to bitmap (what a system-font label does each time its
// text changes), for the game's share message in English, Arabic and Chinese, wrapped within the
// share card's width: layout, shaping and drawing.
// BM_SystemFontLongWord: a word of N letters with no break in it, wrapped within 320 pixels and
// bounded by no height: its lines break between its letters. The complexity report shows how
// the time grows with N (linearly, not with its square).
// BM_SystemFontLongTextInBox: a word with no break, and words of several scripts, N bytes long,
// in a 320 x 480 box: past what the box shows, the time stays that of the box.
// BM_SystemFontMarksOnOneLetter: one letter carrying N combining acute accents, in a box
// 100 pixels wide: one letter with no point to break it at, so wrapping bounds nothing. The
// complexity report shows the time growing with N (linearly, not with its square).
// BM_SystemFontMarksAfterSpaces: N spaces each carrying a combining mark, wrapped within 100
// pixels and bounded by no height (N up to what a bitmap holds). The complexity report shows the
// time growing with N.
// BM_SystemFontSkinTonesAfterLetters: N letters each followed by a skin tone, which makes one
// letter with it though a line may break between them, wrapped within 100 pixels and bounded by no
// height (N up to what a bitmap holds). The complexity report shows the time growing with N.
// BM_SystemFontDirectionMarks: N left-to-right and right-to-left marks in turn, in the same box:
// every mark a run of its own direction. The complexity report shows the time growing with N.
// BM_SystemFontDirectionIsolates: N directional isolates, empty ones inside right-to-left ones,
// in the same box. The complexity report shows the time growing with N.
// BM_SystemFontTabs: a letter, N tabs and a letter on one line, with no box, at size 18: tabs that
// carry the line past the widest bitmap, refused. The complexity report shows the time growing
// with N.
// BM_SystemFontShortParagraphs: "a\n" over and over, N bytes, at size 1 (lines one pixel apart) in
// a box as tall as the tallest bitmap: each paragraph is a line that shows, so the whole text is
// laid out. The complexity report shows the time growing with N (linearly, not with its square).
// BM_SystemFontLongLinesPastTheLargestBitmap: lines of 999 letters, N bytes, with no box, at size
// 18: past some 290 of them the bitmap would hold more pixels than a texture may, so each text is
// refused. The complexity report shows the time staying that of the lines up to the limit.
// BM_SystemFontLongUnbreakableWrappedLines: lines of 511 or 999 letters with no break in them, N
// bytes, wrapped within 300 pixels and bounded by no height, at size 18: each paragraph fills a
// group of its own. Past some 1,500 lines (40 KB) the text is taller than the tallest bitmap and
// refused. Count its instructions against a build from before the paragraph groups: no more.

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "scenes/ReadyGLContext.h"
#include "scenes/SceneRoot.h"
#include "scenes/SpriteGrid.h"
#include "tovik/2d/Label.h"
#include "tovik/2d/LabelAtlas.h"
#include "tovik/2d/Scene.h"
#include "tovik/2d/Sprite.h"
#include "tovik/2d/SpriteBatchNode.h"
#include "tovik/base/PoolManager.h"
#include "tovik/platform/Device.h"
#include "tovik/renderer/TextureCache.h"

namespace {

using tovik::Director;
using tovik::Label;
using tovik::Mat4;
using tovik::Node;
using tovik::Sprite;
using Root = tovik::testing::SceneRoot;

const std::string kBitmapFont = std::string(TOVIK_BUILD_DIR) + "/Resources/640x960/manteka.fnt";
const std::string kTrueTypeFont = std::string(TOVIK_BUILD_DIR) + "/Resources/fonts/manteka.ttf";

using GLSetup = tovik::testing::ReadyGLContext;

GLSetup& gl() {
    static GLSetup setup(64, 64);
    return setup;
}

void clearPool() { tovik::PoolManager::getInstance()->getCurrentPool()->clear(); }

void BM_BitmapLabelNewTextEachFrame(benchmark::State& state) {
    GLSetup& setup = gl();
    if (!setup.ready) {
        state.SkipWithError("no GL context");
        return;
    }
    const std::string texts[2] = {"SCORE 0123456789 BEST 9876543210 +12 ABC",
                                  "score 9876543210 best 0123456789 +34 xyz"};
    Label* label = Label::createWithBMFont(kBitmapFont, texts[0]);
    if (label == nullptr) {
        state.SkipWithError("no bitmap font");
        return;
    }
    label->retain();
    clearPool();
    tovik::Renderer* renderer = setup.context.renderer();
    long frame = 0;
    for (auto _ : state) {
        label->setString(texts[++frame & 1]);
        label->visit(renderer, Mat4::IDENTITY, 0);
        renderer->clean();
    }
    state.counters["per_letter"] = benchmark::Counter(40.0 * state.iterations(),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    label->release();
}
BENCHMARK(BM_BitmapLabelNewTextEachFrame)->UseRealTime()->Unit(benchmark::kMicrosecond);

void runSprites(benchmark::State& state, bool batched) {
    GLSetup& setup = gl();
    if (!setup.ready) {
        state.SkipWithError("no GL context");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    Root* root = Root::create();
    Node* parent = root;
    if (batched) {
        Sprite* probe = Sprite::create();  // makes the built-in white texture
        parent = tovik::SpriteBatchNode::createWithTexture(probe->getTexture(), count);
        root->addChild(parent);
    }
    const std::vector<Sprite*> sprites = tovik::testing::addSpriteGrid(parent, count);
    clearPool();
    tovik::Renderer* renderer = setup.context.renderer();
    long frame = 0;
    for (auto _ : state) {
        const float wobble = static_cast<float>(++frame & 1) - 0.5f;
        for (Sprite* sprite : sprites) {
            sprite->setPosition(sprite->getPositionX() + wobble, sprite->getPositionY() - wobble);
            sprite->setRotation(sprite->getRotation() + 3);
        }
        root->visit(renderer, Mat4::IDENTITY, 0);
        setup.context.beginFrame();
        renderer->render();
        glFinish();
    }
    state.counters["draw_calls"] = static_cast<double>(renderer->getDrawnBatches());
    state.counters["per_sprite"] = benchmark::Counter(static_cast<double>(count) * state.iterations(),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    root->release();
    clearPool();
}

void BM_SpritesPlain(benchmark::State& state) { runSprites(state, false); }
void BM_SpritesInBatchNode(benchmark::State& state) { runSprites(state, true); }
BENCHMARK(BM_SpritesPlain)->Arg(10000)->ArgName("sprites")->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpritesInBatchNode)->Arg(10000)->ArgName("sprites")->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_SteadyTextFrames(benchmark::State& state) {
    GLSetup& setup = gl();
    if (!setup.ready) {
        state.SkipWithError("no GL context");
        return;
    }
    Director* director = Director::getInstance();
    tovik::Scene* scene = tovik::Scene::create();
    Label* bitmap = Label::createWithBMFont(kBitmapFont, "128");
    Label* trueType = Label::createWithTTF("+5", kTrueTypeFont, 20);
    Label* shadowed = Label::createWithTTF("Best", kTrueTypeFont, 20);
    tovik::Texture2D* glyphs = director->getTextureCache()->getTextureForKey("/tk_fps_images");
    Label* charMap = glyphs != nullptr ? Label::createWithCharMap(glyphs, 12, 32, '.') : nullptr;
    if (bitmap == nullptr || trueType == nullptr || shadowed == nullptr || charMap == nullptr) {
        state.SkipWithError("a font is missing");
        return;
    }
    shadowed->enableShadow();
    charMap->setString("42");
    for (Label* label : {bitmap, trueType, shadowed, charMap}) {
        label->setPosition(32, 32);
        scene->addChild(label);
    }
    director->runWithScene(scene);
    director->setDisplayStats(true);
    director->startAnimation();
    auto frame = [&] {
        setup.context.clock().advanceMicroseconds(16667);
        director->drawScene();
        clearPool();
    };
    for (int i = 0; i < 20; ++i) frame();  // layouts, atlases, queues, the statistics' texts
    long allocations = 0;
    for (auto _ : state) {
        const long before = g_allocations.load();
        frame();
        allocations += g_allocations.load() - before;
    }
    state.counters["allocations"] = benchmark::Counter(static_cast<double>(allocations),
                                                       benchmark::Counter::kAvgIterations);
    director->setDisplayStats(false);
    director->replaceScene(tovik::Scene::create());
    director->setNextScene();
    if (allocations != 0) state.SkipWithError("steady frames allocated");
}
BENCHMARK(BM_SteadyTextFrames)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The system font's bitmap of text for a font definition, or the run's error; with `drawn` false,
// the text's refusal, or the run's error if it is drawn.
void drawSystemFontText(benchmark::State& state, const std::string& text, const tovik::FontDefinition& font,
                        bool drawn = true) {
    for (auto _ : state) {
        int width = 0;
        int height = 0;
        bool premultiplied = false;
        tovik::Data bitmap = tovik::Device::getTextureDataForText(text.c_str(), font, tovik::Device::TextAlign::TOP_LEFT,
                                                                  width, height, premultiplied);
        if (bitmap.isNull() == drawn) {
            state.SkipWithError(drawn ? "nothing drawn" : "a text too large to draw was drawn");
            return;
        }
        benchmark::DoNotOptimize(bitmap.getBytes());
    }
}

void BM_SystemFontText(benchmark::State& state) {
    static const char* const kMessages[] = {
        "I scored 42 points in #Vantrel! Can you beat me? Get it: id1007364521",
        "\xd8\xad\xd8\xb5\xd9\x84\xd8\xaa \xd8\xb9\xd9\x84\xd9\x89 42 \xd9\x86\xd9\x82\xd8\xb7\xd8\xa9 "
        "\xd9\x81\xd9\x8a #Vantrel! \xd9\x87\xd9\x84 \xd8\xaa\xd8\xb3\xd8\xaa\xd8\xb7\xd9\x8a\xd8\xb9 "
        "\xd8\xa7\xd9\x84\xd8\xaa\xd8\xba\xd9\x84\xd8\xa8 \xd8\xb9\xd9\x84\xd9\x8a\xd8\x9f "
        "\xd8\xad\xd9\x85\xd9\x91\xd9\x84\xd9\x87\xd8\xa7: id1007364521",
        "\xe6\x88\x91\xe5\x9c\xa8 #Vantrel \xe4\xb8\xad\xe5\xbe\x97\xe4\xba\x86 42 \xe5\x88\x86\xef\xbc\x81"
        "\xe4\xbd\xa0\xe8\x83\xbd\xe8\xb6\x85\xe8\xbf\x87\xe6\x88\x91\xe5\x90\x97\xef\xbc\x9f"
        "\xe4\xb8\x8b\xe8\xbd\xbd\xef\xbc\x9aid1007364521",
    };
    tovik::FontDefinition font;
    font.fontSize = 24;
    font.dimensions = tovik::Size(480, 0);
    drawSystemFontText(state, kMessages[state.range(0)], font);
}
BENCHMARK(BM_SystemFontText)->DenseRange(0, 2)->ArgName("message")->UseRealTime()->Unit(benchmark::kMicrosecond);

std::string repeatedTo(const std::string& unit, size_t bytes) {
    std::string text;
    while (text.size() < bytes) text += unit;
    return text;
}

void BM_SystemFontLongWord(benchmark::State& state) {
    tovik::FontDefinition font;
    font.fontSize = 18;
    font.dimensions = tovik::Size(320, 0);
    drawSystemFontText(state, std::string(static_cast<size_t>(state.range(0)), 'x'), font);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SystemFontLongWord)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->ArgName("letters")
    ->Complexity()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_SystemFontLongTextInBox(benchmark::State& state) {
    static const char* const kUnits[] = {
        "x",
        "Hello \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xe4\xb8\x96\xe7\x95\x8c "
        "\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 42! ",
    };
    tovik::FontDefinition font;
    font.fontSize = 18;
    font.dimensions = tovik::Size(320, 480);
    drawSystemFontText(state, repeatedTo(kUnits[state.range(0)], static_cast<size_t>(state.range(1))), font);
}
BENCHMARK(BM_SystemFontLongTextInBox)
    ->ArgsProduct({{0, 1}, {1000, 10000, 100000, 1000000}})
    ->ArgNames({"mixed", "bytes"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Lengths doubling from `first` to eight times it, timed in milliseconds with the order of growth
// fitted: a cost that grows with the square of the length shows as N^2.
template <int64_t first>
void doublingLengths(benchmark::internal::Benchmark* lengths) {
    for (int64_t length = first; length <= 8 * first; length *= 2) lengths->Arg(length);
    lengths->Complexity()->UseRealTime()->Unit(benchmark::kMillisecond);
}

// N copies of unit after a lead.
std::string leadThenRepeated(const std::string& lead, const std::string& unit, int64_t count) {
    std::string text = lead;
    for (int64_t i = 0; i < count; ++i) text += unit;
    return text;
}

tovik::FontDefinition hundredPixelBox() {
    tovik::FontDefinition font;
    font.fontSize = 18;
    font.dimensions = tovik::Size(100, 100);
    return font;
}

// Wrapped within 100 pixels and bounded by no height.
tovik::FontDefinition hundredPixelsWide() {
    tovik::FontDefinition font = hundredPixelBox();
    font.dimensions = tovik::Size(100, 0);
    return font;
}

void BM_SystemFontMarksOnOneLetter(benchmark::State& state) {
    drawSystemFontText(state, leadThenRepeated("a", "\xcc\x81", state.range(0)), hundredPixelBox());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SystemFontMarksOnOneLetter)->Apply(doublingLengths<10000>)->ArgName("marks");

void BM_SystemFontMarksAfterSpaces(benchmark::State& state) {
    // A space carrying a combining acute accent, over and over: a line may break after each.
    const int64_t marks = state.range(0);
    drawSystemFontText(state, leadThenRepeated("", " \xcc\x81", marks), hundredPixelsWide());
    state.SetComplexityN(marks);
}
BENCHMARK(BM_SystemFontMarksAfterSpaces)->Apply(doublingLengths<2000>)->ArgName("marks");

void BM_SystemFontSkinTonesAfterLetters(benchmark::State& state) {
    // "a" and U+1F3FD EMOJI MODIFIER FITZPATRICK TYPE-4, over and over.
    const int64_t letters = state.range(0);
    drawSystemFontText(state, leadThenRepeated("", "a\xf0\x9f\x8f\xbd", letters), hundredPixelsWide());
    state.SetComplexityN(letters);
}
BENCHMARK(BM_SystemFontSkinTonesAfterLetters)->Apply(doublingLengths<500>)->ArgName("letters");

void BM_SystemFontDirectionMarks(benchmark::State& state) {
    // U+200E LEFT-TO-RIGHT MARK and U+200F RIGHT-TO-LEFT MARK in turn.
    const int64_t marks = state.range(0);
    drawSystemFontText(state, leadThenRepeated("", "\xe2\x80\x8e\xe2\x80\x8f", marks / 2), hundredPixelBox());
    state.SetComplexityN(marks);
}
BENCHMARK(BM_SystemFontDirectionMarks)->Apply(doublingLengths<10000>)->ArgName("marks");

void BM_SystemFontDirectionIsolates(benchmark::State& state) {
    // A right-to-left isolate (U+2067) holding an empty left-to-right one (U+2066), both closed
    // (U+2069), over and over: two isolates each time.
    const int64_t isolates = state.range(0);
    drawSystemFontText(state, leadThenRepeated("", "\xe2\x81\xa7\xe2\x81\xa6\xe2\x81\xa9\xe2\x81\xa9", isolates / 2),
                       hundredPixelBox());
    state.SetComplexityN(isolates);
}
BENCHMARK(BM_SystemFontDirectionIsolates)->Apply(doublingLengths<10000>)->ArgName("isolates");

void BM_SystemFontTabs(benchmark::State& state) {
    const int64_t tabs = state.range(0);
    tovik::FontDefinition font;
    font.fontSize = 18;
    drawSystemFontText(state, leadThenRepeated("a", "\t", tabs) + "b", font, false);
    state.SetComplexityN(tabs);
}
BENCHMARK(BM_SystemFontTabs)->Apply(doublingLengths<10000>)->ArgName("tabs");

void BM_SystemFontShortParagraphs(benchmark::State& state) {
    const int64_t bytes = state.range(0);
    tovik::FontDefinition font;
    font.fontSize = 1;
    font.dimensions = tovik::Size(0, 32767);
    drawSystemFontText(state, repeatedTo("a\n", static_cast<size_t>(bytes)), font);
    state.SetComplexityN(bytes);
}
BENCHMARK(BM_SystemFontShortParagraphs)->Apply(doublingLengths<8192>)->ArgName("bytes");

void BM_SystemFontLongLinesPastTheLargestBitmap(benchmark::State& state) {
    const int64_t bytes = state.range(0);
    tovik::FontDefinition font;
    font.fontSize = 18;
    drawSystemFontText(state, repeatedTo(std::string(999, 'x') + "\n", static_cast<size_t>(bytes)), font, false);
    state.SetComplexityN(bytes);
}
BENCHMARK(BM_SystemFontLongLinesPastTheLargestBitmap)->Apply(doublingLengths<524288>)->ArgName("bytes");

void BM_SystemFontLongUnbreakableWrappedLines(benchmark::State& state) {
    const int64_t letters = state.range(0);
    const int64_t bytes = state.range(1);
    tovik::FontDefinition font;
    font.fontSize = 18;
    font.dimensions = tovik::Size(300, 0);
    const std::string text = repeatedTo(std::string(static_cast<size_t>(letters), 'x') + "\n", static_cast<size_t>(bytes));
    drawSystemFontText(state, text, font, bytes <= 32768);
}
BENCHMARK(BM_SystemFontLongUnbreakableWrappedLines)
    ->ArgsProduct({{511, 999}, {4096, 8192, 16384, 32768, 65536}})
    ->ArgNames({"letters", "bytes"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
