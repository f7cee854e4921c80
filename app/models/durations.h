#pragma once

#include <chrono>

namespace nubrela {

using std::chrono::milliseconds;

// Every timer and time limit of the product, by name. Components take a Durations value, so tests
// run the real code with short times; the defaults are the product's own.
struct Durations {
    milliseconds pollInterval{10'000};          // one monitoring cycle per tick
    milliseconds probeRetryDelay{500};          // before the second status probe
    milliseconds statusRequestLimit{3'000};     // status probe and status check
    milliseconds validationRequestLimit{5'000}; // form checks and the alert fetch
    milliseconds connectAttemptDelay{250};      // before the next address of a unit is tried too
    // Statuses show as their units answer, gathered into one redraw per this, so that the cards do
    // not flicker with every answer.
    milliseconds statusRedrawGathering{250};
    milliseconds blinkInterval{500}; // card name and bell, a step of opacity at each tick
    milliseconds splashDelay{2'000};
    milliseconds noticeDuration{4'000}; // messages at the bottom of the home screen
    milliseconds autoHideDelay{4'000};  // web console control bar
    milliseconds logoutLimit{1'000};    // the console closes at the latest after this
    // A console's browser environment made while its open is likely (the pointer on its card, a
    // tap whose check runs), or kept from the console that closed, goes once no such sign has
    // renewed it for this long: longer than a status check may take.
    milliseconds consoleWarmLifetime{30'000};
    // The pointer or the focus resting this long on a card is a sign that its console will open.
    milliseconds consoleLikelyDwell{150};
    // The status check's connection, opened when that sign comes, is closed untaken after this.
    milliseconds connectionAheadLifetime{5'000};
    milliseconds speechCallLimit{1'000}; // longest wait for one text-to-speech call
    milliseconds shakeDuration{400};     // wrong PIN
    // A second start keeps asking the running copy for this long, as that copy may hold the
    // lock and not listen yet, or may have just died and left the lock to take; then it says why
    // it ends.
    milliseconds instanceReachLimit{5'000};
    milliseconds instanceRetryInterval{50};
    // Not a time, but it sets how long a cycle takes: how many units one cycle asks at once. A
    // unit that does not answer then holds up only its own turn, not every unit after it. Each
    // exchange costs three round trips (connect, TLS, request): over a 50 ms link 500 units took
    // 19.9 s at 8, 5.2 s at 32, 2.9 s at 64 and 1.4 s at 128, the 10 s period's cycle fitting only
    // from 64 on.
    int unitsAskedAtOnce{128};

    // How often due reminders of unread alerts are looked for.
    milliseconds unreadReminderCheck{5'000};
    // How often the alert history drops what it no longer keeps (and once at start).
    milliseconds historyRetentionInterval{24 * 60 * 60 * 1'000};

    // A commit of alert data that failed is tried again after the first wait, each wait twice the
    // one before up to the longest, until one lands.
    milliseconds alertStoreRetryFirst{1'000};
    milliseconds alertStoreRetryLongest{30'000};

    // A control room's watcher publishes a status again for a newer last good answer alone at
    // most this often: what a card shows (status, reason, since) goes out when it changes.
    milliseconds roomLastGoodRefresh{60'000};
    // A connection to a room's broker that failed or was lost is tried again after the first
    // wait, each wait twice the one before up to the longest, until it holds again.
    milliseconds roomReconnectFirst{1'000};
    milliseconds roomReconnectLongest{30'000};

    static Durations product() { return {}; }
};

} // namespace nubrela
