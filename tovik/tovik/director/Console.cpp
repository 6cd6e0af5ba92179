/*
 * Text console for a running engine. The constructor fills a name-to-callback table, and each
 * callback receives the socket and the argument text of one command. Replies go straight to the
 * socket through mydprintf and sendAll. Many commands instead wrap their engine work in post, so
 * it runs later on the engine's thread through the scheduler; those deferred replies also send the
 * prompt from that thread. The touch commands turn coordinates into begin, move and end events on
 * the GL view. Upload reads a file name and base64 data from the socket and writes them into the
 * writable path through a temporary file.
 */
#include "tovik/director/Console.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <sstream>

#include "tovik/2d/Node.h"
#include "tovik/2d/Scene.h"
#include "tovik/base/Base64.h"
#include "tovik/base/Configuration.h"
#include "tovik/base/Scheduler.h"
#include "tovik/base/TovikVersion.h"
#include "tovik/base/Utils.h"
#include "tovik/director/Director.h"
#include "tovik/platform/FileUtils.h"
#include "tovik/platform/GLView.h"
#include "tovik/renderer/TextureCache.h"

namespace tovik {

namespace {

// Room for the longest formatted answer and its terminator.
constexpr size_t kSendBufferSize = 16386;

// Characters a file name sent to the upload command may not hold: they would leave the
// writable directory, or break the name on the wire. A NUL would silently cut the name short.
const char invalid_filename_char[] = {':', '/', '\\', '?', '%', '*', '<', '>', '"', '|', '\r', '\n', '\t', '\0'};

// Sent without its terminating NUL (sizeof - 1). It lists the arguments commandDirector matches.
const char kDirectorHelp[] =
    "available director directives:\n"
    "\tpause, pause all scheduled timers, the draw rate will be 4 FPS to reduce CPU consumption\n"
    "\tend, exit this app.\n"
    "\tresume, resume all scheduled timers\n"
    "\tstop, Stops the animation. Nothing will be drawn.\n"
    "\tstart, Restart the animation again, Call this function only if [director stop] was called earlier\n";

// Sent without its terminator when touch gets "help" or "-h".
const char kTouchHelp[] =
    "available touch directives:\n"
    "\ttap x y: simulate touch tap at (x,y)\n"
    "\tswipe x1 y1 x2 y2: simulate touch swipe from (x1,y1) to (x2,y2).\n";

// Sent when tap or swipe arguments fail to parse, and when a swipe is too long.
const char kTouchInvalid[] = "touch: invalid arguments.\n";

// Sends every byte unless the connection fails; a peer that went away raises no SIGPIPE.
void sendAll(int socket, const void* bytes, size_t length) {
    // send may accept fewer bytes than asked. The cursor advances past what was taken, EINTR
    // retries, and any other error ends the loop silently, so callers never learn of a failed
    // send.
    const char* cursor = static_cast<const char*>(bytes);
    while (length > 0) {
        const ssize_t sent = ::send(socket, cursor, length, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) continue;
            return;
        }
        cursor += sent;
        length -= static_cast<size_t>(sent);
    }
}

void sendPrompt(int socket) { sendAll(socket, Console::kPrompt, sizeof(Console::kPrompt)); }

// Queues the function on the scheduler to run on the engine's thread. The console's thread returns
// at once, so any reply the function writes arrives later.
void post(std::function<void()> function) {
    Director::getInstance()->getScheduler()->performFunctionInTovikThread(function);
}

// Runs on the engine's thread through post. It prints each FileUtils list under its heading and
// then the prompt; without a FileUtils instance, only the prompt is sent.
void printFileUtils(int socket) {
    FileUtils* fileUtils = FileUtils::getInstance();
    if (fileUtils == nullptr) {
        sendPrompt(socket);
        return;
    }
    mydprintf(socket, "\nSearch Paths:\n");
    for (const std::string& path : fileUtils->getSearchPaths()) mydprintf(socket, "%s\n", path.c_str());
    mydprintf(socket, "\nResolution Order:\n");
    for (const std::string& order : fileUtils->getSearchResolutionsOrder()) mydprintf(socket, "%s\n", order.c_str());
    mydprintf(socket, "\nWriteble Path:\n");
    mydprintf(socket, "%s\n", fileUtils->getWritablePath().c_str());
    mydprintf(socket, "\nFull Path Cache:\n");
    for (const auto& entry : fileUtils->getFullPathCache()) {
        mydprintf(socket, "%s -> %s\n", entry.first.c_str(), entry.second.c_str());
    }
    sendPrompt(socket);
}

// Posts one touch of the given id at the point; the GL view present when it runs receives it.
void postTouch(EventTouch::EventCode code, int64_t id, float x, float y) {
    // Captures by value because the function runs after this call returns. The view is looked up
    // when the function runs, and the event is dropped if there is none.
    post([code, id, x, y] {
        GLView* view = Director::getInstance()->getOpenGLView();
        if (view == nullptr) return;
        // One-element arrays, because the view's handlers take a count with parallel id and
        // coordinate arrays.
        const intptr_t ids[1] = {static_cast<intptr_t>(id)};
        const float xs[1] = {x};
        const float ys[1] = {y};
        switch (code) {
            case EventTouch::EventCode::BEGAN: view->handleTouchesBegin(1, ids, xs, ys); break;
            case EventTouch::EventCode::MOVED: view->handleTouchesMove(1, ids, xs, ys); break;
            case EventTouch::EventCode::ENDED: view->handleTouchesEnd(1, ids, xs, ys); break;
            case EventTouch::EventCode::CANCELLED: view->handleTouchesCancel(1, ids, xs, ys); break;
        }
    });
}

// Moves value towards target by step; nothing when it is already there.
float moveTowards(float value, float target, float step) {
    // Each call moves a whole step and does not stop at the target.
    if (value < target) return value + step;
    if (value > target) return value - step;
    return value;
}

// The pieces from `first` on as finite numbers; false when any is not one.
bool readCoordinates(const std::vector<std::string>& pieces, size_t first, float* out) {
    // Writes pieces.size() - first values into out, and the caller sizes out to match the count it
    // checked. Example: for "tap 3 4" with first = 1, out gets 3 and 4.
    for (size_t i = first; i < pieces.size(); ++i) {
        if (!isFloat(pieces[i])) return false;
        const float value = static_cast<float>(utils::atof(pieces[i].c_str()));
        // strtod accepts spellings of infinity and NaN, so isFloat alone would let them through;
        // this check rejects them.
        if (!std::isfinite(value)) return false;
        out[i - first] = value;
    }
    return true;
}

}  // namespace

// Out-of-class definition of the static constexpr array, which gives sendPrompt an object whose
// address it can take under pre-C++17 rules.
constexpr char Console::kPrompt[];

void mydprintf(int socket, const char* format, ...) {
    char buffer[kSendBufferSize];
    va_list args;
    va_start(args, format);
    // vsnprintf returns the length the full text would have had. A longer answer is cut to the
    // buffer minus its terminator: 20000 characters send 16385 bytes.
    const int length = std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    // A negative result is an encoding error and an empty result has nothing to send; both return
    // without sending.
    if (length <= 0) return;
    sendAll(socket, buffer, std::min(static_cast<size_t>(length), sizeof(buffer) - 1));
}

// Depth first: one dash per level, then the node's description. Returns the number of nodes in
// this subtree. Example: a scene with two children, each holding one child, prints 0, 1, 2, 1 and
// 2 dashes and returns 5.
int printSceneGraph(int socket, Node* node, int level) {
    if (node == nullptr) return 0;
    for (int i = 0; i < level; ++i) sendAll(socket, "-", 1);
    mydprintf(socket, " %s\n", node->getDescription().c_str());
    int total = 1;
    for (Node* child : node->getChildren()) total += printSceneGraph(socket, child, level + 1);
    return total;
}

void printSceneGraphBoot(int socket) {
    sendAll(socket, "\n", 1);
    // With no running scene, nothing is printed for the graph and the total is 0.
    const int total = printSceneGraph(socket, Director::getInstance()->getRunningScene(), 0);
    mydprintf(socket, "Total Nodes: %d\n", total);
    sendPrompt(socket);
}

// Splits at every single space. Consecutive spaces yield empty pieces: "tap  1 2" gives four
// pieces, which simulateTap rejects by count. An empty text gives no pieces.
std::vector<std::string> split(const std::string& text, char /*separator*/) {
    std::vector<std::string> pieces;
    std::stringstream stream(text);
    std::string piece;
    while (std::getline(stream, piece, ' ')) pieces.push_back(piece);
    return pieces;
}

bool isFloat(std::string text) {
    // strtod would skip leading whitespace itself, hence the explicit test. The whole string must
    // be consumed: "1.5" passes, while "1.5x", " 1" and "" fail.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    return end != text.c_str() && end == text.c_str() + text.size();
}

// ---- Console ----

Console::Console() {
    // The read set starts empty, before any descriptor is added.
    FD_ZERO(&_read_set);
    addCommand("config", "Print the Configuration object",
               [this](int s, const std::string& a) { commandConfig(s, a); });
    addCommand("debugmsg", "Whether or not to forward the debug messages on the console. Args: [on | off]",
               [this](int s, const std::string& a) { commandDebugMessage(s, a); });
    addCommand("director", "director commands, type -h or [director help] to list supported directives",
               [this](int s, const std::string& a) { commandDirector(s, a); });
    addCommand("exit", "Close connection to the console",
               [this](int s, const std::string& a) { commandExit(s, a); });
    addCommand("fileutils", "Flush or print the FileUtils info. Args: [flush | ] ",
               [this](int s, const std::string& a) { commandFileUtils(s, a); });
    addCommand("fps", "Turn on / off the FPS. Args: [on | off] ",
               [this](int s, const std::string& a) { commandFps(s, a); });
    addCommand("help", "Print this message", [this](int s, const std::string& a) { commandHelp(s, a); });
    addCommand("projection", "Change or print the current projection. Args: [2d | 3d]",
               [this](int s, const std::string& a) { commandProjection(s, a); });
    addCommand("resolution", "Change or print the window resolution. Args: [width height resolution_policy | ]",
               [this](int s, const std::string& a) { commandResolution(s, a); });
    addCommand("scenegraph", "Print the scene graph",
               [this](int s, const std::string& a) { commandSceneGraph(s, a); });
    addCommand("texture", "Flush or print the TextureCache info. Args: [flush | ] ",
               [this](int s, const std::string& a) { commandTextures(s, a); });
    addCommand("touch", "simulate touch event via console, type -h or [touch help] to list supported directives",
               [this](int s, const std::string& a) { commandTouch(s, a); });
    addCommand("upload", "upload file. Args: [filename base64_encoded_data]",
               [this](int s, const std::string&) { commandUpload(s); });
    addCommand("version", "print version string ",
               [this](int s, const std::string& a) { commandVersion(s, a); });

    // The writable path is read once here; commandUpload prefixes every name with it.
    if (FileUtils* fileUtils = FileUtils::getInstance()) _writablePath = fileUtils->getWritablePath();
}

Console::~Console() {
    // The thread is signalled through _endThread and joined before the listening socket is closed,
    // so that socket closes only after the thread has stopped.
    if (_running) {
        _endThread = true;
        if (_thread.joinable()) _thread.join();
    }
    if (_listenfd >= 0) ::close(_listenfd);
}

void Console::addCommand(const std::string& name, const std::string& help,
                         std::function<void(int, const std::string&)> callback) {
    // operator[] replaces any earlier command with the same name.
    _commands[name] = Command{name, help, std::move(callback)};
}

const Console::Command* Console::findCommand(const std::string& name) const {
    const auto found = _commands.find(name);
    // Returns a pointer into the table, valid only until the table changes.
    return found == _commands.end() ? nullptr : &found->second;
}

void Console::log(const char* text) {
    // Checked before locking, so nothing is queued while forwarding is off. When the queue is
    // full, the oldest message is dropped.
    if (!_sendDebugStrings || text == nullptr) return;
    std::lock_guard<std::mutex> lock(_debugStringsMutex);
    // Nothing drains the queue until a transport exists; a bound keeps a forgotten switch from
    // growing it without end.
    if (_debugStrings.size() >= kMaxPendingDebugMessages) _debugStrings.erase(_debugStrings.begin());
    _debugStrings.emplace_back(text);
}

std::vector<std::string> Console::takeDebugMessages() {
    std::lock_guard<std::mutex> lock(_debugStringsMutex);
    std::vector<std::string> taken;
    // The swap empties the queue under the lock and hands back everything collected.
    taken.swap(_debugStrings);
    return taken;
}

// Reads one byte per recv, so it never consumes past the newline. Returns the count before the
// newline, 0 when the connection closes, -1 on an error other than EINTR. If max bytes arrive
// without a newline, *more is set. Example with max 4: "QUJD\n" returns 4 with *more set and
// leaves the newline for the next call; "QQ\n" returns 2. An EINTR retry uses up one attempt.
ssize_t Console::readBytes(int socket, char* buffer, size_t max, bool* more) {
    *more = false;
    size_t stored = 0;
    for (size_t attempt = 0; attempt < max; ++attempt) {
        char byte = 0;
        const ssize_t received = ::recv(socket, &byte, 1, 0);
        if (received == 1) {
            buffer[stored] = byte;
            if (byte == '\n') return static_cast<ssize_t>(stored);
            ++stored;
        } else if (received == 0) {
            return 0;
        } else if (errno != EINTR) {
            return -1;
        }
    }
    *more = true;
    // An interrupted read stores nothing, so only the bytes actually read are reported.
    return static_cast<ssize_t>(stored);
}

// ---- Commands ----

void Console::commandConfig(int socket, const std::string&) {
    // Both the reply and the prompt are written from the engine's thread.
    post([socket] {
        mydprintf(socket, "%s", Configuration::getInstance()->getInfo().c_str());
        sendPrompt(socket);
    });
}

void Console::commandDebugMessage(int socket, const std::string& arguments) {
    // Only the exact words "on" and "off" switch forwarding; anything else reports the current
    // state.
    if (arguments == "on") {
        _sendDebugStrings = true;
    } else if (arguments == "off") {
        _sendDebugStrings = false;
    } else {
        mydprintf(socket, "Debug message is: %s\n", _sendDebugStrings ? "on" : "off");
    }
}

void Console::commandDirector(int socket, const std::string& arguments) {
    Director* director = Director::getInstance();
    // pause and stop are posted to the engine's thread. resume, start and end are called directly
    // from the console's thread.
    if (arguments == "help" || arguments == "-h") {
        sendAll(socket, kDirectorHelp, sizeof(kDirectorHelp) - 1);
    } else if (arguments == "pause") {
        post([] { Director::getInstance()->pause(); });
    } else if (arguments == "resume") {
        director->resume();
    } else if (arguments == "stop") {
        post([] { Director::getInstance()->stopAnimation(); });
    } else if (arguments == "start") {
        director->startAnimation();
    } else if (arguments == "end") {
        director->end();
    }
}

void Console::commandExit(int socket, const std::string&) {
    if (socket < 0) return;
    // FD_CLR on a descriptor at or above FD_SETSIZE is undefined, hence the guard. The socket
    // leaves the read set and the list before it is closed.
    if (socket < FD_SETSIZE) FD_CLR(socket, &_read_set);
    _fds.erase(std::remove(_fds.begin(), _fds.end(), socket), _fds.end());
    ::close(socket);
}

void Console::commandFileUtils(int socket, const std::string& arguments) {
    if (arguments == "flush") {
        // flush runs right away on the console's thread, while printing is posted.
        if (FileUtils* fileUtils = FileUtils::getInstance()) fileUtils->purgeCachedEntries();
    } else if (arguments.empty()) {
        post([socket] { printFileUtils(socket); });
    } else {
        mydprintf(socket, "Unsupported argument: '%s'. Supported arguments: 'flush' or nothing", arguments.c_str());
    }
}

void Console::commandFps(int socket, const std::string& arguments) {
    // Only exact "on" or "off" post a change. Anything else reads the flag directly and reports
    // it.
    if (arguments == "on" || arguments == "off") {
        const bool on = arguments == "on";
        post([on] { Director::getInstance()->setDisplayStats(on); });
    } else {
        mydprintf(socket, "FPS is: %s\n", Director::getInstance()->isDisplayStats() ? "on" : "off");
    }
}

void Console::commandHelp(int socket, const std::string&) {
    static const char kHeader[] = "\nAvailable commands:\n";
    sendAll(socket, kHeader, sizeof(kHeader));
    for (const auto& entry : _commands) {
        const Command& command = entry.second;
        mydprintf(socket, "\t%s", command.name.c_str());
        // Pads the names to the help texts' column at tab stops of 8.
        const int tabs = 3 - static_cast<int>(command.name.length() / 8);
        // Example: "help" (4 characters) gets 3 tabs and "fileutils" (9) gets 2. A name of 24 or
        // more characters gets no tab.
        for (int i = 0; i < tabs; ++i) mydprintf(socket, "\t");
        mydprintf(socket, "%s\n", command.help.c_str());
    }
}

void Console::commandProjection(int socket, const std::string& arguments) {
    if (arguments == "2d") {
        post([] { Director::getInstance()->setProjection(Director::Projection::_2D); });
    } else if (arguments == "3d") {
        post([] { Director::getInstance()->setProjection(Director::Projection::_3D); });
    } else if (arguments.empty()) {
        const char* name = "unknown";
        // The projection's numeric value picks one of three names; any other value leaves
        // "unknown".
        switch (static_cast<int>(Director::getInstance()->getProjection())) {
            case 0: name = "2d"; break;
            case 1: name = "3d"; break;
            case 2: name = "custom"; break;
            default: break;
        }
        mydprintf(socket, "Current projection: %s\n", name);
    } else {
        mydprintf(socket, "Unsupported argument: '%s'. Supported arguments: '2d' or '3d'\n", arguments.c_str());
    }
}

void Console::commandResolution(int socket, const std::string& arguments) {
    if (arguments.empty()) {
        Director* director = Director::getInstance();
        const Size points = director->getWinSize();
        const Size pixels = director->getWinSizeInPixels();
        GLView* view = director->getOpenGLView();
        // Without a GL view, the design size and visible rect are zero and the policy is Unset.
        const Size design = view != nullptr ? view->getDesignResolutionSize() : Size::ZERO;
        const int policy = static_cast<int>(view != nullptr ? view->getResolutionPolicy() : ResolutionPolicy::Unset);
        const Rect visible = view != nullptr ? view->getVisibleRect() : Rect::ZERO;
        mydprintf(socket,
                  "Window Size:\n\t%d x %d (points)\n\t%d x %d (pixels)\n\t%d x %d (design resolution)\n"
                  "Resolution Policy: %d\nVisible Rect:\n\torigin: %d x %d\n\tsize: %d x %d\n",
                  static_cast<int>(points.width), static_cast<int>(points.height), static_cast<int>(pixels.width),
                  static_cast<int>(pixels.height), static_cast<int>(design.width), static_cast<int>(design.height),
                  policy, static_cast<int>(visible.origin.x), static_cast<int>(visible.origin.y),
                  static_cast<int>(visible.size.width), static_cast<int>(visible.size.height));
        return;
    }
    // Three whole numbers and nothing else; what they mean (a zero side, an unknown policy) is
    // the GL view's to decide, by the same rule as for the game's own choice.
    std::istringstream stream(arguments);
    long numbers[3] = {0, 0, 0};
    bool valid = true;
    // Reads exactly three words. strtol must consume each whole word in base 10 without overflow,
    // and the value must fit in an int. "800 600 2" passes; "800 600", "800 abc 2" and "1e3 600 2"
    // fail.
    for (long& number : numbers) {
        std::string word;
        valid = valid && static_cast<bool>(stream >> word);
        if (!valid) break;
        errno = 0;
        char* end = nullptr;
        number = std::strtol(word.c_str(), &end, 10);
        valid = end != word.c_str() && *end == '\0' && errno == 0 && number >= INT_MIN && number <= INT_MAX;
    }
    std::string extra;
    // A fourth word also brings the usage message.
    if (!valid || static_cast<bool>(stream >> extra)) {
        mydprintf(socket, "usage: resolution [width height resolution_policy | ]\n");
        return;
    }
    const int width = static_cast<int>(numbers[0]);
    const int height = static_cast<int>(numbers[1]);
    const int policy = static_cast<int>(numbers[2]);
    // The values are captured by copy, and the view is looked up when the function runs on the
    // engine's thread.
    post([width, height, policy] {
        GLView* view = Director::getInstance()->getOpenGLView();
        if (view == nullptr) return;
        view->setDesignResolutionSize(static_cast<float>(width), static_cast<float>(height),
                                      static_cast<ResolutionPolicy>(policy));
    });
}

void Console::commandSceneGraph(int socket, const std::string&) {
    post([socket] { printSceneGraphBoot(socket); });
}

void Console::commandTextures(int socket, const std::string& arguments) {
    if (arguments == "flush") {
        // Unlike fileutils flush, this flush is posted to the engine's thread.
        post([] {
            if (TextureCache* cache = Director::getInstance()->getTextureCache()) cache->removeAllTextures();
        });
    } else if (arguments.empty()) {
        post([socket] {
            TextureCache* cache = Director::getInstance()->getTextureCache();
            mydprintf(socket, "%s", cache != nullptr ? cache->getCachedTextureInfo().c_str() : "");
            sendPrompt(socket);
        });
    } else {
        mydprintf(socket, "Unsupported argument: '%s'. Supported arguments: 'flush' or nothing", arguments.c_str());
    }
}

int64_t Console::newTouchId() {
    // A generator of its own, seeded with the time: the process-wide one is neither the
    // console's to reseed nor safe to use from the console's thread.
    std::minstd_rand generator(static_cast<std::minstd_rand::result_type>(std::time(nullptr)));
    // Masking to 31 bits keeps the id non-negative. The id is also stored in _touchId.
    _touchId = static_cast<int64_t>(generator() & 0x7fffffff);
    return _touchId;
}

void Console::commandTouch(int socket, const std::string& arguments) {
    if (arguments == "help" || arguments == "-h") {
        sendAll(socket, kTouchHelp, sizeof(kTouchHelp) - 1);
        return;
    }
    // Empty arguments give no pieces and nothing happens; an unknown first word is ignored.
    const std::vector<std::string> pieces = split(arguments, ' ');
    if (pieces.empty()) return;
    if (pieces[0] == "tap") {
        simulateTap(socket, pieces);
    } else if (pieces[0] == "swipe") {
        simulateSwipe(socket, pieces);
    }
}

void Console::simulateTap(int socket, const std::vector<std::string>& pieces) {
    float point[2];
    // Exactly "tap x y": three pieces, with both coordinates finite numbers.
    if (pieces.size() != 3 || !readCoordinates(pieces, 1, point)) {
        sendAll(socket, kTouchInvalid, sizeof(kTouchInvalid) - 1);
        return;
    }
    const int64_t id = newTouchId();
    const float x = point[0];
    const float y = point[1];
    // Begin and end in one function, so that no frame sees the finger down alone.
    post([id, x, y] {
        GLView* view = Director::getInstance()->getOpenGLView();
        if (view == nullptr) return;
        const intptr_t ids[1] = {static_cast<intptr_t>(id)};
        // The pointers go to the lambda's own copies of x and y, which live for the whole call.
        view->handleTouchesBegin(1, ids, &x, &y);
        view->handleTouchesEnd(1, ids, &x, &y);
    });
}

void Console::simulateSwipe(int socket, const std::vector<std::string>& pieces) {
    float ends[4];
    // Exactly "swipe x1 y1 x2 y2": five pieces, all finite.
    if (pieces.size() != 5 || !readCoordinates(pieces, 1, ends)) {
        sendAll(socket, kTouchInvalid, sizeof(kTouchInvalid) - 1);
        return;
    }
    const float x1 = ends[0], y1 = ends[1], x2 = ends[2], y2 = ends[3];
    float dx = std::fabs(x1 - x2);
    float dy = std::fabs(y1 - y2);
    // One move per point of the longer side: an absurd length would post without end.
    if (!(std::max(dx, dy) <= kMaxSwipeSteps)) {
        sendAll(socket, kTouchInvalid, sizeof(kTouchInvalid) - 1);
        return;
    }
    const int64_t id = newTouchId();
    postTouch(EventTouch::EventCode::BEGAN, id, x1, y1);
    float px = x1;
    float py = y1;
    // Steps one point along the longer side and a proportional fraction along the shorter.
    // Example: (0,0) to (3,10) gives dx 3 and dy 10, so nine moves of 0.3 and 1, the last at (2.7,
    // 9). ENDED is then posted at (3, 10).
    if (dx <= dy) {
        while (dy > 1) {
            px = moveTowards(px, x2, dx / dy);
            py = moveTowards(py, y2, 1);
            postTouch(EventTouch::EventCode::MOVED, id, px, py);
            dy -= 1;
        }
    } else {
        while (dx > 1) {
            px = moveTowards(px, x2, 1);
            py = moveTowards(py, y2, dy / dx);
            postTouch(EventTouch::EventCode::MOVED, id, px, py);
            dx -= 1;
        }
    }
    // The end touch is posted at the exact target, whatever the stepping reached.
    postTouch(EventTouch::EventCode::ENDED, id, x2, y2);
}

void Console::commandUpload(int socket) {
    static const char kInvalidName[] = "upload: invalid file name!\n";
    static const char kCannotCreate[] = "can't create file!\n";

    // 1. The file name, up to a space.
    std::string name;
    // The name has at most kMaxUploadNameLength bytes. Reading stops at a space, a closed
    // connection or an error; an EINTR retry uses up an attempt.
    for (size_t attempt = 0; attempt < kMaxUploadNameLength; ++attempt) {
        char byte = 0;
        const ssize_t received = ::recv(socket, &byte, 1, 0);
        if (received == 0) break;
        if (received < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (byte == ' ') break;
        // The first forbidden byte rejects the whole upload before any file is created.
        if (std::find(std::begin(invalid_filename_char), std::end(invalid_filename_char), byte) !=
            std::end(invalid_filename_char)) {
            sendAll(socket, kInvalidName, sizeof(kInvalidName));
            return;
        }
        name.push_back(byte);
    }
    // "." and ".." name directories, not files; an empty name would be the directory itself.
    if (name.empty() || name == "." || name == "..") {
        sendAll(socket, kInvalidName, sizeof(kInvalidName));
        return;
    }

    // 2. The data goes to a temporary file beside the target, renamed over it when complete,
    // so that the target never holds half an upload.
    const std::string path = _writablePath + name;
    // The template sits in the writable directory itself, so the later rename stays within one
    // directory. mkstemp replaces the X's and creates the file exclusively.
    std::string temporaryPath = _writablePath + ".upload-XXXXXX";
    // A name longer than NAME_MAX cannot be one path component, so it is refused before anything
    // is created.
    const int descriptor = name.length() <= NAME_MAX ? ::mkstemp(&temporaryPath[0]) : -1;
    // mkstemp's private mode would outlive the rename; the usual mode of a new file instead.
    if (descriptor >= 0) ::fchmod(descriptor, 0644);
    // fdopen takes over the descriptor. If fdopen fails, the descriptor is closed by hand and the
    // temporary file removed.
    FILE* file = descriptor >= 0 ? ::fdopen(descriptor, "wb") : nullptr;
    if (file == nullptr) {
        if (descriptor >= 0) {
            ::close(descriptor);
            ::unlink(temporaryPath.c_str());
        }
        sendAll(socket, kCannotCreate, sizeof(kCannotCreate));
        return;
    }

    // 3. Groups of four base64 characters up to the end of the line.
    bool written = true;
    for (;;) {
        char group[4] = {'=', '=', '=', '='};
        bool more = false;
        // The loop stops at the first read that does not return exactly four characters: a
        // newline, a closed connection or an error. "QUJD\n" gives one group, and the newline then
        // ends the loop.
        if (readBytes(socket, group, sizeof(group), &more) != static_cast<ssize_t>(sizeof(group))) break;
        unsigned char* decoded = nullptr;
        const int length =
            base64Decode(reinterpret_cast<const unsigned char*>(group), sizeof(group), &decoded);
        // A failed write is remembered, and the loop keeps reading to the end of the line.
        if (length > 0 && std::fwrite(decoded, 1, static_cast<size_t>(length), file) != static_cast<size_t>(length)) {
            written = false;
        }
        std::free(decoded);
    }
    // fclose flushes buffered data, so a late write failure shows up here.
    if (std::fclose(file) != 0) written = false;
    // On any failure the temporary file is removed and the target is left untouched. Success sends
    // no reply.
    if (!written || ::rename(temporaryPath.c_str(), path.c_str()) != 0) {
        ::unlink(temporaryPath.c_str());
        sendAll(socket, kCannotCreate, sizeof(kCannotCreate));
    }
}

// Replies with the version string and a newline, and no prompt.
void Console::commandVersion(int socket, const std::string&) { mydprintf(socket, "%s\n", tovikVersion()); }

}  // namespace tovik
