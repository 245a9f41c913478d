#pragma once

#include <QDialog>

namespace Ui {
class AgeRangeDialog;
}

// Asks for an age range; the last one confirmed is kept in Config.ini.
// Window object name: TDLGzidingyiXZ.
class AgeRangeDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AgeRangeDialog(QWidget *parent = nullptr);
    ~AgeRangeDialog() override;

    int minAge() const;
    int maxAge() const;

    // True with the two ages (then also written back as iMin / iMax).
    static bool AskAgeBand(int &min, int &max, QWidget *parent = nullptr);

private:
    void confirm();

    Ui::AgeRangeDialog *ui;
};
