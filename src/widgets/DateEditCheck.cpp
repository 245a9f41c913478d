/*
 * Pairs a check box with a date editor. Unchecked means no date: the editor is disabled and
 * storedText gives Database::kNullDate. followTick ties in another button: ticking it checks the
 * date if it was unchecked and records that in m_tickedByStatus, so unticking undoes only that
 * automatic check. Any user click on the box, or any user change of the date, clears the flag and
 * keeps the user's choice.
 */
#include "widgets/DateEditCheck.h"

#include "data/Database.h"
#include "support/DisplayFormat.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>

DateEditCheck::DateEditCheck(QWidget *parent)
    : QWidget(parent)
    , m_check(new QCheckBox(this))
    , m_date(new QDateEdit(this))
{
    m_check->setObjectName(QStringLiteral("check"));
    m_date->setObjectName(QStringLiteral("date"));
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_date->setCalendarPopup(true);
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    lay->addWidget(m_check);
    lay->addWidget(m_date, 1);
    setFocusProxy(m_check);
    connect(m_check, &QCheckBox::toggled, m_date, &QWidget::setEnabled);
    // clicked and userDateChanged fire only on user action, so setChecked and setDate called from
    // code leave the flag alone.
    connect(m_check, &QCheckBox::clicked, this, [this] { m_tickedByStatus = false; });
    connect(m_date, &QDateEdit::userDateChanged, this, [this] { m_tickedByStatus = false; });
    clear();
}

bool DateEditCheck::isChecked() const
{
    return m_check->isChecked();
}

void DateEditCheck::setChecked(bool checked)
{
    m_check->setChecked(checked);
    m_date->setEnabled(checked);
}

QDate DateEditCheck::date() const
{
    return m_date->date();
}

void DateEditCheck::setDate(const QDate &date)
{
    m_date->setDate(date);
}

QString DateEditCheck::storedText() const
{
    return isChecked() ? m_date->date().toString(QStringLiteral("yyyy-MM-dd"))
                       : QString::fromLatin1(Database::kNullDate);
}

// A value that toDateTime cannot read, or a date earlier than the cut-off in the code, clears the
// widget instead.
void DateEditCheck::setStoredValue(const QVariant &value)
{
    const QDate d = DisplayFormat::toDateTime(value).date();
    if (!d.isValid() || d < QDate(1901, 8, 14)) {
        clear();
        return;
    }
    m_date->setDate(d);
    setChecked(true);
    m_tickedByStatus = false;
}

void DateEditCheck::clear()
{
    // Clearing resets the date to today, so checking the box later starts from the current date.
    m_date->setDate(QDate::currentDate());
    setChecked(false);
    m_tickedByStatus = false;
}

void DateEditCheck::followTick(QAbstractButton *status)
{
    // Unticking the other button unchecks the date only when that button's own tick checked it.
    connect(status, &QAbstractButton::clicked, this, [this](bool ticked) {
        if (ticked && !isChecked()) {
            setChecked(true);
            m_tickedByStatus = true;
        } else if (!ticked && m_tickedByStatus) {
            setChecked(false);
            m_tickedByStatus = false;
        }
    });
}
