/*
 * Hands out one shared dialogs object, which installing replaces, and provides message boxes as
 * its default behaviour. Showing a box does not wait for the user: both calls return once it is
 * open, and a confirmation's answer arrives later through the callback.
 */
#include "editor/page/page_dialogs.h"

#include "l10n/s.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

std::shared_ptr<PageDialogs> &installedPageDialogs()
{
    static std::shared_ptr<PageDialogs> dialogs = std::make_shared<PageDialogs>();
    return dialogs;
}

} // namespace

PageDialogs::~PageDialogs() = default;

PageDialogs &PageDialogs::current()
{
    return *installedPageDialogs();
}

void PageDialogs::install(std::shared_ptr<PageDialogs> dialogs)
{
    // The former dialogs are destroyed here unless somebody else shares them, so a reference taken
    // from current() must not be kept across this call.
    installedPageDialogs() = dialogs ? std::move(dialogs) : std::make_shared<PageDialogs>();
}

void PageDialogs::confirm(QWidget *anchor, const QString &title, const QString &message,
                          std::function<void(bool)> done)
{
    auto *box = new QMessageBox(QMessageBox::Question, title, message, QMessageBox::NoButton,
                                anchor ? anchor->window() : nullptr);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Markup in the message is shown literally instead of being rendered.
    box->setTextFormat(Qt::PlainText);
    QPushButton *cancel = box->addButton(S::currentOrEnglish().cancel(), QMessageBox::RejectRole);
    QPushButton *ok = box->addButton(S::currentOrEnglish().confirm(), QMessageBox::AcceptRole);
    box->setDefaultButton(cancel);
    // Both handlers share this flag, which must outlive the box because the second one reads it
    // during destruction.
    auto answered = std::make_shared<bool>(false);
    QObject::connect(box, &QMessageBox::buttonClicked, box, [ok, done, answered](QAbstractButton *button) {
        *answered = true;
        done(button == ok);
    });
    // A box that goes away without a button click, for instance together with its parent window,
    // counts as a refusal.
    QObject::connect(box, &QObject::destroyed, [done, answered] {
        if (!*answered)
            done(false);
    });
    box->open();
}

void PageDialogs::inform(QWidget *anchor, const QString &title, const QString &message)
{
    auto *box = new QMessageBox(QMessageBox::NoIcon, title, message, QMessageBox::NoButton,
                                anchor ? anchor->window() : nullptr);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    box->addButton(S::currentOrEnglish().ok(), QMessageBox::AcceptRole);
    box->open();
}
