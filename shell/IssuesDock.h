#pragma once

#include "CheckedEntity.h"

#include <string>

class CdocMain;
class CframeMain;
class CrebarVertical;
class IssuesPanel;
class QSettings;

// The Issues panel in its dock under the history, wired to the level windows: an
// issue chosen selects its entities in the level and fits the active view to its place, and the
// current row's place is marked in every view of its level.
class IssuesDock {
public:
    explicit IssuesDock(CframeMain& frame);

    IssuesPanel* Panel() const { return panel; }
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
};
