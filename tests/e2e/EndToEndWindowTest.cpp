#include "RunningEditor.h"

#include "CommandIds.h"
#include "CrebarVertical.h"
#include "IssuesDock.h"
#include "SettingsFile.h"
#include "TempDir.h"

#include <QSettings>

#include <map>

namespace {

using Placement = std::map<QString, QRect>;

// Where each panel of the window lies, by its name; hidden ones are left out.
Placement PanelPlaces(const CframeMain& frame) {
    Placement places;
    for (const QDockWidget* panel : frame.findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly)) {
        if (panel->isVisible()) {
            places[panel->objectName()] = panel->geometry();
        }
    }
    return places;
}

void ForgetWindowState() {
    std::unique_ptr<QSettings> settings = OpenSettings();
    QVERIFY(settings != nullptr);
    settings->remove(QStringLiteral("Window"));
}

void KeepLayout(const QByteArray& layout) {
    std::unique_ptr<QSettings> settings = OpenSettings();
    QVERIFY(settings != nullptr);
    settings->remove(QStringLiteral("Window"));
    settings->setValue(QStringLiteral("Window/State"), layout);
}

bool Checked(const CframeMain& frame, int command) {
    return frame.CommandAction(command)->isChecked();
}

} // namespace

class EndToEndWindowTest : public QObject {
    Q_OBJECT

private:
    TempDir dir;
    std::string level = dir.Write("window.kv", TempDir::Read("levels/crossroads.kv"));

    // The panels after a first start, with the window at the size every test gives it.
    Placement DefaultPlaces() {
        ForgetWindowState();
        RunningEditor editor({level});
        if (!editor.started) {
            return {};
        }
        QTest::qWait(100);
        return PanelPlaces(editor.Frame());
    }

private slots:
    void aFirstStartLaysThePanelsOutWithPropertiesBetweenHierarchyAndHistory() {
        ForgetWindowState();
        RunningEditor editor({level});
        QVERIFY(editor.started);
        CframeMain& frame = editor.Frame();
        const Placement places = PanelPlaces(frame);
        const QStringList right{"Hierarchy", "Properties", "History", "Issues"};
        QCOMPARE(places.size(), std::size_t(5));
        QVERIFY(places.at("Entities").right() < frame.MdiArea()->geometry().left());
        for (int i = 0; i + 1 < right.size(); ++i) {
            const QRect above = places.at(right[i]);
            const QRect below = places.at(right[i + 1]);
            QVERIFY2(above.bottom() < below.top() && above.left() == below.left(), qPrintable(right[i]));
        }
        QVERIFY(places.at("Hierarchy").left() > frame.MdiArea()->geometry().right());
        for (int command : {CommandViewHistory, CommandViewIssues, CommandViewProperties}) {
            QVERIFY(Checked(frame, command));
        }
    }

    // The window's place and size, a panel hidden and another's height come back after a restart,
    // and the View menu's marks say what shows.
    void theWindowAndItsPanelsAreKeptAcrossARestart() {
        ForgetWindowState();
        Placement kept;
        {
            RunningEditor editor({level});
            QVERIFY(editor.started);
            CframeMain& frame = editor.Frame();
            frame.showNormal();
            frame.setGeometry(40, 30, 1000, 720);
            QTRY_COMPARE(frame.geometry(), QRect(40, 30, 1000, 720));
            QVERIFY(editor.ChooseMenuItem(QStringLiteral("&View"), QStringLiteral("History")));
            QTRY_VERIFY(!frame.HistoryRebar()->isVisible());
            QTest::qWait(100);
            const int height = frame.PropertiesRebar()->height();
            frame.resizeDocks({frame.PropertiesRebar()}, {height + 80}, Qt::Vertical);
            QTRY_VERIFY(frame.PropertiesRebar()->height() > height + 40);
            kept = PanelPlaces(frame);
            QVERIFY(frame.close());
        }
        CappMain app;
        QVERIFY(!app.InitInstance({"marvane", level}));
        CframeMain& frame = *app.MainFrame();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QTRY_COMPARE(frame.geometry(), QRect(40, 30, 1000, 720));
        QTRY_COMPARE(PanelPlaces(frame), kept);
        QVERIFY(!frame.HistoryRebar()->isVisible());
        QVERIFY(!Checked(frame, CommandViewHistory));
        QVERIFY(Checked(frame, CommandViewProperties) && Checked(frame, CommandViewIssues));
        frame.OnCommand(CommandViewHistory);
        QTRY_VERIFY(frame.HistoryRebar()->isVisible());
        QTRY_VERIFY(Checked(frame, CommandViewHistory));
        app.ExitInstance();
    }

    // A kept place and size that Qt cannot read opens the window maximised, as a first start does.
    void aDamagedGeometryOpensTheWindowMaximised() {
        for (const bool damaged : {false, true}) {
            ForgetWindowState();
            if (damaged) {
                OpenSettings()->setValue(QStringLiteral("Window/Geometry"), QByteArray("garbage"));
            }
            CappMain app;
            QVERIFY(!app.InitInstance({"marvane", level}));
            QVERIFY(QTest::qWaitForWindowExposed(app.MainFrame()));
            QVERIFY(app.MainFrame()->isMaximized());
            app.ExitInstance();
        }
    }

    // A kept layout that Qt cannot read, or one that takes a panel off its side or a band off its
    // rebar, or hides what no View item shows again (a hand-edited or foreign settings file), gives
    // the layout of a first start.
    void aDamagedLayoutGivesTheDefaultOne() {
        const Placement defaults = DefaultPlaces();
        QCOMPARE(defaults.size(), std::size_t(5));
        std::vector<std::pair<const char*, QByteArray>> layouts{{"not a layout", QByteArray("garbage")}};
        {
            RunningEditor editor({level});
            QVERIFY(editor.started);
            CframeMain& frame = editor.Frame();
            const QByteArray sound = frame.saveState(1);
            layouts.emplace_back("cut short", sound.left(sound.size() / 2));
            layouts.emplace_back("another version", frame.saveState(7));
            frame.PropertiesRebar()->setFloating(true);
            layouts.emplace_back("a panel floating", frame.saveState(1));
            frame.PropertiesRebar()->setFloating(false);
            frame.addDockWidget(Qt::LeftDockWidgetArea, frame.HistoryRebar());
            layouts.emplace_back("a panel on the other side", frame.saveState(1));
            frame.addDockWidget(Qt::RightDockWidgetArea, frame.HistoryRebar());
            frame.RightRebar()->hide();
            layouts.emplace_back("the hierarchy hidden", frame.saveState(1));
            frame.RightRebar()->show();
            QToolBar* band = frame.Commands().Toolbar(128);
            frame.addToolBar(Qt::BottomToolBarArea, band);
            layouts.emplace_back("a band off its rebar", frame.saveState(1));
        }
        for (const auto& [name, layout] : layouts) {
            KeepLayout(layout);
            RunningEditor editor({level});
            QVERIFY2(editor.started, name);
            CframeMain& frame = editor.Frame();
            QTRY_VERIFY2(PanelPlaces(frame) == defaults, name);
            QVERIFY2(!frame.PropertiesRebar()->isFloating(), name);
            QVERIFY2(frame.toolBarArea(frame.Commands().Toolbar(128)) == Qt::TopToolBarArea, name);
            QVERIFY2(Checked(frame, CommandViewHistory) && Checked(frame, CommandViewProperties), name);
        }
    }
};

int main(int argc, char** argv) {
    CappMain::SetSurfaceFormat();
    QApplication application(argc, argv);
    EndToEndWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "EndToEndWindowTest.moc"
