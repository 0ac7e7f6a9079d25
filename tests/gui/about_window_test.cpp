// The window "Über Zaldora CSV-Import": one at a time, modeless, its form and text, and the ways it closes.
#include "AboutWindows.h"
#include "AppTestMain.h"
#include "ScriptedServices.h"
#include "WindowDriver.h"
#include "app/AboutWindow.h"
#include "app/App.h"
#include "main_window/MainWindow.h"
#include "main_window/MenuBar.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

using zaldora::menuItem;
using zaldora::testing::aboutWindows;
using zaldora::testing::field;
using zaldora::testing::ScriptedWorld;

namespace {

void chooseAbout(const zaldora::MainWindow& w)
{
    // Opens the About window through the menu item named "AboutMenue", as a user's choice would.
    menuItem(w.menuBar(), QStringLiteral("AboutMenue"))->trigger();
}

} // namespace

class AboutWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after each test function and closes every About window. The next function then starts
    // with none and gets a fresh one from ::aboutWindow().
    void cleanup()
    {
        zaldora::testing::closeAboutWindows();
        QVERIFY(aboutWindows().isEmpty());
    }

    void choosingAboutTwiceLeavesOneWindow()
    {
        ScriptedWorld world;
        zaldora::MainWindow w(world.services());
        QVERIFY(aboutWindows().isEmpty());

        chooseAbout(w);
        QCOMPARE(aboutWindows().size(), 1);
        QPointer<zaldora::AboutWindow> first = aboutWindows().constFirst();
        // A second choice brings back the open window rather than building another. The QPointer
        // would have gone null if the first had been deleted.
        chooseAbout(w);

        QCOMPARE(aboutWindows().size(), 1);
        QCOMPARE(aboutWindows().constFirst(), first.data());
        QVERIFY(first->isVisible());
        QCOMPARE(::aboutWindow(), first.data());
        QVERIFY(App()->aboutItemChosen());
        // The count is checked again after App()->aboutItemChosen(), so that call opens no second
        // window.
        QCOMPARE(aboutWindows().size(), 1);
    }

    void windowAndControlsFollowTheForm()
    {
        zaldora::AboutWindow* about = ::aboutWindow();
        QVERIFY(about->isVisible());
        QCOMPARE(about->windowTitle(), QStringLiteral("Über Zaldora CSV-Import"));
        // Sizes and places are fixed pixel values with no layout. So the OK button's and the
        // text's geometry stay as built, whatever the window size.
        QCOMPARE(about->size(), QSize(600, 349));
        QCOMPARE(about->minimumSize(), QSize(64, 64));
        QCOMPARE(about->windowModality(), Qt::NonModal);
        QVERIFY(about->isWindow());
        const Qt::WindowFlags flags = about->windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
        // The window offers close and minimize buttons but no maximize or full-screen button.
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowFullscreenButtonHint));

        QPushButton* ok = about->PushButton1;
        QCOMPARE(ok->objectName(), QStringLiteral("PushButton1"));
        QCOMPARE(ok->text(), QStringLiteral("OK"));
        QCOMPARE(ok->geometry(), QRect(260, 309, 80, 20));
        QVERIFY(ok->isDefault());
        QVERIFY(ok->toolTip().isEmpty());

        QLabel* text = about->StaticText5;
        QCOMPARE(text->objectName(), QStringLiteral("StaticText5"));
        QCOMPARE(text->geometry(), QRect(20, 24, 560, 273));
        QCOMPARE(text->font().pixelSize(), 12);
        QVERIFY(text->wordWrap());
        QCOMPARE(text->alignment(), Qt::AlignLeft | Qt::AlignTop);
        QCOMPARE(text->textInteractionFlags(), Qt::NoTextInteraction);
        QCOMPARE(text->textFormat(), Qt::PlainText);
        QVERIFY(text->toolTip().isEmpty());

        // Shrunk to the minimum, the controls keep their places and are clipped.
        about->resize(10, 10);
        // The minimum size of 64×64 stops the resize to 10×10.
        QCOMPARE(about->size(), QSize(64, 64));
        QCOMPARE(ok->geometry(), QRect(260, 309, 80, 20));
        QCOMPARE(text->geometry(), QRect(20, 24, 560, 273));
    }

    void textIsThePiecesJoinedByLineBreaks()
    {
        // The pieces are joined by "\n", "\n\n" or "\n\n\n", and ZALDORA_VERSION is appended at
        // the end. So this text follows the build's version macro.
        const QString expected =
            QStringLiteral(
                "Bei vielen Programmen und auch auf manchen Webseiten (z.B. DKB, LBB etc.) "
                "kann man die Umsätze als CSV-Datei abspeichern. Hierbei werden die einzelnen "
                "Datenfelder durch ein Komma oder Semikolon getrennt. Leider ist nicht "
                "festgelegt, in welcher Spalte welcher Datensatz steht (also z.B. wo Datum und "
                "wo Betrag auftauchen). Mit diesem kleinen Import-Programm werden die Daten "
                "eingeladen und angezeigt und Sie können dann selbst festlegen, welche Spalte "
                "jeweils welchem Datentyp in Zaldora entsprechen. Damit sollten Sie in der Lage "
                "sein, alle möglichen Export-Dateien in Zaldora zu importieren.\n\n"
                "Die Daten müssen im csv-Format vorliegen und diese Datei dann mit \"Datei "
                "auswählen\" ausgewählt werden. Danach erscheint in der Listbox unten der "
                "Inhalt der Datei. Da kann man ermitteln, in welcher Spalte welcher Datentyp "
                "ist und die Nummer der Spalte rechts eintragen. Danach den Kontonamen so "
                "eingeben, wie er in der Kontenmappe in Zaldora angelegt wurde und auf \"An "
                "Zaldora senden\" klicken.\n"
                "Wenn in Zaldora keine Daten ankommen, stimmt etwas nicht und es wurde kein "
                "gültiger Datensatz erzeugt.\n\n\n"
                "Herausgeber: Zaldora CSV-Import-Team, Version ")
            + QStringLiteral(ZALDORA_VERSION);
        QCOMPARE(::aboutWindow()->StaticText5->text(), expected);
    }

    void okReturnEnterAndCloseBoxCloseIt_data()
    {
        // Each row runs the test below once, with cleanup and a fresh window between rows.
        QTest::addColumn<QString>("how");
        QTest::newRow("OK") << QStringLiteral("OK");
        QTest::newRow("Return") << QStringLiteral("Return");
        QTest::newRow("Enter") << QStringLiteral("Enter");
        QTest::newRow("close box") << QStringLiteral("close box");
    }

    void okReturnEnterAndCloseBoxCloseIt()
    {
        QFETCH(QString, how);
        QPointer<zaldora::AboutWindow> about = ::aboutWindow();
        about->activateWindow();
        // Key clicks are sent to the window handle, so the window must be active first.
        QVERIFY(QTest::qWaitForWindowActive(about));

        // As on macOS, where push buttons take no keyboard focus: the keys go to the window.
        about->PushButton1->clearFocus();
        // Enter is sent with KeypadModifier, as the keypad key arrives. The close box is taken
        // through QWindow::close, whose true result says the window accepted the close.
        if (how == QLatin1String("OK"))
            QTest::mouseClick(about->PushButton1, Qt::LeftButton);
        else if (how == QLatin1String("Return"))
            QTest::keyClick(about->windowHandle(), Qt::Key_Return);
        else if (how == QLatin1String("Enter"))
            QTest::keyClick(about->windowHandle(), Qt::Key_Enter, Qt::KeypadModifier);
        else
            QVERIFY(about->windowHandle()->close());

        // Closing deletes the window, possibly through the event loop, so the QPointer is polled
        // until it is null.
        QTRY_VERIFY(about.isNull());
        QVERIFY(aboutWindows().isEmpty());
        // The next AboutWindow command builds a fresh window.
        zaldora::AboutWindow* next = ::aboutWindow();
        QVERIFY(next != nullptr);
        QVERIFY(next->isVisible());
    }

    // Keys reach the main window through the platform's path, which drops input to a
    // window that a modal window blocks.
    void mainWindowTakesInputWhileAboutIsOpen()
    {
        ScriptedWorld world;
        zaldora::MainWindow w(world.services());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        chooseAbout(w);
        zaldora::AboutWindow* about = aboutWindows().constFirst();
        QVERIFY(QTest::qWaitForWindowActive(about));
        // With About open there is no active modal widget, since the About window is modeless.
        QCOMPARE(QApplication::activeModalWidget(), nullptr);

        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        field(w, "ed_vorlage")->setFocus();
        QTest::keyClick(w.windowHandle(), '7');
        QTest::keyClick(w.windowHandle(), Qt::Key_O, Qt::ControlModifier);

        // The '7' reached the focused template field while About stayed open. Ctrl+O went to the
        // main window too: with no file loaded yet, it gave the message recorded in
        // world.dialogs.messages.
        QCOMPARE(field(w, "ed_vorlage")->text(), QStringLiteral("7"));
        QCOMPARE(world.dialogs.messages, QStringList{QStringLiteral("Zuerst Datei auswählen")});
        QVERIFY(about->isVisible());
    }
};

ZALDORA_APP_TEST_MAIN(AboutWindowTest)
#include "about_window_test.moc"
