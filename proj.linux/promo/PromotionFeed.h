#pragma once
// The cross-promotion overlay: a full-screen promotion for another application, chosen from a
// text feed on the promotion server.
//   - PromotionFeed reads the feed's records (this file);
//   - Interstitiel fetches the feed on its own thread, chooses one entry by the display counts
//     kept in the user defaults, builds its views and reports to its delegate (the root view
//     controller) on the main run loop;
//   - AdWebViewController is the in-app page an entry without a store id opens.
//
// The feed is a run of records, each the fields "Id:", "Repeat:", "Link:", "Itunesid:",
// "Image:" and "Appname:" in that order, every key followed at once by its value and the value
// ended by ";". Each key is searched for from the end of the previous value, so anything
// between fields is passed over (and a record missing a key takes it from further on). The
// feed comes from the network, so every value is checked before anything uses it: a record
// whose values fail the checks is skipped, and reading stops at a value that never ends.

#include <string>

struct PromotionRecord {
    std::string id;
    std::string repeat;    // decimal digits, or empty (shown once)
    std::string link;      // an http or https URL, or empty
    std::string itunesId;  // decimal digits, or empty
    std::string image;     // an http or https URL, or empty
    std::string appName;   // a URL scheme, without "://"
};

class PromotionFeed {
public:
    static constexpr size_t kMaxIdLength = 64;
    static constexpr size_t kMaxValueLength = 2048;
    static constexpr size_t kMaxDigits = 9;  // Repeat stays well inside an int
    static constexpr size_t kMaxStoreIdDigits = 18;

    explicit PromotionFeed(std::string text) : _text(std::move(text)) {}

    // Moves to the next record, searching for "Id:" from where reading stopped. Records whose
    // Id is empty, too long or not printable ASCII are passed over. False when no record is
    // left (no further "Id:", or an Id without its ";").
    bool nextRecord();
    // The current record's Id (valid after nextRecord returned true).
    const std::string& currentId() const { return _id; }
    // Reads the current record's other fields into `record`, each key searched from the end of
    // the previous value. False when one is missing, unterminated or fails its check; reading
    // goes on after the fields read so far.
    bool readFields(PromotionRecord& record);

    // The checks on single values, shared with the overlay for values read back from storage.
    static bool isDigits(const std::string& text, size_t maxDigits);
    static bool isValidId(const std::string& id);
    static bool isValidScheme(const std::string& scheme);

private:
    // Finds `key` from where reading stopped and reads its value; false when absent or unended.
    bool readField(const char* key, std::string& value);

    std::string _text;
    size_t _position = 0;
    std::string _id;
};
