#include "template_export/wBestaetigung.h"

#include <QFont>
#include <QKeyEvent>
#include <QLabel>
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

wBestaetigung::wBestaetigung(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint),
      StaticText1(new QLabel(QStringLiteral("Umwandlung durchgeführt"), this)),
      pbOK(new QPushButton(QStringLiteral("OK"), this))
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

    pbOK->setObjectName(QStringLiteral("pbOK"));
    pbOK->setGeometry(116, 72, 69, 20);
    pbOK->setFont(genevaFont(10));
    pbOK->setDefault(true);
    pbOK->setAutoDefault(true);
    connect(pbOK, &QPushButton::clicked, this, [this] { pbOK_Action(); });
}

void wBestaetigung::pbOK_Action() { close(); }

// OK is the default button but not the cancel button: Escape leaves the window open, as
// the window is meant to stay until OK, Return or its close button.
void wBestaetigung::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace zaldora

zaldora::wBestaetigung* wBestaetigung()
{
    static QPointer<zaldora::wBestaetigung> instance;
    if (instance.isNull())
        instance = new zaldora::wBestaetigung();
    return instance.data();
}
