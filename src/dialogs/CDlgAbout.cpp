/*
 * Builds a fixed-size About box whose icon, contact address and button are child widgets, while
 * the product name, version and rights line are painted directly on the dialog. A click on the
 * address is caught by an event filter and passed as a mailto URL to a replaceable opener, or to
 * the desktop when none is set.
 */
#include "dialogs/CDlgAbout.h"

#include "config/SharedText.h"
#include "dialogs/DialogFont.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QUrl>

namespace
{
// One opener is shared by all About boxes. As a local static it is constructed on first use,
// whatever the order of static initialization elsewhere.
CDlgAbout::UrlOpener& UrlOpenerHook()
{
    static CDlgAbout::UrlOpener opener;
    return opener;
}
}  // namespace

const QString CDlgAbout::RightsLine = QStringLiteral("Copyright (C) 2026 Quillon developers");

CDlgAbout::CDlgAbout(QWidget* parent)
    : QDialog(parent)
    , ContactAddress(QStringLiteral("quillon@example.org"))
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    IconLabel = new QLabel(this);
    LinkLabel = new QLabel(this);
    EtchedLine = new QFrame(this);
    EtchedLine->setFrameShape(QFrame::HLine);
    EtchedLine->setFrameShadow(QFrame::Sunken);
    ConfirmButton = new QPushButton(this);
    ConfirmButton->setDefault(true);
    connect(ConfirmButton, &QPushButton::clicked, this, &QDialog::accept);

    // The size must be fixed before width and height are read, since the positions below count
    // from the edges: with h = 160 the link is at 107, the line at 125 and the button at 130.
    setFixedSize(400, 160);
    const int w = width();
    const int h = height();
    LinkLabel->setGeometry(100, h - 53, 200, 15);
    EtchedLine->setGeometry(0, h - 35, w, 2);
    ConfirmButton->setGeometry(w - 85, h - 30, 75, 23);
    IconLabel->setGeometry(22, 12, 32, 32);

    setWindowTitle(SharedText::AboutCaption);
    LinkLabel->setText(ContactAddress);
    ConfirmButton->setText(SharedText::Confirm());

    QIcon icon = QApplication::windowIcon();
    // Without an application icon the style's information icon fills the place.
    if (icon.isNull())
        icon = style()->standardIcon(QStyle::SP_MessageBoxInformation);
    IconLabel->setPixmap(icon.pixmap(32, 32));

    LinkFont = MakeDialogFont(13, QFont::Bold);
    LinkLabel->setFont(LinkFont);
    // The bold font and the hand cursor are the link's only marks.
    LinkLabel->setCursor(Qt::PointingHandCursor);
    // QLabel has no clicked signal, so its mouse events are watched in eventFilter.
    LinkLabel->installEventFilter(this);
}

CDlgAbout::~CDlgAbout() = default;

void CDlgAbout::SetUrlOpener(UrlOpener opener)
{
    UrlOpenerHook() = std::move(opener);
}

bool CDlgAbout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == LinkLabel && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The label keeps receiving the mouse while a button is held, so a release may lie outside
        // it; dragging off the address before letting go cancels the click.
        if (mouse->button() == Qt::LeftButton && LinkLabel->rect().contains(mouse->position().toPoint())) {
            OpenContactLink();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CDlgAbout::OpenContactLink()
{
    // Without a mail program nothing visible happens; the result is not used.
    const QUrl url(QStringLiteral("mailto:%1").arg(ContactAddress));
    const UrlOpener& opener = UrlOpenerHook();
    if (opener)
        opener(url);
    else
        QDesktopServices::openUrl(url);
}

void CDlgAbout::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    const int w = width();
    // TextDontClip lets a font taller than its 13 or 15 pixel row draw in full.
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip;
    QPainter painter(this);

    painter.setFont(MakeDialogFont(15, QFont::Bold));
    painter.setPen(QColor(0, 0, 128));
    painter.drawText(QRect(100, 10, w - 100, 15), flags, SharedText::ProductName);

    painter.setFont(MakeDialogFont(13, QFont::Normal));
    painter.setPen(Qt::black);
    // The version text is fetched at each paint and so follows the installed language, while the
    // button's text is set once in the constructor.
    painter.drawText(QRect(100, 25, w - 100, 13), flags, SharedText::Version());
    painter.drawText(QRect(100, 38, w - 100, 13), flags, RightsLine);
}
