#pragma once

#include "auth/Session.h"

#include <QHash>
#include <QMainWindow>
#include <functional>

class QLabel;
class QTimer;
class QAction;
class QMenu;
class QComboBox;
struct FamilyValues;
class ResidentCursor;
class ResidentListPanel;
namespace Reports {
struct MainSources;
}

namespace Ui {
class MainWindow;
}

// The main window (window object name TFrmMain).
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // session: the one to work with until startSession() replaces it.
    explicit MainWindow(const Session &session = Session(), QWidget *parent = nullptr);
    ~MainWindow() override;

    // The five status-bar panels: 0 " 当前用户", 1 operator, 2 " 当前日期时间",
    // 3 clock, 4 product caption.
    void setStatusPanel(int index, const QString &text);
    QString statusPanel(int index) const;

    // A correct password: the session every screen opened from here works
    // with, the operator's commands, and the status bar (typedName as typed).
    void startSession(const Session &session, const QString &typedName);
    const Session &session() const { return m_session; }

    QAction *action(const QString &objectName) const;
    ResidentListPanel *listPanel() const { return m_list; }

    // Runs the start-up duties of the first show without waiting for the window
    // system (the first showEvent calls it once).
    void firstShow();
    bool firstShowDone() const { return m_shown; }

    // Re-login: the toolbar button rebuilds the resident list afterwards.
    void relogin(bool fromToolbar);

    // Screens of later rooms register what their action does; until then the
    // action says it is not finished.
    void setActionHandler(const QString &actionName, std::function<void()> handler);
    // What 连接网络数据库 opens: the start-up's choice of register, which the
    // program installs before any window is made.
    using RegisterLocationChooser = std::function<void(QWidget *parent)>;
    static void setRegisterLocationChooser(RegisterLocationChooser chooser);
    // Visible commands that would only say they are not finished.
    QStringList actionsWithoutHandler() const;

    // Program names tried, in order, for the tools menu.
    static QStringList calculatorPrograms();
    static QStringList editorPrograms();

    void clearEmptyRows();
    void compactDatabase();

signals:
    void listRebuildRequested();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void createActions();
    void createMenus();
    void createToolBar();
    void createHandlers();
    void createListPanel();
    void createListHandlers();
    Reports::MainSources reportSources() const;
    QAction *newAction(const QString &name, const QString &caption);
    QAction *proxy(QAction *source, const QString &caption);
    void runAction(const QString &name);
    bool runIfVisible(const QString &name);
    void updateClock();
    void runTool(const QStringList &programs, const QString &what);
    // The desktop's viewer for a file of the help folder; a text without one shows in our own window.
    void openHelpFile(const QString &file, const QString &title);
    void showAbout();
    void detailAdd();
    void detailEdit();
    void detailSort();
    void detailExport();
    void detailSaveLayout();
    // Moves the resident list to the resident with this key (reminder window).
    std::function<void(qint64)> residentLocator();
    // What the editors opened from here are given in place of the rooms they do not know.
    std::function<void()> residentsChangedNotice();
    std::function<bool(const QString &code, FamilyValues *out, QWidget *parent)> familyPicker();
    std::function<void(const QString &type, const QString &caption, QComboBox *combo, QWidget *parent)> codePicker();
    // Adds a person from a resident picker, with this window's session.
    std::function<void(ResidentCursor *cursor, QWidget *parent)> residentAdder();

    Ui::MainWindow *ui;
    Session m_session;
    ResidentListPanel *m_list = nullptr;
    QList<QLabel *> m_panels;
    QTimer *m_clock = nullptr;
    bool m_shown = false;
    QHash<QString, std::function<void()>> m_handlers;
};
