#pragma once
// The remote debug console's command table.
//
// Each command answers on a connected socket descriptor the host supplies: it writes raw bytes,
// no framing. The console itself opens, accepts and reads no connection; a transport calls a
// command's callback with the client socket and the text after the command's name, from a
// thread other than the main thread. Commands that touch the scene, the director, the texture
// cache or the GL view therefore post their work to the main thread through the director's
// scheduler; the others act at once on the calling thread.
//
// The director owns the one console of the process (created in its init, released in its
// destructor) and routes every `tovik::log` line to it; lines are kept only while the
// debug-message switch is on.
//
// Everything read from a socket is outside input: reads are bounded, file names are checked,
// and argument texts are only ever formatted as "%s" arguments.

#include <sys/select.h>
#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tovik/base/Ref.h"

namespace tovik {

class Node;

// Formats with printf rules (cut to 16385 bytes) and sends the text, without a terminator.
void mydprintf(int socket, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Sends the node and all its descendants, one line each: a "-" per level, then " " and the
// node's description. Returns the number of nodes printed; 0 for a null node.
int printSceneGraph(int socket, Node* node, int level);
// "\n", the running scene's graph, "Total Nodes: %d\n" and the prompt.
void printSceneGraphBoot(int socket);

// The pieces of the text between single spaces: adjacent spaces give an empty piece, a
// trailing space no trailing empty piece, an empty text no pieces. The separator is always the
// space; the character argument is kept for callers' convenience and not read.
std::vector<std::string> split(const std::string& text, char separator);

// True when the whole text, from its first character on, reads as one floating-point number.
bool isFloat(std::string text);

class Console : public Ref {
public:
    struct Command {
        std::string name;
        std::string help;
        std::function<void(int socket, const std::string& arguments)> callback;
    };

    // The prompt sent after an answer, its terminating zero included.
    static constexpr char kPrompt[] = "> ";
    // The longest file name the upload command reads.
    static constexpr size_t kMaxUploadNameLength = 511;
    // Debug messages kept while the switch is on and nothing takes them; older ones are dropped.
    static constexpr size_t kMaxPendingDebugMessages = 1024;
    // The most touch moves one simulated swipe posts; longer swipes are refused.
    static constexpr float kMaxSwipeSteps = 100000;

    Console();
    ~Console() override;

    // Keeps a copy of the text while the debug-message switch is on. Any thread.
    void log(const char* text);
    // Hands over the kept debug messages, oldest first, and forgets them. Any thread.
    std::vector<std::string> takeDebugMessages();
    bool isDebugMessageOn() const { return _sendDebugStrings; }

    // The command table, ordered by name.
    const std::map<std::string, Command>& getCommands() const { return _commands; }
    // The command of that name, or null.
    const Command* findCommand(const std::string& name) const;

    // Reads one byte at a time into buffer, at most max attempts. Returns the index of a
    // newline byte (which ends the read), 0 when the peer closed, -1 on a failed read (an
    // interrupted one only costs the attempt), or, with *more set, the bytes stored after max
    // attempts.
    static ssize_t readBytes(int socket, char* buffer, size_t max, bool* more);

private:
    void addCommand(const std::string& name, const std::string& help,
                    std::function<void(int, const std::string&)> callback);

    void commandConfig(int socket, const std::string& arguments);
    void commandDebugMessage(int socket, const std::string& arguments);
    void commandDirector(int socket, const std::string& arguments);
    void commandExit(int socket, const std::string& arguments);
    void commandFileUtils(int socket, const std::string& arguments);
    void commandFps(int socket, const std::string& arguments);
    void commandHelp(int socket, const std::string& arguments);
    void commandProjection(int socket, const std::string& arguments);
    void commandResolution(int socket, const std::string& arguments);
    void commandSceneGraph(int socket, const std::string& arguments);
    void commandTextures(int socket, const std::string& arguments);
    void commandTouch(int socket, const std::string& arguments);
    void commandUpload(int socket);
    void commandVersion(int socket, const std::string& arguments);

    void simulateTap(int socket, const std::vector<std::string>& pieces);
    void simulateSwipe(int socket, const std::vector<std::string>& pieces);
    int64_t newTouchId();

    // The transport's fields: this system starts no transport, so they keep their initial values.
    int _listenfd = -1;
    std::vector<int> _fds;
    std::thread _thread;
    fd_set _read_set;
    bool _running = false;
    bool _endThread = false;

    std::string _writablePath;
    std::map<std::string, Command> _commands;

    std::atomic<bool> _sendDebugStrings{false};
    std::mutex _debugStringsMutex;
    std::vector<std::string> _debugStrings;

    int64_t _touchId = 0;
};

}  // namespace tovik
