#pragma once

// What the project controller shares with the application shell. The shell makes the controller after the
// editor screen has loaded and drops it once "AppNotification_Model_didSaveProject" has closed the editor;
// the controller calls nothing on the shell. They meet through the standard user defaults: while a project
// is open in the editor, the reopen key holds the project's id (upper-case, hyphenated text), and the shell
// reopens that project at the next launch.
class AppShell {
public:
    AppShell() = delete;
    // The user-defaults key of the project to reopen at launch (the misspelling is the stored key's).
    static constexpr const char* opendProjectUUIDKey = "opendProjectUUID";
};
