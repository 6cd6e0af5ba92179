#pragma once
// The game's social front: one instance, made at launch by start(), which also starts the
// session. Making it seeds "facebook.plist" with a placeholder local player on first launch.

#include "zamber/facebook/__Facebook.h"

class Facebook : public zamber::facebook::__Facebook {
public:
    // Starts the session, then makes the instance.
    static void start();
    static Facebook* getInstance();
    // Lets the instance go, so that the next getInstance reads the store afresh (the game never
    // does; a process that starts the services again does).
    static void destroyInstance();

    Facebook();
    ~Facebook() override;
    void purgeData() override;

private:
    static Facebook* _instance;
};
