#pragma once

#include <QString>

#include <functional>

class QWidget;

// The questions start-up asks before the window exists (an unusable data folder, a damaged
// locator, a folder already open). The app asks them with message boxes; tests answer them.
class StartupPrompts
{
public:
    enum class Choice {
        ChooseAnother, // pick another folder
        CreateHere,    // create the missing data folder where it was expected
        Quit,
    };

    virtual ~StartupPrompts() = default;
    // Tells the user something and waits until it is read.
    virtual void inform(const QString &text) = 0;
    // Asks what to do about a data folder that cannot be used; CreateHere is offered only when
    // `canCreate` is true.
    virtual Choice ask(const QString &text, bool canCreate) = 0;
    // Lets the user pick a folder; empty when cancelled.
    virtual QString pickFolder() = 0;
    // Asks a yes-or-no question with the two answers' texts; true for `accept`. Unanswered: no.
    virtual bool confirm(const QString & /*text*/, const QString & /*accept*/, const QString & /*decline*/)
    {
        return false;
    }
};

// The prompts as message boxes and a folder dialog. Every text shown is also written to the log.
// Once `stopRequested` answers true (the session asked the program to end), every question is
// answered with Quit.
class MessageBoxPrompts final : public StartupPrompts
{
public:
    explicit MessageBoxPrompts(std::function<bool()> stopRequested = {});

    void inform(const QString &text) override;
    Choice ask(const QString &text, bool canCreate) override;
    QString pickFolder() override;
    bool confirm(const QString &text, const QString &accept, const QString &decline) override;

private:
    std::function<bool()> m_stopRequested;
};

// Offers the changes kept when the program last had to end without writing them (see
// UnsavedRecovery) for `dataFolder`, and puts them back when the user agrees; a failure is told.
void offerKeptChanges(StartupPrompts &prompts, const QString &dataFolder);
