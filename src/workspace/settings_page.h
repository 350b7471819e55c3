#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class BackTitleBar;
class QVBoxLayout;
class SettingFormRow;
class WorkspaceContext;

// The settings page at the route "/settings": one scrollable column of setting rows (account and
// cloud, data location, theme mode, style and colours, font family and size, language, the
// shortcut, import and export pages, the maker's web pages, contact, account deletion, version,
// logout). Every choice is stored at once through a NoteMachine setter; the page keeps no setting
// of its own and builds its rows again on every notification of the store.
class SettingsPage : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsPage(WorkspaceContext &context, QWidget *parent = nullptr);
    ~SettingsPage() override;

    // The rows as built last, by object name ("quilpRow", "fileLocationRow", "themeRow",
    // "themeStyleRow", "themeColorRow", "themeColorDarkRow", "fontStyleRow", "fontSizeRow",
    // "languageRow", "shortcutRow", "importRow", "exportRow", "downloadRow", "helpRow",
    // "userDocRow", "privateDocRow", "contactRow", "logoutEverRow", "versionRow", "logoutRow").
    [[nodiscard]] QList<SettingFormRow *> rows() const;
    [[nodiscard]] SettingFormRow *row(const QString &objectName) const;

    // The page's operations (what the rows run).
    void showThemeDialog();
    void showStyleDialog();
    void pickColor(bool dark);
    void showFontFamilyDialog();
    void showFontSizeDialog();
    void showLanguageDialog();
    void showDataLocationDialog();
    void getDirectory();
    void showDeleteAccountDialog();
    void showLogoutDialog();
    void showContactDialog();
    void openWebPage(const QString &page);

    // Whether the desktop's brightness is light (for the style dialog under follow-system); tests
    // replace it.
    std::function<bool()> platformIsLight;
    // The English web pages and contact layout.
    [[nodiscard]] static bool isEnglish();

    // Builds the rows again from the store.
    void rebuild();

signals:
    // A data move or font download has finished (tests wait for it).
    void operationFinished();

private:
    void closePage();

    WorkspaceContext &m_context;
    BackTitleBar *m_bar = nullptr;
    QWidget *m_column = nullptr;
    QVBoxLayout *m_rows = nullptr;
};
