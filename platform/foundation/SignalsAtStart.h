#pragma once

namespace quorbel::foundation {

// The signals whoever started the process left ignored: `nohup` leaves SIGHUP so, a shell SIGINT for a job it
// runs in the background. A program asked that way keeps them ignored, and installs its own handlers only
// for the others.
class SignalsAtStart {
public:
    // Takes note of them. Called first thing in main, before any library could change them; without that
    // call, they are noted at the first question.
    static void record();
    [[nodiscard]] static bool ignored(int signal);
};

} // namespace quorbel::foundation
