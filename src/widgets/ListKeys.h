#pragma once

class QAbstractButton;
class QKeyEvent;
class QObject;

// The keys of a list screen, each pressing its toolbar button when that is
// enabled: Ctrl+A, Ctrl+E, Ctrl+Q, Esc, PgUp, PgDn, Home, End, Delete; Enter
// moves on. Buttons a screen lacks stay null.
struct ListKeyButtons
{
    QAbstractButton *add = nullptr;
    QAbstractButton *edit = nullptr;
    QAbstractButton *query = nullptr;
    QAbstractButton *exit = nullptr;
    QAbstractButton *prior = nullptr;
    QAbstractButton *next = nullptr;
    QAbstractButton *first = nullptr;
    QAbstractButton *last = nullptr;
    QAbstractButton *remove = nullptr;
};

enum class ListKey { NotTaken, Taken, FocusNext };

// What a key pressed in watched means; Home, End and Delete stay with a text
// box, Enter with a grid.
ListKey listKey(QObject *watched, const QKeyEvent *event, const ListKeyButtons &buttons);
