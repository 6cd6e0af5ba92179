#pragma once
// An error of the stand-in game service, as its callbacks hand it over: a domain, a code and a
// description. Log lines print it the way the platform prints its error objects.

#include <string>

struct GameCenterError {
    // The codes this stand-in raises, numbered as the platform's game service numbers them.
    enum Code {
        Unknown = 1,
        Cancelled = 2,
        CommunicationsFailure = 3,
        NotAuthenticated = 6,
        InvalidParameter = 17,
    };

    int code = Unknown;
    std::string description;

    static constexpr const char* kDomain = "GKErrorDomain";

    std::string describe() const {
        return std::string("Error Domain=") + kDomain + " Code=" + std::to_string(code) + " \"" + description + "\"";
    }
};
