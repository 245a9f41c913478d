#pragma once

#include <QDialog>
#include <functional>

class Session;
class SqlRowModel;
struct FamilyValues;

namespace Ui {
class FamilyPicker;
}

// The family picker (window TDLGjiaTingXz) of the resident editor's
// "家庭编号：" button.
class FamilyPicker : public QDialog
{
    Q_OBJECT
public:
    // residentsChanged: told when a family added here was copied into members.
    explicit FamilyPicker(
        const Session &session, std::function<void()> residentsChanged = {}, QWidget *parent = nullptr);
    ~FamilyPicker() override;

    // Shows the picker on the family numbered code; returns the chosen number,
    // or code itself when cancelled. out receives the chosen family's values.
    QString PickFamily(const QString &code, FamilyValues *out = nullptr, bool *chosen = nullptr);

    // For the resident editor: true with the family's values when one was chosen.
    static bool pick(const QString &code, FamilyValues *out, const Session &session,
        std::function<void()> residentsChanged, QWidget *parent);

    bool search();
    SqlRowModel *rows() const { return m_rows; }

private:
    void addFamily();
    void refill();

    Ui::FamilyPicker *ui;
    const Session &m_session;
    std::function<void()> m_residentsChanged;
    SqlRowModel *m_rows;
};
