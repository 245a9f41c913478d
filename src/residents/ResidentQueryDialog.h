#pragma once

#include "residents/ResidentPickStore.h"

#include <QDialog>
#include <optional>

class QComboBox;

namespace Ui {
class ResidentQueryDialog;
}

// The resident query dialog (window TDLGhukouCX): a search over many fields of the
// register for the resident list's "高级查找...".
class ResidentQueryDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ResidentQueryDialog(QWidget *parent = nullptr);
    ~ResidentQueryDialog() override;

    // Shows the dialog; the statement with its values, or an empty statement
    // when the user closed the dialog. With last, the dialog opens with that
    // query filled in, and a confirmed query is kept there for the next time.
    static ResidentStore::Statement BuildResidentQuery(
        QWidget *parent = nullptr, std::optional<ResidentPickStore::Query> *last = nullptr);

    // What the controls say now; setQuery fills them in.
    ResidentPickStore::Query query() const;
    void setQuery(const ResidentPickStore::Query &q);
    ResidentStore::Statement statement() const;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void fillLists();
    void fillList(QComboBox *combo, const QString &codeType);
    void confirm();
    QWidget *boxOf(const QString &column) const;

    Ui::ResidentQueryDialog *ui;
};
