// Qt's own dialogs and buttons speak German with the program: the file dialogs of the open
// and save commands, the standard buttons, and the replace question, where Return means No.
#include "AppTestMain.h"
#include "PlatformExpectations.h"

#include "main_window/UserDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

using zaldora::testing::platformUsesQtFileDialogs;

namespace {

// Runs `act` on the modal dialog of type T once it is open; `act` must close it. Should it
// not, the dialog is closed after a while so that the test ends.
template <typename T> void whenOpen(QObject* context, std::function<void(T*)> act)
{
    // The zero-delay timer fires inside the modal event loop of the call under test. If no modal
    // widget of type T is active yet, it schedules itself again, so it polls once per pass until
    // the dialog is up. With context as the receiver, the polling and the fallback stop once the
    // test object is gone.
    QTimer::singleShot(0, context, [context, act] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            whenOpen<T>(context, act);
            return;
        }
        // The QPointer goes null when the dialog is destroyed, so the ten-second fallback closes
        // only a dialog that still exists.
        QPointer<T> guarded = dialog;
        QTimer::singleShot(10000, context, [guarded] {
            if (guarded)
                guarded->close();
        });
        // The fallback is armed before act runs. If act blocks in a nested loop, as the replace
        // question does, the fallback can still fire there.
        act(dialog);
    });
}

// Every text a dialog shows on its labels and buttons.
QStringList shownTexts(QWidget* dialog)
{
    // Only widgets visible within the dialog count, so labels and buttons that Qt keeps hidden in
    // the widget tree are not taken as shown text.
    QStringList texts;
    for (auto* label : dialog->findChildren<QLabel*>())
        if (label->isVisibleTo(dialog))
            texts.append(label->text());
    for (auto* button : dialog->findChildren<QAbstractButton*>())
        if (button->isVisibleTo(dialog))
            texts.append(button->text());
    return texts;
}

// These are the untranslated captions of Qt's dialogs, with and without the mnemonic ampersand.
// Whole texts are compared, so a German caption that merely contains one of these words is not
// flagged.
const QStringList english{"Open",           "&Open",       "Save",      "&Save",      "Save As",
                          "Cancel",         "&Cancel",     "Look in:",  "File name:", "File &name:",
                          "Files of type:", "Detail View", "List View", "&Yes",       "&No"};

// A failing QVERIFY2 returns from this helper, not from the calling test, and its message names
// the English text that was found.
void verifyNoEnglish(const QStringList& texts)
{
    for (const QString& text : texts)
        QVERIFY2(!english.contains(text), qPrintable(text));
}

} // namespace

class GermanDialogsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void standardButtonsAreGerman()
    {
        // Title and text stay empty; only the captions of the standard buttons, which come from
        // Qt's translation, are compared.
        QMessageBox box(QMessageBox::Question, QString(), QString(),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel
                            | QMessageBox::Save);
        QCOMPARE(box.button(QMessageBox::Yes)->text(), QStringLiteral("&Ja"));
        QCOMPARE(box.button(QMessageBox::No)->text(), QStringLiteral("&Nein"));
        QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("Abbrechen"));
        QCOMPARE(box.button(QMessageBox::Save)->text(), QStringLiteral("Speichern"));
    }

    void datesAndNumbersAreShownTheGermanWay()
    {
        // The default locale must already be German. For 1234.5 that gives a dot between thousands
        // and a comma before the decimal: "1.234,5".
        QCOMPARE(QLocale().language(), QLocale::German);
        QCOMPARE(QLocale().toString(1234.5, 'f', 1), QStringLiteral("1.234,5"));
    }

    void theOpenDialogIsGerman()
    {
        QString title;
        QStringList texts;
        bool native = true;
        // The hook is armed before the call, so it runs inside chooseFileToOpen's modal loop. It
        // rejects the dialog, so the call returns an empty string.
        whenOpen<QFileDialog>(this, [&](QFileDialog* dialog) {
            title = dialog->windowTitle();
            native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
            texts = shownTexts(dialog);
            dialog->reject();
        });
        zaldora::QtUserDialogs dialogs;
        QCOMPARE(dialogs.chooseFileToOpen(QString()), QString());
        // A platform dialog does not show Qt's captions, so there only the native choice is
        // checked.
        if (!platformUsesQtFileDialogs) {
            QVERIFY(native);
            return;
        }
        // Qt's own dialog must be in use, because only its captions go through the German
        // translation.
        QVERIFY(!native);
        QCOMPARE(title, QStringLiteral("Öffnen"));
        QVERIFY2(texts.contains(QStringLiteral("Suchen in:")), qPrintable(texts.join('|')));
        QVERIFY2(texts.contains(QStringLiteral("Abbrechen")), qPrintable(texts.join('|')));
        verifyNoEnglish(texts);
    }

    void theSaveDialogIsGerman()
    {
        QString title;
        QStringList texts;
        whenOpen<QFileDialog>(this, [&](QFileDialog* dialog) {
            title = dialog->windowTitle();
            texts = shownTexts(dialog);
            dialog->reject();
        });
        zaldora::QtUserDialogs dialogs;
        QCOMPARE(
            dialogs.chooseFileToSave(QStringLiteral("Vorlagen.txt"), QStringLiteral("text/plain")),
            QString());
        // Without Qt's own file dialog there are no Qt captions to check.
        if (!platformUsesQtFileDialogs)
            return;
        QCOMPARE(title, QStringLiteral("Speichern unter"));
        QVERIFY2(texts.contains(QStringLiteral("Abbrechen")), qPrintable(texts.join('|')));
        verifyNoEnglish(texts);
    }

    // A save moves Qt's memory of the last folder to the templates; the open dialog still
    // starts where the source files are.
    void theOpenDialogStartsInTheFolderItIsGivenNotInThatOfTheLastSave()
    {
        if (!platformUsesQtFileDialogs)
            QSKIP("macOS's own dialog keeps its own places");
        QTemporaryDir sources;
        QTemporaryDir templates;
        const QString target = templates.filePath(QStringLiteral("Vorlagen.txt"));
        // The first call saves into the templates folder, which moves Qt's memory of the last
        // folder there.
        whenOpen<QFileDialog>(this, [&](QFileDialog* dialog) {
            dialog->selectFile(target);
            static_cast<QDialog*>(dialog)->accept();
        });
        zaldora::QtUserDialogs dialogs;
        QCOMPARE(dialogs.chooseFileToSave(QStringLiteral("Vorlagen.txt"), QStringLiteral("text/plain")),
                 target);

        QString shownFolder;
        // The second call passes the sources folder. The dialog must open there, not in the
        // templates folder the save just used.
        whenOpen<QFileDialog>(this, [&](QFileDialog* dialog) {
            shownFolder = dialog->directory().absolutePath();
            dialog->reject();
        });
        QCOMPARE(dialogs.chooseFileToOpen(sources.path()), QString());
        // Both sides are made absolute, so a difference in how the temporary path is written does
        // not matter.
        QCOMPARE(shownFolder, QDir(sources.path()).absolutePath());
    }

    // Return in the replace question keeps the file and the dialog; only "Ja" replaces.
    void theReplaceQuestionIsGermanAndReturnMeansNo_data()
    {
        QTest::addColumn<bool>("answerYes");
        QTest::newRow("Return") << false;
        QTest::newRow("Ja") << true;
    }

    void theReplaceQuestionIsGermanAndReturnMeansNo()
    {
        if (!platformUsesQtFileDialogs)
            QSKIP("macOS asks in its own dialog");
        QFETCH(bool, answerYes);
        QTemporaryDir dir;
        // The file is written first so that accepting it in the save dialog raises the replace
        // question.
        const QString existing = dir.filePath(QStringLiteral("Vorlagen.txt"));
        QFile file(existing);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("alt");
        file.close();

        QString question;
        QString defaultButton;
        QStringList texts;
        bool dialogStayedOpen = false;
        // The inner hook is armed before accept(), so it runs in the message box's loop, which
        // that accept() opens.
        whenOpen<QFileDialog>(this, [&](QFileDialog* dialog) {
            whenOpen<QMessageBox>(this, [&](QMessageBox* box) {
                question = box->text();
                // A box without a default button records an empty text, and the "&Nein" comparison
                // below then fails.
                defaultButton =
                    box->defaultButton() != nullptr ? box->defaultButton()->text() : QString();
                texts = shownTexts(box);
                // "Ja" is pressed by a click. The other row uses Return, which proves that Return
                // triggers the default button.
                if (answerYes)
                    box->button(QMessageBox::Yes)->click();
                else
                    QTest::keyClick(box, Qt::Key_Return);
            });
            dialog->selectFile(existing);
            // As "Speichern" does: asks first, and returns once the question is answered.
            static_cast<QDialog*>(dialog)->accept();
            // After "Nein" the file dialog is still shown. It is rejected here so that the outer
            // call returns an empty string.
            dialogStayedOpen = dialog->isVisible();
            if (dialogStayedOpen)
                dialog->reject();
        });
        zaldora::QtUserDialogs dialogs;
        const QString chosen =
            dialogs.chooseFileToSave(QStringLiteral("Vorlagen.txt"), QStringLiteral("text/plain"));

        // Only the start of the question is fixed; the rest of its text is not compared.
        QVERIFY2(question.startsWith(QStringLiteral("Die Datei Vorlagen.txt existiert bereits.")),
                 qPrintable(question));
        QCOMPARE(defaultButton, QStringLiteral("&Nein"));
        verifyNoEnglish(texts);
        QCOMPARE(dialogStayedOpen, !answerYes);
        QCOMPARE(chosen, answerYes ? existing : QString());
    }
};

ZALDORA_APP_TEST_MAIN(GermanDialogsTest)
#include "german_dialogs_test.moc"
