/*
 * Undo and redo swap whole template snapshots through TemplateState: undo restores the before
 * document and selection, redo the after ones, except the first redo, which QUndoStack runs on
 * push while the change is already applied.
 */
#include "reports/designer/DesignerCommands.h"

TemplateEditCommand::TemplateEditCommand(TemplateState *target, const QString &text, QByteArray before,
    QByteArray after, QList<QList<int>> selectionBefore, QList<QList<int>> selectionAfter)
    : QUndoCommand(text)
    , m_target(target)
    , m_before(std::move(before))
    , m_after(std::move(after))
    , m_selectionBefore(std::move(selectionBefore))
    , m_selectionAfter(std::move(selectionAfter))
{
}

void TemplateEditCommand::undo()
{
    m_target->restore(m_before, m_selectionBefore);
}

void TemplateEditCommand::redo()
{
    if (m_applied) {
        m_applied = false;
        return;
    }
    m_target->restore(m_after, m_selectionAfter);
}
