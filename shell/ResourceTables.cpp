#include "ResourceTables.h"

#include "CommandIds.h"
#include "FrameworkCommands.h"

#include <map>

namespace {

const std::vector<MenuItem> kEditItems = {
    {CommandUndo, "&Undo\tCtrl+Z"},
    {CommandRedo, "&Redo\tCtrl+Y"},
    {0, ""},
    {CommandCut, "Cu&t\tCtrl+X"},
    {CommandCopy, "&Copy\tCtrl+C"},
    {CommandPaste, "&Paste\tCtrl+V"},
    {CommandDelete, "Delete\tDel"},
    {0, ""},
    {CommandSelectAll, "Select &All\tCtrl+A"},
    {CommandSelectNone, "Select &None\tCtrl+Shift+A"},
    {CommandDuplicate, "&Duplicate\tCtrl+D"},
    {CommandJoinRoads, "&Join Roads"},
};

const std::vector<MenuItem> kPivotItems = {
    {CommandPivotSelectionCentre, "&Selection Centre"},
    {CommandPivotEachOwn, "&Each Entity's Own"},
};

const std::vector<MenuItem> kToolsItems = {
    {CommandSelect, "Select\tE"},
    {CommandTranslate, "Translate\tT"},
    {CommandRotate, "Rotate\tR"},
    {CommandScale, "Scale\tC"},
    {CommandMovePivot, "Move pivot point\tM"},
    {CommandChangeWidth, "Change width\tW"},
    {CommandReshape, "Reshape\tH"},
    {CommandEditCurve, "Edit &Curve\tB"},
    {CommandTextureScale, "Texture scale\tX"},
    {0, "Pivot", &kPivotItems},
    {0, ""},
    {CommandFlipVertical, "Flip vertical"},
    {CommandFlipHorizontal, "Flip horizontal"},
};

// The same commands in the same order as toolbar 134. None of them has an entry in Accelerators(),
// hence no shortcut text.
const std::vector<MenuItem> kOrderItems = {
    {CommandMoveToTop, "Move to top"},
    {CommandMoveUp, "Move up"},
    {CommandMoveDown, "Move down"},
    {CommandMoveToBottom, "Move to bottom"},
};

// The access keys N, C, T, A and P all differ, so each one picks a single item; a new item needs a
// letter that is still free.
const std::vector<MenuItem> kWindowItems = {
    {CommandWindowNew, "&New Window"}, {CommandWindowCascade, "&Cascade"},
    {CommandWindowTile, "&Tile"},      {CommandWindowArrange, "&Arrange Icons"},
    {CommandWindowSplit, "S&plit"},
};

const std::map<int, const char*> kStrings = {
    // The program's own commands.
    {CommandMoveToTop, "Move to top"},
    {CommandMoveUp, "Move up"},
    {CommandMoveDown, "Move down"},
    {CommandMoveToBottom, "Move to bottom"},
    {CommandSelect, "Select an entity"},
    {CommandTranslate, "Translate an entity"},
    {CommandRotate, "Rotate an entity"},
    {CommandScale, "Scale an entity"},
    {CommandMovePivot, "Move an entity's pivot point"},
    {CommandChangeWidth, "Change width of an entity"},
    {CommandSnapToGrid, "Snap to grid"},
    {CommandSnapToEntities,
     "Snap to road ends, control points and corners near the pointer\nSnap to Entities"},
    {CommandIncreaseGrid, "Increase grid resolution"},
    {CommandDecreaseGrid, "Decrease grid resolution"},
    {CommandSpecifyGrid, "Specify grid resolution"},
    {CommandZoomIn, "Zoom in about the view's centre\nZoom In"},
    {CommandZoomOut, "Zoom out about the view's centre\nZoom Out"},
    {CommandActualSize, "Show the level at one level unit per pixel\nActual Size"},
    {CommandFitLevel, "Show the whole level\nFit Level"},
    {CommandFitSelection, "Show the selected entity whole\nFit Selection"},
    {CommandFilterHierarchy, "Filter the hierarchy by name"},
    {CommandSelectAll, "Select every entity of the level\nSelect All"},
    {CommandSelectNone, "Select no entity\nSelect None"},
    {CommandDuplicate, "Copy the selection a grid step away\nDuplicate"},
    {CommandPivotSelectionCentre, "Turn and scale a selection about its centre"},
    {CommandPivotEachOwn, "Turn and scale each selected entity about its own pivot"},
    {CommandPickInside, "Pick buildings and trees by their insides as well as their outlines"},
    {CommandDelete, "Delete selected entity"},
    {CommandFlipVertical, "Flip vertical"},
    {CommandFlipHorizontal, "Flip horizontal"},
    {CommandReshape, "Reshape an entity"},
    {CommandEditCurve, "Edit a road's curve: its joints, handles and segments\nEdit Curve"},
    {CommandJoinRoads, "Make one road of the two selected roads that meet end to end\nJoin Roads"},
    {CommandSplitRoadHere, "Split the road into two roads meeting at this place"},
    {CommandReverseRoad, "Run the road the other way, its shape kept"},
    {CommandSmoothJoint, "Put the joint's handles on one line through it"},
    {CommandMakeCorner, "Put the joint's handles onto the joint"},
    {CommandRemoveJoint, "Merge the joint's two segments into one of nearly the same shape"},
    {CommandTextureScale, "Scale an entity's texture"},
    {CommandShowHelp, "Show help"},
    // The framework's standard commands.
    {CommandFileNew, "Create a new document\nNew"},
    {CommandFileOpen, "Open an existing document\nOpen"},
    {CommandFileClose, "Close the active document\nClose"},
    {CommandFileSave, "Save the active document\nSave"},
    {CommandFileSaveAs, "Save the active document with a new name\nSave As"},
    {CommandFileReload,
     "Read the active document's file again; Undo brings back the level as it was\nReload"},
    {CommandFilePrintSetup, "Change the printer and printing options\nPrint Setup"},
    {CommandFilePrint, "Print the active document\nPrint"},
    {CommandFilePrintPreview, "Display full pages\nPrint Preview"},
    {CommandRecentFile1, "Open this document"},
    {CommandRecentFile1 + 1, "Open this document"},
    {CommandRecentFile1 + 2, "Open this document"},
    {CommandRecentFile1 + 3, "Open this document"},
    {CommandWindowNew, "Open another window for the active document\nNew Window"},
    {CommandWindowArrange, "Arrange icons at the bottom of the window\nArrange Icons"},
    {CommandWindowCascade, "Arrange windows so they overlap\nCascade Windows"},
    {CommandWindowTile, "Arrange windows as non-overlapping tiles\nTile Windows"},
    {CommandWindowSplit, "Split the active window into panes\nSplit"},
    {CommandAppAbout, "Display program information, version number and copyright\nAbout"},
    {CommandAppExit, "Quit the application; prompts to save documents\nExit"},
    {CommandNextPane, "Switch to the next window pane\nNext Pane"},
    {CommandPreviousPane, "Switch back to the previous window pane\nPrevious Pane"},
    {CommandCopy, "Copy the selection and put it on the Clipboard\nCopy"},
    {CommandCut, "Cut the selection and put it on the Clipboard\nCut"},
    {CommandPaste, "Insert Clipboard contents\nPaste"},
    {CommandUndo, "Undo the last action\nUndo"},
    {CommandRedo, "Redo the previously undone action\nRedo"},
    {CommandViewHistory, "Show or hide the history panel\nToggle History"},
    {CommandViewIssues, "Show or hide the issues the checks find\nToggle Issues"},
    {CommandViewProperties, "Show or hide the selection's exact values\nToggle Properties"},
    {CommandViewToolbar, "Show or hide the toolbar\nToggle ToolBar"},
    {CommandViewStatusBar, "Show or hide the status bar\nToggle StatusBar"},
};

} // namespace

// Every command in this bar is also in MenuBar129(), with the same text. MenuItemText() returns
// the first match, so a text changed in one bar only would make its answer wrong for the other.
const std::vector<Menu>& MenuBar128() {
    static const std::vector<Menu> menus = {
        {"&File",
         {{CommandFileNew, "&New\tCtrl+N"},
          {CommandFileOpen, "&Open...\tCtrl+O"},
          {0, ""},
          {CommandFilePrintSetup, "P&rint Setup..."},
          {0, ""},
          {CommandRecentFile1, "Recent File"},
          {0, ""},
          {CommandAppExit, "E&xit"}}},
        {"&View", {{CommandViewToolbar, "&Toolbar"}, {CommandViewStatusBar, "&Status Bar"}}},
        {"&Help", {{CommandAppAbout, "&About Marvane..."}}},
    };
    return menus;
}

const std::vector<Menu>& MenuBar129() {
    static const std::vector<Menu> menus = {
        {"&File",
         {{CommandFileNew, "&New\tCtrl+N"},
          {CommandFileOpen, "&Open...\tCtrl+O"},
          {CommandFileClose, "&Close"},
          {CommandFileSave, "&Save\tCtrl+S"},
          {CommandFileSaveAs, "Save &As..."},
          {CommandFileReload, "Re&load"},
          {0, ""},
          {CommandFilePrint, "&Print...\tCtrl+P"},
          {CommandFilePrintPreview, "Print Pre&view"},
          {CommandFilePrintSetup, "P&rint Setup..."},
          {0, ""},
          {CommandRecentFile1, "Recent File"},
          {0, ""},
          {CommandAppExit, "E&xit"}}},
        {"&Edit", kEditItems},
        {"&View",
         {{CommandViewToolbar, "&Toolbar"},
          {CommandViewStatusBar, "&Status Bar"},
          {CommandViewHistory, "History"},
          {CommandViewIssues, "&Issues"},
          {CommandViewProperties, "&Properties"},
          {0, ""},
          {CommandSnapToGrid, "Snap to grid\tS"},
          {CommandSnapToEntities, "Snap to &Entities"},
          {CommandIncreaseGrid, "Increase grid resolution\tNum+"},
          {CommandDecreaseGrid, "Decrease grid resolution\tNum-"},
          {CommandSpecifyGrid, "Specify grid resolution"},
          {0, ""},
          {CommandZoomIn, "Zoom &In\tCtrl++"},
          {CommandZoomOut, "Zoom &Out\tCtrl+-"},
          {CommandActualSize, "&Actual Size\tCtrl+0"},
          {CommandFitLevel, "&Fit Level\tHome"},
          {CommandFitSelection, "Fit &Selection\tF"},
          {0, ""},
          {CommandPickInside, "Pick &Inside Outlines"}}},
        {"Tools", kToolsItems},
        {"Z-Order", kOrderItems},
        {"&Window", kWindowItems},
        {"&Help", {{CommandShowHelp, "Show Help\tF1"}, {0, ""}, {CommandAppAbout, "&About Marvane..."}}},
    };
    return menus;
}

const std::vector<MenuItem>& RoadPopupItems() {
    static const std::vector<MenuItem> items = {
        {CommandSplitRoadHere, "Split Road Here"}, {CommandReverseRoad, "Reverse Road"},
        {CommandSmoothJoint, "Smooth Joint"},      {CommandMakeCorner, "Make Corner"},
        {CommandRemoveJoint, "Remove Joint"},
    };
    return items;
}

// The result still holds the ampersand and the tab with its shortcut text, so a caller that wants
// the bare name has to strip them. It points to a string literal and stays valid for the whole
// run. Id 0 does not give nullptr: it matches the first separator and returns an empty text.
const char* MenuItemText(int id) {
    // Pointers let the loop visit both bars without copying them. The bar with more commands comes
    // first, so its text wins if the two ever differ.
    for (const auto* bar : {&MenuBar129(), &MenuBar128()}) {
        for (const Menu& menu : *bar) {
            for (const MenuItem& item : menu.items) {
                if (item.id == id) {
                    return item.text;
                }
            }
        }
    }
    // Reached for commands that have a key but no menu item, such as CommandNextPane or
    // CommandFilterHierarchy.
    return nullptr;
}

const std::vector<Toolbar>& Toolbars() {
    static const std::vector<Toolbar> toolbars = {
        {128,
         "Main",
         16,
         15,
         Band::Top,
         {CommandFileNew, CommandFileOpen, CommandFileSave, 0, CommandCut, CommandCopy, CommandPaste,
          CommandUndo, CommandRedo, 0, CommandDelete, 0, CommandFilePrint, CommandAppAbout}},
        {130,
         "Tools",
         15,
         16,
         Band::Top,
         {CommandSelect, CommandTranslate, CommandRotate, CommandScale, CommandMovePivot, CommandChangeWidth,
          CommandReshape, CommandEditCurve, CommandTextureScale, 0, CommandFlipVertical,
          CommandFlipHorizontal}},
        {134,
         "Z-Order",
         16,
         15,
         Band::Top,
         {CommandMoveToTop, CommandMoveUp, CommandMoveDown, CommandMoveToBottom}},
        {132,
         "View control",
         16,
         15,
         Band::Bottom,
         {CommandSnapToGrid, CommandSnapToEntities, CommandIncreaseGrid, CommandDecreaseGrid,
          CommandSpecifyGrid}},
    };
    return toolbars;
}

// Position n in the result belongs to picture n of the strip. In "Main", CommandDelete is at index
// 10 of buttons, but two gaps come before it, so it lands at index 8 here.
std::vector<int> ButtonCommands(const Toolbar& toolbar) {
    std::vector<int> commands;
    for (int id : toolbar.buttons) {
        if (id != 0) {
            commands.push_back(id);
        }
    }
    return commands;
}

const std::vector<Accelerator>& Accelerators() {
    using Qt::AltModifier;
    using Qt::ControlModifier;
    using Qt::KeypadModifier;
    using Qt::NoModifier;
    using Qt::ShiftModifier;
    static const std::vector<Accelerator> accelerators = {
        {Qt::Key_Backspace, NoModifier, CommandBackspace},
        {Qt::Key_Escape, NoModifier, CommandEscape},
        {Qt::Key_Return, NoModifier, CommandEnter},
        {Qt::Key_Enter, KeypadModifier, CommandEnter},
        {Qt::Key_Space, NoModifier, CommandSpace},
        // Shift is part of a Scale or Reshape drag, so the keys that end or restart a drag work
        // with it held as well.
        {Qt::Key_Backspace, ShiftModifier, CommandBackspace},
        {Qt::Key_Escape, ShiftModifier, CommandEscape},
        {Qt::Key_Return, ShiftModifier, CommandEnter},
        {Qt::Key_Enter, KeypadModifier | ShiftModifier, CommandEnter},
        {Qt::Key_Space, ShiftModifier, CommandSpace},
        {Qt::Key_C, ControlModifier, CommandCopy},
        {Qt::Key_Insert, ControlModifier, CommandCopy},
        {Qt::Key_X, ControlModifier, CommandCut},
        {Qt::Key_Delete, ShiftModifier, CommandCut},
        {Qt::Key_V, ControlModifier, CommandPaste},
        {Qt::Key_Insert, ShiftModifier, CommandPaste},
        {Qt::Key_Delete, NoModifier, CommandDelete},
        {Qt::Key_A, ControlModifier, CommandSelectAll},
        {Qt::Key_A, ControlModifier | ShiftModifier, CommandSelectNone},
        {Qt::Key_D, ControlModifier, CommandDuplicate},
        {Qt::Key_Z, ControlModifier, CommandUndo},
        {Qt::Key_Backspace, AltModifier, CommandUndo},
        {Qt::Key_Y, ControlModifier, CommandRedo},
        {Qt::Key_Z, ControlModifier | ShiftModifier, CommandRedo},
        {Qt::Key_N, ControlModifier, CommandFileNew},
        {Qt::Key_O, ControlModifier, CommandFileOpen},
        {Qt::Key_S, ControlModifier, CommandFileSave},
        {Qt::Key_P, ControlModifier, CommandFilePrint},
        {Qt::Key_F6, NoModifier, CommandNextPane},
        {Qt::Key_F6, ShiftModifier, CommandPreviousPane},
        {Qt::Key_Minus, KeypadModifier, CommandDecreaseGrid},
        {Qt::Key_Plus, KeypadModifier, CommandIncreaseGrid},
        {Qt::Key_S, NoModifier, CommandSnapToGrid, true},
        {Qt::Key_F1, NoModifier, CommandShowHelp},
        // The tools' own letters.
        {Qt::Key_E, NoModifier, CommandSelect},
        {Qt::Key_T, NoModifier, CommandTranslate},
        {Qt::Key_R, NoModifier, CommandRotate},
        {Qt::Key_C, NoModifier, CommandScale},
        {Qt::Key_M, NoModifier, CommandMovePivot},
        {Qt::Key_W, NoModifier, CommandChangeWidth},
        {Qt::Key_H, NoModifier, CommandReshape},
        {Qt::Key_B, NoModifier, CommandEditCurve},
        {Qt::Key_X, NoModifier, CommandTextureScale},
        {Qt::Key_Plus, ControlModifier, CommandZoomIn},
        {Qt::Key_Equal, ControlModifier, CommandZoomIn},
        {Qt::Key_Plus, ControlModifier | KeypadModifier, CommandZoomIn},
        {Qt::Key_Minus, ControlModifier, CommandZoomOut},
        {Qt::Key_Minus, ControlModifier | KeypadModifier, CommandZoomOut},
        {Qt::Key_0, ControlModifier, CommandActualSize},
        {Qt::Key_Home, NoModifier, CommandFitLevel},
        {Qt::Key_F, NoModifier, CommandFitSelection, true},
        {Qt::Key_F, ControlModifier, CommandFilterHierarchy},
    };
    return accelerators;
}

// Looks the id up with find, so an unknown id adds nothing to the map, and returns a copy that the
// caller owns.
std::string CommandString(int id) {
    const auto it = kStrings.find(id);
    return it == kStrings.end() ? std::string() : std::string(it->second);
}

// Without a newline, find gives npos and substr then takes the whole text. CommandFileNew gives
// "Create a new document", and CommandSelect, which has no short name, gives all of "Select an
// entity".
std::string CommandPrompt(int id) {
    const std::string text = CommandString(id);
    return text.substr(0, text.find('\n'));
}

std::string CommandShortName(int id) {
    const std::string text = CommandString(id);
    const auto newline = text.find('\n');
    // The test for npos is needed because npos + 1 wraps round to 0, and substr would then return
    // the whole prompt as the short name.
    return newline == std::string::npos ? std::string() : text.substr(newline + 1);
}
