#pragma once

// Command ids of the document framework's standard commands (file, edit, window, view and help),
// besides the program's own (CommandIds.h).
enum FrameworkCommand : int {
    CommandFileNew = 57600,
    CommandFileOpen = 57601,
    CommandFileClose = 57602,
    CommandFileSave = 57603,
    CommandFileSaveAs = 57604,
    // Reads the level's file again, one step of its history.
    CommandFileReload = 57605,
    CommandFilePrintSetup = 57606,
    CommandFilePrint = 57607,
    CommandFilePrintPreview = 57609,
    // The recent-file list takes this id and the three after it.
    CommandRecentFile1 = 57616,
    CommandWindowNew = 57648,
    CommandWindowArrange = 57649,
    CommandWindowCascade = 57650,
    CommandWindowTile = 57651,
    CommandWindowSplit = 57653,
    CommandAppAbout = 57664,
    CommandAppExit = 57665,
    CommandNextPane = 57680,
    CommandPreviousPane = 57681,
    CommandViewToolbar = 59392,
    CommandViewStatusBar = 59393
};

// Pane ids of the status bar's lock indicators.
enum IndicatorPane : int { IndicatorCaps = 59137, IndicatorNum = 59138, IndicatorScroll = 59139 };

inline constexpr int kRecentFileCount = 4;
