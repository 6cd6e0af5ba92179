// The sprite batch node and the atlas node: atlas order against drawing order, growth,
// removal, reordering, blending, and what they record; drawn on llvmpipe where pixels matter.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "2d/NodeTestSupport.h"
#include "2d/SpriteTestSupport.h"
#include "tovik/2d/AtlasNode.h"
#include "tovik/2d/Sprite.h"
#include "tovik/2d/SpriteBatchNode.h"
#include "tovik/base/Log.h"
#include "tovik/base/PoolManager.h"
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
    // The descendants are `expected`, each at its own index and drawn from its own quad, and the
    // atlas holds nothing more.
    static void expectAtlasInDrawingOrder(SpriteBatchNode* node, const std::vector<Sprite*>& expected) {
        EXPECT_EQ(node->getDescendants(), expected);
        TextureAtlas* atlas = node->getTextureAtlas();
        ASSERT_EQ(atlas->getTotalQuads(), static_cast<int64_t>(expected.size()));
        const V3F_C4B_T2F_Quad* quads = atlas->getQuads();
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(expected[i]->getAtlasIndex(), static_cast<int64_t>(i)) << i;
            EXPECT_EQ(std::memcmp(&quads[i], &expected[i]->getQuad(), sizeof(V3F_C4B_T2F_Quad)), 0) << i;
        }
    }
    Color3B colourAt(int x, int y) const {
        const Color4B pixel = gl->pixel(x, y);
        return Color3B(pixel.r, pixel.g, pixel.b);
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

// Calls that would leave the batch listing a sprite its tree doesn't hold, taking out a quad it
// doesn't own, or keeping sprites pointing at an atlas that is gone: each is refused with a log
// line, or sorted out, and the batch stays whole. Each case then drops what nobody keeps, draws,
// and takes every child out, which reads freed memory (seen under AddressSanitizer) wherever a
// sprite was left behind.
TEST_F(SpriteBatchNodeTest, CallsPastTheBatchsLimitsAreRefused) {
    static std::string logged;
    setLogConsoleHook([](const char* message) { logged += message; });
    struct Case {
        const char* name;
        // Acts on a batch in the scene, holding three sprites drawn once.
        std::function<void(SpriteBatchNode* node, const std::vector<Sprite*>& held)> act;
        const char* logs;
    };
    // A batch whose three quads are written by hand, as a label writes its letters'.
    const auto managedQuads = [](SpriteBatchNode* node) {
        node->removeAllChildren();
        TextureAtlas* atlas = node->getTextureAtlas();
        for (int64_t i = 0; i < 3; ++i) {
            const V3F_C4B_T2F_Quad quad = sprite(10.0f * static_cast<float>(i) + 4, 4)->getQuad();
            atlas->updateQuad(&quad, i);
        }
    };
    const Case cases[] = {
        {"addSpriteWithoutQuad twice",
         [&](SpriteBatchNode* node, const std::vector<Sprite*>&) {
             managedQuads(node);
             Sprite* letter = sprite();
             node->addSpriteWithoutQuad(letter, 1, 1);
             node->addSpriteWithoutQuad(letter, 1, 1);
             EXPECT_EQ(node->getDescendants(), std::vector<Sprite*>{letter});
             EXPECT_EQ(letter->getBatchNode(), node);
             node->removeChild(letter, true);
             EXPECT_TRUE(node->getDescendants().empty());
             EXPECT_EQ(letter->getBatchNode(), nullptr);
         },
         "refuses a sprite that already has a parent"},
        {"addSpriteWithoutQuad of another node's child",
         [&](SpriteBatchNode* node, const std::vector<Sprite*>&) {
             managedQuads(node);
             Node* other = testing::SceneRoot::create();
             root->addChild(other);
             Sprite* extra = sprite();
             other->addChild(extra);
             node->addSpriteWithoutQuad(extra, 0, 1);
             EXPECT_TRUE(node->getDescendants().empty());
             EXPECT_EQ(extra->getParent(), other);
             EXPECT_EQ(extra->getBatchNode(), nullptr);
             other->removeChild(extra, true);
         },
         "refuses a sprite that already has a parent"},
        {"appendChild of one of its children",
         [&](SpriteBatchNode* node, const std::vector<Sprite*>& held) {
             node->appendChild(held[1]);
             expectAtlasInDrawingOrder(node, held);
             node->removeChild(held[1], true);
             expectAtlasInDrawingOrder(node, {held[0], held[2]});
         },
         "refuses a sprite it draws already"},
        {"appendChild of a sprite nobody keeps",
         [&](SpriteBatchNode* node, const std::vector<Sprite*>& held) {
             Sprite* loose = sprite();
             node->appendChild(loose);
             EXPECT_EQ(loose->getBatchNode(), nullptr);
             expectAtlasInDrawingOrder(node, held);
         },
         "refuses a sprite that isn't in its tree"},
        {"removeSpriteFromAtlas of nothing",
         [&](SpriteBatchNode* node, const std::vector<Sprite*>& held) {
             node->removeSpriteFromAtlas(nullptr);
             expectAtlasInDrawingOrder(node, held);
         },
         "refuses to take out a null sprite"},
        {"removeSpriteFromAtlas of another batch's sprite",
         [&](SpriteBatchNode* node, const std::vector<Sprite*>& held) {
             SpriteBatchNode* other = batch();
             Sprite* theirs = sprite(50, 50);
             other->addChild(theirs);
             node->removeSpriteFromAtlas(theirs);
             expectAtlasInDrawingOrder(node, held);
             EXPECT_EQ(theirs->getBatchNode(), other);
             expectAtlasInDrawingOrder(other, {theirs});
         },
         "refuses to take out a sprite it doesn't draw"},
        {"updateAtlasIndex from places the atlas doesn't have, or of another batch's sprite",
         [&](SpriteBatchNode* node, const std::vector<Sprite*>& held) {
             for (const int64_t start : {std::numeric_limits<int64_t>::max(), int64_t{3}, int64_t{-1},
                                         std::numeric_limits<int64_t>::min()}) {
                 int64_t index = start;
                 node->updateAtlasIndex(held[0], &index);
                 EXPECT_EQ(index, start);
             }
             node->updateAtlasIndex(held[0], nullptr);
             SpriteBatchNode* other = batch();
             Sprite* theirs = sprite(50, 50);
             other->addChild(theirs);
             int64_t index = 0;
             node->updateAtlasIndex(theirs, &index);
             EXPECT_EQ(index, 0);
             EXPECT_EQ(theirs->getAtlasIndex(), 0);
             expectAtlasInDrawingOrder(node, held);
         },
         "refuses a sprite to place"},
        {"initWithTexture again while it draws sprites",
         [&](SpriteBatchNode* node, const std::vector<Sprite*>& held) {
             Sprite* quadOnly = sprite(50, 50);
             quadOnly->retain();
             node->insertQuadFromSprite(quadOnly, 3);
             ASSERT_EQ(quadOnly->getBatchNode(), node);
             ASSERT_TRUE(node->initWithTexture(testing::quadrantTexture(), 2));
             // Its children are drawn from the new atlas; the quad put in by hand went with the old.
             EXPECT_EQ(quadOnly->getBatchNode(), nullptr);
             held[1]->setColor(Color3B(0, 0, 255));
             renderScene();
             expectAtlasInDrawingOrder(node, held);
             quadOnly->setColor(Color3B(0, 0, 255));
             quadOnly->release();
         },
         nullptr},
        {"released while a sprite has a quad in it",
         [&](SpriteBatchNode*, const std::vector<Sprite*>&) {
             Sprite* quadOnly = sprite(50, 50);
             quadOnly->retain();
             SpriteBatchNode::createWithTexture(testing::quadrantTexture())->insertQuadFromSprite(quadOnly, 0);
             ASSERT_NE(quadOnly->getBatchNode(), nullptr);
             PoolManager::getInstance()->getCurrentPool()->clear();  // the batch goes
             EXPECT_EQ(quadOnly->getBatchNode(), nullptr);
             quadOnly->setColor(Color3B(0, 0, 255));
             quadOnly->release();
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        root->removeAllChildren();
        SpriteBatchNode* node = batch();
        std::vector<Sprite*> held;
        for (int i = 0; i < 3; ++i) {
            held.push_back(sprite(10.0f * static_cast<float>(i) + 4, 4));
            node->addChild(held.back());
        }
        renderScene();
        logged.clear();
        c.act(node, held);
        if (c.logs != nullptr) {
            EXPECT_NE(logged.find(c.logs), std::string::npos) << logged;
        }
        // What nobody keeps goes; the batch draws and lets go of everything it holds.
        PoolManager::getInstance()->getCurrentPool()->clear();
        renderScene();
        node->removeAllChildren();
        EXPECT_TRUE(node->getDescendants().empty());
        renderScene();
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

// Three levels deep (batch, a, b, b's children), each step's z order reaches the atlas at the
// next draw, whichever form of addChild brought the children in; c1 and c2 cover the same pixels,
// so the frame shows which of them is drawn last.
TEST_F(SpriteBatchNodeTest, SpritesDeepInTheBatchFollowTheirZOrder) {
    const struct {
        const char* form;
        void (*add)(Sprite* parent, Sprite* child, int z);
    } forms[] = {
        {"by tag", [](Sprite* parent, Sprite* child, int z) { parent->addChild(child, z); }},
        {"by name", [](Sprite* parent, Sprite* child, int z) { parent->addChild(child, z, "child"); }},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.form);
        root->removeAllChildren();
        SpriteBatchNode* node = batch();
        Sprite* a = sprite(8, 8);
        Sprite* b = sprite(4, 4);
        Sprite* c1 = Sprite::createWithTexture(testing::quadrantTexture(), Rect(0, 0, 8, 8));  // red
        Sprite* c2 = Sprite::createWithTexture(testing::quadrantTexture(), Rect(8, 0, 8, 8));  // green
        c1->setPosition(20, 20);
        c2->setPosition(20, 20);
        node->addChild(a);
        a->addChild(b);
        renderScene();
        expectAtlasInDrawingOrder(node, {a, b});

        form.add(b, c1, 2);
        form.add(b, c2, 1);
        renderScene();
        expectAtlasInDrawingOrder(node, {a, b, c2, c1});
        EXPECT_EQ(colourAt(24, 24), Color3B(255, 0, 0)) << "c1, of the higher z, on top";

        c1->setLocalZOrder(-1);
        renderScene();
        expectAtlasInDrawingOrder(node, {a, c1, b, c2});
        EXPECT_EQ(colourAt(24, 24), Color3B(0, 255, 0)) << "c2 on top";

        c2->setLocalZOrder(-2);
        renderScene();
        expectAtlasInDrawingOrder(node, {a, c2, c1, b});
        EXPECT_EQ(colourAt(24, 24), Color3B(255, 0, 0));
    }
}

// Marks for the batch's sort reach the atlas however the sprites above were last sorted or moved:
// by the batch, by a caller sorting a sprite by hand, or by a sprite leaving and joining the tree.
TEST_F(SpriteBatchNodeTest, ReordersDeepInTheBatchReachTheAtlasAfterTheSpritesAboveChanged) {
    SpriteBatchNode* node = batch();
    Sprite* a = sprite(8, 8);
    Sprite* b = sprite(4, 4);
    Sprite* c1 = sprite(1, 1);
    Sprite* c2 = sprite(2, 2);
    node->addChild(a);
    a->addChild(b);
    b->addChild(c1, 1);
    b->addChild(c2, 2);
    renderScene();
    expectAtlasInDrawingOrder(node, {a, b, c1, c2});

    // Sorted by hand between two reorders: the second must still reach the batch's sort.
    b->reorderChild(c1, 3);
    a->sortAllChildren();
    b->reorderChild(c2, 4);
    renderScene();
    expectAtlasInDrawingOrder(node, {a, b, c1, c2});

    b->reorderChild(c2, 5);
    b->sortAllChildren();
    b->reorderChild(c1, 6);
    renderScene();
    expectAtlasInDrawingOrder(node, {a, b, c2, c1});

    // Marked, then moved up to the batch itself: its marks there are its new chain's.
    b->reorderChild(c1, -1);
    b->retain();
    b->removeFromParent();
    node->addChild(b);
    b->release();
    renderScene();
    expectAtlasInDrawingOrder(node, {a, c1, b, c2});
    b->reorderChild(c2, -2);
    renderScene();
    expectAtlasInDrawingOrder(node, {a, c2, c1, b});

    // And back under a, one level deeper.
    b->retain();
    b->removeFromParent();
    a->addChild(b);
    b->release();
    b->reorderChild(c1, 7);
    renderScene();
    expectAtlasInDrawingOrder(node, {a, c2, b, c1});
}

// A sprite marked for the batch's sort, then taken out and sorted by hand (or drawn alone) outside
// the tree, brings no mark back: a mark left over would stop the walk up from its new children
// below a parent that was never marked, and the batch's sort would not reach them.
TEST_F(SpriteBatchNodeTest, ASpriteSortedOutsideTheTreeComesBackWithoutItsOldMarks) {
    SpriteBatchNode* node = batch();
    Sprite* p = sprite(8, 8);
    Sprite* x = sprite(4, 4);
    Sprite* gone = sprite(1, 1);
    node->addChild(p);
    p->addChild(x);
    x->addChild(gone);
    renderScene();
    x->reorderChild(gone, 1);
    gone->removeFromParent();
    x->retain();
    x->removeFromParent();
    x->sortAllChildren();
    p->addChild(x);
    x->release();
    renderScene();  // sorts p, which holds x; x itself has nothing to sort
    Sprite* above = sprite(2, 2);
    Sprite* below = sprite(3, 3);
    x->addChild(above, 1);
    x->addChild(below, -1);
    renderScene();
    expectAtlasInDrawingOrder(node, {p, below, x, above});
}

// A sprite whose life-cycle callbacks (entering, leaving, their transition forms, cleanup) hand
// the tree to an editor, which may change it while the engine is in the middle of an operation.
class CallbackSprite : public Sprite {
public:
    static CallbackSprite* create(float x, float y) {
        auto* s = new CallbackSprite();
        s->initWithTexture(testing::quadrantTexture(), Rect(0, 0, 8, 8));
        s->setPosition(x, y);
        s->autorelease();
        return s;
    }
    void cleanup() override {
        if (onCleanup) onCleanup();
        Sprite::cleanup();
    }
    bool transitionFinished() const { return _isTransitionFinished; }
    std::function<void()> onCleanup;
};

// Seeded runs of what callers do to a batch's tree (sprites added at any depth by either form of
// addChild, removed, moved, given new z, sorted by hand, given the batch by hand, emptied) and to
// the sprites taken out of it (sorted by hand or drawn alone before they come back) keep, at every
// visit, each child list in z order and the atlas in the tree's drawing order. The scene runs,
// entered or with its transition finished (seed by seed), and the sprites' life-cycle callbacks
// make the same edits while the engine is working on the tree, letting go of sprites they take
// out as often as not. Each frame ends with the pool emptied, as the director's does, so that a
// sprite only the tree holds is freed as soon as an edit drops it: whatever the callbacks do, no
// sprite is used once freed (the sanitizer run sees to that), every sprite is listed by its parent
// or has none, runs exactly when it is in the running tree, enters and leaves in turn, and, in a
// finished tree, has heard since it entered that its transition finished.
TEST_F(SpriteBatchNodeTest, RandomEditsKeepTheAtlasInTheTreesDrawingOrder) {
    for (unsigned seed = 1; seed <= 60; ++seed) {
        const SceneStage stage = kSceneStages[seed % 2];
        SCOPED_TRACE("seed " + std::to_string(seed) + ", " + nameOf(stage));
        bringTo(root, stage);
        SpriteBatchNode* node = batch();
        std::mt19937 random(seed);
        const auto pick = [&random](size_t count) {
            return static_cast<size_t>(std::uniform_int_distribution<size_t>(0, count - 1)(random));
        };
        const auto z = [&random] { return std::uniform_int_distribution<int>(-2, 2)(random); };
        // A sprite's subtree, parents before children.
        std::function<void(Node*, std::vector<Sprite*>*)> collect = [&collect](Node* parent,
                                                                              std::vector<Sprite*>* sprites) {
            for (Node* child : parent->getChildren()) {
                sprites->push_back(static_cast<Sprite*>(child));
                collect(child, sprites);
            }
        };
        const auto treeOf = [&collect](Node* top) {
            std::vector<Sprite*> sprites;
            collect(top, &sprites);
            return sprites;
        };
        // Sprites taken out, kept here (retained) to come back. The test holds nothing else: a
        // sprite in the tree is looked up afresh from the batch each time.
        std::vector<Sprite*> outside;
        // Whether each sprite runs, and has heard since it entered that its transition finished, by
        // the calls it received; problems are kept for the next check, since a callback can't stop
        // the test.
        std::map<Sprite*, bool> runningByCalls;
        std::map<Sprite*, bool> heardByCalls;
        std::vector<std::string> callProblems;
        int callbackEdits = 0;  // edits callbacks may still make in this step

        std::function<void(int)> edit;
        const auto newSprite = [&] {
            CallbackSprite* s = CallbackSprite::create(static_cast<float>(pick(40)), 0);
            runningByCalls[s] = false;
            heardByCalls[s] = false;
            const auto maybeEdit = [&edit, &random, &callbackEdits] {
                if (callbackEdits > 0 && std::uniform_int_distribution<int>(0, 2)(random) == 0) {
                    --callbackEdits;
                    edit(1);
                }
            };
            // Recorded first: after an edit the sprite may be gone.
            s->setOnEnterCallback([s, maybeEdit, &runningByCalls, &heardByCalls, &callProblems] {
                if (runningByCalls[s]) callProblems.push_back("entered twice");
                runningByCalls[s] = true;
                heardByCalls[s] = false;
                maybeEdit();
            });
            s->setOnExitCallback([s, maybeEdit, &runningByCalls, &callProblems] {
                if (!runningByCalls[s]) callProblems.push_back("left twice");
                runningByCalls[s] = false;
                maybeEdit();
            });
            s->setOnEnterTransitionDidFinishCallback([s, maybeEdit, &heardByCalls, &callProblems] {
                if (heardByCalls[s]) callProblems.push_back("heard twice that its transition finished");
                heardByCalls[s] = true;
                maybeEdit();
            });
            s->setOnExitTransitionDidStartCallback(maybeEdit);
            s->onCleanup = maybeEdit;
            return s;
        };
        // Either form of addChild: by name (the one addChild(child, z) takes), or by tag.
        const auto add = [&](Node* parent, Sprite* child) {
            const int order = z();
            if (pick(2) == 0) {
                parent->addChild(child, order);
            } else {
                parent->addChild(child, order, static_cast<int>(pick(4)));
            }
        };
        // One edit; from a callback (`fromCallback`) a sprite taken out is let go of half the time.
        // Nothing the edit picked is touched once the engine has been called: a callback may have
        // freed it.
        edit = [&](int fromCallback) {
            const std::vector<Sprite*> tree = treeOf(node);
            Node* parent = tree.empty() || pick(4) == 0 ? static_cast<Node*>(node) : tree[pick(tree.size())];
            switch (pick(fromCallback ? 6 : 10)) {
                case 0:
                    if (tree.size() < 40) add(parent, newSprite());
                    break;
                case 1:
                    if (!outside.empty()) {
                        const size_t i = pick(outside.size());
                        Sprite* back = outside[i];
                        outside.erase(outside.begin() + static_cast<std::ptrdiff_t>(i));
                        if (back->getParent() == nullptr) add(parent, back);
                        back->release();
                    }
                    break;
                case 2:
                    if (!tree.empty()) {
                        Sprite* leaving = tree[pick(tree.size())];
                        if (!fromCallback || pick(2) == 0) {
                            leaving->retain();
                            outside.push_back(leaving);
                        }
                        leaving->removeFromParent();
                    }
                    break;
                case 3:
                    if (!tree.empty()) tree[pick(tree.size())]->setLocalZOrder(z());
                    break;
                case 4:
                    if (!tree.empty()) tree[pick(tree.size())]->sortAllChildren();
                    break;
                case 5:
                    if (pick(4) == 0) {
                        for (Sprite* child : treeOf(parent)) {
                            if (child->getParent() == parent && (!fromCallback || pick(2) == 0)) {
                                child->retain();
                                outside.push_back(child);
                            }
                        }
                        parent->removeAllChildren();
                    }
                    break;
                case 6:
                    if (!outside.empty()) outside[pick(outside.size())]->setBatchNode(node);
                    break;
                default:
                    if (!outside.empty()) {
                        Sprite* alone = outside[pick(outside.size())];
                        if (pick(2) == 0) {
                            alone->sortAllChildren();
                        } else {
                            alone->visit(gl->renderer(), Mat4::IDENTITY, 0);
                            gl->renderer()->clean();
                        }
                    }
                    break;
            }
        };

        for (int step = 0; step < 3000; ++step) {
            if (pick(10) != 0) {
                callbackEdits = 3;
                edit(0);
                callbackEdits = 0;
                continue;
            }
            root->visit(gl->renderer(), Mat4::IDENTITY, 0);
            gl->renderer()->clean();
            const std::vector<Sprite*> tree = treeOf(node);
            std::vector<Sprite*> drawingOrder;
            std::function<void(Sprite*)> place = [&](Sprite* s) {
                bool placed = false;
                for (Node* child : s->getChildren()) {
                    if (!placed && child->getLocalZOrder() >= 0) {
                        drawingOrder.push_back(s);
                        placed = true;
                    }
                    place(static_cast<Sprite*>(child));
                }
                if (!placed) drawingOrder.push_back(s);
            };
            std::vector<Node*> parents{node};
            parents.insert(parents.end(), tree.begin(), tree.end());
            for (Node* p : parents) {
                const auto& children = p->getChildren();
                for (ssize_t i = 1; i < children.size(); ++i) {
                    ASSERT_LE(children.at(i - 1)->getLocalZOrder(), children.at(i)->getLocalZOrder()) << "step " << step;
                }
            }
            for (Node* child : node->getChildren()) place(static_cast<Sprite*>(child));
            ASSERT_NO_FATAL_FAILURE(expectAtlasInDrawingOrder(node, drawingOrder)) << "step " << step;
            for (Sprite* s : drawingOrder) ASSERT_EQ(s->getBatchNode(), node) << "step " << step;

            ASSERT_EQ(callProblems, std::vector<std::string>{}) << "step " << step;
            std::vector<Sprite*> everySprite = tree;
            for (Sprite* s : outside) {
                everySprite.push_back(s);
                for (Sprite* below : treeOf(s)) everySprite.push_back(below);
            }
            for (Sprite* s : everySprite) {
                expectPlacedInItsTree(s, root);
                ASSERT_FALSE(HasFailure()) << "step " << step;
                ASSERT_EQ(s->isRunning(), runningByCalls[s]) << "step " << step;
                if (s->isRunning() && stage == SceneStage::TransitionFinished) {
                    ASSERT_TRUE(heardByCalls[s])
                        << "step " << step << ": runs in a finished tree and never heard it finish";
                }
            }
            // The frame ends: what only the pool held goes, and the tree alone holds its sprites.
            PoolManager::getInstance()->getCurrentPool()->clear();
        }
        // The sprites' callbacks reach this seed's state: the tree goes while it is here.
        root->onExit();
        root->removeAllChildren();
        for (Sprite* s : outside) s->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

// A sprite whose onEnter adds a sprite of its own joins a running batch with it however full the
// atlas is, by either form of addChild: the batch makes room for each sprite as it joins, and
// draws both.
TEST_F(SpriteBatchNodeTest, ASpriteThatAddsAChildAsItEntersJoinsTheBatchWithIt) {
    struct Row {
        int before;  // sprites in the batch already; it holds 29 quads
        bool byTag;  // addChild(child, z, tag), or addChild(child)
    };
    const Row rows[] = {{0, false}, {27, false}, {28, false}, {29, false}, {28, true}};
    for (const SceneStage stage : kSceneStages) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::to_string(row.before) + (row.byTag ? " before, added by tag, " : " before, ") +
                         nameOf(stage));
            root->removeAllChildren();
            bringTo(root, stage);
            SpriteBatchNode* node = batch();
            for (int i = 0; i < row.before; ++i) node->addChild(sprite(4, 4));
            Sprite* parent = sprite(30, 30);
            Sprite* child = sprite(20, 20);  // in the parent's space: centred on (46, 46)
            parent->setOnEnterCallback([parent, child] { parent->addChild(child); });
            // The frame ends: the tree alone holds the batch and its sprites.
            parent->retain();
            child->retain();
            PoolManager::getInstance()->getCurrentPool()->clear();
            if (row.byTag) {
                node->addChild(parent, 0, 7);
            } else {
                node->addChild(parent);
            }
            parent->release();
            child->release();
            renderScene();
            EXPECT_EQ(node->getTextureAtlas()->getTotalQuads(), row.before + 2);
            EXPECT_EQ(child->getBatchNode(), node);
            EXPECT_EQ(colourAt(46, 46), Color3B(255, 0, 0));
            root->onExit();
        }
    }
}

// A batch that a sprite's onEnter takes out of the scene, letting go of it, lives until its
// addChild is done; the sprite ends with no parent and no batch, stopped.
TEST_F(SpriteBatchNodeTest, ABatchTakenOutByTheSpriteItAddsFinishesAddingIt) {
    for (const SceneStage stage : kSceneStages) {
        SCOPED_TRACE(nameOf(stage));
        bringTo(root, stage);
        SpriteBatchNode* node = batch();
        Sprite* s = sprite(4, 4);
        s->retain();
        PoolManager::getInstance()->getCurrentPool()->clear();  // the root alone holds the batch
        s->setOnEnterCallback([node] { node->removeFromParent(); });
        node->addChild(s);
        EXPECT_EQ(root->getChildrenCount(), 0);
        EXPECT_EQ(s->getParent(), nullptr);
        EXPECT_EQ(s->getBatchNode(), nullptr);
        EXPECT_FALSE(s->isRunning());
        s->release();
        root->onExit();
    }
}

// The caller of a batch's addChild hands the sprite's only reference to the sprite's callbacks (or
// its child's), which let go of it and take it out: the addition ends on a sprite that lives until
// it is done, and the batch draws what it held before.
TEST_F(SpriteBatchNodeTest, ASpriteWhoseCallbacksLetGoOfItsOnlyReferenceFinishesBeingAdded) {
    for (const SceneStage stage : kSceneStages) {
        for (const LettingGoCase& c : kCallbacksThatLetGoOfTheAddedNode) {
            SCOPED_TRACE(std::string(c.name) + ", " + nameOf(stage));
            root->removeAllChildren();
            bringTo(root, stage);
            SpriteBatchNode* node = batch();
            Sprite* staying = sprite(4, 4);
            node->addChild(staying);
            Sprite* added = sprite(30, 30);
            Sprite* child = sprite(20, 20);
            added->addChild(child);
            added->retain();  // the caller's reference, handed to the callbacks
            child->retain();  // kept to look at once its parent is gone
            c.arrange(added, child);
            PoolManager::getInstance()->getCurrentPool()->clear();

            node->addChild(added);
            EXPECT_EQ(root->getChildrenCount(), 1);
            EXPECT_EQ(child->getParent(), nullptr);
            EXPECT_EQ(child->getBatchNode(), nullptr);
            EXPECT_FALSE(child->isRunning());
            renderScene();
            expectAtlasInDrawingOrder(node, {staying});
            child->release();
            root->onExit();
        }
    }
}

// A sprite whose children were put in another order while it drew itself (after its parent was
// last drawn) joins a batch with that order.
TEST_F(SpriteBatchNodeTest, ASubtreeReorderedWhileDrawnAloneJoinsInOrder) {
    Sprite* p = sprite(8, 8);
    Sprite* b = sprite(4, 4);
    Sprite* d1 = sprite(1, 1);
    Sprite* d2 = sprite(2, 2);
    p->addChild(b);
    root->addChild(p);
    renderScene();
    b->addChild(d1, 2);
    b->addChild(d2, 1);
    p->retain();
    root->removeChild(p, false);
    SpriteBatchNode* node = batch();
    node->addChild(p);
    p->release();
    renderScene();
    expectAtlasInDrawingOrder(node, {p, b, d2, d1});

    d1->setLocalZOrder(-1);
    renderScene();
    expectAtlasInDrawingOrder(node, {p, d1, b, d2});
}

// A batch places its sprites with one order of arrival, so children of equal z tell apart only by
// their order in the list. Taken out of the batch and drawn alone, with one more child of the
// same z, the sprite keeps them in that order, the new one last.
TEST_F(SpriteBatchNodeTest, ChildrenOfEqualZKeepTheirOrderWhenTheirParentLeavesTheBatch) {
    SpriteBatchNode* node = batch();
    Sprite* parent = sprite(8, 8);
    node->addChild(parent);
    std::vector<Node*> children;
    for (int i = 0; i < 20; ++i) {
        children.push_back(sprite(static_cast<float>(i), 0));
        parent->addChild(children.back(), 0);
    }
    renderScene();
    EXPECT_EQ(std::vector<Node*>(parent->getChildren().begin(), parent->getChildren().end()), children);

    parent->retain();
    parent->removeFromParent();
    root->addChild(parent);
    parent->release();
    renderScene();
    EXPECT_EQ(std::vector<Node*>(parent->getChildren().begin(), parent->getChildren().end()), children);

    children.push_back(sprite(20, 0));
    parent->addChild(children.back(), 0);
    renderScene();
    EXPECT_EQ(std::vector<Node*>(parent->getChildren().begin(), parent->getChildren().end()), children);
}

// A sprite pointed at a batch by hand (setBatchNode, or a quad put in the batch) isn't in the
// batch's tree: its children join no batch until it joins the tree, and then the one it joins,
// each listed once.
TEST_F(SpriteBatchNodeTest, ChildrenOfASpriteGivenABatchByHandJoinOnlyTheBatchThatHoldsIt) {
    static std::string logged;
    setLogConsoleHook([](const char* message) { logged += message; });
    const struct {
        const char* name;
        void (*pointAt)(SpriteBatchNode* node, Sprite* sprite);
    } ways[] = {
        {"setBatchNode", [](SpriteBatchNode* node, Sprite* s) { s->setBatchNode(node); }},
        {"insertQuadFromSprite", [](SpriteBatchNode* node, Sprite* s) { node->insertQuadFromSprite(s, 0); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        root->removeAllChildren();
        SpriteBatchNode* node = batch();
        Sprite* p = sprite(8, 8);
        Sprite* c = sprite(4, 4);
        c->retain();
        way.pointAt(node, p);
        p->addChild(c);
        EXPECT_TRUE(node->getDescendants().empty());
        EXPECT_EQ(c->getBatchNode(), nullptr);

        node->addChild(p);
        EXPECT_EQ(node->getDescendants(), (std::vector<Sprite*>{p, c}));
        EXPECT_EQ(c->getBatchNode(), node);
        renderScene();
        EXPECT_EQ(node->getDescendants(), (std::vector<Sprite*>{p, c}));

        p->removeChild(c, true);
        EXPECT_EQ(node->getDescendants(), std::vector<Sprite*>{p});
        EXPECT_EQ(c->getBatchNode(), nullptr);
        c->release();
        node->removeAllChildren();
        EXPECT_TRUE(node->getDescendants().empty());
        renderScene();
    }

    // Pointed at one batch and added to another: the children go with it to the other.
    root->removeAllChildren();
    SpriteBatchNode* first = batch();
    SpriteBatchNode* second = batch();
    Sprite* p = sprite(8, 8);
    Sprite* c = sprite(4, 4);
    p->setBatchNode(first);
    p->addChild(c);
    second->addChild(p);
    logged.clear();
    renderScene();
    p->reorderChild(c, 1);
    renderScene();
    EXPECT_TRUE(first->getDescendants().empty());
    expectAtlasInDrawingOrder(second, {p, c});
    EXPECT_EQ(c->getBatchNode(), second);
    EXPECT_EQ(logged.find("refuses"), std::string::npos) << logged;
    setLogConsoleHook(nullptr);
}

// Exit callbacks that change a batch's tree while a sprite is taken out of it (a sprite added, the
// leaving sprite taken out again and added back, the parent emptied again) leave every sprite in
// the tree that holds it, drawn from its own quad and running with it (having heard that a
// finished transition finished), or in none, stopped and pointing at no batch; once the batch is
// gone, none points at it.
TEST_F(SpriteBatchNodeTest, ExitCallbacksChangingTheTreeDuringARemovalLeaveEachSpriteInATreeOrInNone) {
    struct Case {
        const char* name;
        bool underASprite;  // x's parent: a sprite of the batch, or the batch itself
        bool all;           // the parent's removeAllChildren, or its removeChild(x)
        void (*onExitOfX)(Node* parent, Sprite* x, Sprite* y);
        bool yStays;
    };
    const auto addY = [](Node* parent, Sprite*, Sprite* y) { parent->addChild(y); };
    const auto outAgainAndBack = [](Node* parent, Sprite* x, Sprite* y) {
        x->removeFromParent();
        parent->addChild(x);
        parent->addChild(y);
    };
    const auto emptiedAgain = [](Node* parent, Sprite*, Sprite* y) {
        parent->addChild(y);
        parent->removeAllChildren();
    };
    const Case cases[] = {
        {"batch emptied, y added", false, true, addY, true},
        {"batch emptied, x out again and back", false, true, outAgainAndBack, true},
        {"batch emptied, emptied again", false, true, emptiedAgain, false},
        {"x removed from the batch, y added", false, false, addY, true},
        {"x removed from the batch, x out again and back", false, false, outAgainAndBack, true},
        {"sprite emptied, y added", true, true, addY, true},
        {"x removed from a sprite, x out again and back", true, false, outAgainAndBack, true},
    };
    for (const SceneStage stage : kSceneStages) {
        bringTo(root, stage);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + nameOf(stage));
            SpriteBatchNode* node = batch();
            CallbackSprite* holder = CallbackSprite::create(20, 20);
            CallbackSprite* other = CallbackSprite::create(30, 30);
            CallbackSprite* x = CallbackSprite::create(4, 4);
            CallbackSprite* y = CallbackSprite::create(12, 12);
            node->addChild(holder);
            node->addChild(other);
            Node* parent = c.underASprite ? static_cast<Node*>(holder) : node;
            parent->addChild(x);
            const std::vector<CallbackSprite*> sprites{holder, other, x, y};
            node->retain();
            for (Sprite* s : sprites) s->retain();
            PoolManager::getInstance()->getCurrentPool()->clear();
            bool called = false;
            x->setOnExitCallback([&] {
                if (!called) {
                    called = true;
                    c.onExitOfX(parent, x, y);
                }
            });
            renderScene();

            if (c.all) {
                parent->removeAllChildren();
            } else {
                parent->removeChild(x);
            }
            EXPECT_EQ(x->getParent(), nullptr);
            EXPECT_EQ(y->getParent(), c.yStays ? parent : nullptr);
            for (CallbackSprite* s : sprites) {
                expectPlacedInItsTree(s, root);
                if (s->getParent() == nullptr) {
                    EXPECT_EQ(s->getBatchNode(), nullptr);
                } else {
                    EXPECT_EQ(s->getBatchNode(), node);
                }
                if (s->isRunning() && stage == SceneStage::TransitionFinished) {
                    EXPECT_TRUE(s->transitionFinished()) << "runs in a finished tree and never heard it finish";
                }
            }
            renderScene();
            std::vector<Sprite*> drawingOrder;  // every z is 0: each sprite before its children
            std::function<void(Node*)> place = [&](Node* from) {
                for (Node* child : from->getChildren()) {
                    drawingOrder.push_back(static_cast<Sprite*>(child));
                    place(child);
                }
            };
            place(node);
            expectAtlasInDrawingOrder(node, drawingOrder);

            // The sprites outlive the batch, and reach nothing of it when they next change.
            root->removeChild(node);
            node->release();
            for (Sprite* s : sprites) {
                EXPECT_EQ(s->getBatchNode(), nullptr);
                s->addChild(sprite());
                s->release();
            }
        }
        root->onExit();
    }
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
