/*
 * A button-less spin box for plain numbers. Its range spans every finite double, and it uses the C
 * locale in both directions, so the decimal sign is always a point.
 */
#include "widgets/NumberEdit.h"

#include <QLocale>
#include <limits>

NumberEdit::NumberEdit(QWidget *parent)
    : QDoubleSpinBox(parent)
{
    // the spin box rounds every value to decimals(); at its largest a double passes unchanged
    setDecimals(std::numeric_limits<double>::max_exponent10 + std::numeric_limits<double>::digits10);
    setRange(std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max());
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValue(0);
}

QString NumberEdit::textFromValue(double value) const
{
    // Uses the shortest text that reads back to the same double: 1.50 shows as 1.5, and 1e20 shows
    // in full digits with no exponent.
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

double NumberEdit::valueFromText(const QString &text) const
{
    return QLocale::c().toDouble(text.trimmed());
}

QValidator::State NumberEdit::validate(QString &text, int &) const
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t == QLatin1String("-") || t == QLatin1String(".") || t == QLatin1String("-."))
        return QValidator::Intermediate;
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    // Text such as "inf" or "nan" parses but is refused.
    return ok && qIsFinite(v) ? QValidator::Acceptable : QValidator::Invalid;
}
