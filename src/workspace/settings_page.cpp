/*
 * Shows the settings as a scrolling column of rows and carries out what each row does. The store
 * (NoteMachine) holds the state: rebuild() creates all rows from it, a row's handler opens a
 * dialog, the dialog's callback writes to the store, and the store's change signals lead back to
 * rebuild(). Moving the data folder is the longest path, running from showDataLocationDialog()
 * through getDirectory() to a DataFolderMover that works on after the call returns. Callbacks that
 * may outlive the page hold the context or store by pointer and the page by QPointer, which they
 * test before using it.
 */
#include "workspace/settings_page.h"

#include "editor/page/editor_machine.h"
#include "l10n/contact_settings.h"
#include "l10n/s.h"
#include "store/data_folder.h"
#include "store/note_machine.h"
#include "workspace/back_title_bar.h"
#include "workspace/cloud_sync_service.h"
#include "workspace/data_folder_move.h"
#include "workspace/file_center_service.h"
#include "workspace/font_download.h"
#include "workspace/setting_form_row.h"
#include "workspace/settings_choices.h"
#include "workspace/simple_custom_dialog.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_log.h"
#include "workspace/workspace_ui.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QPalette>
#include <QPointer>
#include <QProgressDialog>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <climits>

namespace {

const QString kVersion = QStringLiteral("v3.5.6");

// A missing id converts to an empty string, which rebuild() takes as signed out.
QString userId(const NoteMachine &notes)
{
    return notes.userInfo.value(QStringLiteral("id")).toString();
}

} // namespace

SettingsPage::SettingsPage(WorkspaceContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("settingsPage"));
    // Lightness runs from 0 to 255, so a window background in the upper half counts as light. The
    // style and colour dialogs call this to find out which theme is in force when the mode is
    // follow-system.
    platformIsLight = [] { return QApplication::palette().color(QPalette::Window).lightness() >= 128; };
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    m_bar = new BackTitleBar(S::currentOrEnglish().setting(), [this] { closePage(); }, this);
    page->addWidget(m_bar);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("settingsScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    auto *outer = new QHBoxLayout(content);
    const bool phone = m_context.isPhone();
    outer->setContentsMargins(phone ? 6 : 20, 10, 22, 20);
    m_column = new QWidget(content);
    // Off the phone the column keeps 500 px at the left and the stretch added below takes the
    // remaining width; on a phone the column itself stretches.
    if (!phone)
        m_column->setFixedWidth(500);
    m_rows = new QVBoxLayout(m_column);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    outer->addWidget(m_column, phone ? 1 : 0, Qt::AlignTop);
    if (!phone)
        outer->addStretch(1);
    scroll->setWidget(content);
    page->addWidget(scroll, 1);
    // Any change in the store recreates all rows, so the handlers need not update a row
    // themselves. With the page as context object, the connection ends when the page is destroyed.
    connect(&m_context.notes(), &NoteMachine::changed, this, [this] { rebuild(); });
    // The data folder's row shows where the folder is.
    connect(&m_context.notes(), &NoteMachine::localPathChanged, this, [this] { rebuild(); });
    // rebuild() uses m_bar, m_column and m_rows, so the first call has to come after all three
    // exist.
    rebuild();
}

SettingsPage::~SettingsPage() = default;

bool SettingsPage::isEnglish()
{
    // Reads the application's default locale, not the language kept in the store. It selects the
    // web pages and the contact dialog's layout.
    return QLocale().language() == QLocale::English;
}

QList<SettingFormRow *> SettingsPage::rows() const
{
    // Only direct children count. Rows that rebuild() has replaced have lost their parent by then,
    // so they are not found here even while they wait for deletion.
    return m_column->findChildren<SettingFormRow *>(QString(), Qt::FindDirectChildrenOnly);
}

SettingFormRow *SettingsPage::row(const QString &objectName) const
{
    return m_column->findChild<SettingFormRow *>(objectName, Qt::FindDirectChildrenOnly);
}

void SettingsPage::closePage()
{
    m_context.ui().popRoute();
}

void SettingsPage::rebuild()
{
    const S &s = S::currentOrEnglish();
    m_bar->setTitle(s.setting());
    // A row may be running its handler right now (the rebuild comes from its own choice): the old
    // rows leave the column at once and are deleted later.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        // takeAt() hands the layout item to the caller, and deleting it does not delete the widget
        // it held. The spacing and the stretch at the end of the column have no widget, so for
        // them this is the only clean-up.
        delete item;
    }
    const NoteMachine &notes = m_context.notes();
    // Tablets count as not desktop here, although the column's width in the constructor depends on
    // the phone test alone.
    const bool desktop = !m_context.isPhone() && !m_context.isPad();
    const ThemeMode mode = notes.themeMode;
    const bool signedIn = !userId(notes).isEmpty();

    auto add = [this](const QString &name, SettingFormRow::Options options) {
        auto *row = new SettingFormRow(std::move(options), m_column);
        row->setObjectName(name);
        m_rows->addWidget(row);
    };
    // Makes a row with the "modify" text before its arrow, while `plain` below makes one with the
    // arrow only. Capturing `s` by reference is fine because the helper is used only inside this
    // call; the handlers stored in rows look the texts up again when they run.
    auto edit = [&s](const QString &title, const QString &subtitle, std::function<void()> tap) {
        SettingFormRow::Options options;
        options.title = title;
        options.subtitle = subtitle;
        options.actionText = s.modify();
        options.onTap = std::move(tap);
        return options;
    };
    auto plain = [](const QString &title, const QString &subtitle, std::function<void()> tap) {
        SettingFormRow::Options options;
        options.title = title;
        options.subtitle = subtitle;
        options.onTap = std::move(tap);
        return options;
    };

    add(QStringLiteral("quilpRow"), plain(s.quilp(), QString(), [this] {
            // Checked at the tap rather than at the rebuild, so the row follows the login state of
            // that moment.
            if (m_context.cloud().isLogin(m_context.notes())) {
                m_context.ui().pushNamed(QStringLiteral("/quilp"));
                return;
            }
            QPointer<SettingsPage> self(this);
            // The page is the timer's context object, so leaving it within the second drops both
            // the message and the jump to the login page.
            QTimer::singleShot(1000, this, [self] {
                if (!self)
                    return;
                self->m_context.ui().toast(self, S::currentOrEnglish().loginTip2(), ToastKind::Warning, 3000);
                self->m_context.ui().pushNamed(QStringLiteral("/login"));
            });
        }));
    {
        SettingFormRow::Options location = edit(s.fileLocation(),
                                                desktop ? SettingsChoices::dataLocationText(notes.localPath)
                                                        : s.mobileModify(),
                                                [this] { showDataLocationDialog(); });
        // On a phone or tablet the row stays visible but disabled: it loses its action text, keeps
        // its arrow, and isTappable() is false, so a click does nothing.
        if (!desktop) {
            location.actionText.clear();
            location.enabled = false;
        }
        add(QStringLiteral("fileLocationRow"), location);
    }
    add(QStringLiteral("themeRow"), edit(s.theme(), s.themeMode(), [this] { showThemeDialog(); }));
    // Light mode shows the style row and the light colour row, dark mode only the dark colour row,
    // and follow-system all three, because either theme may then be in force.
    if (mode != ThemeMode::Dark) {
        add(QStringLiteral("themeStyleRow"), edit(s.themeStyle(), s.themeStyleMode(), [this] { showStyleDialog(); }));
        add(QStringLiteral("themeColorRow"),
            edit(s.themeColor(), s.themeColorModeSec(), [this] { pickColor(false); }));
    }
    if (mode != ThemeMode::Light)
        add(QStringLiteral("themeColorDarkRow"), edit(s.themeColor(), s.themeColorMode(), [this] { pickColor(true); }));
    add(QStringLiteral("fontStyleRow"), edit(s.fontStyle(), QString(), [this] { showFontFamilyDialog(); }));
    add(QStringLiteral("fontSizeRow"), edit(s.fontSize(), QString(), [this] { showFontSizeDialog(); }));
    add(QStringLiteral("languageRow"), edit(s.language(), QString(), [this] { showLanguageDialog(); }));
    add(QStringLiteral("shortcutRow"),
        plain(s.shortcut(), s.markdownTips(), [this] { m_context.ui().pushNamed(QStringLiteral("/keymap")); }));
    // Returns a handler that tests the device when tapped. It copies the route, since the handler
    // lives on in the row after rebuild() has returned.
    auto desktopOnly = [this](const QString &route) {
        return [this, route] {
            if (m_context.isPhone() || m_context.isPad())
                m_context.ui().toast(this, S::currentOrEnglish().tips1(), ToastKind::Warning, 3000);
            else
                m_context.ui().pushNamed(route);
        };
    };
    add(QStringLiteral("importRow"), plain(s.import(), s.exportType(), desktopOnly(QStringLiteral("/import"))));
    add(QStringLiteral("exportRow"), plain(s.export_(), s.exportType(), desktopOnly(QStringLiteral("/export"))));
    add(QStringLiteral("downloadRow"), plain(s.download(), QString(), [this] { openWebPage(QStringLiteral("download")); }));
    add(QStringLiteral("helpRow"), plain(s.help(), QString(), [this] { openWebPage(QStringLiteral("help")); }));
    add(QStringLiteral("userDocRow"), plain(s.userDoc(), QString(), [this] { openWebPage(QStringLiteral("user")); }));
    add(QStringLiteral("privateDocRow"),
        plain(s.privateDoc(), QString(), [this] { openWebPage(QStringLiteral("privacy")); }));
    add(QStringLiteral("contactRow"), plain(s.contact(), QString(), [this] { showContactDialog(); }));
    if (signedIn)
        add(QStringLiteral("logoutEverRow"), plain(s.logoutEverSec(), QString(), [this] { showDeleteAccountDialog(); }));
    {
        // No handler is set, and the fixed text alone already makes isTappable() false.
        SettingFormRow::Options version;
        version.title = s.version();
        version.rightText = kVersion;
        add(QStringLiteral("versionRow"), version);
    }
    if (signedIn)
        add(QStringLiteral("logoutRow"), plain(s.logout(), QString(), [this] { showLogoutDialog(); }));
    m_rows->addSpacing(40);
    m_rows->addStretch(1);
}

void SettingsPage::showThemeDialog()
{
    const S &s = S::currentOrEnglish();
    QPointer<SettingsPage> self(this);
    NoteMachine *notes = &m_context.notes();
    // The order of the options must match themeModeIndex() and themeModeAt(): light, dark,
    // follow-system. The callback holds only the store, so it does not depend on the page.
    m_context.ui().select(this, s.theme(), {s.themeMode1(), s.themeMode2(), s.themeMode3()},
                          SettingsChoices::themeModeIndex(notes->themeMode), 146,
                          [notes](int index) { notes->setThemeMode(SettingsChoices::themeModeAt(index)); });
}

void SettingsPage::showStyleDialog()
{
    const S &s = S::currentOrEnglish();
    NoteMachine *notes = &m_context.notes();
    // Recorded when the dialog opens.
    const ThemeMode mode = notes->themeMode;
    // Also taken when the dialog opens, so a change of the platform's theme while it is open does
    // not alter what the choice stores.
    const bool light = platformIsLight ? platformIsLight() : true;
    m_context.ui().select(this, s.themeStyle(), {s.themeMode4(), s.themeMode5(), s.themeMode6()},
                          SettingsChoices::themeStyleIndex(notes->themeStyle), 146, [notes, mode, light](int index) {
                              const QString style = SettingsChoices::themeStyleAt(index);
                              notes->setThemeStyle(style);
                              // A style brings its own colour only while the light theme is in
                              // force. In light mode index 2 stores "eyes" and the colour
                              // 0xFFF5ECD8; in follow-system mode on a dark platform it stores
                              // "eyes" and leaves the colour alone.
                              if (mode == ThemeMode::Light || (mode == ThemeMode::System && light))
                                  notes->setThemeColor(SettingsChoices::themeStyleColor(style));
                          });
}

void SettingsPage::pickColor(bool dark)
{
    NoteMachine &notes = m_context.notes();
    // The colour of the theme in force.
    const bool usesDark = notes.themeMode == ThemeMode::Dark
                          || (notes.themeMode == ThemeMode::System && platformIsLight && !platformIsLight());
    const std::optional<QColor> stored = usesDark ? notes.themeColorDark : notes.themeColor;
    // With no colour stored yet, the picker starts from the window's background colour.
    const QColor initial = stored ? *stored : QApplication::palette().color(QPalette::Window);
    const std::optional<QColor> chosen = m_context.ui().pickColor(this, initial);
    // No value means that nothing was picked: both stored colours stay as they are and no success
    // message appears.
    if (!chosen)
        return;
    if (dark)
        notes.setThemeColorDark(*chosen);
    else
        notes.setThemeColor(*chosen);
    m_context.ui().toast(this, S::currentOrEnglish().setSuccess(), ToastKind::Success, 3000);
}

void SettingsPage::showFontFamilyDialog()
{
    const S &s = S::currentOrEnglish();
    QPointer<SettingsPage> self(this);
    WorkspaceContext *context = &m_context;
    // The seven options must stand in the order of fontFamilyValues(), with "system" last, because
    // the callback gets only a position.
    m_context.ui().select(
        this, s.fontStyle(),
        {s.themeMode7(), s.themeMode8(), s.themeMode9(), s.themeMode10(), s.themeMode11(), s.themeMode12(),
         s.themeMode3()},
        SettingsChoices::fontFamilyIndex(m_context.notes().fontFamily), 340, [self, context](int index) {
            const QString family = SettingsChoices::fontFamilyAt(index);
            // "msyh" and "system" are stored at once and return here, so operationFinished is not
            // emitted for them.
            if (!SettingsChoices::fontFamilyNeedsFile(family)) {
                context->notes().setThemeFontFamily(family);
                return;
            }
            // The family is stored only once its file is in place and has passed the check.
            FontDownload::ensureFont(context->notes(), family, [self, context, family](bool ok) {
                // The check of the font file may end after the page has closed. The family is then
                // still stored through the context, and only the message and the signal are left
                // out.
                if (ok) {
                    context->notes().setThemeFontFamily(family);
                } else if (self) {
                    context->ui().toast(self, S::currentOrEnglish().fontTips(), ToastKind::Error, 3000);
                }
                if (self)
                    emit self->operationFinished();
            });
        });
}

void SettingsPage::showFontSizeDialog()
{
    const S &s = S::currentOrEnglish();
    NoteMachine *notes = &m_context.notes();
    const QStringList options = SettingsChoices::fontSizeOptions();
    m_context.ui().select(this, s.fontSize(), options, SettingsChoices::fontSizeIndex(notes->fontSize), 340,
                          [notes, options](int index) {
                              // An index outside the list stores nothing, which also keeps at()
                              // within its bounds. Index 4 is "16" and stores 16.0.
                              if (index >= 0 && index < options.size())
                                  notes->setThemeFontSize(options.at(index).toDouble());
                          });
}

void SettingsPage::showLanguageDialog()
{
    const S &s = S::currentOrEnglish();
    NoteMachine *notes = &m_context.notes();
    // The positions must match languageIndex() and languageAt(): index 2 stores "zh" with "TW".
    // The language names are literals, so each reads the same whatever language is in use.
    m_context.ui().select(this, s.language1(),
                          {s.themeMode3(), QStringLiteral("中文简体"), QStringLiteral("中文繁體"), QStringLiteral("English")},
                          SettingsChoices::languageIndex(notes->language, notes->country), 196, [notes](int index) {
                              const SettingsChoices::LanguageChoice choice = SettingsChoices::languageAt(index);
                              notes->setThemeLanguage(choice.language, choice.country);
                          });
}

void SettingsPage::showDataLocationDialog()
{
    // The row is already disabled on these devices; this covers calls that reach the method
    // another way.
    if (m_context.isPhone() || m_context.isPad())
        return;
    const S &s = S::currentOrEnglish();
    QPointer<SettingsPage> self(this);
    m_context.ui().confirm(this, s.tips(), s.note() + s.bNote() + s.cNote(), [self] {
        // Runs on after the dialog is gone.
        QTimer::singleShot(0, self, [self] {
            if (self)
                self->getDirectory();
        });
    });
}

// Moves the data folder in a fixed order: pick the target, stop the watcher, flush pending saves,
// copy, switch the store, restart the watcher. The method returns long before the move ends, so
// operationFinished is the sign that it is over; it is emitted when no folder was picked and, if
// the page still exists, when the mover has finished.
void SettingsPage::getDirectory()
{
    WorkspaceContext *context = &m_context;
    QPointer<SettingsPage> self(this);
    const QString folder = context->ui().pickFolder(this);
    if (folder.isEmpty()) {
        context->ui().toast(this, S::currentOrEnglish().getPathFailed(), ToastKind::Warning, 3000);
        emit operationFinished();
        return;
    }
    context->ui().toast(this, S::currentOrEnglish().dataProcessing(), ToastKind::Warning, 3000);
    // The move starts from this callback, after the watcher has been told to stop, so that it does
    // not go on watching a folder whose files are being copied and removed.
    context->fileCenter().disposeFileCenterWatcher([context, self, folder] {
        if (!self)
            return;
        NoteMachine &notes = context->notes();
        // Nothing may be waiting to be written into the old folder while it is copied.
        auto flush = [context] {
            context->editor().flushPendingSaves();
            (void)context->notes().flushPendingSaves();
        };
        flush();
        // An empty localPath means that no folder was chosen, and the one from getLocalPath() is
        // the source.
        const QString current = notes.localPath.isEmpty() ? getLocalPath() : notes.localPath;
        // The files are copied on a worker; the window waits behind a progress dialog that can
        // cancel the copying. Anything saved meanwhile is written before the switch and copied then.
        // Owned by the context: the move ends (and the store follows it) even when the page goes.
        auto *mover = new DataFolderMover(context);
        // A range of 0 to 0 makes the dialog show a busy indicator until the first progress signal
        // brings a real total.
        auto *progress = new QProgressDialog(S::currentOrEnglish().dataProcessing(), S::currentOrEnglish().cancel(), 0, 0,
                                             self);
        progress->setObjectName(QStringLiteral("dataMoveProgress"));
        progress->setWindowModality(Qt::WindowModal);
        // A move expected to take less than 300 ms shows no dialog at all.
        progress->setMinimumDuration(300);
        // Reaching the maximum must not close or reset the dialog, as the old files may still have
        // to be removed after the last copy. The finished handler disposes of it.
        progress->setAutoClose(false);
        progress->setAutoReset(false);
        QPointer<QProgressDialog> dialog(progress);
        // This only asks the mover to stop. The clean-up still runs in the finished handler, where
        // the result is marked as cancelled.
        connect(progress, &QProgressDialog::canceled, mover, &DataFolderMover::cancel);
        connect(mover, &DataFolderMover::progress, progress, [dialog](qsizetype done, qsizetype total) {
            if (!dialog)
                return;
            // The dialog counts in int and the mover in qsizetype, so larger numbers are capped at
            // INT_MAX instead of wrapping to negative ones. The maximum is set first so that the
            // new value lies within the range.
            dialog->setMaximum(int(qMin<qsizetype>(total, INT_MAX)));
            // For a modal dialog setValue() also processes events, so other handlers can run
            // before it returns.
            dialog->setValue(int(qMin<qsizetype>(done, INT_MAX)));
        });
        // From the switch on, the store's files go to the new folder, also while the old ones are
        // being removed.
        connect(mover, &DataFolderMover::switched, mover,
                [context](const QString &dataFolder) { context->notes().setLocalPath(dataFolder); });
        // The receiver is the mover, not the page, so the store and the watcher are brought up to
        // date even when the page has been closed meanwhile.
        connect(mover, &DataFolderMover::finished, mover,
                [context, self, mover, dialog](const DataFolderMove::Result &result) {
                    NoteMachine &notes = context->notes();
                    if (result.ok)
                        notes.setLocalPath(result.dataFolder);
                    // The watcher watches the folder in use: the new one, or the old one after a failure.
                    context->fileCenter().initFileCenterWatcher(notes);
                    // The dialog is the page's child and may have been deleted with it, hence the
                    // QPointer.
                    if (dialog)
                        dialog->deleteLater();
                    // The mover is still emitting its signal here, so it must not be deleted
                    // directly.
                    mover->deleteLater();
                    if (!self)
                        return;
                    if (result.ok)
                        context->ui().toast(self, S::currentOrEnglish().setSuccess(), ToastKind::Success, 3000);
                    else if (!result.cancelled)
                        context->ui().toast(self, result.error, ToastKind::Error, 5000);
                    // Emitted after success, failure and cancelling alike. Cancelling is the one
                    // outcome without a message.
                    emit self->operationFinished();
                });
        // The mover gets the same flush function, so that it can write out whatever was saved
        // during the copying before it switches folders.
        mover->start(current, folder, context->moveInstanceLock, flush);
    });
}

void SettingsPage::showDeleteAccountDialog()
{
    const S &s = S::currentOrEnglish();
    WorkspaceContext *context = &m_context;
    QPointer<SettingsPage> self(this);
    // Once confirmed, the request and the logout after it use only the context and go on without
    // the page. The page is needed just for the messages and for the step back.
    m_context.ui().confirm(this, s.tips(), s.cancelConfirm(), [context, self] {
        context->cloud().deleteUserApi(context->notes(), [context, self](const QVariantMap &result) {
            // Leaves the settings page, but only if it still exists; otherwise popRoute() would
            // take away some other page.
            auto close = [context, self] {
                if (self)
                    context->ui().popRoute();
            };
            if (result.value(QStringLiteral("status")).toString() == QLatin1String("OK")) {
                if (self)
                    context->ui().toast(self, S::currentOrEnglish().cancelSuccess(), ToastKind::Success, 3000);
                // After a successful deletion `close` goes to logout() as its callback instead of
                // being called here. After a failure there is no logout: the server's message is
                // shown and the page is closed directly.
                context->cloud().logout(context->notes(), false, close);
                return;
            }
            if (self)
                context->ui().toast(self, result.value(QStringLiteral("msg")).toString(), ToastKind::Error, 3000);
            close();
        });
    });
}

void SettingsPage::showLogoutDialog()
{
    WorkspaceContext *context = &m_context;
    // Unlike the account deletion, this passes logout() an empty callback, so nothing here closes
    // the page afterwards.
    m_context.ui().confirm(this, S::currentOrEnglish().logoutConfirm(), QString(),
                           [context] { context->cloud().logout(context->notes(), false, [] {}); });
}

void SettingsPage::showContactDialog()
{
    const bool english = isEnglish();
    auto *body = new QWidget();
    // The body is taller when the language is not English, because only then does it hold the
    // support image as well.
    body->setFixedSize(280, english ? 126 : 327);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(20, 0, 20, 0);
    auto *text = new QLabel(ContactSettings::current().expand(S::currentOrEnglish().contactUs()), body);
    text->setObjectName(QStringLiteral("contactText"));
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont font = text->font();
    font.setPixelSize(14);
    text->setFont(font);
    column->addWidget(text);
    column->addSpacing(10);
    if (!english) {
        auto *image = new QLabel(body);
        image->setObjectName(QStringLiteral("supportImage"));
        const QPixmap picture(QStringLiteral(":/assets/images/support.png"));
        // 240 is the body's width of 280 less the two side margins of 20. If the picture cannot be
        // loaded the label stays empty and the text is still shown.
        if (!picture.isNull())
            image->setPixmap(picture.scaledToWidth(240, Qt::SmoothTransformation));
        column->addWidget(image, 1);
    }
    column->addStretch(1);
    SimpleCustomDialog::ask(this, S::currentOrEnglish().contact(), body);
}

void SettingsPage::openWebPage(const QString &page)
{
    const QString address = SettingsChoices::webPageUrl(m_context.notes().siteUrl, page, isEnglish());
    // An empty address means that the site address was not usable. It is logged without calling
    // openUrl(), and a failed launch ends in the same log line; the user sees no message from
    // here.
    if (address.isEmpty() || !m_context.ui().openUrl(address))
        qCInfo(lcWorkspace).noquote() << "Could not launch " + address;
}

#include "moc_settings_page.cpp"
