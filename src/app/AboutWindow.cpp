/*
 * Builds the about window: a plain-text label with the program description and publisher line, and
 * an OK button that closes it. aboutText joins the paragraph blocks and ends with publisherLine,
 * which appends the build's ZALDORA_VERSION. Clicking OK, or pressing Return or Enter, reaches
 * close() through reloadClicked. The window deletes itself on closing, so the guarded pointer in
 * aboutWindow turns null and the next call builds and shows a new window.
 */
#include "app/AboutWindow.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QPushButton>

namespace zaldora {

namespace {

// Sizes in the form are points and the form's geometry uses the same unit, so the font
// size is set as a pixel size, as in the main window.
void setFontSize(QWidget* control, int points)
{
    QFont font = control->font();
    font.setPixelSize(points);
    control->setFont(font);
}

} // namespace

QString AboutWindow::publisherLine()
{
    return QStringLiteral("Herausgeber: Zaldora CSV-Import-Team, Version ")
           + QStringLiteral(ZALDORA_VERSION);
}

QString AboutWindow::aboutText()
{
    // The paragraphs are divided by line breaks; the label wraps each one to its width.
    return QStringLiteral(
               "Bei vielen Programmen und auch auf manchen Webseiten (z.B. DKB, LBB etc.) kann "
               "man die Umsätze als CSV-Datei abspeichern. Hierbei werden die einzelnen "
               "Datenfelder durch ein Komma oder Semikolon getrennt. Leider ist nicht festgelegt, "
               "in welcher Spalte welcher Datensatz steht (also z.B. wo Datum und wo Betrag "
               "auftauchen). Mit diesem kleinen Import-Programm werden die Daten eingeladen und "
               "angezeigt und Sie können dann selbst festlegen, welche Spalte jeweils welchem "
               "Datentyp in Zaldora entsprechen. Damit sollten Sie in der Lage sein, alle "
               "möglichen Export-Dateien in Zaldora zu importieren.")
           + QStringLiteral("\n\n")
           + QStringLiteral(
               "Die Daten müssen im csv-Format vorliegen und diese Datei dann mit \"Datei "
               "auswählen\" ausgewählt werden. Danach erscheint in der Listbox unten der Inhalt "
               "der Datei. Da kann man ermitteln, in welcher Spalte welcher Datentyp ist und die "
               "Nummer der Spalte rechts eintragen. Danach den Kontonamen so eingeben, wie er in "
               "der Kontenmappe in Zaldora angelegt wurde und auf \"An Zaldora senden\" klicken.")
           + QStringLiteral("\n")
           + QStringLiteral("Wenn in Zaldora keine Daten ankommen, stimmt etwas nicht und es "
                            "wurde kein gültiger Datensatz erzeugt.")
           + QStringLiteral("\n\n\n") + publisherLine();
}

AboutWindow::AboutWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint)
{
    setObjectName(QStringLiteral("About"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Über Zaldora CSV-Import"));
    resize(600, 349);
    setMinimumSize(64, 64);
    // The large maximum lets the window be enlarged freely, while the 64 by 64 minimum keeps it
    // from collapsing.
    setMaximumSize(32000, 32000);

    // Both controls keep their distance to the left and top edges, so fixed geometry is
    // all they need: enlarging the window adds space, shrinking it clips them.
    PushButton1 = new QPushButton(QStringLiteral("OK"), this);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    PushButton1->setGeometry(260, 309, 80, 20);
    PushButton1->setDefault(true);

    StaticText5 = new QLabel(this);
    StaticText5->setObjectName(QStringLiteral("StaticText5"));
    StaticText5->setGeometry(20, 24, 560, 273);
    // Plain text shows the quotation marks and any angle brackets as typed, so they are never read
    // as rich-text markup.
    StaticText5->setTextFormat(Qt::PlainText);
    StaticText5->setText(aboutText());
    // Word wrap breaks each paragraph at the label's 560-pixel width, while the newlines in the
    // text still force the paragraph breaks.
    StaticText5->setWordWrap(true);
    StaticText5->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The text can be neither selected nor copied.
    StaticText5->setTextInteractionFlags(Qt::NoTextInteraction);
    setFontSize(StaticText5, 12);
    QPalette palette = StaticText5->palette();
    // Black text regardless of what the system palette gives.
    palette.setColor(QPalette::WindowText, Qt::black);
    StaticText5->setPalette(palette);

    // The click goes through reloadClicked, whose close() deletes the window because of
    // WA_DeleteOnClose.
    connect(PushButton1, &QPushButton::clicked, this, [this] { reloadClicked(); });
}

void AboutWindow::reloadClicked() { close(); }

void AboutWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // click() emits clicked, so Return and Enter take the same closing path as a mouse click.
        PushButton1->click();
        return;
    }
    // Every other key, Escape included, goes to QWidget's default handling.
    QWidget::keyPressEvent(event);
}

} // namespace zaldora

zaldora::AboutWindow* aboutWindow()
{
    static QPointer<zaldora::AboutWindow> instance;
    // QPointer turns null once the window is deleted on closing, so a closed window is replaced by
    // a new one.
    if (instance.isNull()) {
        instance = new zaldora::AboutWindow();
        // It is shown only when created; an already open window is returned as it is, without
        // being raised.
        instance->show();
    }
    return instance.data();
}
