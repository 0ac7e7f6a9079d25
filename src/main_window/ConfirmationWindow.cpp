#include "main_window/ConfirmationWindow.h"

#include <QFont>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>

namespace zaldora {

namespace {

// The window's texts use Geneva where it exists; elsewhere the platform picks its sans serif.
QFont genevaFont(int size)
{
    QFont font(QStringLiteral("Geneva"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(size);
    return font;
}

} // namespace

ConfirmationWindow::ConfirmationWindow(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint),
      StaticText1(new QLabel(QStringLiteral("Umwandlung durchgeführt"), this)),
      resultText(new QLabel(this)), pbOK(new QPushButton(QStringLiteral("OK"), this))
{
    setObjectName(QStringLiteral("wBestaetigung"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Bestätigung"));
    resize(302, 133);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    setModal(true);

    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    StaticText1->setGeometry(20, 19, 262, 30);
    StaticText1->setFont(genevaFont(16));
    StaticText1->setAlignment(Qt::AlignCenter);
    StaticText1->setTextInteractionFlags(Qt::NoTextInteraction);

    // In the gap between the heading and OK, which both keep their places.
    resultText->setObjectName(QStringLiteral("resultText"));
    // As wide as the window allows: the line names the count, the file and the errors.
    resultText->setGeometry(8, 49, 286, 18);
    resultText->setFont(genevaFont(11));
    resultText->setAlignment(Qt::AlignCenter);
    resultText->setTextInteractionFlags(Qt::NoTextInteraction);

    pbOK->setObjectName(QStringLiteral("pbOK"));
    pbOK->setGeometry(116, 72, 69, 20);
    pbOK->setFont(genevaFont(10));
    pbOK->setDefault(true);
    pbOK->setAutoDefault(true);
    connect(pbOK, &QPushButton::clicked, this, [this] { pbOK_Action(); });
}

void ConfirmationWindow::showResult(std::size_t templateCount, const QString& fileName,
                              std::size_t withErrors)
{
    const QLocale german(QLocale::German);
    const QString count = german.toString(static_cast<qulonglong>(templateCount));
    const QString head = (templateCount == 1 ? QStringLiteral("%1 Vorlage in ")
                                             : QStringLiteral("%1 Vorlagen in "))
                             .arg(count);
    const QString tail =
        withErrors == 0 ? QString()
                        : QStringLiteral(", davon %1 mit Fehlern")
                              .arg(german.toString(static_cast<qulonglong>(withErrors)));
    const QString line = head + fileName + tail;
    // A long name keeps its start and its end, and the counts stay whole; the whole line is
    // then the tooltip.
    const QFontMetrics metrics = resultText->fontMetrics();
    const int room = resultText->width() - metrics.horizontalAdvance(head + tail);
    const QString shown = head + metrics.elidedText(fileName, Qt::ElideMiddle, room) + tail;
    resultText->setText(shown);
    resultText->setToolTip(shown == line ? QString() : line);
}

void ConfirmationWindow::pbOK_Action() { close(); }

// OK is the default button but not the cancel button: Escape leaves the window open, as
// the window is meant to stay until OK, Return or its close button.
void ConfirmationWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace zaldora

zaldora::ConfirmationWindow* confirmationWindow()
{
    static QPointer<zaldora::ConfirmationWindow> instance;
    if (instance.isNull())
        instance = new zaldora::ConfirmationWindow();
    return instance.data();
}
