#include "IssuesDock.h"

#include "CdocMain.h"
#include "CframeChild.h"
#include "CframeMain.h"
#include "CrebarVertical.h"
#include "CviewLevel.h"
#include "EditController.h"
#include "Entity.h"
#include "IssuesPanel.h"
#include "LevelIssues.h"
#include "SettingsFile.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSettings>
#include <QTimer>

#include <cmath>

namespace {

// How much of the level around an issue's place the view shows when the issue is chosen.
constexpr double kPlaceMargin = 60.0;
// How long a save waits for the check of the level as saved before it tells of the issues.
constexpr double kSavedWaitSeconds = 0.25;

} // namespace

IssuesDock::IssuesDock(CframeMain& frame_) : frame(frame_) {
    panel = new IssuesPanel;
    rebar = new CrebarVertical(QStringLiteral("Issues"), panel, &frame);
    rebar->setObjectName(QStringLiteral("Issues"));
    // Under the history, so that the level windows keep their room.
    frame.splitDockWidget(frame.HistoryRebar(), rebar, Qt::Vertical);
    panel->SetCheckSettings(ReadSettings(OpenSettings().get()));
    QObject::connect(panel, &IssuesPanel::IssueActivated, &frame,
                     [this](CdocMain* document, std::vector<Entity*> entities, Vector3 place) {
                         EditController* controller = document ? EditController::Of(*document) : nullptr;
                         if (controller == nullptr || controller->Busy()) {
                             return;
                         }
                         if (!entities.empty()) {
                             controller->SelectEntities(entities, entities.front(), false);
                         }
                         CviewLevel* view = frame.ActiveView();
                         if (view != nullptr && &view->GetDocument() == document) {
                             BoundingBox area(place, place);
                             area.Inflate(Vector3(kPlaceMargin, kPlaceMargin, 0.0));
                             view->Input().FitArea(area);
                             view->setFocus();
                         }
                     });
    QObject::connect(panel, &IssuesPanel::PlaceChanged, &frame,
                     [this](CdocMain* document, std::optional<Vector3> place) {
                         for (QMdiSubWindow* window : frame.MdiArea()->subWindowList()) {
                             auto* child = qobject_cast<CframeChild*>(window);
                             if (child == nullptr || child->View() == nullptr) {
                                 continue;
                             }
                             const bool ofDocument = &child->View()->GetDocument() == document;
                             child->View()->SetIssuePlace(ofDocument ? place : std::nullopt);
                         }
                     });
}

void IssuesDock::Follow(CdocMain* document) {
    if (document != nullptr && panel->IssuesOf(*document) == nullptr && !released.count(document)) {
        Await(document);
        panel->Follow(nullptr);
        return;
    }
    panel->Follow(document);
}

void IssuesDock::AwaitFirstFrame(CdocMain& document, CviewLevel& view) {
    if (panel->IssuesOf(document) != nullptr || released.count(&document)) {
        return;
    }
    Await(&document);
    QObject::connect(
        &view, &QOpenGLWidget::frameSwapped, panel, [this, key = &document] { Release(key); },
        Qt::SingleShotConnection);
}

void IssuesDock::Await(const CdocMain* document) {
    if (awaitingFrame.insert(document).second) {
        QTimer::singleShot(kFirstFrameWaitMs, panel, [this, document] { Release(document); });
    }
}

void IssuesDock::Release(const CdocMain* document) {
    if (awaitingFrame.erase(document) != 0) {
        released.insert(document);
        Follow(frame.GetActiveDocument());
    }
}

CheckSettings IssuesDock::ReadSettings(const QSettings* settings) {
    CheckSettings checks;
    if (settings == nullptr) {
        return checks;
    }
    bool ok = false;
    const double gap = settings->value(QStringLiteral("Checks/Gap")).toDouble(&ok);
    if (ok && std::isfinite(gap) && gap >= 0.0) {
        checks.gap = gap;
    }
    const double kink = settings->value(QStringLiteral("Checks/Kink")).toDouble(&ok);
    if (ok && kink >= 0.0 && kink <= 180.0) {
        checks.kink = kink;
    }
    return checks;
}

std::string IssuesDock::SavedText(const CdocMain& document) const {
    LevelIssues* issues = panel->IssuesOf(document);
    if (issues == nullptr) {
        return {};
    }
    issues->WaitForCurrent(kSavedWaitSeconds);
    const CheckResult* result = issues->Result();
    return result != nullptr ? SavedWithIssuesText(result->errors, result->warnings) : std::string();
}
