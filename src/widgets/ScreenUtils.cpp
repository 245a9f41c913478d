/*
 * Small helpers for list and record forms. One gives a file's image kind from its extension. Two
 * others find toolbar controls by object name, then set their enabled state or give them a
 * standard style icon. Names a form lacks are skipped.
 */
#include "widgets/ScreenUtils.h"

#include <QAbstractButton>
#include <QAction>
#include <QFileInfo>
#include <QStyle>
#include <QWidget>

int ImageKind(const QString &fileName)
{
    // suffix() takes the text after the last dot, so photo.tar.JPG gives 2 and a name without a
    // dot gives 0.
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QLatin1String("bmp"))
        return 1;
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        return 2;
    if (ext == QLatin1String("gif"))
        return 3;
    return 0;
}

void ApplyImeName(QWidget *) { }

void EnableNavButtons(QWidget *form, bool enabled)
{
    if (!form)
        return;
    for (const char *name : { "tbFirst", "tbPrior", "tbNext", "tbLast", "tbPrint", "tbSet", "tbExpert" }) {
        const QString n = QString::fromLatin1(name);
        // a toolbar command may be a button or an action
        if (auto *b = form->findChild<QAbstractButton *>(n))
            b->setEnabled(enabled);
        // Both lookups run, so a form with a button and an action of the same name has both
        // changed.
        if (auto *a = form->findChild<QAction *>(n))
            a->setEnabled(enabled);
    }
}

void SetToolButtonIcons(QWidget *form)
{
    if (!form)
        return;
    static const std::pair<const char *, QStyle::StandardPixmap> icons[]
        = { { "tbQuery", QStyle::SP_FileDialogContentsView }, { "tbNew", QStyle::SP_FileIcon },
              { "tbEdit", QStyle::SP_FileDialogDetailedView }, { "tbDel", QStyle::SP_TrashIcon },
              { "tbFirst", QStyle::SP_MediaSkipBackward }, { "tbPrior", QStyle::SP_MediaSeekBackward },
              { "tbNext", QStyle::SP_MediaSeekForward }, { "tbLast", QStyle::SP_MediaSkipForward },
              { "tbPrint", QStyle::SP_DialogSaveButton }, { "tbSet", QStyle::SP_FileDialogInfoView },
              { "tbExpert", QStyle::SP_DialogSaveButton }, { "tbExit", QStyle::SP_DialogCloseButton } };
    QStyle *s = form->style();
    // Icons come from the form's own style, so they match the platform theme. tbPrint and tbExpert
    // share the same icon.
    for (const auto &[name, pix] : icons)
        if (auto *b = form->findChild<QAbstractButton *>(QString::fromLatin1(name)))
            b->setIcon(s->standardIcon(pix, nullptr, b));
}
