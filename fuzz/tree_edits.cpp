// Tree edits: operations on a scene graph whose life-cycle callbacks, and kinds' overrides of the
// life-cycle calls, edit the tree from inside them. Whatever they do, after every operation of the
// input each node is listed by its parent (its children, or a protected node's protected children)
// or has none, and names the parent that lists it, in one list only; a node runs exactly while its
// tree's root is the scene root and that runs; each sprite batch's atlas holds one quad per sprite
// it draws (and, after a frame, in drawing order); and no node is used once freed (the sanitizers
// see to that). A broken rule aborts with its name on standard error.
//
// The nodes: plain nodes, protected nodes, sprites, sprite batch nodes, layouts and labels (a
// character map, a bitmap font, a TrueType font and the system font), each of a kind of ours whose
// destructor takes it out of a registry of live nodes, so the harness keeps no reference to any
// node it doesn't hold on purpose. Every such node carries nine hooks: its four set-able life-cycle
// callbacks, and its overrides of onEnter, onExit, onEnterTransitionDidFinish,
// onExitTransitionDidStart and cleanup, which run their hook before the base call and do work of
// their own (they write a member) after it. A hook is a script: bytes read as operations, like the
// input's own, run a few times at most. The children a label or a layout makes are reached through
// their parents; their set-able callbacks may carry scripts too.
//
// The input. Byte 0: the scene root's start, as the director brings a scene (% 3): 0 not entered,
// 1 entered, 2 entered and its transition finished; and (/ 3 % 2) whether hooks read the input:
// when set, a hook of one of the harness's nodes that has no script to run reads the input's next
// byte as it runs, and when that byte is odd runs the input's next operation from inside the hook.
// Then operations, each an op byte (% 12) followed by its arguments; an operation whose operand
// is gone or of the wrong kind does nothing, but always reads the same bytes.
//
//   NODE (an operand), one byte or more:
//     0x00-0xDF  the live node of creation number b % (numbers handed out), or the next live one
//                after it (the scene root is number 0; nodes made are numbered 1, 2, ... in order)
//     0xE0-0xE7  child (b & 7) % count of the NODE that follows
//     0xE8-0xEF  protected child (b & 7) % count of the (protected) NODE that follows
//     0xF0       the node whose hook runs the script (none at the top level, or once it is freed)
//     0xF1       the parent of the NODE that follows
//     0xF2       the scene root
//     0xF3-0xFF  none (null)
//   Z: (b % 5) - 2 as a local z order; b % 4 as a tag; one of "a", "b", "c" as a name.
//
//   0 CREATE kind flags    kind % 9: node, protected node, sprite, sprite batch node (capacity
//                          1 + (flags >> 1) % 4), layout, label of a character map, of a bitmap
//                          font, of a TrueType font, of the system font. flags bit 0: the harness
//                          keeps the maker's reference (to be let go of by LET_GO); otherwise it
//                          is autoreleased, and the pool holds it until the next frame.
//   1 ADD parent child form Z    form % 7: addChild(c), addChild(c, z), addChild(c, z, tag),
//                          addChild(c, z, name), addProtectedChild(c), (c, z), (c, z, tag)
//   2 REMOVE node form     form % 8: parent->removeChild(n, true), (n, false), removeFromParent(),
//                          removeFromParentAndCleanup(false), parent->removeChildByTag(tag of n),
//                          parent->removeChildByName(name of n), removeProtectedChild(n, true),
//                          removeProtectedChildByTag(tag of n, false)
//   3 REMOVE_ALL node form form % 4: removeAllChildren(), removeAllChildrenWithCleanup(false),
//                          removeAllProtectedChildren(), removeAllProtectedChildrenWithCleanup(false)
//                          A widget's protected children are its renderers: of its protected list
//                          only nodes of the harness's kinds are taken out, one by one.
//   4 REORDER node form Z  form % 5: parent->reorderChild(n, z), setLocalZOrder(z),
//                          n->sortAllChildren(), parent->reorderProtectedChild(n, z),
//                          n->sortAllProtectedChildren()
//   5 MOVE node parent form Z    out of its parent (form bit 3: without cleanup) and into the
//                          other, by ADD's form (form % 7); both held across the move, as a
//                          careful caller does
//   6 LET_GO node form     of the references the harness holds: form % 4: 0 release(),
//                          1 release() then removeFromParent(), 2 removeFromParent() then
//                          release(), 3 take one more (retain())
//   7 ARM node hook count length bytes...   hook % 9: the on-enter, on-exit, transition-finished
//                          and exit-transition-started callbacks, then the overrides of onEnter,
//                          onExit, onEnterTransitionDidFinish, onExitTransitionDidStart, cleanup;
//                          the script (length % 33 bytes) runs the next count % 4 times the hook
//                          does. A node the label or layout made takes the first four only, and
//                          only from the top level.
//   8 FRAME                visits the scene root, ends the frame and empties the autorelease pool
//                          (top level only)
//   9 ROOT form            form % 4: the director's exit (onExitTransitionDidStart, onExit), its
//                          entering (onEnter), entering and the transition's end, the end alone
//                          (top level only)
//  10 LABEL node form arg  form % 6: setString (arg % 4 of four texts), getLetter(arg % 8),
//                          getContentSize(), enableShadow(), disableEffect(), enableOutline()
//  11 LAYOUT node form arg form % 4: setBackGroundColorType(arg % 3), setLayoutType(arg % 4),
//                          doLayout() once asked for, setContentSize(arg by arg)
//
// Bounds: 128 operations, 48 nodes (4 labels) made per input; a script runs 4 operations at
// most, scripts nest 3 deep, and 16 scripts run per top-level operation. At the end the root
// leaves, the hooks go quiet, the harness lets go of what it holds, the tree is emptied and the
// pool drained: every node made must be gone.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "renderer/GLTestContext.h"
#include "tovik/2d/Label.h"
#include "tovik/2d/Node.h"
#include "tovik/2d/ProtectedNode.h"
#include "tovik/2d/Sprite.h"
#include "tovik/2d/SpriteBatchNode.h"
#include "tovik/base/PoolManager.h"
#include "tovik/platform/Image.h"
#include "tovik/renderer/Renderer.h"
#include "tovik/renderer/TextureAtlas.h"
#include "tovik/renderer/TextureCache.h"
#include "tovik/ui/Layout.h"
#include "tovik/ui/Widget.h"

namespace {

using tovik::Label;
using tovik::Node;
using tovik::ProtectedNode;
using tovik::Sprite;
using tovik::SpriteBatchNode;
using tovik::Texture2D;
using tovik::Vector;

constexpr size_t kMaxOperations = 128;
constexpr int kMaxNodes = 48;
constexpr int kMaxLabels = 4;
constexpr int kScriptOperations = 4;
constexpr int kScriptDepth = 3;
constexpr int kScriptsPerOperation = 16;
constexpr size_t kMaxScriptBytes = 32;

[[noreturn]] void broken(const char* format, ...) {
    std::fprintf(stderr, "tree_edits: broken invariant: ");
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fprintf(stderr, "\n");
    std::abort();
}

// ---- The fixture: the tests' GL context, a texture and the fonts ----

// A 16 x 16 texture of four 8 x 8 quadrants, made in memory.
Texture2D* makeTexture() {
    std::vector<unsigned char> pixels(16 * 16 * 4);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            unsigned char* p = &pixels[static_cast<size_t>((y * 16 + x) * 4)];
            p[0] = x < 8 ? 255 : 0;
            p[1] = y < 8 ? 255 : 0;
            p[2] = x >= 8 && y >= 8 ? 255 : 0;
            p[3] = 255;
        }
    }
    auto* image = new tovik::Image();
    Texture2D* texture = nullptr;
    if (image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 16, 16, 8)) {
        texture = tovik::Director::getInstance()->getTextureCache()->addImage(image, "tree_edits_quadrants");
    }
    image->release();
    return texture;
}

// A bitmap font of the printable ASCII letters in 8 x 16 cells of one white page.
std::string writeBitmapFont(const std::string& dir) {
    std::vector<unsigned char> pixels(128 * 128 * 4, 255);
    auto* image = new tovik::Image();
    image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 128, 128, 8);
    image->saveToFile(dir + "/tree_edits.png", false);
    image->release();
    std::string fnt = "info face=\"tree\" size=16 padding=0,0,0,0\ncommon lineHeight=16 base=12 scaleW=128 "
                      "scaleH=128 pages=1\npage id=0 file=\"tree_edits.png\"\n";
    for (int c = 32; c < 127; ++c) {
        const int i = c - 32;
        fnt += "char id=" + std::to_string(c) + " x=" + std::to_string((i % 16) * 8) + " y=" +
               std::to_string((i / 16) * 16) + " width=8 height=16 xoffset=0 yoffset=0 xadvance=8 page=0\n";
    }
    const std::string path = dir + "/tree_edits.fnt";
    std::ofstream(path) << fnt;
    return path;
}

constexpr const char* kTrueTypeFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Every letter the labels made here write.
constexpr const char* kEveryLetter = "0123abcdhi";

struct Fixture {
    tovik::testing::GLTestContext context;
    Texture2D* texture = nullptr;
    std::string bitmapFont;
    // A label of each font atlas the inputs use, kept with every letter laid out: each input's
    // labels find the atlases as every other input does, and don't read the font again.
    std::vector<Label*> atlasKeepers;

    Fixture() {
        std::string error;
        if (!context.setUp(64, 64, &error)) {
            std::fprintf(stderr, "tree_edits: no GL context: %s\n", error.c_str());
            std::abort();
        }
        texture = makeTexture();
        if (texture == nullptr) {
            std::fprintf(stderr, "tree_edits: the texture can't be made\n");
            std::abort();
        }
        texture->retain();
        const std::string dir = (std::filesystem::temp_directory_path() / "tovik_fuzz_tree_edits").string();
        std::filesystem::create_directories(dir);
        bitmapFont = writeBitmapFont(dir);
        Label* outlined = Label::createWithTTF(kEveryLetter, kTrueTypeFont, 16);
        if (outlined != nullptr) {
            outlined->enableOutline(tovik::Color4B(255, 0, 0, 255), 1);
        }
        Label* const keepers[] = {Label::createWithCharMap(texture, 8, 8, '0'),
                                  Label::createWithBMFont(bitmapFont, kEveryLetter),
                                  Label::createWithTTF(kEveryLetter, kTrueTypeFont, 16), outlined};
        for (Label* keeper : keepers) {
            if (keeper == nullptr) {
                std::fprintf(stderr, "tree_edits: a label's font can't be had\n");
                std::abort();
            }
            // A character map holds the digits alone.
            keeper->setString(keeper->getLabelType() == Label::LabelType::CHARMAP ? "0123" : kEveryLetter);
            keeper->getContentSize();
            keeper->retain();
            atlasKeepers.push_back(keeper);
        }
        tovik::PoolManager::getInstance()->getCurrentPool()->clear();
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// The input's bytes, read in order.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : _data(data), _size(size) {}
    bool more() const { return _at < _size; }
    bool next(uint8_t* byte) {
        if (_at >= _size) {
            return false;
        }
        *byte = _data[_at++];
        return true;
    }
    size_t take(size_t count, std::vector<uint8_t>* out) {
        const size_t taken = std::min(count, _size - _at);
        out->assign(_data + _at, _data + _at + taken);
        _at += taken;
        return taken;
    }

private:
    const uint8_t* _data;
    size_t _size;
    size_t _at = 0;
};

// ---- The registry of live nodes ----

enum Hook {
    kOnEnterCallback,
    kOnExitCallback,
    kTransitionFinishedCallback,
    kExitTransitionStartedCallback,
    kOnEnterOverride,
    kOnExitOverride,
    kTransitionFinishedOverride,
    kExitTransitionStartedOverride,
    kCleanupOverride,
    kHookCount
};
constexpr int kSettableHooks = 4;

struct Script {
    std::vector<uint8_t> bytes;
    int remaining = 0;
};

// What the harness knows of a node of its own kinds.
struct TrackedState {
    uint32_t id = 0;
    // References the harness holds (the maker's, or taken by LET_GO), for LET_GO to let go of.
    int held = 0;
    Script hooks[kHookCount];
    // Written by the overrides after their base call.
    uint32_t workAfterBase = 0;
};

struct Entry {
    Node* node;
    TrackedState* state;
};

// One input's state; reset at its end, and checked empty then.
struct Run {
    std::map<uint32_t, Entry> live;
    uint32_t nextId = 0;
    Node* root = nullptr;
    bool rootEntered = false;
    bool rootFinished = false;
    int made = 0;
    int labels = 0;
    int scriptsLeft = 0;
    int depth = 0;
    bool quiet = false;
    // Hooks with no script run the input's next operation when its next byte is odd.
    bool hooksReadTheInput = false;
    Reader* input = nullptr;
};
Run g_run;

struct Context {
    bool topLevel = true;
    bool hasSelf = false;
    uint32_t self = 0;
};

void runScript(const std::vector<uint8_t>& bytes, const Context& context);
bool runOperation(Reader& reader, const Context& context);

void fire(TrackedState& state, Hook hook) {
    if (g_run.quiet || g_run.depth >= kScriptDepth || g_run.scriptsLeft <= 0) {
        return;
    }
    Context context;
    context.topLevel = false;
    context.hasSelf = true;
    context.self = state.id;
    Script& script = state.hooks[hook];
    if (script.remaining > 0 && !script.bytes.empty()) {
        --script.remaining;
        --g_run.scriptsLeft;
        // A copy: the script may free the node that holds it.
        const std::vector<uint8_t> bytes = script.bytes;
        runScript(bytes, context);
        return;
    }
    uint8_t act = 0;
    if (g_run.hooksReadTheInput && g_run.input != nullptr && g_run.input->next(&act) && (act & 1) != 0) {
        --g_run.scriptsLeft;
        ++g_run.depth;
        runOperation(*g_run.input, context);
        --g_run.depth;
    }
}

void fireById(uint32_t id, Hook hook) {
    auto it = g_run.live.find(id);
    if (it != g_run.live.end()) {
        fire(*it->second.state, hook);
    }
}

void enroll(Node* node, TrackedState* state) {
    state->id = g_run.nextId++;
    g_run.live[state->id] = Entry{node, state};
    const uint32_t id = state->id;
    node->setOnEnterCallback([id] { fireById(id, kOnEnterCallback); });
    node->setOnExitCallback([id] { fireById(id, kOnExitCallback); });
    node->setOnEnterTransitionDidFinishCallback([id] { fireById(id, kTransitionFinishedCallback); });
    node->setOnExitTransitionDidStartCallback([id] { fireById(id, kExitTransitionStartedCallback); });
}

// A node of kind Base that the registry follows, whose overrides run their hook before the base
// call and write a member of their own after it.
template <class Base>
class Tracked final : public Base, public TrackedState {
public:
    template <class... Args>
    explicit Tracked(Args&&... args) : Base(std::forward<Args>(args)...) {
        enroll(this, this);
    }
    ~Tracked() override { g_run.live.erase(id); }

    void onEnter() override {
        fire(*this, kOnEnterOverride);
        Base::onEnter();
        ++workAfterBase;
    }
    void onExit() override {
        fire(*this, kOnExitOverride);
        Base::onExit();
        ++workAfterBase;
    }
    void onEnterTransitionDidFinish() override {
        fire(*this, kTransitionFinishedOverride);
        Base::onEnterTransitionDidFinish();
        ++workAfterBase;
    }
    void onExitTransitionDidStart() override {
        fire(*this, kExitTransitionStartedOverride);
        Base::onExitTransitionDidStart();
        ++workAfterBase;
    }
    void cleanup() override {
        fire(*this, kCleanupOverride);
        Base::cleanup();
        ++workAfterBase;
    }
};

Node* liveNode(uint32_t id) {
    auto it = g_run.live.find(id);
    return it != g_run.live.end() ? it->second.node : nullptr;
}

TrackedState* stateOf(Node* node) {
    for (auto& [id, entry] : g_run.live) {
        if (entry.node == node) {
            return entry.state;
        }
    }
    return nullptr;
}

struct ProtectedChildren : ProtectedNode {
    static const Vector<Node*>& of(const ProtectedNode* node) { return node->*(&ProtectedChildren::_protectedChildren); }
};

// The bytes read are the same whatever the tree holds; false when they ran out.
bool readNode(Reader& reader, const Context& context, Node** node, int depth = 0) {
    *node = nullptr;
    uint8_t b = 0;
    if (!reader.next(&b)) {
        return false;
    }
    if (b < 0xE0) {
        if (!g_run.live.empty()) {
            auto it = g_run.live.lower_bound(b % g_run.nextId);
            *node = (it != g_run.live.end() ? it : g_run.live.begin())->second.node;
        }
        return true;
    }
    if (b < 0xF0 || b == 0xF1) {
        if (depth >= 4) {
            return true;
        }
        Node* base = nullptr;
        if (!readNode(reader, context, &base, depth + 1)) {
            return false;
        }
        if (base == nullptr) {
            return true;
        }
        if (b == 0xF1) {
            *node = base->getParent();
            return true;
        }
        const Vector<Node*>* list = &base->getChildren();
        if (b >= 0xE8) {
            auto* protectedBase = dynamic_cast<ProtectedNode*>(base);
            list = protectedBase != nullptr ? &ProtectedChildren::of(protectedBase) : nullptr;
        }
        if (list != nullptr && !list->empty()) {
            *node = list->at((b & 7) % list->size());
        }
        return true;
    }
    if (b == 0xF0) {
        *node = context.hasSelf ? liveNode(context.self) : nullptr;
    } else if (b == 0xF2) {
        *node = g_run.root;
    }
    return true;
}

struct Z {
    int z = 0;
    int tag = 0;
    std::string name;
};

bool readZ(Reader& reader, Z* z) {
    uint8_t b = 0;
    if (!reader.next(&b)) {
        return false;
    }
    static const char* const kNames[] = {"a", "b", "c"};
    z->z = b % 5 - 2;
    z->tag = b % 4;
    z->name = kNames[b % 3];
    return true;
}

// ---- Operations ----

Node* makeNode(uint8_t kind, uint8_t flags) {
    Fixture& f = fixture();
    if (g_run.made >= kMaxNodes) {
        return nullptr;
    }
    kind %= 9;
    if (kind >= 5) {
        if (g_run.labels >= kMaxLabels) {
            return nullptr;
        }
        ++g_run.labels;
    }
    ++g_run.made;
    Node* node = nullptr;
    bool made = false;
    switch (kind) {
        case 0: {
            auto* n = new Tracked<Node>();
            node = n;
            made = n->init();
            break;
        }
        case 1: {
            auto* n = new Tracked<ProtectedNode>();
            node = n;
            made = n->init();
            break;
        }
        case 2: {
            auto* n = new Tracked<Sprite>();
            node = n;
            made = n->initWithTexture(f.texture, tovik::Rect(0, 0, 8, 8));
            break;
        }
        case 3: {
            auto* n = new Tracked<SpriteBatchNode>();
            node = n;
            made = n->initWithTexture(f.texture, 1 + (flags >> 1) % 4);
            break;
        }
        case 4: {
            auto* n = new Tracked<tovik::ui::Layout>();
            node = n;
            made = n->init();
            break;
        }
        default: {
            auto* n = new Tracked<Label>();
            node = n;
            made = n->init();
            if (made && kind == 5) {
                made = n->setCharMap(f.texture, 8, 8, '0');
                n->setString("0123");
            } else if (made && kind == 6) {
                made = n->setBMFontFilePath(f.bitmapFont);
                n->setString("abcd");
            } else if (made && kind == 7) {
                made = n->setTTFConfig(tovik::TTFConfig(kTrueTypeFont, 16));
                n->setString("abcd");
            } else if (made) {
                n->setSystemFontName("DejaVu Sans");
                n->setSystemFontSize(16);
                n->setString("hi");
            }
            break;
        }
    }
    if (!made) {
        std::fprintf(stderr, "tree_edits: a node of kind %d can't be made\n", kind);
        std::abort();
    }
    if ((flags & 1) != 0) {
        stateOf(node)->held = 1;
    } else {
        node->autorelease();
    }
    return node;
}

void addTo(Node* parent, Node* child, uint8_t form, const Z& z) {
    if (parent == nullptr || child == nullptr || child == g_run.root) {
        return;
    }
    auto* protectedParent = dynamic_cast<ProtectedNode*>(parent);
    switch (form % 7) {
        case 0:
            parent->addChild(child);
            break;
        case 1:
            parent->addChild(child, z.z);
            break;
        case 2:
            parent->addChild(child, z.z, z.tag);
            break;
        case 3:
            parent->addChild(child, z.z, z.name);
            break;
        case 4:
            if (protectedParent != nullptr) protectedParent->addProtectedChild(child);
            break;
        case 5:
            if (protectedParent != nullptr) protectedParent->addProtectedChild(child, z.z);
            break;
        default:
            if (protectedParent != nullptr) protectedParent->addProtectedChild(child, z.z, z.tag);
            break;
    }
}

// A widget's protected children are its renderers, which it keeps pointers to as parts of its own:
// a caller may take out of that list only what it put there, one by one.
ProtectedNode* protectedListOpenTo(Node* owner, Node* child) {
    auto* protectedOwner = dynamic_cast<ProtectedNode*>(owner);
    if (protectedOwner == nullptr || dynamic_cast<tovik::ui::Widget*>(owner) == nullptr) {
        return protectedOwner;
    }
    return child != nullptr && stateOf(child) != nullptr ? protectedOwner : nullptr;
}

void takeOut(Node* node, uint8_t form) {
    if (node == nullptr) {
        return;
    }
    Node* parent = node->getParent();
    switch (form % 8) {
        case 0:
            if (parent != nullptr) parent->removeChild(node, true);
            break;
        case 1:
            if (parent != nullptr) parent->removeChild(node, false);
            break;
        case 2:
            node->removeFromParent();
            break;
        case 3:
            node->removeFromParentAndCleanup(false);
            break;
        case 4:
            if (parent != nullptr) parent->removeChildByTag(node->getTag(), true);
            break;
        case 5:
            if (parent != nullptr) parent->removeChildByName(node->getName(), true);
            break;
        case 6:
            if (ProtectedNode* owner = protectedListOpenTo(parent, node)) owner->removeProtectedChild(node, true);
            break;
        default:
            // By tag, which may find another protected child than this one.
            if (ProtectedNode* owner = protectedListOpenTo(parent, nullptr)) {
                owner->removeProtectedChildByTag(node->getTag(), false);
            }
            break;
    }
}

void takeOutAll(Node* node, uint8_t form) {
    if (node == nullptr) {
        return;
    }
    ProtectedNode* protectedNode = protectedListOpenTo(node, nullptr);
    switch (form % 4) {
        case 0:
            node->removeAllChildren();
            break;
        case 1:
            node->removeAllChildrenWithCleanup(false);
            break;
        case 2:
            if (protectedNode != nullptr) protectedNode->removeAllProtectedChildren();
            break;
        default:
            if (protectedNode != nullptr) protectedNode->removeAllProtectedChildrenWithCleanup(false);
            break;
    }
}

void reorder(Node* node, uint8_t form, const Z& z) {
    if (node == nullptr) {
        return;
    }
    Node* parent = node->getParent();
    switch (form % 5) {
        case 0:
            if (parent != nullptr) parent->reorderChild(node, z.z);
            break;
        case 1:
            node->setLocalZOrder(z.z);
            break;
        case 2:
            node->sortAllChildren();
            break;
        case 3:
            if (auto* protectedParent = dynamic_cast<ProtectedNode*>(parent)) {
                protectedParent->reorderProtectedChild(node, z.z);
            }
            break;
        default:
            if (auto* protectedNode = dynamic_cast<ProtectedNode*>(node)) protectedNode->sortAllProtectedChildren();
            break;
    }
}

void moveTo(Node* node, Node* parent, uint8_t form, const Z& z) {
    if (node == nullptr || parent == nullptr || node == parent || node == g_run.root) {
        return;
    }
    node->retain();
    parent->retain();
    node->removeFromParentAndCleanup((form & 8) == 0);
    addTo(parent, node, form, z);
    parent->release();
    node->release();
}

void letGo(Node* node, uint8_t form) {
    TrackedState* state = node != nullptr ? stateOf(node) : nullptr;
    if (state == nullptr) {
        return;
    }
    const uint32_t id = state->id;
    form %= 4;
    if (form == 3) {
        if (state->held < 4) {
            node->retain();
            ++state->held;
        }
        return;
    }
    if (state->held <= 0) {
        return;
    }
    --state->held;
    if (form == 2) {
        node->removeFromParent();
        // Held by the harness across the removal: still there.
    }
    node->release();
    if (form == 1) {
        if (Node* still = liveNode(id)) {
            still->removeFromParent();
        }
    }
}

void arm(Node* node, uint8_t hook, uint8_t count, std::vector<uint8_t> bytes, const Context& context) {
    if (node == nullptr) {
        return;
    }
    if (TrackedState* state = stateOf(node)) {
        Script& script = state->hooks[hook % kHookCount];
        script.bytes = std::move(bytes);
        script.remaining = count % 4;
        return;
    }
    // A node the engine made: its set-able callbacks, from the top level only (a callback of its
    // own may be the one running).
    if (!context.topLevel) {
        return;
    }
    auto script = std::make_shared<Script>();
    script->bytes = std::move(bytes);
    script->remaining = count % 4;
    auto callback = [script] {
        const std::shared_ptr<Script> kept = script;  // the node may be freed, callback and all
        if (g_run.quiet || kept->remaining <= 0 || kept->bytes.empty() || g_run.depth >= kScriptDepth ||
            g_run.scriptsLeft <= 0) {
            return;
        }
        --kept->remaining;
        --g_run.scriptsLeft;
        Context inner;
        inner.topLevel = false;
        runScript(kept->bytes, inner);
    };
    switch (hook % kSettableHooks) {
        case kOnEnterCallback:
            node->setOnEnterCallback(callback);
            break;
        case kOnExitCallback:
            node->setOnExitCallback(callback);
            break;
        case kTransitionFinishedCallback:
            node->setOnEnterTransitionDidFinishCallback(callback);
            break;
        default:
            node->setOnExitTransitionDidStartCallback(callback);
            break;
    }
}

void checkBatchesInDrawingOrder();

void frame() {
    tovik::Renderer* renderer = fixture().context.renderer();
    g_run.root->visit(renderer, tovik::Mat4::IDENTITY, 0);
    renderer->clean();
    checkBatchesInDrawingOrder();
    tovik::PoolManager::getInstance()->getCurrentPool()->clear();
}

void direct(uint8_t form) {
    Node* sceneRoot = g_run.root;
    switch (form % 4) {
        case 0:
            if (g_run.rootEntered) {
                g_run.rootEntered = false;
                g_run.rootFinished = false;
                sceneRoot->onExitTransitionDidStart();
                sceneRoot->onExit();
            }
            break;
        case 1:
        case 2:
            if (!g_run.rootEntered) {
                g_run.rootEntered = true;
                sceneRoot->onEnter();
                if (form % 4 == 2) {
                    g_run.rootFinished = true;
                    sceneRoot->onEnterTransitionDidFinish();
                }
            }
            break;
        default:
            if (g_run.rootEntered && !g_run.rootFinished) {
                g_run.rootFinished = true;
                sceneRoot->onEnterTransitionDidFinish();
            }
            break;
    }
}

void askLabel(Node* node, uint8_t form, uint8_t arg) {
    auto* label = dynamic_cast<Label*>(node);
    if (label == nullptr) {
        return;
    }
    static const char* const kTexts[] = {"0123", "ab", "", "a0b1c2d3"};
    switch (form % 6) {
        case 0:
            label->setString(kTexts[arg % 4]);
            break;
        case 1:
            label->getLetter(arg % 8);
            break;
        case 2:
            label->getContentSize();
            break;
        case 3:
            label->enableShadow();
            break;
        case 4:
            label->disableEffect();
            break;
        default:
            label->enableOutline(tovik::Color4B(255, 0, 0, 255), 1);
            break;
    }
}

void askLayout(Node* node, uint8_t form, uint8_t arg) {
    auto* layout = dynamic_cast<tovik::ui::Layout*>(node);
    if (layout == nullptr) {
        return;
    }
    switch (form % 4) {
        case 0:
            layout->setBackGroundColorType(static_cast<tovik::ui::Layout::BackGroundColorType>(arg % 3));
            break;
        case 1:
            layout->setLayoutType(static_cast<tovik::ui::Layout::Type>(arg % 4));
            break;
        case 2:
            layout->requestDoLayout();
            layout->doLayout();
            break;
        default:
            layout->setContentSize(tovik::Size(arg % 64, arg % 64));
            break;
    }
}

enum Op { CREATE, ADD, REMOVE, REMOVE_ALL, REORDER, MOVE, LET_GO, ARM, FRAME, ROOT, LABEL, LAYOUT, kOpCount };

// One operation; false when the bytes ran out before it was read whole.
bool runOperation(Reader& reader, const Context& context) {
    uint8_t op = 0;
    if (!reader.next(&op)) {
        return false;
    }
    Node* a = nullptr;
    Node* b = nullptr;
    uint8_t x = 0;
    uint8_t y = 0;
    Z z;
    switch (op % kOpCount) {
        case CREATE:
            if (!reader.next(&x) || !reader.next(&y)) return false;
            makeNode(x, y);
            return true;
        case ADD:
            if (!readNode(reader, context, &a) || !readNode(reader, context, &b) || !reader.next(&x) ||
                !readZ(reader, &z)) {
                return false;
            }
            addTo(a, b, x, z);
            return true;
        case REMOVE:
            if (!readNode(reader, context, &a) || !reader.next(&x)) return false;
            takeOut(a, x);
            return true;
        case REMOVE_ALL:
            if (!readNode(reader, context, &a) || !reader.next(&x)) return false;
            takeOutAll(a, x);
            return true;
        case REORDER:
            if (!readNode(reader, context, &a) || !reader.next(&x) || !readZ(reader, &z)) return false;
            reorder(a, x, z);
            return true;
        case MOVE:
            if (!readNode(reader, context, &a) || !readNode(reader, context, &b) || !reader.next(&x) ||
                !readZ(reader, &z)) {
                return false;
            }
            moveTo(a, b, x, z);
            return true;
        case LET_GO:
            if (!readNode(reader, context, &a) || !reader.next(&x)) return false;
            letGo(a, x);
            return true;
        case ARM: {
            uint8_t count = 0;
            uint8_t length = 0;
            if (!readNode(reader, context, &a) || !reader.next(&x) || !reader.next(&count) ||
                !reader.next(&length)) {
                return false;
            }
            std::vector<uint8_t> bytes;
            reader.take(length % (kMaxScriptBytes + 1), &bytes);
            arm(a, x, count, std::move(bytes), context);
            return true;
        }
        case FRAME:
            if (context.topLevel) frame();
            return true;
        case ROOT:
            if (!reader.next(&x)) return false;
            if (context.topLevel) direct(x);
            return true;
        case LABEL:
            if (!readNode(reader, context, &a) || !reader.next(&x) || !reader.next(&y)) return false;
            askLabel(a, x, y);
            return true;
        default:
            if (!readNode(reader, context, &a) || !reader.next(&x) || !reader.next(&y)) return false;
            askLayout(a, x, y);
            return true;
    }
}

void runScript(const std::vector<uint8_t>& bytes, const Context& context) {
    ++g_run.depth;
    Reader reader(bytes.data(), bytes.size());
    for (int i = 0; i < kScriptOperations && reader.more(); ++i) {
        if (!runOperation(reader, context)) {
            break;
        }
    }
    --g_run.depth;
}

// ---- The invariants ----

bool lists(const Node* parent, const Node* child) {
    auto* node = const_cast<Node*>(child);
    if (parent->getChildren().contains(node)) {
        return true;
    }
    const auto* protectedParent = dynamic_cast<const ProtectedNode*>(parent);
    return protectedParent != nullptr && ProtectedChildren::of(protectedParent).contains(node);
}

std::string describe(const Node* node) {
    char text[96];
    const TrackedState* state = stateOf(const_cast<Node*>(node));
    if (state != nullptr) {
        std::snprintf(text, sizeof(text), "node %u", state->id);
    } else {
        std::snprintf(text, sizeof(text), "a node the engine made (%s)", node->getDescription().c_str());
    }
    return text;
}

// The sprites a batch draws: its sprite children, and theirs, through sprites only.
void collectSprites(const Node* parent, std::vector<Sprite*>* sprites) {
    for (Node* child : parent->getChildren()) {
        if (auto* sprite = dynamic_cast<Sprite*>(child)) {
            sprites->push_back(sprite);
            collectSprites(sprite, sprites);
        }
    }
}

// One quad in use per sprite the batch draws, each sprite at its own index within them.
void checkBatch(SpriteBatchNode* batch) {
    std::vector<Sprite*> sprites;
    collectSprites(batch, &sprites);
    const int64_t quads = batch->getTextureAtlas()->getTotalQuads();
    const std::vector<Sprite*>& descendants = batch->getDescendants();
    const std::string name = describe(batch);
    if (quads != static_cast<int64_t>(sprites.size())) {
        broken("the batch %s has %lld quads in use for %zu sprites", name.c_str(), static_cast<long long>(quads),
               sprites.size());
    }
    if (descendants.size() != sprites.size()) {
        broken("the batch %s lists %zu descendants for %zu sprites", name.c_str(), descendants.size(),
               sprites.size());
    }
    std::unordered_set<Sprite*> inTree(sprites.begin(), sprites.end());
    std::vector<bool> taken(sprites.size(), false);
    for (Sprite* sprite : descendants) {
        if (inTree.count(sprite) == 0) {
            broken("the batch %s lists a descendant its tree doesn't hold", name.c_str());
        }
        if (sprite->getBatchNode() != batch) {
            broken("a sprite of the batch %s names another batch", name.c_str());
        }
        const int64_t index = sprite->getAtlasIndex();
        if (index < 0 || index >= quads || taken[static_cast<size_t>(index)]) {
            broken("a sprite of the batch %s has the atlas index %lld, out of range or taken", name.c_str(),
                   static_cast<long long>(index));
        }
        taken[static_cast<size_t>(index)] = true;
    }
}

bool isOurBatch(Node* node) {
    return dynamic_cast<SpriteBatchNode*>(node) != nullptr && dynamic_cast<Label*>(node) == nullptr &&
           stateOf(node) != nullptr;
}

void walk(Node* node, bool running, std::unordered_set<Node*>* seen) {
    if (!seen->insert(node).second) {
        broken("%s is listed twice", describe(node).c_str());
    }
    if (node != g_run.root && node->isRunning() != running) {
        broken("%s %s, but its tree's root %s", describe(node).c_str(), node->isRunning() ? "runs" : "doesn't run",
               running ? "is the running scene root" : "isn't the running scene root");
    }
    const auto walkList = [&](const Vector<Node*>& list) {
        for (Node* child : list) {
            if (child->getParent() != node) {
                broken("%s lists %s, which names another parent", describe(node).c_str(), describe(child).c_str());
            }
            walk(child, running, seen);
        }
    };
    walkList(node->getChildren());
    if (auto* protectedNode = dynamic_cast<ProtectedNode*>(node)) {
        walkList(ProtectedChildren::of(protectedNode));
    }
    if (isOurBatch(node)) {
        checkBatch(static_cast<SpriteBatchNode*>(node));
    }
}

void checkInvariants() {
    if (g_run.root->isRunning() != g_run.rootEntered) {
        broken("the scene root %s after the director's calls made it %s",
               g_run.root->isRunning() ? "runs" : "doesn't run", g_run.rootEntered ? "enter" : "leave");
    }
    // Up from each node of ours: each parent lists the node below it; the tops are the roots.
    std::vector<Node*> roots;
    std::unordered_set<Node*> rootSet;
    for (auto& [id, entry] : g_run.live) {
        Node* node = entry.node;
        for (int steps = 0; node->getParent() != nullptr; ++steps) {
            if (steps > kMaxNodes * 64) {
                broken("node %u's parents form a loop", id);
            }
            Node* parent = node->getParent();
            if (!lists(parent, node)) {
                broken("%s names %s as its parent, which doesn't list it", describe(node).c_str(),
                       describe(parent).c_str());
            }
            node = parent;
        }
        if (rootSet.insert(node).second) {
            roots.push_back(node);
        }
    }
    std::unordered_set<Node*> seen;
    for (Node* top : roots) {
        walk(top, top == g_run.root && g_run.root->isRunning(), &seen);
    }
}

// After a frame, each batch the scene root's visit drew holds its quads in the tree's drawing
// order: a sprite's children of negative z before it, the others after, each quad the sprite's.
void placeInDrawingOrder(Sprite* sprite, std::vector<Sprite*>* order) {
    bool placed = false;
    for (Node* child : sprite->getChildren()) {
        if (!placed && child->getLocalZOrder() >= 0) {
            order->push_back(sprite);
            placed = true;
        }
        if (auto* childSprite = dynamic_cast<Sprite*>(child)) {
            placeInDrawingOrder(childSprite, order);
        }
    }
    if (!placed) {
        order->push_back(sprite);
    }
}

void checkDrawnBatches(Node* node) {
    if (isOurBatch(node)) {
        auto* batch = static_cast<SpriteBatchNode*>(node);
        std::vector<Sprite*> order;
        for (Node* child : batch->getChildren()) {
            if (auto* sprite = dynamic_cast<Sprite*>(child)) {
                placeInDrawingOrder(sprite, &order);
            }
        }
        const std::vector<Sprite*>& descendants = batch->getDescendants();
        const tovik::V3F_C4B_T2F_Quad* quads = batch->getTextureAtlas()->getQuads();
        const int64_t total = batch->getTextureAtlas()->getTotalQuads();
        if (descendants != order || total != static_cast<int64_t>(order.size())) {
            broken("after a frame the batch %s doesn't hold its sprites in drawing order", describe(batch).c_str());
        }
        for (size_t i = 0; i < order.size(); ++i) {
            if (order[i]->getAtlasIndex() != static_cast<int64_t>(i) ||
                std::memcmp(&quads[i], &order[i]->getQuad(), sizeof(tovik::V3F_C4B_T2F_Quad)) != 0) {
                broken("after a frame the quad %zu of the batch %s isn't its sprite's", i, describe(batch).c_str());
            }
        }
        return;
    }
    if (dynamic_cast<Label*>(node) != nullptr) {
        return;
    }
    for (Node* child : node->getChildren()) {
        checkDrawnBatches(child);
    }
    if (auto* protectedNode = dynamic_cast<ProtectedNode*>(node)) {
        for (Node* child : ProtectedChildren::of(protectedNode)) {
            checkDrawnBatches(child);
        }
    }
}

void checkBatchesInDrawingOrder() { checkDrawnBatches(g_run.root); }

// ---- One input ----

void drainPool() {
    auto* pool = tovik::PoolManager::getInstance()->getCurrentPool();
    for (int i = 0; i < 16 && pool->size() > 0; ++i) {
        pool->clear();
    }
}

void tearDown() {
    if (g_run.rootEntered) {
        g_run.scriptsLeft = kScriptsPerOperation;
        direct(0);
        checkInvariants();
    }
    g_run.quiet = true;
    // What the harness holds, node by node; a node may free others as it goes.
    std::vector<uint32_t> ids;
    for (auto& [id, entry] : g_run.live) ids.push_back(id);
    for (uint32_t id : ids) {
        for (;;) {
            auto it = g_run.live.find(id);
            if (it == g_run.live.end() || it->second.state->held <= 0) break;
            --it->second.state->held;
            it->second.node->release();
        }
    }
    g_run.root->removeAllChildren();
    drainPool();
    if (g_run.live.size() != 1) {
        broken("%zu nodes outlived their input", g_run.live.size() - 1);
    }
    Node* sceneRoot = g_run.root;
    g_run.root = nullptr;
    sceneRoot->release();
    drainPool();
    if (!g_run.live.empty()) {
        broken("the scene root outlived its input");
    }
    g_run = Run();
}

}  // namespace

// The system font's lookup goes through fontconfig, whose own caches live for the process; the
// GL driver keeps its own allocations too. Neither is ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\nleak:libLLVM\nleak:libgallium\nleak:swrast_dri\nleak:libEGL_mesa\nleak:libglapi\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fixture();
    if (size < 1) {
        return 0;
    }
    auto* sceneRoot = new Tracked<Node>();
    sceneRoot->init();
    g_run.root = sceneRoot;
    g_run.scriptsLeft = kScriptsPerOperation;
    Reader reader(data + 1, size - 1);
    g_run.input = &reader;
    g_run.hooksReadTheInput = data[0] / 3 % 2 == 1;
    const uint8_t start = data[0] % 3;
    if (start > 0) {
        direct(start);
    }
    checkInvariants();
    Context topLevel;
    for (size_t i = 0; i < kMaxOperations && reader.more(); ++i) {
        g_run.scriptsLeft = kScriptsPerOperation;
        if (!runOperation(reader, topLevel)) {
            break;
        }
        checkInvariants();
    }
    tearDown();
    return 0;
}
