#include "widgets/Messages.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace {

int boxMessage(const QString &text, int kind)
{
    // The window the message is about gets the keyboard back afterwards: a
    // closed box does not always hand activation back (so Ctrl+S and Enter
    // would reach nothing until the form is clicked).
    const QPointer<QWidget> window = QApplication::activeWindow();
    const QPointer<QWidget> focus = QApplication::focusWidget();
    QMessageBox box(window);
    box.setWindowTitle(QStringLiteral("提示"));
    // messages write a line break as \r
    box.setText(QString(text)
                    .replace(QLatin1String("\\r"), QLatin1String("\n"))
                    .replace(QLatin1String("\r\n"), QLatin1String("\n"))
                    .replace(QLatin1Char('\r'), QLatin1Char('\n')));
    QPushButton *ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    QPushButton *cancel = nullptr;
    switch (kind) {
    case MessQuestion:
        box.setIcon(QMessageBox::Question);
        box.setWindowTitle(QStringLiteral("询问"));
        cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
        box.setEscapeButton(cancel);
        break;
    case MessWarning:
        box.setIcon(QMessageBox::Warning);
        box.setWindowTitle(QStringLiteral("警告"));
        break;
    case MessError:
        box.setIcon(QMessageBox::Critical);
        box.setWindowTitle(QStringLiteral("错误"));
        break;
    default:
        box.setIcon(QMessageBox::Information);
        break;
    }
    box.setDefaultButton(ok);
    if (!cancel)
        box.setEscapeButton(ok);
    box.exec();
    const int answer = box.clickedButton() == ok ? MessOk : MessCancel;
    if (window && window->isVisible()) {
        window->activateWindow();
        // the caller may still move the focus to the field the message named
        if (focus && focus->window() == window && !window->focusWidget())
            focus->setFocus();
    }
    return answer;
}

MessResponder &responder()
{
    static MessResponder r = boxMessage;
    return r;
}

} // namespace

int ShowMess(const QString &text, int kind)
{
    return responder()(text, kind);
}

MessResponder setMessResponder(MessResponder r)
{
    MessResponder old = responder();
    responder() = r ? std::move(r) : MessResponder(boxMessage);
    return old;
}

void resetMessResponder()
{
    responder() = boxMessage;
}
