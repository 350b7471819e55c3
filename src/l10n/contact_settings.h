#pragma once

#include "l10n/preference_reader.h"

#include <QString>

class QSettings;

// Addresses that message texts mention but that belong to the installation, not
// to the catalogue: the support e-mail address (messages contactUs, aiTip4) and
// the two help pages that the sample note links to. The texts hold
// ${supportEmail}, ${helpUrlHandwriting} and ${helpUrlGuide}; expand() fills them.
struct ContactSettings {
    QString supportEmail = QStringLiteral("support@kavenda.app");
    QString helpUrlHandwriting = QStringLiteral("https://kavenda.app/help/handwriting");
    QString helpUrlGuide = QStringLiteral("https://kavenda.app/help");

    // Preference keys; an absent or empty value keeps the default.
    static constexpr const char* kSupportEmailKey = "support_email";
    static constexpr const char* kHelpUrlHandwritingKey = "help_url_handwriting";
    static constexpr const char* kHelpUrlGuideKey = "help_url_guide";

    [[nodiscard]] static ContactSettings fromPreferences(const PreferenceReader& preferences);
    [[nodiscard]] static ContactSettings fromPreferences(const QSettings& preferences);

    // The settings that message texts use; the defaults until install() is called.
    [[nodiscard]] static const ContactSettings& current();
    static void install(const ContactSettings& settings);

    // text with every known ${name} replaced by its value.
    [[nodiscard]] QString expand(QString text) const;

    friend bool operator==(const ContactSettings&, const ContactSettings&) = default;
};
