/*
 * Tests how a node turns its placement into its matrices: position, anchor, content size, scale,
 * rotation, skew, z and an additional matrix become the node-to-parent, world and model-view
 * matrices. They also test how visits pass change flags down the tree. Each test makes nodes
 * through the NodeTest fixture's make, places them, and compares the results with hand-worked
 * matrices built by the matrix helper. Where a visit computes the model-view matrix, the reference
 * is the full Mat4 product, compared bit for bit. Visits run either through visitTree or through
 * visit with a null renderer, a parent matrix and zero flags, and RecordingNode keeps the flags,
 * renderer and matrix of its last draw. Later tests cover the director's model-view stack,
 * normalized positions, the physics hooks and the link between position z and global z order.
 */
#include <cfloat>
#include <cstring>
#include <functional>
#include <limits>

#include "NodeTestSupport.h"
#include "tovik/2d/Scene.h"

namespace tovik {
namespace {

// A matrix with the 2D linear part (a, b) first column, (c, d) second column, the translation
// (tx, ty, tz) and the z scale sz.
Mat4 matrix(float a, float b, float c, float d, float tx, float ty, float sz = 1, float tz = 0) {
    Mat4 m;
    // The array is column-major, so m[0] and m[1] are where the x axis goes, m[4] and m[5] are
    // where the y axis goes, and m[12] to m[14] are the translation.
    m.m[0] = a;
    m.m[1] = b;
    m.m[4] = c;
    m.m[5] = d;
    m.m[10] = sz;
    m.m[12] = tx;
    m.m[13] = ty;
    m.m[14] = tz;
    return m;
}

// The 1e-4 tolerance absorbs the rounding of sines and cosines in the hand-worked cases; tests
// that need exact results use EXPECT_EQ or memcmp instead.
void expectMatrixNear(const Mat4& actual, const Mat4& expected, const std::string& what) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(actual.m[i], expected.m[i], 1e-4f) << what << ", element " << i;
    }
}

// One table row: a label for failure messages, a function that places a fresh node, and the
// node-to-parent matrix that placement must yield.
struct TransformCase {
    const char* name;
    std::function<void(Node*)> place;
    Mat4 expected;
};

// Expected matrices worked out by hand from the placement; positive angles turn clockwise, so
// a 90-degree rotation takes the x axis to (0, -1).
const float kCos30 = 0.8660254f;
const TransformCase kTransformCases[] = {
    {"position", [](Node* n) { n->setPosition(10, 20); }, matrix(1, 0, 0, 1, 10, 20)},
    {"anchor in the centre puts the anchor on the position",
     [](Node* n) {
         // With a size of 100 x 50, the centre anchor sits at (50, 25) inside the node, so putting
         // it on (200, 100) leaves the origin at (150, 75).
         n->setContentSize(Size(100, 50));
         n->setAnchorPoint(Vec2(0.5f, 0.5f));
         n->setPosition(200, 100);
     },
     matrix(1, 0, 0, 1, 150, 75)},
    {"content size given after the anchor",
     [](Node* n) {
         // The anchor is a fraction, so its point is worked out again when the size arrives: (5,
         // 10) for 10 x 20, which gives (100 - 5, 100 - 10) = (95, 90).
         n->setAnchorPoint(Vec2(0.5f, 0.5f));
         n->setContentSize(Size(10, 20));
         n->setPosition(100, 100);
     },
     matrix(1, 0, 0, 1, 95, 90)},
    {"ignoring the anchor puts the bottom-left corner on the position",
     [](Node* n) {
         n->setContentSize(Size(100, 50));
         n->setAnchorPoint(Vec2(0.5f, 0.5f));
         n->setPosition(200, 100);
         // This is the same placement as the centre-anchor case, but ignoring the anchor drops the
         // (50, 25) offset, so the translation is the position itself.
         n->ignoreAnchorPointForPosition(true);
     },
     matrix(1, 0, 0, 1, 200, 100)},
    {"scale about the anchor",
     [](Node* n) {
         // The anchor (5, 5) must stay put, so the translation is minus the scaled anchor: (-2 x
         // 5, -3 x 5) = (-10, -15).
         n->setContentSize(Size(10, 10));
         n->setAnchorPoint(Vec2(0.5f, 0.5f));
         n->setScale(2, 3);
     },
     matrix(2, 0, 0, 3, -10, -15)},
    {"rotation is clockwise", [](Node* n) {
         // With no content size the anchor point is the origin, so the translation is just the
         // position and only the axes turn.
         n->setPosition(5, 5);
         n->setRotation(90);
     },
     matrix(0, -1, 1, 0, 5, 5)},
    {"rotation about the anchor",
     [](Node* n) {
         // The quarter turn sends the anchor (5, 10) to (0 x 5 + 1 x 10, -1 x 5 + 0 x 10) = (10,
         // -5), and taking that from (100, 100) gives (90, 105).
         n->setContentSize(Size(10, 20));
         n->setAnchorPoint(Vec2(0.5f, 0.5f));
         n->setPosition(100, 100);
         n->setRotation(90);
     },
     matrix(0, -1, 1, 0, 90, 105)},
    {"rotation skew X turns the y axis only", [](Node* n) { n->setRotationSkewX(30); },
     matrix(1, 0, 0.5f, kCos30, 0, 0)},
    {"rotation skew Y turns the x axis only", [](Node* n) { n->setRotationSkewY(30); },
     matrix(kCos30, -0.5f, 0, 1, 0, 0)},
    {"skew X", [](Node* n) {
         // tan 45 = 1 lands in b, the y part of the x axis. No size means no anchor offset, so the
         // translation is (3, 4).
         n->setPosition(3, 4);
         n->setSkewX(45);
     },
     matrix(1, 1, 0, 1, 3, 4)},
    {"skew Y about the anchor",
     [](Node* n) {
         // Skew Y puts tan 45 = 1 in c. The anchor (5, 5) then maps to (5 + 5, 5) = (10, 5), so
         // the translation is (-10, -5).
         n->setContentSize(Size(10, 10));
         n->setAnchorPoint(Vec2(0.5f, 0.5f));
         n->setSkewY(45);
     },
     matrix(1, 0, 1, 1, -10, -5)},
    {"scale and skew about the anchor",
     [](Node* n) {
         // The uniform setScale also scales z, so sz = 2, and the skew after the scale gives b = 2
         // x tan 45 = 2. The anchor (5, 5) maps to (10, 20), hence the translation (-10, -20).
         n->setContentSize(Size(10, 10));
         n->setAnchorPoint(Vec2(0.5f, 0.5f));
         n->setScale(2);
         n->setSkewX(45);
     },
     matrix(2, 2, 0, 2, -10, -20, 2)},
    {"scale and half a turn", [](Node* n) {
         // Half a turn negates both axes. cos 180 and sin 180 come out close enough to -1 and 0
         // for the 1e-4 tolerance.
         n->setScale(2);
         n->setRotation(180);
     },
     matrix(-2, 0, 0, -2, 0, 0, 2)},
    {"position z", [](Node* n) { n->setPositionZ(7); }, matrix(1, 0, 0, 1, 0, 0, 1, 7)},
    {"3D rotation about Y turns about the anchor",
     [](Node* n) {
         // Half a turn about y negates x and z (sz = -1) and leaves y alone. The anchor (5, 5)
         // maps to (-5, 5), so the translation is (5, -5).
         n->setContentSize(Size(10, 10));
         n->setAnchorPoint(Vec2(0.5f, 0.5f));
         n->setRotation3D(Vec3(0, 180, 0));
     },
     matrix(-1, 0, 0, 1, 5, -5, -1)},
    {"additional transform is applied first",
     [](Node* n) {
         // The additional matrix is multiplied on the right: its offset (1, 2) is scaled to (2, 4)
         // and then moved by the position (10, 0), which gives (12, 4).
         n->setPosition(10, 0);
         n->setScale(2);
         Mat4 extra;
         extra.translate(1, 2, 0);
         n->setAdditionalTransform(&extra);
     },
     matrix(2, 0, 0, 2, 12, 4, 2)},
};

class NodeTransformTest : public NodeTest {};

TEST_F(NodeTransformTest, NodeToParentMatchesHandComputedMatrices) {
    // Each case gets a fresh node. The product with getParentToNodeTransform checks that the
    // inverse matches the matrix for every placement, including the 3D and additional-matrix ones.
    for (const TransformCase& c : kTransformCases) {
        Node* node = make("n");
        c.place(node);
        expectMatrixNear(node->getNodeToParentTransform(), c.expected, c.name);
        expectMatrixNear(node->getNodeToParentTransform() * node->getParentToNodeTransform(), Mat4::IDENTITY,
                         std::string(c.name) + " (inverse)");
    }
}

TEST_F(NodeTransformTest, AffineFormsAndBoundingBoxFollowTheMatrix) {
    Node* node = make("n");
    node->setContentSize(Size(100, 50));
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    node->setPosition(200, 100);
    // With no rotation the box is the content rectangle moved by the (150, 75) translation from
    // the centre-anchor case.
    Rect box = node->getBoundingBox();
    EXPECT_TRUE(box.equals(Rect(150, 75, 100, 50))) << box.origin.x << "," << box.origin.y;

    // The quarter turn sends the anchor (50, 25) to (25, -50), so the translation becomes (200 -
    // 25, 100 + 50) = (175, 150).
    node->setRotation(90);
    const AffineTransform t = node->getNodeToParentAffineTransform();
    EXPECT_NEAR(t.a, 0, 1e-5f);
    EXPECT_NEAR(t.b, -1, 1e-5f);
    EXPECT_NEAR(t.c, 1, 1e-5f);
    EXPECT_NEAR(t.tx, 175, 1e-4f);
    EXPECT_NEAR(t.ty, 150, 1e-4f);
    // A quarter turn about the centre: 50 wide, 100 high, same centre.
    box = node->getBoundingBox();
    // Corners map as x' = y + 175 and y' = 150 - x. Over the 100 x 50 content, x' spans 175 to 225
    // and y' spans 50 to 150.
    EXPECT_NEAR(box.origin.x, 175, 1e-3f);
    EXPECT_NEAR(box.origin.y, 50, 1e-3f);
    EXPECT_NEAR(box.size.width, 50, 1e-3f);
    EXPECT_NEAR(box.size.height, 100, 1e-3f);
}

TEST_F(NodeTransformTest, WorldTransformsComposeTheAncestors) {
    Node* parent = make("parent");
    parent->setPosition(100, 0);
    parent->setRotation(90);
    Node* child = make("child");
    child->setPosition(10, 0);
    Node* grandchild = make("grandchild");
    grandchild->setPosition(0, 5);
    grandchild->setScale(2, 2);
    parent->addChild(child);
    child->addChild(grandchild);

    // The child's origin: (10, 0) turned a quarter clockwise is (0, -10), then moved by the parent.
    EXPECT_TRUE(child->convertToWorldSpace(Vec2::ZERO).equals(Vec2(100, -10)));
    // The linear part is the parent's quarter turn times scale 2. The grandchild's origin, (0, 5)
    // in the child, is (10, 5) in the parent; the turn sends that to (5, -10), and adding (100, 0)
    // gives (105, -10).
    const Mat4 expected = matrix(0, -2, 2, 0, 105, -10);
    expectMatrixNear(grandchild->getNodeToWorldTransform(), expected, "matrix");

    const AffineTransform affine = grandchild->getNodeToWorldAffineTransform();
    expectMatrixNear(matrix(affine.a, affine.b, affine.c, affine.d, affine.tx, affine.ty), expected, "affine");
    const AffineTransform inverse = grandchild->getWorldToNodeAffineTransform();
    // The world image of the grandchild's origin must map back to (0, 0) through the inverse
    // affine form.
    const Vec2 back = __TKPointApplyAffineTransform(Vec2(105, -10), inverse);
    EXPECT_NEAR(back.x, 0, 1e-4f);
    EXPECT_NEAR(back.y, 0, 1e-4f);

    // (107, -10) is (2, 0) away from the origin. Solving through the columns (0, -2) and (2, 0)
    // gives 2y = 2 and -2x = 0, so the local point is (0, 1).
    const Vec2 local = grandchild->convertToNodeSpace(Vec2(107, -10));
    EXPECT_NEAR(local.x, 0, 1e-4f);
    EXPECT_NEAR(local.y, 1, 1e-4f);
    expectMatrixNear(grandchild->getWorldToNodeTransform() * grandchild->getNodeToWorldTransform(), Mat4::IDENTITY,
                     "world to node");

    // A visit from the root computes the same matrices.
    visitTree(parent);
    expectMatrixNear(grandchild->getModelViewTransform(), expected, "model-view");

    // Relative to the anchor: the anchor lands on the position whatever the size.
    child->setContentSize(Size(4, 4));
    child->setAnchorPoint(Vec2(0.5f, 0.5f));
    // Size 4 x 4 with a centre anchor puts the anchor at (2, 2). AR conversion measures from it,
    // so its zero stays on the child's world origin (100, -10).
    const Vec2 ar = child->convertToWorldSpaceAR(Vec2::ZERO);
    EXPECT_NEAR(ar.x, 100, 1e-4f);
    EXPECT_NEAR(ar.y, -10, 1e-4f);
}

// The model-view matrix of a flat scene is built without the full 4 x 4 product; whatever the
// placements, it must equal that product element for element, and scenes with 3D turns or extra
// matrices must still get the full one.
TEST_F(NodeTransformTest, ModelViewIsExactlyTheParentsTimesTheNodesMatrix) {
    Mat4 perspective = Mat4::IDENTITY;
    // In column-major order m[11] feeds z into w. That takes the matrix out of the plane, so a
    // visit under it must use the full product.
    perspective.m[11] = -0.001f;
    struct Placement {
        const char* name;
        std::function<void(Node*)> place;
    };
    const Placement placements[] = {
        {"moved", [](Node* n) { n->setPosition(12.3f, -4.56f); }},
        {"turned about the centre",
         [](Node* n) {
             n->setContentSize(Size(33, 17));
             n->setAnchorPoint(Vec2(0.5f, 0.5f));
             n->setPosition(101.7f, 57.1f);
             n->setRotation(37.3f);
             n->setScale(1.37f, 0.71f);
         }},
        {"rotation skews apart",
         [](Node* n) {
             n->setContentSize(Size(10, 20));
             n->setAnchorPoint(Vec2(0.25f, 0.75f));
             n->setRotationSkewX(12);
             n->setRotationSkewY(-40);
             n->setPosition(3, 4);
         }},
        {"skewed", [](Node* n) {
             n->setContentSize(Size(8, 8));
             n->setAnchorPoint(Vec2(0.5f, 0.5f));
             n->setSkewX(15);
             n->setSkewY(-7);
             n->setPositionZ(2);
         }},
        {"turned in 3D", [](Node* n) { n->setRotation3D(Vec3(20, 30, 10)); }},
        {"with a perspective matrix", [perspective](Node* n) { n->setAdditionalTransform(&perspective); }},
    };
    // The three parent matrices are the identity, a planar one with a z scale and z offset, and
    // the perspective one. Every outer and inner placement pair runs under each, 6 x 6 x 3 runs in
    // all.
    const Mat4 parentTransforms[] = {Mat4::IDENTITY, matrix(0.5f, 0.25f, -0.25f, 0.5f, 7, 9, 2, 3), perspective};
    for (const Placement& outer : placements) {
        for (const Placement& inner : placements) {
            for (const Mat4& top : parentTransforms) {
                SCOPED_TRACE(std::string(outer.name) + " / " + inner.name);
                Node* parent = make("parent");
                Node* child = make("child");
                outer.place(parent);
                inner.place(child);
                parent->addChild(child);
                // The parent is visited with top as the matrix above it and zero incoming flags,
                // and the child's model-view matrix is computed in the same visit.
                parent->visit(nullptr, top, 0);
                const Mat4 expectedParent = top * parent->getNodeToParentTransform();
                const Mat4 expected = expectedParent * child->getNodeToParentTransform();
                for (int i = 0; i < 16; ++i) {
                    // This is exact equality, not a tolerance: the visit's result must match the
                    // Mat4 product float for float.
                    EXPECT_EQ(parent->getModelViewTransform().m[i], expectedParent.m[i]) << "parent, element " << i;
                    EXPECT_EQ(child->getModelViewTransform().m[i], expected.m[i]) << "child, element " << i;
                }
            }
        }
    }
}

// Under a parent whose model-view matrix is the identity, a child's matrix is its own, with
// every bit the planar product gives: signed zeros come out +0, and a term that is infinite or
// NaN spreads NaN where the product multiplies it by zero. The reference is the same child
// visited on its own with a copy of the identity, which the visit can't tell from any other
// planar matrix.
TEST_F(NodeTransformTest, AChildOfTheIdentityGetsThePlanarProductToTheBit) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct OwnMatrix {
        const char* name;
        Mat4 matrix;
    };
    const OwnMatrix cases[] = {
        {"turned and scaled", matrix(0.8f, -0.6f, 1.2f, 1.6f, 101.5f, -7.25f, 1.5f, 2)},
        {"negative zeros", matrix(-0.0f, -0.0f, -0.0f, -0.0f, -0.0f, -0.0f, -0.0f, -0.0f)},
        {"an infinite scale", matrix(inf, 0, 0, 1, 3, 4)},
        {"an infinite offset", matrix(1, 0, 0, 1, -inf, 4)},
        {"a NaN term", matrix(1, nan, 0, 1, 3, 4)},
        {"an infinite depth", matrix(1, 0, 0, 1, 3, 4, inf, -inf)},
    };
    const Mat4 identityCopy = Mat4::IDENTITY;
    for (const OwnMatrix& c : cases) {
        SCOPED_TRACE(c.name);
        Node* parent = make("parent");
        Node* child = make("child");
        Node* alone = make("alone");
        parent->addChild(child);
        // The matrix is installed directly, so infinities, NaN and negative zeros reach the visit
        // without passing through the placement setters.
        child->setNodeToParentTransform(c.matrix);
        alone->setNodeToParentTransform(c.matrix);
        parent->visit(nullptr, Mat4::IDENTITY, 0);
        alone->visit(nullptr, identityCopy, 0);
        // memcmp compares bits, so -0 against +0 and differing NaN bits count as mismatches where
        // == would not. ASSERT ends the case if the parent's own matrix is not the exact identity.
        ASSERT_EQ(std::memcmp(parent->getModelViewTransform().m, Mat4::IDENTITY.m, sizeof(Mat4::IDENTITY.m)), 0);
        EXPECT_EQ(std::memcmp(child->getModelViewTransform().m, alone->getModelViewTransform().m, sizeof(Mat4::IDENTITY.m)),
                  0);
    }
}

// Whether the parent's matrix is the identity is worked out again after it changes, either way.
TEST_F(NodeTransformTest, AChildFollowsItsParentInAndOutOfTheIdentity) {
    Node* parent = make("parent");
    Node* child = make("child");
    parent->addChild(child);
    child->setPosition(10, 20);
    // These are the child's expected x translations per step: 10 under the parent at the origin,
    // 15 with the parent moved by 5, 10 again once it returns, and still 10 after the child's
    // scale.
    const float expectedX[] = {10, 15, 10, 10};
    const std::function<void()> steps[] = {[] {}, [&] { parent->setPosition(5, 0); }, [&] { parent->setPosition(0, 0); },
                                           [&] { child->setScale(2); }};
    for (int i = 0; i < 4; ++i) {
        steps[i]();
        // A fresh visit after each step checks that the result is rebuilt both when the parent's
        // matrix leaves the identity and when it comes back.
        parent->visit(nullptr, Mat4::IDENTITY, 0);
        const Mat4 expected = (Mat4::IDENTITY * parent->getNodeToParentTransform()) * child->getNodeToParentTransform();
        for (int e = 0; e < 16; ++e) {
            EXPECT_EQ(child->getModelViewTransform().m[e], expected.m[e]) << "step " << i << ", element " << e;
        }
        EXPECT_EQ(child->getModelViewTransform().m[12], expectedX[i]) << "step " << i;
    }
}

// A kind that hands out a matrix of its own instead of the node's cache: the visit multiplies
// that one, in full when it leaves the plane.
class OwnMatrixNode : public Node {
public:
    // The visit must multiply what this virtual call returns, not the node's own cached matrix.
    const Mat4& getNodeToParentTransform() const override { return own; }
    Mat4 own;
};

TEST_F(NodeTransformTest, AKindsOwnNodeToParentMatrixIsMultipliedAsItIs) {
    auto* child = new OwnMatrixNode();
    child->init();
    child->autorelease();
    child->own = matrix(0.5f, 0.25f, -0.25f, 0.5f, 7, 9, 2, 3);
    // The m[11] term gives the matrix a perspective part, so the product cannot stay planar.
    child->own.m[11] = -0.001f;
    Node* parent = make("parent");
    parent->setPosition(5, 6);
    parent->addChild(child);
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    const Mat4 expected = (Mat4::IDENTITY * parent->getNodeToParentTransform()) * child->own;
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(child->getModelViewTransform().m[i], expected.m[i]) << "element " << i;
    }
}

TEST_F(NodeTransformTest, VisitFlagsMarkOnlyWhatChanged) {
    RecordingNode* root = make("root");
    RecordingNode* a = make("a");
    RecordingNode* a1 = make("a1");
    RecordingNode* b = make("b");
    root->addChild(a);
    a->addChild(a1);
    root->addChild(b);
    // Reads each node's last draw flags in a fixed order: root, a, a1, b.
    auto flags = [&] {
        return std::vector<uint32_t>{root->lastFlags, a->lastFlags, a1->lastFlags, b->lastFlags};
    };
    using F = std::vector<uint32_t>;

    visitTree(root);
    EXPECT_EQ(flags(), (F{3, 3, 3, 3}));  // new nodes: placed and sized for the first time
    visitTree(root);
    EXPECT_EQ(flags(), (F{0, 0, 0, 0}));

    a->setPosition(5, 6);
    visitTree(root);
    // Moving a gives a, and through the visit its child a1, the transform bit 1. Root and b stay
    // at 0.
    EXPECT_EQ(flags(), (F{0, 1, 1, 0}));
    expectMatrixNear(a1->getModelViewTransform(), matrix(1, 0, 0, 1, 5, 6), "a1 follows a");

    b->setContentSize(Size(10, 10));
    visitTree(root);
    // Only b gets 3, the transform bit plus the size bit; b has no children to pass it to.
    EXPECT_EQ(flags(), (F{0, 0, 0, 3}));

    root->setContentSize(Size(1, 1));
    visitTree(root);
    // Root's size change gives 3 to every node below it, so both bits pass down the whole tree.
    EXPECT_EQ(flags(), (F{3, 3, 3, 3}));

    // Changes below the float epsilon, and values already held, mark nothing.
    a->setPosition(5 + FLT_EPSILON / 4, 6);
    a->setScaleX(1);
    a->setRotation(0);
    a->setSkewY(0);
    a->setLocalZOrder(0);
    visitTree(root);
    EXPECT_EQ(flags(), (F{0, 0, 0, 0}));
}

TEST_F(NodeTransformTest, CachedMatrixIsRebuiltOnlyAfterAPlacementChange) {
    RecordingNode* node = make("n");
    node->setPosition(1, 2);
    const Mat4 custom = matrix(3, 0, 0, 3, 7, 8);
    // setNodeToParentTransform replaces the cached matrix, and its inverse with it, until a
    // placement really changes.
    node->setNodeToParentTransform(custom);
    // The placement is unchanged, so the replaced matrix stands.
    expectMatrixNear(node->getNodeToParentTransform(), custom, "custom");
    expectMatrixNear(node->getParentToNodeTransform() * custom, Mat4::IDENTITY, "inverse of the custom matrix");
    // Setting the same position is no change, so the custom matrix survives. The visit still
    // reports the transform bit that the replacement raised.
    node->setPosition(1, 2);
    visitTree(node);
    EXPECT_EQ(node->lastFlags & FLAGS_TRANSFORM_DIRTY, 1u);
    expectMatrixNear(node->getModelViewTransform(), custom, "visited with the custom matrix");

    // A real change rebuilds the matrix from the placement alone: position (4, 2) with no scale or
    // turn, so the custom scale of 3 is gone.
    node->setPosition(4, 2);
    expectMatrixNear(node->getNodeToParentTransform(), matrix(1, 0, 0, 1, 4, 2), "rebuilt");
}

// The short path for plain placements is chosen by a flag the setters keep: each feature that
// leaves the plain case must take effect when set and leave no trace when taken back.
TEST_F(NodeTransformTest, APlacementLeavingAndReturningToThePlainCaseGetsTheRightMatrix) {
    const Mat4 extra = matrix(1, 0, 0, 1, 3, 4);
    struct Toggle {
        const char* name;
        std::function<void(Node*)> on;
        std::function<void(Node*)> off;
    };
    const Toggle toggles[] = {
        {"skew X", [](Node* n) { n->setSkewX(20); }, [](Node* n) { n->setSkewX(0); }},
        {"skew Y", [](Node* n) { n->setSkewY(-20); }, [](Node* n) { n->setSkewY(0); }},
        {"3D rotation", [](Node* n) { n->setRotation3D(Vec3(0, 180, 37)); },
         [](Node* n) { n->setRotation3D(Vec3(0, 0, 37)); }},
        {"additional transform", [&](Node* n) { n->setAdditionalTransform(&extra); },
         [](Node* n) { n->setAdditionalTransform(nullptr); }},
        {"ignored anchor", [](Node* n) { n->ignoreAnchorPointForPosition(true); },
         [](Node* n) { n->ignoreAnchorPointForPosition(false); }},
    };
    for (const Toggle& t : toggles) {
        Node* node = make("n");
        node->setContentSize(Size(30, 10));
        node->setAnchorPoint(Vec2(0.5f, 0.5f));
        node->setPosition(100, 50);
        // The base placement has a turn and unequal scales, so the plain matrix has nonzero terms
        // in every linear slot for the toggles to disturb.
        node->setRotation(37);
        node->setScale(1.5f, 2);
        // This is a copy taken before the toggle. Both checks use memcmp, so taking the feature
        // back must restore the plain matrix to the bit, not just closely.
        const Mat4 plain = node->getNodeToParentTransform();

        t.on(node);
        const Mat4 changed = node->getNodeToParentTransform();
        EXPECT_NE(std::memcmp(changed.m, plain.m, sizeof(plain.m)), 0) << t.name << " had no effect";

        t.off(node);
        const Mat4& back = node->getNodeToParentTransform();
        EXPECT_EQ(std::memcmp(back.m, plain.m, sizeof(plain.m)), 0) << t.name << " left a trace";
    }
}

TEST_F(NodeTransformTest, HiddenSubtreesAreSkippedAndCaughtUpWhenShown) {
    RecordingNode* root = make("root");
    RecordingNode* hidden = make("hidden");
    RecordingNode* inner = make("inner");
    root->addChild(hidden);
    hidden->addChild(inner);
    visitTree(root);
    hidden->setVisible(false);
    // Root moves while the subtree is hidden; the visit skips the hidden node and its child
    // entirely, so only root draws.
    root->setPosition(50, 0);
    log.clear();
    visitTree(root);
    EXPECT_EQ(log, (Log{"root"}));

    hidden->setVisible(true);
    log.clear();
    visitTree(root);
    EXPECT_EQ(log, (Log{"root", "hidden", "inner"}));
    // Once shown again, inner gets the transform bit it missed and a matrix moved by root's (50,
    // 0).
    EXPECT_EQ(inner->lastFlags, 1u);
    expectMatrixNear(inner->getModelViewTransform(), matrix(1, 0, 0, 1, 50, 0), "inner moved with root");
}

TEST_F(NodeTransformTest, NormalizedPositionFollowsTheParentsSize) {
    Node* parent = make("parent");
    parent->setContentSize(Size(200, 100));
    Node* child = make("child");
    parent->addChild(child);
    // The fractions apply to the parent's 200 x 100 size during the visit: (0.5 x 200, 0.25 x 100)
    // = (100, 25).
    child->setNormalizedPosition(Vec2(0.5f, 0.25f));
    visitTree(parent);
    EXPECT_TRUE(child->getPosition().equals(Vec2(100, 25)));

    // New fractions take effect at the next visit even when no size changed.
    child->setNormalizedPosition(Vec2(0.1f, 0.1f));
    visitTree(parent);
    EXPECT_TRUE(child->getPosition().equals(Vec2(20, 10)));

    parent->setContentSize(Size(400, 200));
    visitTree(parent);
    // The standing fractions (0.1, 0.1) of the new 400 x 200 size give (40, 20).
    EXPECT_TRUE(child->getPosition().equals(Vec2(40, 20)));
    expectMatrixNear(child->getModelViewTransform(), matrix(1, 0, 0, 1, 40, 20), "model-view");

    // An explicit position ends the normalized placement.
    child->setPosition(1, 1);
    parent->setContentSize(Size(10, 10));
    visitTree(parent);
    EXPECT_TRUE(child->getPosition().equals(Vec2(1, 1)));
}

TEST_F(NodeTransformTest, PlainVisitAndDrawUseTheDirectorsRendererAndModelViewStack) {
    Director* director = Director::getInstance();
    ASSERT_NE(director->getRenderer(), nullptr);
    RecordingNode* node = make("n");
    node->setPosition(1, 2);
    visitTree(node);

    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    // The stack top translates by (10, 0), so the node at (1, 2) is visited with translation (11,
    // 2).
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, matrix(1, 0, 0, 1, 10, 0));
    node->visit();
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    EXPECT_EQ(node->lastRenderer, director->getRenderer());
    EXPECT_EQ(node->lastFlags, 1u);  // the transform counts as changed, nothing else did
    expectMatrixNear(node->lastTransform, matrix(1, 0, 0, 1, 11, 2), "visited under the stack's top");

    node->lastRenderer = nullptr;
    // A bare draw() reuses the model-view matrix from the last visit and the director's renderer.
    node->draw();
    EXPECT_EQ(node->lastRenderer, director->getRenderer());
    EXPECT_EQ(node->lastFlags, 1u);
    expectMatrixNear(node->lastTransform, matrix(1, 0, 0, 1, 11, 2), "drawn with its model-view matrix");
    // The visit leaves the stack as it found it.
    expectMatrixNear(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW), Mat4::IDENTITY, "stack");
}

// A node's draw may read its matrix from the top of the director's stack, leaf or not; the visit
// leaves the stack as it found it.
TEST_F(NodeTransformTest, DrawFindsTheNodesMatrixOnTheDirectorsStack) {
    Director* director = Director::getInstance();
    RecordingNode* parent = make("parent");
    RecordingNode* leaf = make("leaf");
    parent->setPosition(5, 0);
    leaf->setPosition(0, 7);
    parent->addChild(leaf);
    Mat4 parentSaw, leafSaw;
    // Each onDraw reads the stack top while the draw runs, which shows that the parent and the
    // leaf each see their own model-view matrix there.
    parent->onDraw = [&] { parentSaw = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW); };
    leaf->onDraw = [&] { leafSaw = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW); };
    visitTree(parent);
    expectMatrixNear(parentSaw, matrix(1, 0, 0, 1, 5, 0), "parent");
    // The leaf's matrix is the parent's (5, 0) plus the leaf's own (0, 7).
    expectMatrixNear(leafSaw, matrix(1, 0, 0, 1, 5, 7), "leaf");
    expectMatrixNear(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW), Mat4::IDENTITY, "after");
}

// Placement setters hand the physics hooks to the children, with the scene, whatever depth.
TEST_F(NodeTransformTest, PlacementSettersPassThePhysicsHooksDownTheTree) {
    class HookNode : public Node {
    public:
        static HookNode* create(Log* log) {
            auto* node = new HookNode();
            node->_log = log;
            node->autorelease();
            return node;
        }
        void updatePhysicsBodyPosition(Scene* scene) override { record("position", scene); }
        void updatePhysicsBodyRotation(Scene* scene) override { record("rotation", scene); }
        void updatePhysicsBodyScale(Scene* scene) override { record("scale", scene); }

    private:
        // Logs the hook name, with +scene added when a scene is passed. The node sits two levels
        // below the scene, so this shows the scene was passed all the way down.
        void record(const char* hook, Scene* scene) { _log->push_back(std::string(hook) + (scene ? "+scene" : "")); }
        Log* _log = nullptr;
    };
    Scene* scene = Scene::create();
    Node* parent = make("parent");
    scene->addChild(parent);
    parent->addChild(HookNode::create(&log));
    const std::pair<const char*, std::function<void()>> setters[] = {
        {"setPosition", [parent] { parent->setPosition(1, 2); }},
        {"setRotation", [parent] { parent->setRotation(3); }},
        {"setScale", [parent] { parent->setScale(2); }},
        {"setScaleX", [parent] { parent->setScaleX(4); }},
    };
    // setScale and setScaleX each fire all three hooks, in the order scale, position, rotation;
    // setPosition and setRotation fire only their own.
    const Log expected[] = {{"position+scene"},
                            {"rotation+scene"},
                            {"scale+scene", "position+scene", "rotation+scene"},
                            {"scale+scene", "position+scene", "rotation+scene"}};
    for (size_t i = 0; i < 4; ++i) {
        log.clear();
        setters[i].second();
        EXPECT_EQ(log, expected[i]) << setters[i].first;
    }
}

TEST_F(NodeTransformTest, PositionZIsAlsoTheGlobalZOrder) {
    Node* node = make("n");
    node->setPositionZ(5);
    // setPositionZ also sets the global z order and the vertex z to the same 5.
    EXPECT_EQ(node->getGlobalZOrder(), 5);
    EXPECT_EQ(node->getVertexZ(), 5);
    // setPosition3D changes position z to 9 but leaves the global z order at 5.
    node->setPosition3D(Vec3(1, 2, 9));
    EXPECT_EQ(node->getPositionZ(), 9);
    EXPECT_EQ(node->getGlobalZOrder(), 5);  // set directly, not through setPositionZ
}

}  // namespace
}  // namespace tovik
