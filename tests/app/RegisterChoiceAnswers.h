#pragma once

#include "app/RegisterChoiceDialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>
#include <functional>

// Answers the "连接网络数据库" dialog each time one comes up, through its
// widgets: the next answer of the queue fills it and presses 确定; with none
// left, or when 确定 did not close it, the dialog is cancelled. What each
// dialog said about the failed location is kept in reasons.
class RegisterChoiceAnswers : public QObject
{
public:
    using Answer = std::function<void(QDialog *)>;
    QList<Answer> answers;
    QStringList reasons;
    QStringList titles;

    RegisterChoiceAnswers()
    {
        m_poll.setInterval(5);
        connect(&m_poll, &QTimer::timeout, this, &RegisterChoiceAnswers::answerVisible);
        m_poll.start();
    }

    // 浏览… (the file dialog answers from FileDialogAnswers), then 确定.
    static Answer browse()
    {
        return [](QDialog *d) {
            d->findChild<QRadioButton *>(QStringLiteral("fileRadio"))->click();
            press(d, "browseButton");
            press(d, "okButton");
        };
    }
    static Answer folder(const QString &folder)
    {
        return [folder](QDialog *d) {
            d->findChild<QRadioButton *>(QStringLiteral("fileRadio"))->click();
            d->findChild<QLineEdit *>(QStringLiteral("folderEdit"))->setText(folder);
            press(d, "okButton");
        };
    }
    static Answer server(const PgServer &s)
    {
        return [s](QDialog *d) {
            d->findChild<QRadioButton *>(QStringLiteral("serverRadio"))->click();
            d->findChild<QLineEdit *>(QStringLiteral("hostEdit"))->setText(s.host);
            d->findChild<QSpinBox *>(QStringLiteral("portSpin"))->setValue(s.port);
            d->findChild<QLineEdit *>(QStringLiteral("databaseEdit"))->setText(s.database);
            d->findChild<QLineEdit *>(QStringLiteral("userEdit"))->setText(s.user);
            press(d, "okButton");
        };
    }
    static void press(QDialog *d, const char *name)
    {
        auto *b = d->findChild<QPushButton *>(QString::fromLatin1(name));
        QVERIFY(b && b->isEnabled());
        QTest::mouseClick(b, Qt::LeftButton);
    }

private:
    void answerVisible()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *d = qobject_cast<RegisterChoiceDialog *>(w);
            if (!d || !d->isVisible() || d->property("answered").toBool())
                continue;
            d->setProperty("answered", true);
            auto *reason = d->findChild<QLabel *>(QStringLiteral("reasonLabel"));
            reasons << (reason && reason->isVisibleTo(d) ? reason->text() : QString());
            titles << d->windowTitle();
            if (!answers.isEmpty())
                answers.takeFirst()(d);
            if (d->isVisible())
                d->reject();
        }
    }

    QTimer m_poll;
};
