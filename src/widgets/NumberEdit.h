#pragma once

#include <QDoubleSpinBox>

// A number as the user typed it: no rounding to a fixed number of decimals and
// no clamping to a range, shown in plain notation without trailing zeros.
class NumberEdit : public QDoubleSpinBox
{
    Q_OBJECT
public:
    explicit NumberEdit(QWidget *parent = nullptr);

    QString textFromValue(double value) const override;
    double valueFromText(const QString &text) const override;
    QValidator::State validate(QString &text, int &pos) const override;
};
