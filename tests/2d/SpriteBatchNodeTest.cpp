// The sprite batch node and the atlas node: atlas order against drawing order, growth,
// removal, reordering, blending, and what they record; drawn on llvmpipe where pixels matter.
#include <gtest/gtest.h>

#include "2d/SpriteTestSupport.h"
#include "tovik/2d/AtlasNode.h"
#include "tovik/2d/Sprite.h"
#include "tovik/2d/SpriteBatchNode.h"
#include "tovik/base/Log.h"
#include "tovik/renderer/Renderer.h"
#include "tovik/renderer/TextureAtlas.h"

namespace tovik {
namespace {

using testing::kBlue;
using testing::kGreen;
using testing::kRed;

class SpriteBatchNodeTest : public testing::SpriteTest {
protected:
    SpriteBatchNode* batch(int64_t capacity = SpriteBatchNode::DEFAULT_CAPACITY) {
        SpriteBatchNode* node = SpriteBatchNode::createWithTexture(testing::quadrantTexture(), capacity);
        EXPECT_NE(node, nullptr);
        root->addChild(node);
        return node;
    }
    static Sprite* sprite(float x = 0, float y = 0) {
        Sprite* s = Sprite::createWithTexture(testing::quadrantTexture(), Rect(0, 0, 8, 8));
        s->setPosition(x, y);
        return s;
    }
    // The x of each quad's bottom-left corner, in atlas order, after a visit.
    static std::vector<float> quadLefts(SpriteBatchNode* node) {
        std::vector<float> lefts;
        TextureAtlas* atlas = node->getTextureAtlas();
        for (int64_t i = 0; i < atlas->getTotalQuads(); ++i) lefts.push_back(atlas->getQuads()[i].bl.vertices.x);
        return lefts;
    }
};

TEST_F(SpriteBatchNodeTest, CapacityGrowsByAThirdWhenFull) {
    SpriteBatchNode* node = batch();
    EXPECT_EQ(node->getTextureAtlas()->getCapacity(), 29);
    for (int i = 0; i < 30; ++i) node->addChild(sprite());
    EXPECT_EQ(node->getTextureAtlas()->getCapacity(), 40);
    for (int i = 30; i < 41; ++i) node->addChild(sprite());
    EXPECT_EQ(node->getTextureAtlas()->getCapacity(), 54);
    EXPECT_EQ(node->getTextureAtlas()->getTotalQuads(), 41);
    EXPECT_EQ(node->getDescendants().back()->getAtlasIndex(), 40);
}

TEST_F(SpriteBatchNodeTest, TheLastGrowthStepStopsAtTheAtlasCap) {
    // A third more than 13478 is past what 16-bit indices reach: the step takes the cap instead.
    SpriteBatchNode* node = batch(13478);
    for (int i = 0; i < 13479; ++i) node->addChild(sprite());
    EXPECT_EQ(node->getTextureAtlas()->getCapacity(), TextureAtlas::MAX_QUADS);
    for (int64_t i = 13479; i < TextureAtlas::MAX_QUADS; ++i) node->addChild(sprite());
    EXPECT_EQ(node->getTextureAtlas()->getCapacity(), TextureAtlas::MAX_QUADS);
    EXPECT_EQ(node->getTextureAtlas()->getTotalQuads(), TextureAtlas::MAX_QUADS);
    const auto& sprites = node->getDescendants();
    ASSERT_EQ(static_cast<int64_t>(sprites.size()), TextureAtlas::MAX_QUADS);
    for (size_t i = 0; i < sprites.size(); ++i) {
        ASSERT_EQ(sprites[i]->getAtlasIndex(), static_cast<int64_t>(i));
    }
}

// A full atlas at its cap takes nothing more, whichever way a sprite comes: each is refused with
// a log line and leaves the batch as it was, every sprite drawn from its own quad.
TEST_F(SpriteBatchNodeTest, AtTheAtlasCapEveryWayInIsRefused) {
    static std::string logged;
    logged.clear();
    setLogConsoleHook([](const char* message) { logged += message; });

    SpriteBatchNode* node = batch(TextureAtlas::MAX_QUADS - 1);
    for (int64_t i = 0; i < TextureAtlas::MAX_QUADS - 1; ++i) {
        node->addChild(sprite(static_cast<float>(i % 512), static_cast<float>(i / 512)));
    }
    // One quad left: a sprite with a child needs two, and gets neither.
    Sprite* pair = sprite(-20, -20);
    Sprite* pairChild = sprite(4, 4);
    pair->addChild(pairChild);
    node->addChild(pair);
    EXPECT_EQ(pair->getParent(), nullptr);
    EXPECT_EQ(pair->getBatchNode(), nullptr);
    EXPECT_EQ(pairChild->getBatchNode(), nullptr);
    EXPECT_EQ(node->getTextureAtlas()->getCapacity(), TextureAtlas::MAX_QUADS - 1) << "not grown for nothing";
    node->addChild(sprite(600, 600));  // the last quad
    ASSERT_EQ(node->getTextureAtlas()->getTotalQuads(), TextureAtlas::MAX_QUADS);
    const std::vector<Sprite*> held = node->getDescendants();
    ASSERT_EQ(static_cast<int64_t>(held.size()), TextureAtlas::MAX_QUADS);
    EXPECT_NE(logged.find("refuses a sprite"), std::string::npos) << logged;

    const struct {
        const char* way;
        void (*enter)(SpriteBatchNode* node, Sprite* extra);
    } ways[] = {
        {"addChild", [](SpriteBatchNode* node, Sprite* extra) { node->addChild(extra); }},
        {"addChild by name", [](SpriteBatchNode* node, Sprite* extra) { node->addChild(extra, 0, "extra"); }},
        {"appendChild", [](SpriteBatchNode* node, Sprite* extra) { node->appendChild(extra); }},
        {"insertQuadFromSprite", [](SpriteBatchNode* node, Sprite* extra) { node->insertQuadFromSprite(extra, 0); }},
        {"a child of a batched sprite",
         [](SpriteBatchNode* node, Sprite* extra) { node->getDescendants()[7]->addChild(extra, -1); }},
        // Registered at the place just past the last quad, then sorted to the front.
        {"addSpriteWithoutQuad",
         [](SpriteBatchNode* node, Sprite* extra) {
             node->addSpriteWithoutQuad(extra, static_cast<int>(TextureAtlas::MAX_QUADS), 1);
             node->reorderChild(extra, -1);
         }},
    };
    // Every sprite keeps its place and is drawn from its own quad.
    auto expectEachDrawnAtItsIndex = [&](const std::vector<Sprite*>& sprites) {
        const V3F_C4B_T2F_Quad* quads = node->getTextureAtlas()->getQuads();
        ASSERT_EQ(node->getTextureAtlas()->getTotalQuads(), static_cast<int64_t>(sprites.size()));
        for (size_t i = 0; i < sprites.size(); ++i) {
            ASSERT_EQ(sprites[i]->getAtlasIndex(), static_cast<int64_t>(i));
            ASSERT_EQ(quads[i].bl.vertices.x, sprites[i]->getQuad().bl.vertices.x) << i;
            ASSERT_EQ(quads[i].bl.vertices.y, sprites[i]->getQuad().bl.vertices.y) << i;
        }
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        logged.clear();
        Sprite* extra = sprite(-40, -40);
        way.enter(node, extra);
        EXPECT_EQ(extra->getParent(), nullptr);
        EXPECT_EQ(extra->getBatchNode(), nullptr);
        EXPECT_EQ(node->getTextureAtlas()->getTotalQuads(), TextureAtlas::MAX_QUADS);
        EXPECT_EQ(node->getDescendants(), held);
        EXPECT_EQ(static_cast<int64_t>(node->getChildrenCount()), TextureAtlas::MAX_QUADS);
        EXPECT_NE(logged.find("refuses a"), std::string::npos) << logged;
        // Drawn (and so sorted) with the refused sprite about, the batch is as it was.
        renderScene();
        EXPECT_EQ(node->getDescendants(), held);
        expectEachDrawnAtItsIndex(held);
        // Refused sprites are no one's: removing one changes nothing.
        node->removeChild(extra, true);
        EXPECT_EQ(node->getTextureAtlas()->getTotalQuads(), TextureAtlas::MAX_QUADS);
    }
    setLogConsoleHook(nullptr);

    // A real sprite taken out closes the gap: the rest move down by one, still over their quads.
    node->removeChild(held[100], true);
    std::vector<Sprite*> rest = held;
    rest.erase(rest.begin() + 100);
    EXPECT_EQ(node->getDescendants(), rest);
    renderScene();
    expectEachDrawnAtItsIndex(rest);
}

// Below the cap, a place the atlas has no quad for is refused just the same: a quad put there
// would leave unwritten quads before it, and a sprite registered there would be swapped with
// quads that aren't in use.
TEST_F(SpriteBatchNodeTest, APlacePastTheQuadsIsRefused) {
    static std::string logged;
    setLogConsoleHook([](const char* message) { logged += message; });
    const struct {
        const char* way;
        void (*enter)(SpriteBatchNode* node, Sprite* extra);
    } ways[] = {
        {"insertQuadFromSprite past the end",
         [](SpriteBatchNode* node, Sprite* extra) { node->insertQuadFromSprite(extra, 20); }},
        {"addSpriteWithoutQuad past the end",
         [](SpriteBatchNode* node, Sprite* extra) {
             node->addSpriteWithoutQuad(extra, 15, 1);
             node->reorderChild(extra, -1);
         }},
        {"addSpriteWithoutQuad before the start",
         [](SpriteBatchNode* node, Sprite* extra) { node->addSpriteWithoutQuad(extra, -1, 1); }},
        // With a quad out for a while (as while a label rewrites its letters), the next
        // descendant's place is past the quads in use.
        {"appendChild with the descendants past the quads",
         [](SpriteBatchNode* node, Sprite* extra) {
             TextureAtlas* atlas = node->getTextureAtlas();
             const V3F_C4B_T2F_Quad last = atlas->getQuads()[9];
             atlas->removeQuadAtIndex(9);
             node->appendChild(extra);
             atlas->updateQuad(&last, 9);
         }},
        {"swap with a quad out",
         [](SpriteBatchNode* node, Sprite*) {
             TextureAtlas* atlas = node->getTextureAtlas();
             const V3F_C4B_T2F_Quad last = atlas->getQuads()[9];
             atlas->removeQuadAtIndex(9);
             node->swap(0, 9);
             atlas->updateQuad(&last, 9);
         }},
        {"updateAtlasIndex past the end",
         [](SpriteBatchNode* node, Sprite*) {
             int64_t index = 10;
             node->updateAtlasIndex(node->getDescendants()[0], &index);
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        SpriteBatchNode* node = batch();
        std::vector<Sprite*> held;
        for (int i = 0; i < 10; ++i) {
            held.push_back(sprite(10.0f * i, 4));
            node->addChild(held.back());
        }
        renderScene();  // sorted and drawn: nothing left for the next draw to put right
        logged.clear();
        Sprite* extra = sprite(-40, -40);
        way.enter(node, extra);
        EXPECT_EQ(extra->getParent(), nullptr);
        EXPECT_EQ(extra->getBatchNode(), nullptr);
        EXPECT_EQ(extra->getAtlasIndex(), -1);
        EXPECT_EQ(node->getDescendants(), held);
        EXPECT_NE(logged.find("refuses a"), std::string::npos) << logged;

        renderScene();
        TextureAtlas* atlas = node->getTextureAtlas();
        EXPECT_EQ(atlas->getCapacity(), SpriteBatchNode::DEFAULT_CAPACITY);
        EXPECT_EQ(atlas->getTotalQuads(), 10);
        EXPECT_EQ(node->getDescendants(), held);
        for (size_t i = 0; i < held.size(); ++i) {
            EXPECT_EQ(held[i]->getAtlasIndex(), static_cast<int64_t>(i));
            EXPECT_EQ(atlas->getQuads()[i].bl.vertices.x, held[i]->getQuad().bl.vertices.x) << i;
        }
        root->removeChild(node, true);
    }
    setLogConsoleHook(nullptr);
}

TEST_F(SpriteBatchNodeTest, ChildrenBelowZeroComeBeforeTheirParentsQuad) {
    SpriteBatchNode* node = batch();
    Sprite* parent = sprite(20, 20);
    node->addChild(parent);
    Sprite* above = sprite(10, 0);  // parent space: the anchor corner of the parent is (16, 16)
    Sprite* below = sprite(-10, 0);
    parent->addChild(above, 1);
    parent->addChild(below, -1);
    renderScene();
    EXPECT_EQ(below->getAtlasIndex(), 0);
    EXPECT_EQ(parent->getAtlasIndex(), 1);
    EXPECT_EQ(above->getAtlasIndex(), 2);
    // Quads are in the batch's space: parent (16..24), its children moved by its corner.
    EXPECT_EQ(quadLefts(node), (std::vector<float>{16 - 10 - 4, 16, 16 + 10 - 4}));
}

TEST_F(SpriteBatchNodeTest, RemovingASpriteClosesTheGap) {
    SpriteBatchNode* node = batch();
    std::vector<Sprite*> sprites;
    for (int i = 0; i < 5; ++i) {
        sprites.push_back(sprite(10.0f * i + 4, 4));
        node->addChild(sprites.back());
    }
    renderScene();
    node->removeChild(sprites[2], true);
    EXPECT_EQ(sprites[3]->getAtlasIndex(), 2);
    EXPECT_EQ(sprites[4]->getAtlasIndex(), 3);
    EXPECT_EQ(node->getTextureAtlas()->getTotalQuads(), 4);
    EXPECT_EQ(quadLefts(node), (std::vector<float>{0, 10, 30, 40}));
}

TEST_F(SpriteBatchNodeTest, ReorderingChangesTheAtlasAtTheNextVisit) {
    SpriteBatchNode* node = batch();
    Sprite* first = sprite(4, 4);
    Sprite* second = sprite(14, 4);
    node->addChild(first);
    node->addChild(second);
    renderScene();
    node->reorderChild(first, 0);  // the same z: nothing
    renderScene();
    EXPECT_EQ(first->getAtlasIndex(), 0);
    node->reorderChild(first, 5);
    EXPECT_EQ(first->getAtlasIndex(), 0);
    renderScene();
    EXPECT_EQ(first->getAtlasIndex(), 1);
    EXPECT_EQ(second->getAtlasIndex(), 0);
    EXPECT_EQ(quadLefts(node), (std::vector<float>{10, 0}));
}

TEST_F(SpriteBatchNodeTest, AChildGivenANewZOrderIsDrawnInItsNewPlace) {
    SpriteBatchNode* node = batch();
    // Red and green over the same pixels: the later quad covers the earlier.
    Sprite* red = Sprite::createWithTexture(testing::quadrantTexture(), Rect(0, 0, 8, 8));
    Sprite* green = Sprite::createWithTexture(testing::quadrantTexture(), Rect(8, 0, 8, 8));
    red->setPosition(32, 32);
    green->setPosition(32, 32);
    node->addChild(red);
    node->addChild(green);
    const struct {
        Sprite* sprite;
        int z;
        Color4B onTop;
        int64_t redIndex;
    } steps[] = {{nullptr, 0, kGreen, 0}, {red, 1, kRed, 1}, {green, 2, kGreen, 0}, {green, -1, kRed, 1}};
    for (const auto& step : steps) {
        if (step.sprite != nullptr) {
            step.sprite->setLocalZOrder(step.z);
        }
        renderScene();
        const Color4B pixel = gl->pixel(32, 32);
        EXPECT_EQ(Color3B(pixel.r, pixel.g, pixel.b), Color3B(step.onTop.r, step.onTop.g, step.onTop.b)) << step.z;
        EXPECT_EQ(red->getAtlasIndex(), step.redIndex) << step.z;
    }
}

TEST_F(SpriteBatchNodeTest, InvisibleSpritesHideTheirChildrenToo) {
    SpriteBatchNode* node = batch();
    Sprite* parent = sprite(20, 20);
    Sprite* child = sprite(4, 4);
    node->addChild(parent);
    parent->addChild(child);
    parent->setVisible(false);
    renderScene();
    const V3F_C4B_T2F_Quad* quads = node->getTextureAtlas()->getQuads();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(quads[i].tr.vertices.x, 0);
        EXPECT_EQ(quads[i].tr.vertices.y, 0);
    }
}

TEST_F(SpriteBatchNodeTest, ManySpritesDrawInOneCall) {
    SpriteBatchNode* node = batch();
    const Color4B expected[] = {kRed, kGreen, kBlue};
    for (int i = 0; i < 3; ++i) {
        Sprite* s = Sprite::createWithTexture(testing::quadrantTexture(), Rect(i == 1 ? 8 : 0, i == 2 ? 8 : 0, 8, 8));
        s->setPosition(10.0f + 20 * i, 32);
        node->addChild(s);
    }
    renderScene();
    EXPECT_EQ(gl->renderer()->getDrawnBatches(), 1);
    for (int i = 0; i < 3; ++i) {
        const Color4B pixel = gl->pixel(10 + 20 * i, 32);
        EXPECT_EQ(pixel.r, expected[i].r) << i;
        EXPECT_EQ(pixel.g, expected[i].g) << i;
        EXPECT_EQ(pixel.b, expected[i].b) << i;
    }
}

TEST_F(SpriteBatchNodeTest, AnEmptyBatchRecordsNothing) {
    batch();
    renderScene();
    EXPECT_EQ(gl->renderer()->getDrawnBatches(), 0);
}

TEST_F(SpriteBatchNodeTest, BlendingFollowsTheTexturesAlpha) {
    const std::vector<unsigned char> pixels = testing::quadrantPixels();
    Texture2D* premultiplied = testing::textureFromPixels("quadrants-premultiplied", pixels, 16, 16, true);
    SpriteBatchNode* node = SpriteBatchNode::createWithTexture(premultiplied);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    node->setTexture(testing::quadrantTexture());
    EXPECT_EQ(node->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
}

TEST_F(SpriteBatchNodeTest, AtlasNodeCutsTilesAndPremultipliesItsColour) {
    std::vector<unsigned char> pixels(256 * 64 * 4, 255);
    Texture2D* texture = testing::textureFromPixels("tiles-premultiplied", pixels, 256, 64, true);
    AtlasNode* node = AtlasNode::create("", 16, 32, 4);
    EXPECT_EQ(node, nullptr);  // no texture
    class Tiles : public AtlasNode {
    public:
        static Tiles* make(Texture2D* texture) {
            auto* tiles = new Tiles();
            tiles->initWithTexture(texture, 16, 32, 4);
            tiles->autorelease();
            return tiles;
        }
    };
    Tiles* tiles = Tiles::make(texture);
    EXPECT_EQ(tiles->getItemsPerRow(), 16);
    EXPECT_EQ(tiles->getItemsPerColumn(), 2);
    EXPECT_TRUE(tiles->isOpacityModifyRGB());
    tiles->setOpacity(128);
    tiles->setColor(Color3B(255, 255, 255));
    EXPECT_EQ(tiles->getDisplayedColor(), Color3B(128, 128, 128));
    EXPECT_EQ(tiles->getColor(), Color3B(255, 255, 255));
}

}  // namespace
}  // namespace tovik
