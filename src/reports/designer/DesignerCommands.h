#pragma once

#include <QByteArray>
#include <QList>
#include <QUndoCommand>

// Where an edit of the designer is undone and redone: the document is put
// back as it was, with the selection it had.
class TemplateState
{
public:
    virtual ~TemplateState() = default;
    virtual void restore(const QByteArray &xml, const QList<QList<int>> &selection) = 0;
};

// One change of the template, kept as the document before and after it: what
// changes (a move, a property, objects added or removed, a band) does not
// matter to undo, and nothing the change did not touch can be lost.
class TemplateEditCommand : public QUndoCommand
{
public:
    TemplateEditCommand(TemplateState *target, const QString &text, QByteArray before, QByteArray after,
        QList<QList<int>> selectionBefore, QList<QList<int>> selectionAfter);
    void undo() override;
    void redo() override;

private:
    TemplateState *m_target;
    QByteArray m_before, m_after;
    QList<QList<int>> m_selectionBefore, m_selectionAfter;
    bool m_applied = true; // the change is already in the document when pushed
};
