#pragma once

#include <QDialog>
#include <QFont>
#include <QString>

#include <functional>

class QFrame;
class QLabel;
class QPushButton;
class QUrl;

// The About box: icon, product name, version, rights line and a contact
// address that opens the user's mail program.
class CDlgAbout : public QDialog
{
    Q_OBJECT

public:
    using UrlOpener = std::function<bool(const QUrl&)>;

    explicit CDlgAbout(QWidget* parent = nullptr);
    ~CDlgAbout() override;

    // How the mailto address is handed to the system; an empty opener
    // restores the desktop's.
    static void SetUrlOpener(UrlOpener opener);

    const QString& GetContactAddress() const { return ContactAddress; }
    QLabel* GetIconLabel() const { return IconLabel; }
    QLabel* GetLinkLabel() const { return LinkLabel; }
    QFrame* GetEtchedLine() const { return EtchedLine; }
    QPushButton* GetConfirmButton() const { return ConfirmButton; }

    static const QString RightsLine;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void OpenContactLink();

    QString ContactAddress;
    QFont LinkFont;
    QLabel* IconLabel = nullptr;
    QLabel* LinkLabel = nullptr;
    QFrame* EtchedLine = nullptr;
    QPushButton* ConfirmButton = nullptr;
};
