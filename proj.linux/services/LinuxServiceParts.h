#pragma once
// The game's service fronts (Ads, GameCenter, the social session and its requests, sharing, store
// pages, the temporary directory) know no platform; this hands each of them its Linux part. The
// launch installs them before the application runs; tests that drive the fronts over the Linux
// parts install them in their fixtures. Installing again changes nothing.

class LinuxServiceParts {
public:
    static void install();
};
