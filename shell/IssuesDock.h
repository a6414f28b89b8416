#pragma once

#include "CheckedEntity.h"

#include <set>
#include <string>

class CdocMain;
class CframeMain;
class CrebarVertical;
class CviewLevel;
class IssuesPanel;
class QSettings;

// The Issues panel in its dock under the history, wired to the level windows: an
// issue chosen selects its entities in the level and fits the active view to its place, and the
// current row's place is marked in every view of its level.
class IssuesDock {
public:
    explicit IssuesDock(CframeMain& frame);

    IssuesPanel* Panel() const { return panel; }

    // The panel follows the active level. A level just opened is checked from the first frame of
    // its window on (or from kFirstFrameWaitMs on at the latest): the checks' copy and first pass of
    // a large level would otherwise hold up that frame and add their memory to it.
    void Follow(CdocMain* document);
    // The level's window is added: its checks wait for the view's first frame unless they run already.
    void AwaitFirstFrame(CdocMain& document, CviewLevel& view);
    static constexpr int kFirstFrameWaitMs = 3000;
    CrebarVertical* Rebar() const { return rebar; }

    // The thresholds of settings (Checks/Gap, Checks/Kink); a value that is not a fit number keeps
    // the default.
    static CheckSettings ReadSettings(const QSettings* settings);

    // The status text after document was saved: "Saved. 2 errors, 5 warnings", or empty when the
    // level has neither (or was never checked).
    std::string SavedText(const CdocMain& document) const;

private:
    CframeMain& frame;
    IssuesPanel* panel;
    CrebarVertical* rebar;
    void Await(const CdocMain* document);
    void Release(const CdocMain* document);

    // Levels whose checks wait for their first frame, and those whose wait is over (kept only to be
    // looked up, never to be reached).
    std::set<const CdocMain*> awaitingFrame;
    std::set<const CdocMain*> released;
};
