#pragma once
// A terminal's Ctrl-C (SIGINT), a session's logout (SIGHUP) and a polite kill (SIGTERM) end the
// run the way closing the window does: the handler only notes the request, the main loop sees it
// at its next pass and ends, and the exit-time save runs on the way out. A save waiting meanwhile
// for the lock of a folder that another copy of the game holds sees it too, and waits no longer
// (KeptFileLock), and so does the launch, between its steps (Application::endRequested). A second
// such signal while the run is ending ends the process at once, as it would have without the
// handler. A signal the caller set to be ignored (nohup, a background job) is left ignored.

class TerminationSignals {
public:
    // Takes over the three signals for the object's life, but for those that came in ignored;
    // made before the window opens, so that the window system's library keeps its hands off them.
    // One at a time.
    TerminationSignals();
    // Puts back what was there before and forgets any request.
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // True once one of the signals came while an object exists.
    static bool requested();
};
