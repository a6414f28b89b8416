#pragma once

#include "CappMain.h"
#include "CdocMain.h"
#include "CframeChild.h"
#include "CframeMain.h"
#include "CommandActions.h"
#include "CviewLevel.h"
#include "DocumentFramework.h"
#include "EditController.h"
#include "Entity.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <functional>
#include <memory>
#include <vector>

// Answers the modal dialogs the program shows, one step for each dialog in the order they come up,
// as a user would: it waits until a dialog it has not seen yet is the active modal window and is on
// the screen, then runs the next step on it. A dialog that comes when no step is left is recorded
// and closed, so that a test never hangs on a box it did not expect; a progress dialog is left
// alone. Only the newest script alive answers.
class ModalScript : public QObject {
public:
    using Step = std::function<void(QWidget& dialog)>;

    explicit ModalScript(std::vector<Step> steps_ = {}) : steps(std::move(steps_)), previous(newest) {
        newest = this;
        connect(&timer, &QTimer::timeout, this, &ModalScript::Poll);
        timer.start(20);
    }
    ~ModalScript() override { newest = previous; }
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

    bool Done() const { return next == steps.size(); }
    // The texts of the dialogs no step was left for.
    const QStringList& Unexpected() const { return unexpected; }

private:
    void Poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (newest != this || modal == nullptr || !modal->isVisible() || modal->windowHandle() == nullptr ||
            !modal->windowHandle()->isExposed()) {
            return;
        }
        // A progress dialog asks nothing: it goes away by itself.
        if (qobject_cast<QProgressDialog*>(modal) != nullptr) {
            return;
        }
        for (const QPointer<QWidget>& old : handled) {
            if (old == modal) {
                return;
            }
        }
        handled.emplace_back(modal);
        // A step may bring up a dialog of its own, which the next step answers from inside it.
        if (next < steps.size()) {
            steps[next++](*modal);
        } else {
            const auto* box = qobject_cast<QMessageBox*>(modal);
            unexpected << (box != nullptr ? box->text() : modal->windowTitle());
            if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                dialog->reject();
            }
        }
    }

    std::vector<Step> steps;
    std::size_t next = 0;
    std::vector<QPointer<QWidget>> handled;
    QStringList unexpected;
    QTimer timer;
    ModalScript* previous;
    static inline ModalScript* newest = nullptr;
};

// Runs look on the view's popup menu once it shows, then closes it: its exec would wait for a user.
// Returns a flag that is set once it has run.
inline std::shared_ptr<bool> WhenViewPopupShows(std::function<void(QMenu&)> look) {
    auto done = std::make_shared<bool>(false);
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, done, look] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (popup == nullptr || popup->objectName() != QLatin1String("viewPopup") || !popup->isVisible()) {
            return;
        }
        look(*popup);
        popup->close();
        *done = true;
        timer->stop();
        timer->deleteLater();
    });
    timer->start(20);
    return done;
}

// Steps for message boxes and file dialogs. Each records what it was shown in *shown, if given.
namespace Answer {

// Clicks the message box's button with this text.
inline ModalScript::Step Press(const QString& buttonText, QString* shown = nullptr) {
    return [buttonText, shown](QWidget& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        QVERIFY2(box != nullptr, qPrintable(dialog.windowTitle()));
        if (shown != nullptr) {
            *shown = box->text();
        }
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == buttonText) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        QFAIL(qPrintable("no button " + buttonText + " in: " + box->text()));
    };
}

// Types the file name into the file dialog and clicks its Save or Open button.
inline ModalScript::Step TypeFileName(const QString& path, QString* title = nullptr) {
    return [path, title](QWidget& dialog) {
        auto* files = qobject_cast<QFileDialog*>(&dialog);
        QVERIFY2(files != nullptr, qPrintable(dialog.windowTitle()));
        if (title != nullptr) {
            *title = files->windowTitle();
        }
        auto* edit = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(edit != nullptr);
        // The dialog reads its folder on a thread and then selects the suggested name, over whatever
        // was typed before; a user starts typing once the folder shows.
        QTest::qWait(300);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, path);
        QCOMPARE(edit->text(), path);
        // The name's completions may have popped up over the dialog; they are not wanted.
        if (edit->completer() != nullptr && edit->completer()->popup()->isVisible()) {
            edit->completer()->popup()->hide();
        }
        auto* buttons = files->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QVERIFY(buttons != nullptr);
        for (QAbstractButton* button : buttons->buttons()) {
            if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole) {
                QTRY_VERIFY(button->isEnabled());
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        QFAIL("the file dialog has no Save or Open button");
    };
}

} // namespace Answer

// The program as main() runs it: the surface format, then a CappMain started with a command line.
// Each test starts one and ends it, as a user starts and quits the program.
class RunningEditor {
public:
    explicit RunningEditor(const std::vector<std::string>& arguments = {}) {
        std::vector<std::string> line{"marvane"};
        line.insert(line.end(), arguments.begin(), arguments.end());
        status = app.InitInstance(line);
        if (CframeMain* frame = app.MainFrame(); frame != nullptr && !status) {
            // No window manager runs under Xvfb: the window keeps the size it asked for, and is
            // given one the way a user's screen would.
            frame->resize(1200, 900);
            frame->activateWindow();
            started = QTest::qWaitForWindowActive(frame);
        }
    }
    ~RunningEditor() {
        // Nothing is left to ask at the end of a test: every level goes without a prompt.
        if (CframeMain* frame = app.MainFrame()) {
            frame->Framework().CloseAllDocuments();
        }
        app.ExitInstance();
    }

    CappMain app;
    std::optional<int> status;
    bool started = false;

    CframeMain& Frame() const { return *app.MainFrame(); }
    CviewLevel* View() const { return Frame().ActiveView(); }
    CdocMain* Document() const { return Frame().GetActiveDocument(); }
    EditController* Controller() const { return Document() ? EditController::Of(*Document()) : nullptr; }
    std::string Title(const CdocMain& document) const { return Frame().Framework().GetTitle(document); }

    // The client point of a level position in the active view, whose level origin lies in the
    // middle of the view and whose y grows upwards.
    QPoint At(double x, double y) const {
        const CviewLevel* view = View();
        return {view->width() / 2 + static_cast<int>(x), view->height() / 2 - static_cast<int>(y)};
    }
    void Click(double x, double y, Qt::MouseButton button = Qt::LeftButton) const {
        QTest::mouseMove(View(), At(x, y));
        QTest::mouseClick(View(), button, {}, At(x, y));
    }
    // Presses at one level position, moves in steps to the other and releases there.
    void Drag(double fromX, double fromY, double toX, double toY, Qt::KeyboardModifiers keys = {}) const {
        CviewLevel* view = View();
        QTest::mouseMove(view, At(fromX, fromY));
        QTest::mousePress(view, Qt::LeftButton, keys, At(fromX, fromY));
        for (int step = 1; step <= 4; ++step) {
            QTest::mouseMove(view, At(fromX + (toX - fromX) * step / 4, fromY + (toY - fromY) * step / 4));
        }
        QTest::mouseRelease(view, Qt::LeftButton, keys, At(toX, toY));
    }

    // The menu bar's menu with this title, or null.
    QMenu* Menu(const QString& title) const {
        for (QAction* top : Frame().menuBar()->actions()) {
            if (top->menu() != nullptr && top->text() == title) {
                return top->menu();
            }
        }
        return nullptr;
    }
    // Opens a menu of the menu bar with a click and returns it once it shows.
    QMenu* OpenMenu(const QString& title) const {
        Activate();
        QMenuBar* bar = Frame().menuBar();
        QMenu* menu = Menu(title);
        if (menu == nullptr) {
            return nullptr;
        }
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
        if (!QTest::qWaitFor([menu] { return menu->isVisible(); })) {
            return nullptr;
        }
        return menu;
    }
    // Clicks the item of a menu of the menu bar, as a user does: the menu, then the item.
    bool ChooseMenuItem(const QString& menuTitle, const QString& itemText) const {
        QMenu* menu = OpenMenu(menuTitle);
        if (menu == nullptr) {
            return false;
        }
        for (QAction* item : menu->actions()) {
            if (item->text() == itemText) {
                const QPoint centre = menu->actionGeometry(item).center();
                QTest::mouseMove(menu, centre);
                QTest::mouseClick(menu, Qt::LeftButton, {}, centre);
                return true;
            }
        }
        menu->close();
        return false;
    }
    // The button of a command on a toolbar (resource 128, 130, 132 or 134).
    QWidget* ToolbarButton(int resource, int commandId) const {
        QToolBar* toolbar = Frame().Commands().Toolbar(resource);
        QAction* action = Frame().CommandAction(commandId);
        return toolbar != nullptr && action != nullptr ? toolbar->widgetForAction(action) : nullptr;
    }
    // Without a window manager nobody gives the main window the keyboard back when a dialog closes;
    // a user's desktop does.
    void Activate() const {
        if (!Frame().isActiveWindow()) {
            Frame().activateWindow();
            if (!QTest::qWaitForWindowActive(&Frame())) {
                qWarning("the main window did not become active");
            }
        }
    }
    // A key as the user presses it in the active level's view.
    void Key(int key, Qt::KeyboardModifiers modifiers = {}) const {
        Activate();
        QWidget* target = View() != nullptr ? static_cast<QWidget*>(View()) : &Frame();
        QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
    }
};

// The texts of a menu's items, "-" for a separator.
inline QStringList ItemTexts(const QMenu& menu) {
    QStringList texts;
    for (const QAction* action : menu.actions()) {
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return texts;
}
