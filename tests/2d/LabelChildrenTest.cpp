// What a caller may do to a label's children: take any of them out (the system font's text
// sprite and shadow, the batch of a further atlas page, a letter sprite from getLetter), every
// way a node's children are taken out, or give the label a child of its own. The label never
// keeps pointing at what it lost, draws its text again at the next frame, and takes no child.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "2d/FontTestSupport.h"
#include "2d/LabelTestSupport.h"
#include "2d/NodeTestSupport.h"
#include "2d/SpriteTestSupport.h"
#include "tovik/2d/FontAtlas.h"
#include "tovik/2d/Label.h"
#include "tovik/2d/Sprite.h"
#include "tovik/2d/SpriteBatchNode.h"
#include "tovik/base/EventDispatcher.h"
#include "tovik/base/Log.h"
#include "tovik/base/PoolManager.h"
#include "tovik/renderer/TextureAtlas.h"

namespace tovik {
namespace {

std::string s_logged;

class LabelChildrenTest : public testing::SpriteTest {
protected:
    void SetUp() override {
        testing::SpriteTest::SetUp();
        _gridFont = testing::writeGridFont(_scratch);
        s_logged.clear();
        setLogConsoleHook([](const char* message) { s_logged += message; });
    }
    void TearDown() override {
        setLogConsoleHook(nullptr);
        testing::SpriteTest::TearDown();
    }

    struct Kind {
        const char* name;
        // With `letters`, letter sprites are asked for too.
        std::function<Label*(bool letters)> make;
    };
    // One label of each kind, each with every sort of child it makes: the system font's text
    // sprite and shadow; letter sprites in the label and, for the TrueType label, in the batch of
    // a further page.
    std::vector<Kind> kinds() {
        return {
            {"system font with a shadow",
             [](bool) {
                 Label* label = Label::createWithSystemFont("hi", "DejaVu Sans", 24);
                 if (label == nullptr) return label;
                 label->enableShadow(Color4B(255, 0, 0, 255), Size(3, -3));
                 return label;
             }},
            {"TrueType on several pages",
             [](bool letters) {
                 const std::string text = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklm";
                 Label* label = Label::createWithTTF(text, testing::builtTrueTypeFont(), 150, Size(1200, 0));
                 if (label == nullptr) return label;
                 label->setScale(0.05f);
                 label->getContentSize();
                 EXPECT_GE(label->getFontAtlas()->getPageCount(), 2u);
                 bool onFirstPage = false;
                 bool onFurtherPage = false;
                 for (int i = 0; letters && i < static_cast<int>(text.size()); ++i) {
                     const bool first = label->getLettersInfo()[static_cast<size_t>(i)].def.textureID == 0;
                     if ((first && onFirstPage) || (!first && onFurtherPage)) continue;
                     EXPECT_NE(label->getLetter(i), nullptr);
                     (first ? onFirstPage : onFurtherPage) = true;
                 }
                 return label;
             }},
            {"bitmap font",
             [this](bool letters) {
                 Label* label = Label::createWithBMFont(_gridFont, "abcd");
                 if (label == nullptr || !letters) return label;
                 EXPECT_NE(label->getLetter(1), nullptr);
                 return label;
             }},
            {"character map",
             [](bool letters) {
                 Label* label = Label::createWithCharMap(testing::quadrantTexture(), 8, 8, '0');
                 if (label == nullptr) return label;
                 label->setString("0123");
                 if (letters) {
                     EXPECT_NE(label->getLetter(2), nullptr);
                 }
                 return label;
             }},
        };
    }

    Label* placed(const Kind& kind, bool letters = true) {
        root->removeAllChildren();
        Label* label = kind.make(letters);
        EXPECT_NE(label, nullptr);
        if (label != nullptr) {
            label->setPosition(32, 32);
            root->addChild(label);
        }
        return label;
    }

    std::vector<Color4B> frame() {
        renderScene();
        std::vector<Color4B> pixels;
        for (int y = 0; y < testing::kSceneSize; ++y) {
            for (int x = 0; x < testing::kSceneSize; ++x) pixels.push_back(gl->pixel(x, y));
        }
        return pixels;
    }
    // How many pixels of two frames differ.
    static int differing(const std::vector<Color4B>& a, const std::vector<Color4B>& b) {
        int count = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
            const bool same = a[i].r == b[i].r && a[i].g == b[i].g && a[i].b == b[i].b && a[i].a == b[i].a;
            count += same ? 0 : 1;
        }
        return count;
    }
    static bool blank(const std::vector<Color4B>& pixels) {
        for (const Color4B& pixel : pixels) {
            if (pixel.r != 0 || pixel.g != 0 || pixel.b != 0) return false;
        }
        return true;
    }
    // The quads of the label's own batch and those of its further pages.
    static int64_t quads(Label* label) {
        int64_t total = label->getTextureAtlas()->getTotalQuads();
        for (Node* child : label->getChildren()) {
            if (auto* batch = dynamic_cast<SpriteBatchNode*>(child)) total += batch->getTextureAtlas()->getTotalQuads();
        }
        return total;
    }
    // The letter sprites the label handed out: its own children and its pages' batches'.
    static std::vector<Sprite*> letterSprites(Label* label) {
        std::vector<Sprite*> letters;
        for (Node* child : label->getChildren()) {
            if (child->getTag() >= 0) letters.push_back(static_cast<Sprite*>(child));
            if (dynamic_cast<SpriteBatchNode*>(child) == nullptr) continue;
            for (Node* grandchild : child->getChildren()) letters.push_back(static_cast<Sprite*>(grandchild));
        }
        return letters;
    }

    testing::FontScratch _scratch;
    std::string _gridFont;
};

// Each way children are taken out, in turn, with and without cleanup; those a caller keeps (and
// later lets go of) are retained first, as a caller would.
TEST_F(LabelChildrenTest, ALabelWhoseChildrenAreTakenOutDrawsItsTextAgain) {
    struct Removal {
        const char* name;
        std::function<void(Label* label)> act;
    };
    // Every child of the label and of its page batches, the deepest first.
    const auto everyChild = [](Label* label) {
        std::vector<Node*> nodes;
        for (Node* child : label->getChildren()) {
            for (Node* grandchild : child->getChildren()) nodes.push_back(grandchild);
        }
        for (Node* child : label->getChildren()) nodes.push_back(child);
        return nodes;
    };
    const Removal removals[] = {
        {"removeAllChildren", [](Label* label) { label->removeAllChildren(); }},
        {"removeAllChildrenWithCleanup(false)",
         [](Label* label) {
             std::vector<Node*> kept(label->getChildren().begin(), label->getChildren().end());
             for (Node* child : kept) child->retain();
             label->removeAllChildrenWithCleanup(false);
             for (Node* child : kept) child->release();
         }},
        {"removeChild with cleanup",
         [&](Label* label) {
             for (Node* child : everyChild(label)) child->getParent()->removeChild(child, true);
         }},
        {"removeChild without cleanup",
         [&](Label* label) {
             for (Node* child : everyChild(label)) {
                 child->retain();
                 child->getParent()->removeChild(child, false);
                 child->release();
             }
         }},
        {"removeFromParent",
         [&](Label* label) {
             for (Node* child : everyChild(label)) child->removeFromParent();
         }},
        {"removeFromParentAndCleanup(false)",
         [&](Label* label) {
             for (Node* child : everyChild(label)) {
                 child->retain();
                 child->removeFromParentAndCleanup(false);
                 child->release();
             }
         }},
        {"removeChildByTag",
         [](Label* label) {
             for (int tag = -1; tag < 40; ++tag) {
                 while (label->getChildByTag(tag) != nullptr) label->removeChildByTag(tag);
             }
         }},
    };
    for (const Kind& kind : kinds()) {
        for (const Removal& removal : removals) {
            SCOPED_TRACE(std::string(kind.name) + ", " + removal.name);
            // The text as drawn without letter sprites (which may round their corners otherwise).
            Label* label = placed(kind, false);
            if (label == nullptr) continue;
            const std::vector<Color4B> before = frame();
            const int64_t quadsBefore = quads(label);
            ASSERT_FALSE(blank(before));
            label = placed(kind);
            frame();
            ASSERT_GT(label->getChildrenCount(), 0);
            removal.act(label);
            EXPECT_EQ(differing(frame(), before), 0);
            EXPECT_EQ(quads(label), quadsBefore);
            if (label->getLabelType() == Label::LabelType::STRING_TEXTURE) {
                ASSERT_NE(label->getTextSprite(), nullptr);
                EXPECT_EQ(label->getTextSprite()->getParent(), label);
            }
            // A new text is drawn as any other: nothing of the old layout is left over.
            const std::string text = label->getString();
            label->setString(text + text);
            frame();
            label->setString(text);
            EXPECT_EQ(differing(frame(), before), 0);
        }
    }
}

// A label that has drawn a frame, its pool emptied since, holds the only reference to its
// children: one taken out is freed at once, so a pointer the label kept would lead nowhere.
TEST_F(LabelChildrenTest, ALabelThatLivedThroughAFrameKeepsNoPointerToChildrenItLost) {
    struct Removal {
        const char* name;
        void (*act)(Label* label);
    };
    const Removal removals[] = {
        {"removeAllChildren", [](Label* label) { label->removeAllChildren(); }},
        {"removeFromParent, one by one",
         [](Label* label) {
             while (label->getChildrenCount() > 0) label->getChildren().at(0)->removeFromParent();
         }},
    };
    for (const Kind& kind : kinds()) {
        for (const Removal& removal : removals) {
            SCOPED_TRACE(std::string(kind.name) + ", " + removal.name);
            Label* label = placed(kind, false);
            if (label == nullptr) continue;
            const std::vector<Color4B> before = frame();
            label = placed(kind);
            frame();
            PoolManager::getInstance()->getCurrentPool()->clear();
            ASSERT_GT(label->getChildrenCount(), 0);
            removal.act(label);
            EXPECT_EQ(label->getTextSprite(), nullptr);
            EXPECT_EQ(differing(frame(), before), 0);
            const std::string text = label->getString();
            label->setString(text + text);
            frame();
            label->setString(text);
            EXPECT_EQ(differing(frame(), before), 0);
        }
    }
}

// One letter sprite taken out alone, from whichever batch holds it (the label, or a further
// page's batch, which tells the label nothing): its letter is drawn again, as a plain quad.
TEST_F(LabelChildrenTest, ALetterSpriteTakenOutAloneLeavesItsLetterDrawn) {
    struct Removal {
        const char* name;
        void (*act)(Sprite* letter);
    };
    const Removal removals[] = {
        {"removeFromParent", [](Sprite* letter) { letter->removeFromParent(); }},
        {"removeChild without cleanup",
         [](Sprite* letter) {
             letter->retain();
             letter->getParent()->removeChild(letter, false);
             letter->release();
         }},
        {"removeChildByTag", [](Sprite* letter) { letter->getParent()->removeChildByTag(letter->getTag()); }},
    };
    for (const Kind& kind : kinds()) {
        for (const Removal& removal : removals) {
            Label* label = placed(kind, false);
            if (label == nullptr || label->getLabelType() == Label::LabelType::STRING_TEXTURE) continue;
            const std::vector<Color4B> before = frame();
            const int64_t quadsBefore = quads(label);
            label = placed(kind);
            frame();
            const std::vector<Sprite*> letters = letterSprites(label);
            ASSERT_FALSE(letters.empty());
            for (Sprite* letter : letters) {
                const bool furtherPage = letter->getParent() != label;
                SCOPED_TRACE(std::string(kind.name) + ", " + removal.name + ", letter " +
                             std::to_string(letter->getTag()) + (furtherPage ? " of a further page" : ""));
                removal.act(letter);
                EXPECT_EQ(differing(frame(), before), 0);
                EXPECT_EQ(quads(label), quadsBefore);
            }
        }
    }
}

// A shadowed label's letter sprites are drawn in its shadow's colour in the shadow, whatever
// they did: the frame after they were asked for, and each frame they move (as an action moves
// them).
TEST_F(LabelChildrenTest, AShadowedLabelsLetterSpritesCastTheShadowsColour) {
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        Label* label = placed(kind, false);
        if (label == nullptr || label->getLabelType() == Label::LabelType::STRING_TEXTURE) continue;
        label->enableShadow(Color4B(255, 0, 0, 255), Size(3, -3));
        const std::vector<Color4B> before = frame();
        label = placed(kind);
        label->enableShadow(Color4B(255, 0, 0, 255), Size(3, -3));
        ASSERT_FALSE(letterSprites(label).empty());
        EXPECT_EQ(differing(frame(), before), 0) << "the first frame with the letter sprites";
        for (int moves = 0; moves < 2; ++moves) {
            for (Sprite* letter : letterSprites(label)) letter->setPosition(letter->getPosition());
            EXPECT_EQ(differing(frame(), before), 0) << "a frame after the letter sprites moved";
        }
    }
}

// No child reaches a label through one of its letter sprites, by any form of addChild, nor as a
// sprite given to the label's atlas without a quad: the sprite is left alone, and nothing of it
// is drawn, now or after the text changes.
TEST_F(LabelChildrenTest, NoChildReachesALabelThroughALetterOrItsAtlas) {
    struct Giving {
        const char* name;
        void (*give)(Label* label, Sprite* letter, Sprite* child);
    };
    const Giving ways[] = {
        {"letter->addChild(child)", [](Label*, Sprite* letter, Sprite* child) { letter->addChild(child); }},
        {"letter->addChild(child, z)", [](Label*, Sprite* letter, Sprite* child) { letter->addChild(child, 1); }},
        {"letter->addChild(child, z, tag)",
         [](Label*, Sprite* letter, Sprite* child) { letter->addChild(child, 1, 7); }},
        {"letter->addChild(child, z, name)",
         [](Label*, Sprite* letter, Sprite* child) { letter->addChild(child, 1, "foreign"); }},
        {"label->addSpriteWithoutQuad",
         [](Label* label, Sprite*, Sprite* child) { label->addSpriteWithoutQuad(child, 0, 1); }},
    };
    for (const Kind& kind : kinds()) {
        for (const Giving& way : ways) {
            Label* label = placed(kind);
            if (label == nullptr || label->getLabelType() == Label::LabelType::STRING_TEXTURE) continue;
            const std::vector<Color4B> before = frame();
            const int64_t quadsBefore = quads(label);
            const ssize_t childrenBefore = label->getChildrenCount();
            for (Sprite* letter : letterSprites(label)) {
                SCOPED_TRACE(std::string(kind.name) + ", " + way.name + ", letter " + std::to_string(letter->getTag()));
                Sprite* foreign = Sprite::createWithTexture(testing::quadrantTexture());
                s_logged.clear();
                way.give(label, letter, foreign);
                EXPECT_EQ(foreign->getParent(), nullptr);
                EXPECT_EQ(foreign->getBatchNode(), nullptr);
                EXPECT_EQ(letter->getChildrenCount(), 0);
                EXPECT_EQ(label->getChildrenCount(), childrenBefore);
                EXPECT_NE(s_logged.find("a label takes no children from outside: the node is left as it was"),
                          std::string::npos)
                    << s_logged;
                EXPECT_EQ(differing(frame(), before), 0);
                EXPECT_EQ(quads(label), quadsBefore);
            }
            SCOPED_TRACE(std::string(kind.name) + ", " + way.name + ", the text changed and back");
            const std::string text = label->getString();
            label->setString(text + text);
            frame();
            label->setString(text);
            EXPECT_EQ(differing(frame(), before), 0);
        }
    }
}

// Nor through the batch of a further page, which the label's children hand out: its quads are
// the label's letters.
TEST_F(LabelChildrenTest, NoChildReachesALabelThroughAFurtherPagesBatch) {
    struct Giving {
        const char* name;
        void (*give)(SpriteBatchNode* page, Sprite* child);
    };
    const Giving ways[] = {
        {"addChild(child)", [](SpriteBatchNode* page, Sprite* child) { page->addChild(child); }},
        {"addChild(child, z)", [](SpriteBatchNode* page, Sprite* child) { page->addChild(child, 1); }},
        {"addChild(child, z, tag)", [](SpriteBatchNode* page, Sprite* child) { page->addChild(child, 1, 7); }},
        {"addChild(child, z, name)",
         [](SpriteBatchNode* page, Sprite* child) { page->addChild(child, 1, "foreign"); }},
        {"addSpriteWithoutQuad", [](SpriteBatchNode* page, Sprite* child) { page->addSpriteWithoutQuad(child, 0, 1); }},
    };
    const Kind kind = kinds()[1];
    for (const Giving& way : ways) {
        SCOPED_TRACE(way.name);
        Label* label = placed(kind);
        ASSERT_NE(label, nullptr);
        const std::vector<Color4B> before = frame();
        const int64_t quadsBefore = quads(label);
        std::vector<SpriteBatchNode*> pages;
        for (Node* child : label->getChildren()) {
            if (auto* page = dynamic_cast<SpriteBatchNode*>(child)) pages.push_back(page);
        }
        ASSERT_FALSE(pages.empty());
        for (SpriteBatchNode* page : pages) {
            const ssize_t childrenBefore = page->getChildrenCount();
            Sprite* foreign = Sprite::createWithTexture(testing::quadrantTexture());
            s_logged.clear();
            way.give(page, foreign);
            EXPECT_EQ(foreign->getParent(), nullptr);
            EXPECT_EQ(foreign->getBatchNode(), nullptr);
            EXPECT_EQ(page->getChildrenCount(), childrenBefore);
            EXPECT_NE(s_logged.find("a label takes no children from outside: the node is left as it was"),
                      std::string::npos)
                << s_logged;
            EXPECT_EQ(differing(frame(), before), 0);
            EXPECT_EQ(quads(label), quadsBefore);
        }
        const std::string text = label->getString();
        label->setString(text + text);
        frame();
        label->setString(text);
        EXPECT_EQ(differing(frame(), before), 0);
    }
}

// A label takes no child from outside, by any form of addChild: the child is left alone, and
// nothing of it reaches the label's quads, now or after the text changes.
TEST_F(LabelChildrenTest, ALabelTakesNoChildFromOutside) {
    struct Adding {
        const char* name;
        void (*add)(Label* label, Node* child);
    };
    const Adding forms[] = {
        {"addChild(child)", [](Label* label, Node* child) { label->addChild(child); }},
        {"addChild(child, z)", [](Label* label, Node* child) { label->addChild(child, 1); }},
        {"addChild(child, z, tag)", [](Label* label, Node* child) { label->addChild(child, 1, 7); }},
        {"addChild(child, z, name)", [](Label* label, Node* child) { label->addChild(child, 1, "foreign"); }},
    };
    for (const Kind& kind : kinds()) {
        for (const Adding& form : forms) {
            SCOPED_TRACE(std::string(kind.name) + ", " + form.name);
            Label* label = placed(kind);
            if (label == nullptr) continue;
            const std::vector<Color4B> before = frame();
            const int64_t quadsBefore = quads(label);
            const ssize_t childrenBefore = label->getChildrenCount();
            Sprite* foreign = Sprite::createWithTexture(testing::quadrantTexture());
            foreign->setPosition(-1, -1);
            s_logged.clear();
            form.add(label, foreign);
            EXPECT_EQ(foreign->getParent(), nullptr);
            EXPECT_EQ(foreign->getBatchNode(), nullptr);
            EXPECT_EQ(label->getChildrenCount(), childrenBefore);
            EXPECT_NE(s_logged.find("a label takes no children"), std::string::npos) << s_logged;
            EXPECT_EQ(differing(frame(), before), 0);
            EXPECT_EQ(quads(label), quadsBefore);

            const std::string text = label->getString();
            label->setString(text + text);
            frame();
            const int64_t quadsDoubled = quads(label);
            foreign->removeFromParent();
            frame();
            EXPECT_EQ(quads(label), quadsDoubled);
        }
    }
}

// A label's own child whose exit callback asks for the label's layout (its size, or a letter)
// while it is taken out: what that layout makes (the text sprite, the further pages' batches, a
// letter sprite) stays the label's, and the label draws its text as a fresh label does, pointing at
// nothing it let go of.
TEST_F(LabelChildrenTest, ALayoutAskedForByALeavingChildKeepsWhatItMakes) {
    struct Case {
        const char* name;
        size_t kind;  // in kinds()
        // The child given the callback: the text sprite, or letter 1.
        bool textSprite;
        // What the callback asks for: the size, or letter 1.
        bool letter;
    };
    const Case cases[] = {
        {"system font, the text sprite asks for the size", 0, true, false},
        {"several pages, a letter asks for the size", 1, false, false},
        {"several pages, a letter asks for its letter", 1, false, true},
        {"bitmap font, a letter asks for its letter", 2, false, true},
    };
    const std::vector<Kind> all = kinds();
    for (const SceneStage stage : kSceneStages) {
        bringTo(root, stage);
        for (const Case& c : cases) {
            for (const bool removeAll : {true, false}) {
                SCOPED_TRACE(std::string(c.name) + (removeAll ? ", removeAllChildren, " : ", removeChild, ") +
                             nameOf(stage));
                const Kind& kind = all[c.kind];
                // The frame of a fresh label asked the same (its size, or letter 1).
                Label* label = placed(kind, false);
                ASSERT_NE(label, nullptr);
                label->getContentSize();
                if (c.letter) {
                    ASSERT_NE(label->getLetter(1), nullptr);
                }
                const std::vector<Color4B> before = frame();
                const int64_t quadsBefore = quads(label);
                ASSERT_FALSE(blank(before));

                label = placed(kind, false);
                frame();
                Node* leaving = c.textSprite ? static_cast<Node*>(label->getTextSprite()) : label->getLetter(1);
                ASSERT_NE(leaving, nullptr);
                Sprite* asked = nullptr;
                bool called = false;
                leaving->setOnExitCallback([&] {
                    if (called) return;
                    called = true;
                    if (c.letter) {
                        asked = label->getLetter(1);
                    } else {
                        label->getContentSize();
                    }
                });
                // The frame ends: the scene alone holds the label, and the label its children; the
                // test keeps the leaving one to look at.
                leaving->retain();
                PoolManager::getInstance()->getCurrentPool()->clear();
                if (removeAll) {
                    label->removeAllChildren();
                } else {
                    leaving->getParent()->removeChild(leaving);
                }
                EXPECT_TRUE(called);
                EXPECT_EQ(leaving->getParent(), nullptr);
                leaving->release();
                // The frame ends, and what nothing holds goes; then the next frame is drawn.
                PoolManager::getInstance()->getCurrentPool()->clear();
                EXPECT_EQ(differing(frame(), before), 0);
                EXPECT_EQ(quads(label), quadsBefore);
                for (Node* child : label->getChildren()) {
                    EXPECT_EQ(child->getParent(), label);
                    for (Node* grandchild : child->getChildren()) EXPECT_EQ(grandchild->getParent(), child);
                }
                if (c.textSprite) {
                    EXPECT_NE(label->getTextSprite(), nullptr);
                    EXPECT_TRUE(label->getTextSprite() != nullptr && label->getTextSprite()->getParent() == label);
                }
                if (c.letter) {
                    EXPECT_NE(asked, nullptr);
                    const Node* holder = asked != nullptr ? asked->getParent() : nullptr;
                    EXPECT_TRUE(holder != nullptr && (holder == label || holder->getParent() == label));
                    EXPECT_EQ(label->getLetter(1), asked);
                }
            }
        }
        root->onExit();
    }
}

// A layout the label makes for a new text takes its old text sprite out: a callback of that sprite
// asking for the label's size then lays the label out inside that layout. The label ends with one
// text sprite, the one it draws.
TEST_F(LabelChildrenTest, ALayoutAskedForInsideTheLabelsOwnLayoutLeavesOneTextSprite) {
    const Kind kind = kinds()[0];
    for (const SceneStage stage : kSceneStages) {
        SCOPED_TRACE(nameOf(stage));
        bringTo(root, stage);
        Label* label = placed(kind, false);
        label->setString("ho");
        const std::vector<Color4B> fresh = frame();
        const ssize_t freshChildren = label->getChildrenCount();

        label = placed(kind, false);
        frame();
        bool called = false;
        label->getTextSprite()->setOnExitCallback([&] {
            if (called) return;
            called = true;
            label->getContentSize();
        });
        // The frame ends: the scene alone holds the label, and the label its text sprite.
        PoolManager::getInstance()->getCurrentPool()->clear();
        label->setString("ho");
        const std::vector<Color4B> drawn = frame();
        EXPECT_TRUE(called);
        EXPECT_EQ(differing(drawn, fresh), 0);
        EXPECT_EQ(label->getChildrenCount(), freshChildren);
        ASSERT_NE(label->getTextSprite(), nullptr);
        EXPECT_EQ(label->getTextSprite()->getParent(), label);
        root->onExit();
    }
}

// Each operation by which a label takes out children of its own runs their life-cycle callbacks,
// and a callback may edit the tree: take the label out of its only holder, take out another of
// its children, or ask the label for a new text, a layout or another font. The label outlives
// the operation, keeps no pointer to what left, and ends drawing what it was last asked for, as a
// label asked the same without the callback does; every node it let go of is out of the tree.
TEST_F(LabelChildrenTest, AChildsCallbackMayEditTheTreeWhileTheLabelTakesItOut) {
    using Arm = std::function<Node*(Label* label, bool& called)>;
    struct Row {
        const char* name;
        std::function<Label*()> make;
        // Gives one of the label's children an exit callback that edits the tree once and sets
        // `called`; returns that child.
        Arm arm;
        // What the label is then asked, which takes that child out.
        std::function<void(Label* label)> act;
        // What the callback asks of the label that lasts, asked of a fresh label after `act`.
        std::function<void(Label* label)> alsoAsked;
    };
    const std::vector<Kind> all = kinds();
    const auto systemFont = [&] { return all[0].make(false); };
    const auto trueType = [] { return Label::createWithTTF("abcd", testing::builtTrueTypeFont(), 20); };
    const auto bitmapFont = [&] { return all[2].make(false); };
    // Letters 200 pixels high, on at least four pages.
    const auto severalPages = [] {
        Label* label =
            Label::createWithTTF("ABCDEFGHIJKLMNOPQRSTUVWXYZ", testing::builtTrueTypeFont(), 200, Size(1600, 0));
        if (label == nullptr) return label;
        label->setScale(0.04f);
        label->getContentSize();
        EXPECT_GE(label->getFontAtlas()->getPageCount(), 4u);
        return label;
    };
    const auto furtherPage = [](Label* label, size_t which) -> Node* {
        std::vector<Node*> pages;
        for (Node* child : label->getChildren()) {
            if (dynamic_cast<SpriteBatchNode*>(child) != nullptr) pages.push_back(child);
        }
        return which < pages.size() ? pages[which] : nullptr;
    };
    // The exit callback of `child` does `edit` once.
    const auto onExit = [](Node* child, bool& called, std::function<void()> edit) {
        if (child != nullptr) {
            child->setOnExitCallback([&called, edit] {
                if (called) return;
                called = true;
                edit();
            });
        }
        return child;
    };
    const auto removesTheLabel = [&](std::function<Node*(Label*)> child) -> Arm {
        return [=](Label* label, bool& called) {
            return onExit(child(label), called, [label] { label->removeFromParent(); });
        };
    };
    const auto letter3RemovesLetter2 = [&](Label* label, bool& called) {
        Sprite* second = label->getLetter(2);
        EXPECT_NE(second, nullptr);
        return onExit(label->getLetter(3), called, [second] { second->removeFromParent(); });
    };
    const auto textA = [](Label* label) {
        label->setString("a");
        label->getContentSize();
    };
    const auto outline = [](Label* label) { label->enableOutline(Color4B(255, 0, 0, 255), 2); };
    const Row rows[] = {
        {"system font, the old text sprite removes the label", systemFont,
         removesTheLabel([](Label* label) { return label->getTextSprite(); }),
         [](Label* label) {
             label->setString("ho");
             label->getContentSize();
         }, nullptr},
        {"system font, the shadow removes the label as the effects are turned off", systemFont,
         removesTheLabel([](Label* label) {
             for (Node* child : label->getChildren()) {
                 if (child != label->getTextSprite()) return child;
             }
             return static_cast<Node*>(nullptr);
         }),
         [](Label* label) { label->disableEffect(); }, nullptr},
        {"TrueType, a pruned letter removes the label", trueType,
         removesTheLabel([](Label* label) { return label->getLetter(3); }), textA, nullptr},
        {"bitmap font, a pruned letter removes the label", bitmapFont,
         removesTheLabel([](Label* label) { return label->getLetter(3); }), textA, nullptr},
        {"TrueType on several pages, a page's batch removes the label as an outline changes the font", severalPages,
         removesTheLabel([=](Label* label) { return furtherPage(label, 0); }), outline, nullptr},
        {"TrueType, a pruned letter takes out the letter before it", trueType, letter3RemovesLetter2, textA, nullptr},
        {"TrueType, a pruned letter asks for a longer text", trueType,
         [=](Label* label, bool& called) {
             return onExit(label->getLetter(3), called, [label] {
                 label->setString("abc");
                 label->getContentSize();
             });
         },
         textA,
         [](Label* label) {
             label->setString("abc");
             label->getContentSize();
         }},
        {"bitmap font, a pruned letter takes out the letter before it", bitmapFont, letter3RemovesLetter2, textA,
         nullptr},
        {"TrueType on several pages, a pruned letter of the first page takes every child out", severalPages,
         [=](Label* label, bool& called) {
             Sprite* second = label->getLetter(2);
             Sprite* third = label->getLetter(3);
             EXPECT_TRUE(second != nullptr && second->getParent() == label && third != nullptr &&
                         third->getParent() == label);
             const auto emptyTheLabel = [label] { label->removeAllChildren(); };
             onExit(third, called, emptyTheLabel);
             return onExit(second, called, emptyTheLabel);
         },
         textA, nullptr},
        {"TrueType on several pages, the second further page's batch asks for a new text as an outline "
         "changes the font",
         severalPages,
         [=](Label* label, bool& called) {
             return onExit(furtherPage(label, 1), called, [label] {
                 label->setString("AB");
                 label->getContentSize();
             });
         },
         outline,
         [](Label* label) {
             label->setString("AB");
             label->getContentSize();
         }},
        {"TrueType on several pages, a page's batch asks for the layout as the system font replaces the font",
         severalPages,
         [=](Label* label, bool& called) {
             return onExit(furtherPage(label, 0), called, [label] { label->getContentSize(); });
         },
         [](Label* label) {
             label->setScale(1);
             label->setDimensions(0, 0);
             label->setSystemFontName("DejaVu Sans");
             label->getContentSize();
         }, nullptr},
        {"TrueType, a letter removes the label as a font that can't be had leaves it a system-font label", trueType,
         removesTheLabel([](Label* label) { return label->getLetter(3); }),
         [](Label* label) {
             label->setTTFConfig(TTFConfig("no-such-font.ttf", 20));
             label->setString("ab");
             label->getContentSize();
         }, nullptr},
        {"TrueType, a letter removes the label as its atlas's textures are purged", trueType,
         removesTheLabel([](Label* label) { return label->getLetter(3); }),
         [](Label* label) {
             label->getEventDispatcher()->dispatchCustomEvent(Label::EVENT_FONT_ATLAS_PURGE_TEXTURES,
                                                              label->getFontAtlas());
             label->getContentSize();
         },
         nullptr},
    };
    for (const SceneStage stage : kSceneStages) {
        bringTo(root, stage);
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + ", " + nameOf(stage));
            const auto place = [&] {
                root->removeAllChildren();
                Label* label = row.make();
                if (label != nullptr) {
                    label->setPosition(32, 32);
                    root->addChild(label);
                }
                return label;
            };
            // What a fresh label asked the same draws.
            Label* label = place();
            ASSERT_NE(label, nullptr);
            row.act(label);
            if (row.alsoAsked) row.alsoAsked(label);
            const std::vector<Color4B> fresh = frame();
            const int64_t freshQuads = quads(label);
            const ssize_t freshChildren = label->getChildrenCount();
            ASSERT_FALSE(blank(fresh));

            label = place();
            frame();
            bool called = false;
            Node* leaving = row.arm(label, called);
            ASSERT_NE(leaving, nullptr);
            leaving->retain();
            // The frame ends: the label's running parent is its only holder, the label its
            // children's.
            PoolManager::getInstance()->getCurrentPool()->clear();
            row.act(label);
            EXPECT_TRUE(called);
            EXPECT_EQ(leaving->getParent(), nullptr);
            leaving->setOnExitCallback(nullptr);
            leaving->release();
            if (label->getParent() == nullptr) {
                root->addChild(label);
            }
            PoolManager::getInstance()->getCurrentPool()->clear();
            EXPECT_EQ(differing(frame(), fresh), 0);
            EXPECT_EQ(quads(label), freshQuads);
            for (Node* child : label->getChildren()) {
                EXPECT_EQ(child->getParent(), label);
                for (Node* grandchild : child->getChildren()) EXPECT_EQ(grandchild->getParent(), child);
            }
            if (label->getLabelType() == Label::LabelType::STRING_TEXTURE) {
                EXPECT_EQ(label->getChildrenCount(), freshChildren);
                EXPECT_TRUE(label->getTextSprite() != nullptr && label->getTextSprite()->getParent() == label);
            }
        }
        root->onExit();
    }
}

}  // namespace
}  // namespace tovik
