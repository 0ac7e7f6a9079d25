// Scripted stand-ins for the dialogs, the quit request, the settings place and the account
// query, so that widget tests drive the main window without ever blocking on a modal window.
#pragma once

#include "main_window/MainWindow.h"
#include "main_window/UserDialogs.h"

#include <QQueue>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace zaldora::testing {

// The account query's wait: a test cancels it through `cancel` while it runs.
class ScriptedAccountWait final : public AccountQueryWait {
public:
    std::function<void()> cancel; // set while the query runs
    int waits = 0;
    int ended = 0;
    void begin(std::function<void()> cancelQuery) override
    {
        ++waits;
        cancel = std::move(cancelQuery);
    }
    void end() override
    {
        ++ended;
        cancel = nullptr;
    }
};

class ScriptedDialogs final : public UserDialogs {
public:
    ScriptedAccountWait accountWait;

    // Answers given in turn; an empty queue answers like a cancelled dialog.
    QQueue<QString> openAnswers;
    QQueue<QString> saveAnswers;
    // True chooses the question's `accept` button; an empty queue keeps the settings, like a
    // question closed without a choice.
    QQueue<bool> questionAnswers;

    // What the program showed, in order.
    QStringList messages;
    int confirmations = 0;
    QStringList confirmed;    // "templateCount|fileName" per confirmation shown
    QStringList saveRequests; // "defaultName|mimeType" per save dialog shown
    QStringList openFolders;  // the start folder of each open dialog shown
    QStringList questions;    // "text|accept|keep" per question asked
    // Answers to text questions in turn; an empty queue answers like a cancelled one.
    QQueue<QString> textAnswers;
    QStringList textQuestions; // "title|label|suggestion" per text question asked
    // The question before saving templates with errors: its texts, and the answers in turn.
    // An empty queue saves anyway, so that a test of what a save writes need not answer it.
    QStringList errorQuestions;
    QQueue<ErrorsAnswer> errorAnswers;
    std::vector<std::size_t> confirmedErrors; // the templates with errors per confirmation
    // Answers to the mapping proposal dialog in turn: the ticks; none (or an empty queue)
    // cancels it. Each dialog shown leaves its rows here.
    QQueue<std::optional<std::vector<bool>>> proposalAnswers;
    std::vector<std::vector<ProposalRow>> proposals;

    void showMessage(const QString& text) override { messages.append(text); }
    QString chooseFileToOpen(const QString& startFolder) override
    {
        openFolders.append(startFolder);
        return openAnswers.isEmpty() ? QString() : openAnswers.dequeue();
    }
    QString chooseFileToSave(const QString& defaultName, const QString& mimeType) override
    {
        saveRequests.append(defaultName + QLatin1Char('|') + mimeType);
        return saveAnswers.isEmpty() ? QString() : saveAnswers.dequeue();
    }
    void showConfirmation(std::size_t templateCount, std::size_t withErrors,
                          const QString& fileName) override
    {
        ++confirmations;
        confirmed.append(QString::number(templateCount) + QLatin1Char('|') + fileName);
        confirmedErrors.push_back(withErrors);
    }
    ErrorsAnswer askAboutErrors(const QString& text) override
    {
        errorQuestions.append(text);
        return errorAnswers.isEmpty() ? ErrorsAnswer::SaveAnyway : errorAnswers.dequeue();
    }
    std::optional<QString> askText(const QString& title, const QString& label,
                                   const QString& suggestion) override
    {
        textQuestions.append(title + QLatin1Char('|') + label + QLatin1Char('|') + suggestion);
        if (textAnswers.isEmpty())
            return std::nullopt;
        return textAnswers.dequeue();
    }
    AccountQueryWait& accountQueryWait() override { return accountWait; }
    bool askQuestion(const QString& text, const QString& accept, const QString& keep) override
    {
        questions.append(text + QLatin1Char('|') + accept + QLatin1Char('|') + keep);
        return !questionAnswers.isEmpty() && questionAnswers.dequeue();
    }
    std::optional<std::vector<bool>>
    confirmMappingProposal(const std::vector<ProposalRow>& rows) override
    {
        proposals.push_back(rows);
        return proposalAnswers.isEmpty() ? std::nullopt : proposalAnswers.dequeue();
    }
};

// Everything a test window needs; settings and accounts are set by the test.
struct ScriptedWorld {
    ScriptedDialogs dialogs;
    std::optional<int> exitCode;
    int quitRequests = 0;
    QString settingsPath;
    QString profileFolder; // empty: the platform gives no place for profiles
    QString accountResult = QStringLiteral("Girokonto, Tagesgeld");
    bool accountQueryCancelled = false; // the user cancelled the query (its result is empty)
    QStringList accountQueries;

    MainWindowServices services()
    {
        MainWindowServices s;
        s.dialogs = &dialogs;
        s.quit = [this](int code) {
            ++quitRequests;
            exitCode = code;
        };
        s.settingsFilePath = [this] { return settingsPath; };
        s.profileFolder = [this] { return profileFolder; };
        s.accountNames = [this](const QStringList& params) {
            accountQueries.append(params.join(QLatin1Char(',')));
            return AccountQueryResult(accountResult, accountQueryCancelled);
        };
        return s;
    }
};

} // namespace zaldora::testing
