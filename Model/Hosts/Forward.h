#pragma once

// The editor-side objects the project controller and its commands work through. The editor screen,
// canvas host, menu bar and layers panel implement these interfaces; Model never sees their classes.
class CanvasHost;
class EditorScreen;
class LayersPanel;
class MenuBar;
class AppShell;
enum class EditControllerKind : int;
