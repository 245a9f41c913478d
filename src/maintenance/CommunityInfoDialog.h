#pragma once

#include "maintenance/CommunityInfoStore.h"

#include <QDialog>
#include <functional>

class QUrl;

namespace Ui {
class CommunityInfoDialog;
}

// "社区信息" (TFrmUserInfo): the community office's name, address, contacts
// and description.
class CommunityInfoDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CommunityInfoDialog(QWidget *parent = nullptr);
    ~CommunityInfoDialog() override;

    void clearInputs(); // 重填
    void reload(); // 修改
    void save(); // 保存
    void openHomepage();
    void openMail();

    // Hands a web or mail address to the desktop; tests replace it. Returns
    // the previous opener; an empty one restores the desktop's.
    using UrlOpener = std::function<bool(const QUrl &)>;
    static UrlOpener setUrlOpener(UrlOpener opener);

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    CommunityInfoStore::Info inputs() const;
    void showInfo(const CommunityInfoStore::Info &info);
    void open(const QUrl &url);

    Ui::CommunityInfoDialog *ui;
};

// Main window's "社区信息".
void showCommunityInfo(QWidget *parent);
