// The sprite's geometry, texture coordinates, colour, blending and culling, read from its quad
// and from what it records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "SpriteTestSupport.h"
#include "tovik/2d/Sprite.h"
#include "tovik/2d/SpriteBatchNode.h"
#include "tovik/2d/SpriteFrame.h"
#include "tovik/2d/SpriteFrameCache.h"
#include "tovik/base/Log.h"
#include "tovik/base/PoolManager.h"
#include "tovik/director/Director.h"
#include "tovik/renderer/TextureAtlas.h"

namespace tovik {
namespace {

using testing::SpriteTest;

void expectTex(const Tex2F& actual, float u, float v, const char* corner) {
    EXPECT_FLOAT_EQ(actual.u, u) << corner;
    EXPECT_FLOAT_EQ(actual.v, v) << corner;
}

void expectVertex(const Vec3& actual, float x, float y, float z) {
    EXPECT_FLOAT_EQ(actual.x, x);
    EXPECT_FLOAT_EQ(actual.y, y);
    EXPECT_FLOAT_EQ(actual.z, z);
}

Texture2D* blankTexture(const char* key, int size, bool premultiplied = false) {
    return testing::textureFromPixels(key, std::vector<unsigned char>(size_t(size * size * 4), 255), size, size,
                                      premultiplied);
}

TEST_F(SpriteTest, PlainSpriteHasTheWhiteTextureAndNoSize) {
    Sprite* sprite = Sprite::create();
    ASSERT_NE(sprite, nullptr);
    ASSERT_NE(sprite->getTexture(), nullptr);
    EXPECT_EQ(sprite->getTexture(),
              Director::getInstance()->getTextureCache()->getTextureForKey(Sprite::WHITE_TEXTURE_KEY));
    EXPECT_EQ(sprite->getTexture()->getPixelsWide(), 2);
    EXPECT_FLOAT_EQ(sprite->getContentSize().width, 0);
    EXPECT_FLOAT_EQ(sprite->getContentSize().height, 0);
    EXPECT_TRUE(sprite->getAnchorPoint().equals(Vec2(0.5f, 0.5f)));
    // The white texture is made once and found again.
    EXPECT_EQ(Sprite::create()->getTexture(), sprite->getTexture());
}

TEST_F(SpriteTest, FactoriesReturnNullForWhatCannotBeShown) {
    SpriteFrameCache::destroyInstance();
    EXPECT_EQ(Sprite::createWithSpriteFrameName("no such frame"), nullptr);
    EXPECT_EQ(Sprite::createWithSpriteFrame(nullptr), nullptr);
    EXPECT_EQ(Sprite::create("/no/such/file.png"), nullptr);
    SpriteFrameCache::destroyInstance();
}

TEST_F(SpriteTest, QuadFollowsTheSharedVertexOrderAndTopLeftTextureOrigin) {
    Sprite* sprite = Sprite::createWithTexture(blankTexture("blank256", 256), Rect(64, 32, 128, 64));
    const V3F_C4B_T2F_Quad& quad = sprite->getQuad();
    expectVertex(quad.tl.vertices, 0, 64, 0);
    expectVertex(quad.bl.vertices, 0, 0, 0);
    expectVertex(quad.tr.vertices, 128, 64, 0);
    expectVertex(quad.br.vertices, 128, 0, 0);
    expectTex(quad.tl.texCoords, 0.25f, 0.125f, "top-left");
    expectTex(quad.bl.texCoords, 0.25f, 0.375f, "bottom-left");
    expectTex(quad.tr.texCoords, 0.75f, 0.125f, "top-right");
    expectTex(quad.br.texCoords, 0.75f, 0.375f, "bottom-right");

    // Flipping twice changes the coordinates once; flipping X swaps left and right.
    sprite->setFlippedX(true);
    sprite->setFlippedX(true);
    expectTex(sprite->getQuad().tl.texCoords, 0.75f, 0.125f, "flipped top-left");
    expectTex(sprite->getQuad().br.texCoords, 0.25f, 0.375f, "flipped bottom-right");
    sprite->setFlippedY(true);
    expectTex(sprite->getQuad().tl.texCoords, 0.75f, 0.375f, "flipped both, top-left");
}

TEST_F(SpriteTest, RotatedRectRunsItsWidthAlongV) {
    Sprite* sprite = Sprite::createWithTexture(blankTexture("blank256", 256), Rect(10, 20, 30, 40), true);
    const V3F_C4B_T2F_Quad& quad = sprite->getQuad();
    const float left = 10 / 256.0f, right = 50 / 256.0f, top = 20 / 256.0f, bottom = 50 / 256.0f;
    expectTex(quad.bl.texCoords, left, top, "bottom-left");
    expectTex(quad.br.texCoords, left, bottom, "bottom-right");
    expectTex(quad.tl.texCoords, right, top, "top-left");
    expectTex(quad.tr.texCoords, right, bottom, "top-right");
    expectVertex(quad.tr.vertices, 30, 40, 0);
}

TEST_F(SpriteTest, TrimmedFrameSitsInsideItsUntrimmedBoxAndFlipsItsOffset) {
    SpriteFrame* frame = SpriteFrame::createWithTexture(blankTexture("blank256", 256), Rect(0, 0, 60, 40), false,
                                                        Vec2(5, -3), Size(100, 100));
    Sprite* sprite = Sprite::createWithSpriteFrame(frame);
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->getOffsetPosition().equals(Vec2(25, 27)));
    EXPECT_FLOAT_EQ(sprite->getContentSize().width, 100);
    EXPECT_FLOAT_EQ(sprite->getContentSize().height, 100);
    expectVertex(sprite->getQuad().bl.vertices, 25, 27, 0);
    expectVertex(sprite->getQuad().tr.vertices, 85, 67, 0);
    EXPECT_TRUE(sprite->isFrameDisplayed(frame));

    sprite->setFlippedX(true);
    EXPECT_TRUE(sprite->getOffsetPosition().equals(Vec2(15, 27)));

    // What the sprite shows, as a frame, is the frame it was given.
    SpriteFrame* shown = sprite->getSpriteFrame();
    EXPECT_TRUE(shown->getRect().equals(frame->getRect()));
    EXPECT_TRUE(shown->getOffset().equals(frame->getOffset()));
    EXPECT_FLOAT_EQ(shown->getOriginalSize().width, 100);
}

TEST_F(SpriteTest, PremultipliedTexturesBlendAsSuchAndPremultiplyTheColour) {
    Sprite* premultiplied = Sprite::createWithTexture(blankTexture("premultiplied", 4, true));
    EXPECT_EQ(premultiplied->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    EXPECT_TRUE(premultiplied->isOpacityModifyRGB());
    premultiplied->setOpacity(128);
    const Color4B c = premultiplied->getQuad().bl.colors;
    EXPECT_EQ(c, Color4B(128, 128, 128, 128));

    Sprite* straight = Sprite::createWithTexture(blankTexture("straight", 4, false));
    EXPECT_EQ(straight->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_FALSE(straight->isOpacityModifyRGB());
    straight->setColor(Color3B(10, 20, 30));
    straight->setOpacity(128);
    EXPECT_EQ(straight->getQuad().tr.colors, Color4B(10, 20, 30, 128));
}

// Culling runs only in frames whose transform changed; otherwise the last answer stands.
TEST_F(SpriteTest, OffScreenSpriteRecordsNothingAndKeepsItsAnswerUntilItMoves) {
    Sprite* sprite = Sprite::createWithTexture(blankTexture("blank16", 16));
    sprite->setPosition(-100, -100);
    root->addChild(sprite);

    renderScene();
    EXPECT_FALSE(sprite->isInsideBounds());
    EXPECT_EQ(gl->renderer()->getDrawnBatches(), 0);

    // No transform change: still culled, even at a place on screen.
    Mat4 camera = Mat4::IDENTITY;
    camera.translate(32, 32, 0);
    sprite->draw(gl->renderer(), camera, 0);
    EXPECT_FALSE(sprite->isInsideBounds());
    sprite->draw(gl->renderer(), camera, FLAGS_TRANSFORM_DIRTY);
    EXPECT_TRUE(sprite->isInsideBounds());
    gl->renderer()->clean();
}

// The corners a sprite hands the renderer in world space are kept from frame to frame; each
// case changes what they depend on without moving the sprite through a setter, and the frame
// must show the quad where it now is.
TEST_F(SpriteTest, DrawnQuadFollowsEveryChangeOfItsCornersOrMatrix) {
    struct Case {
        const char* name;
        std::function<void(Sprite*)> change;
        Vec2 lit;    // a pixel the quad covers after the change
        Vec2 dark;   // a pixel it covered before and no longer does
    };
    SpriteFrame* centred = SpriteFrame::createWithTexture(blankTexture("blank32", 32), Rect(0, 0, 8, 8), false,
                                                          Vec2::ZERO, Size(24, 24));
    SpriteFrame* offset = SpriteFrame::createWithTexture(blankTexture("blank32", 32), Rect(0, 0, 8, 8), false,
                                                         Vec2(6, 0), Size(24, 24));
    const Case cases[] = {
        {"a frame of the same size trimmed elsewhere", [offset](Sprite* s) { s->setSpriteFrame(offset); },
         Vec2(20, 12), Vec2(13, 12)},
        {"a new texture rectangle", [](Sprite* s) { s->setTextureRect(Rect(0, 0, 4, 4), false, Size(24, 24)); },
         Vec2(12, 12), Vec2(9, 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        root->removeAllChildren();
        Sprite* sprite = Sprite::createWithSpriteFrame(centred);
        sprite->setPosition(12, 12);  // the 8 x 8 quad covers (8, 8) to (16, 16)
        root->addChild(sprite);
        renderScene();
        ASSERT_EQ(gl->pixel(static_cast<int>(c.dark.x), static_cast<int>(c.dark.y)).r, 255);

        c.change(sprite);
        renderScene();
        EXPECT_EQ(gl->pixel(static_cast<int>(c.lit.x), static_cast<int>(c.lit.y)).r, 255);
        EXPECT_EQ(gl->pixel(static_cast<int>(c.dark.x), static_cast<int>(c.dark.y)).r, 0);
    }

    // Drawn directly under another matrix, with no flag: the quad goes where that matrix puts it.
    root->removeAllChildren();
    Sprite* sprite = Sprite::createWithSpriteFrame(centred);
    sprite->setPosition(12, 12);
    root->addChild(sprite);
    renderScene();
    Mat4 camera = Mat4::IDENTITY;
    camera.translate(20, 0, 0);
    gl->beginFrame();
    sprite->draw(gl->renderer(), camera * sprite->getNodeToParentTransform(), 0);
    gl->renderFrame();
    EXPECT_EQ(gl->pixel(32, 12).r, 255);
    EXPECT_EQ(gl->pixel(12, 12).r, 0);
}

// Turned by 45 degrees, each extreme of the box comes from another corner: a sprite whose box
// reaches a hair over any edge of the window is drawn, one that stops a hair short is not.
TEST_F(SpriteTest, CullingTakesEachSideOfTheTurnedQuadsBox) {
    const Size window = Director::getInstance()->getWinSize();
    const float reach = 4.0f * std::sqrt(2.0f);  // half the diagonal of an 8 x 8 quad
    struct Case {
        const char* side;
        Vec2 centre;  // with the box's edge at 0 on that side
    };
    const Case cases[] = {
        {"left", Vec2(-reach, window.height / 2)},
        {"right", Vec2(window.width + reach, window.height / 2)},
        {"bottom", Vec2(window.width / 2, -reach)},
        {"top", Vec2(window.width / 2, window.height + reach)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        const Vec2 inward(c.centre.x < 0 ? 1.0f : c.centre.x > window.width ? -1.0f : 0.0f,
                          c.centre.y < 0 ? 1.0f : c.centre.y > window.height ? -1.0f : 0.0f);
        for (const float shift : {0.25f, -0.25f}) {
            root->removeAllChildren();
            Sprite* sprite = Sprite::createWithTexture(blankTexture("blank8", 8));
            sprite->setRotation(45);
            sprite->setPosition(c.centre.x + inward.x * shift, c.centre.y + inward.y * shift);
            root->addChild(sprite);
            renderScene();
            EXPECT_EQ(sprite->isInsideBounds(), shift > 0) << "shifted inwards by " << shift;
            EXPECT_EQ(gl->renderer()->getDrawnBatches(), shift > 0 ? 1 : 0);
        }
    }
}

// A quad that is the whole content rectangle is culled by its own box, one that is only part
// of it (trimmed) by the content rectangle. Each case leaves the quad off screen and the content
// rectangle over the window's left edge, after changing which of the two it is.
TEST_F(SpriteTest, CullingFollowsTheQuadAndContentSizeChangingShape) {
    struct Case {
        const char* name;
        std::function<void(Sprite*)> change;
        Vec2 position;
    };
    const Case cases[] = {
        // The 16 x 16 quad stays at the content's bottom-left corner: x from -190 to -174, the
        // content from -190 to 10.
        {"a larger content size", [](Sprite* s) { s->setContentSize(Size(200, 200)); }, Vec2(-90, 50)},
        // A 4 x 4 quad in the middle of the 16 x 16 content: x from -9 to -5, the content from
        // -15 to 1.
        {"a trimmed texture rectangle", [](Sprite* s) { s->setTextureRect(Rect(0, 0, 4, 4), false, Size(16, 16)); },
         Vec2(-7, 50)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        root->removeAllChildren();
        Sprite* sprite = Sprite::createWithTexture(blankTexture("blank16", 16));
        sprite->setPosition(-100, -100);
        root->addChild(sprite);
        renderScene();
        ASSERT_FALSE(sprite->isInsideBounds());

        c.change(sprite);
        sprite->setPosition(c.position.x, c.position.y);
        renderScene();
        EXPECT_TRUE(sprite->isInsideBounds());
    }
}

// The quad handed to the renderer carries the colours and texture coordinates too: a sprite
// that doesn't move must still show a new colour, opacity or flip in the next frame.
TEST_F(SpriteTest, DrawnQuadFollowsColourAndTextureChangesOfAStillSprite) {
    Sprite* tinted = Sprite::createWithTexture(blankTexture("blank16", 16));
    tinted->setPosition(12, 12);  // covers (4, 4) to (20, 20)
    Sprite* flipped = Sprite::createWithTexture(testing::quadrantTexture());
    flipped->setPosition(44, 44);  // covers (36, 36) to (52, 52)
    root->addChild(tinted);
    root->addChild(flipped);
    renderScene();
    ASSERT_EQ(gl->pixel(12, 12), testing::kWhite);
    const Color4B left = gl->pixel(40, 48);
    const Color4B right = gl->pixel(48, 48);
    ASSERT_NE(left, right);

    tinted->setColor(Color3B(0, 0, 255));
    flipped->setFlippedX(true);
    renderScene();
    EXPECT_EQ(gl->pixel(12, 12), testing::kBlue);
    EXPECT_EQ(gl->pixel(40, 48), right);
    EXPECT_EQ(gl->pixel(48, 48), left);

    tinted->setOpacity(0);
    renderScene();
    EXPECT_EQ(gl->pixel(12, 12), testing::kBlack) << "premultiplied, fully transparent";
}

// A sprite's own calls never leave it, or its batch, pointing at what is gone: a sprite its batch
// draws leaves only by being removed (setBatchNode is refused, with a log line, and
// re-initialising keeps it there), and a batch that ends lets go of the sprites pointing at it.
// Each case then drops what nobody keeps, draws, and takes every child out, which reads freed
// memory (seen under AddressSanitizer) wherever a pointer was left behind.
TEST_F(SpriteTest, ASpriteNeverPointsAtABatchThatIsGone) {
    static std::string logged;
    setLogConsoleHook([](const char* message) { logged += message; });
    const auto quadrant = [](float x, float y) {
        Sprite* sprite = Sprite::createWithTexture(testing::quadrantTexture(), Rect(0, 0, 8, 8));
        sprite->setPosition(x, y);
        return sprite;
    };
    // Each sprite of the batch at its own index, drawn from its own quad, and nothing more.
    const auto expectDrawnFromOwnQuads = [](SpriteBatchNode* node, const std::vector<Sprite*>& expected) {
        EXPECT_EQ(node->getDescendants(), expected);
        ASSERT_EQ(node->getTextureAtlas()->getTotalQuads(), static_cast<int64_t>(expected.size()));
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(expected[i]->getAtlasIndex(), static_cast<int64_t>(i));
            EXPECT_EQ(std::memcmp(&node->getTextureAtlas()->getQuads()[i], &expected[i]->getQuad(),
                                  sizeof(V3F_C4B_T2F_Quad)),
                      0)
                << i;
        }
    };
    struct Case {
        const char* name;
        // Acts on a sprite in the middle of a batch's three, all drawn once.
        std::function<void(SpriteBatchNode* node, const std::vector<Sprite*>& held)> act;
        const char* logs;
    };
    const Case cases[] = {
        {"setBatchNode(nullptr), then removed",
         [&](SpriteBatchNode* node, const std::vector<Sprite*>& held) {
             held[1]->setBatchNode(nullptr);
             EXPECT_EQ(held[1]->getBatchNode(), node);
             node->removeChild(held[1], true);
             renderScene();
             expectDrawnFromOwnQuads(node, {held[0], held[2]});
             EXPECT_EQ(gl->pixel(14, 4), testing::kBlack) << "the removed sprite isn't drawn";
         },
         "leaves its batch node only by being removed"},
        {"setBatchNode(another batch), the other released, then moved and drawn",
         [&](SpriteBatchNode* node, const std::vector<Sprite*>& held) {
             held[1]->setBatchNode(SpriteBatchNode::createWithTexture(testing::quadrantTexture()));
             EXPECT_EQ(held[1]->getBatchNode(), node);
             PoolManager::getInstance()->getCurrentPool()->clear();  // the other batch goes
             held[1]->setPosition(24, 24);
             renderScene();
             expectDrawnFromOwnQuads(node, held);
         },
         "leaves its batch node only by being removed"},
        {"initWithTexture again, then removed",
         [&](SpriteBatchNode* node, const std::vector<Sprite*>& held) {
             ASSERT_TRUE(held[1]->initWithTexture(testing::quadrantTexture(), Rect(8, 0, 8, 8)));
             EXPECT_EQ(held[1]->getBatchNode(), node);
             renderScene();
             expectDrawnFromOwnQuads(node, held);
             node->removeChild(held[1], true);
             renderScene();
             expectDrawnFromOwnQuads(node, {held[0], held[2]});
         },
         nullptr},
        {"a sprite drawing itself given a batch, the batch released, then coloured",
         [&](SpriteBatchNode*, const std::vector<Sprite*>&) {
             Sprite* alone = Sprite::createWithTexture(testing::quadrantTexture(), Rect(8, 8, 8, 8));  // yellow
             alone->setPosition(40, 40);
             root->addChild(alone);
             alone->setBatchNode(SpriteBatchNode::createWithTexture(testing::quadrantTexture()));
             ASSERT_NE(alone->getBatchNode(), nullptr);
             PoolManager::getInstance()->getCurrentPool()->clear();  // the batch goes
             EXPECT_EQ(alone->getBatchNode(), nullptr);
             alone->setColor(Color3B(0, 255, 0));
             renderScene();
             EXPECT_EQ(gl->pixel(40, 40), testing::kGreen);
         },
         nullptr},
        {"a sprite given a batch, released before the batch",
         [&](SpriteBatchNode* node, const std::vector<Sprite*>& held) {
             Sprite* gone = quadrant(40, 40);
             gone->setBatchNode(node);
             PoolManager::getInstance()->getCurrentPool()->clear();  // the sprite goes first
             renderScene();
             expectDrawnFromOwnQuads(node, held);
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        root->removeAllChildren();
        SpriteBatchNode* node = SpriteBatchNode::createWithTexture(testing::quadrantTexture());
        root->addChild(node);
        std::vector<Sprite*> held;
        for (int i = 0; i < 3; ++i) {
            held.push_back(quadrant(10.0f * static_cast<float>(i) + 4, 4));
            node->addChild(held.back());
        }
        renderScene();
        logged.clear();
        c.act(node, held);
        if (c.logs != nullptr) {
            EXPECT_NE(logged.find(c.logs), std::string::npos) << logged;
        }
        PoolManager::getInstance()->getCurrentPool()->clear();
        renderScene();
        node->removeAllChildren();
        root->removeAllChildren();
        PoolManager::getInstance()->getCurrentPool()->clear();  // the batch goes too
    }
    setLogConsoleHook(nullptr);
}

}  // namespace
}  // namespace tovik
