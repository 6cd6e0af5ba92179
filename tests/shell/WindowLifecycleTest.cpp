#include "WindowLifecycle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tovik::WindowEvent;

// The life-cycle calls a sequence of window events makes: "background", "foreground",
// "back down", "back up", in order.
std::string callsFor(const std::vector<WindowEvent>& events) {
    std::string calls;
    auto note = [&calls](const std::string& call) { calls += (calls.empty() ? "" : ", ") + call; };
    WindowLifecycle lifecycle({[&] { note("background"); }, [&] { note("foreground"); },
                               [&](bool pressed) { note(pressed ? "back down" : "back up"); }});
    for (const WindowEvent event : events) lifecycle.handle(event);
    return calls;
}

TEST(WindowLifecycleTest, WindowEventsBecomeOneBackgroundAndOneForegroundEach) {
    struct Case {
        std::vector<WindowEvent> events;
        std::string calls;
    } cases[] = {
        {{WindowEvent::FocusLost, WindowEvent::FocusGained}, "background, foreground"},
        {{WindowEvent::FocusLost, WindowEvent::Minimised, WindowEvent::Restored, WindowEvent::FocusGained},
         "background, foreground"},
        // Some window managers focus a minimised window's icon: it stays in the background.
        {{WindowEvent::Minimised, WindowEvent::FocusGained}, "background"},
        {{WindowEvent::Minimised, WindowEvent::FocusGained, WindowEvent::Restored}, "background, foreground"},
        // Gaining the focus at start-up is no return from anywhere.
        {{WindowEvent::FocusGained, WindowEvent::Restored}, ""},
        {{WindowEvent::FocusLost, WindowEvent::FocusLost, WindowEvent::FocusGained, WindowEvent::FocusGained},
         "background, foreground"},
        {{WindowEvent::BackPressed, WindowEvent::BackReleased}, "back down, back up"},
        // Keys that reach a window in the background go nowhere.
        {{WindowEvent::FocusLost, WindowEvent::BackPressed, WindowEvent::FocusGained, WindowEvent::BackPressed},
         "background, foreground, back down"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(callsFor(c.events), c.calls) << "expected: " << c.calls;
    }
}

}  // namespace
